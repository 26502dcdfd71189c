// The document's side of the interactive 3-D impedance plot: when its VTK source is made or
// deleted (after a load, after Graph Options, after Setup > Technique) and the guard command
// 32997. The source itself is built by the installed builder (plot3d/vtk_zplot_source.cpp),
// so that the document links no VTK.
#include "commands/command_ids.h"
#include "document/lb_doc.h"
#include "document/zplot_source_builder.h"
#include "platform/ui/message_box.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace {
// The present plot kind that asks for the interactive plot in the impedance technique.
constexpr int32_t kPlotKindInteractive3d = 4;

ZplotSourceBuilder* g_zplotSourceBuilder = nullptr;
} // namespace

void SetZplotSourceBuilder(ZplotSourceBuilder* builder) { g_zplotSourceBuilder = builder; }
ZplotSourceBuilder* GetZplotSourceBuilder() { return g_zplotSourceBuilder; }

bool CLbDoc::vtk_makeSource_Zplot() { return g_zplotSourceBuilder && g_zplotSourceBuilder->Make(*this); }

void CLbDoc::vtk_deleteSource_Zplot()
{
    if (g_zplotSourceBuilder) g_zplotSourceBuilder->Release(*this);
}

void CLbDoc::ApplyVtkZplotWish(int32_t plotKind, bool newData)
{
    m_bVtkZplotActive = m_presentParams.m_nTechnique == TECH_IMP && plotKind == kPlotKindInteractive3d ? 1 : 0;
    // New data while the plot is shown: the old source holds the old spectrum, so it goes
    // and a new one (a new generation, which the plot window picks up) takes its place.
    if (m_bVtkSourceBuilt && (!m_bVtkZplotActive || newData)) {
        vtk_deleteSource_Zplot();
        m_bVtkSourceBuilt = 0;
    }
    if (m_bVtkZplotActive && !m_bVtkSourceBuilt && m_presentParams.m_nPointCount > 0)
        m_bVtkSourceBuilt = vtk_makeSource_Zplot() ? 1 : 0;
    UpdateAllViews();
}

void CLbDoc::OnGraphicsTestvtk()
{
    platform::MessageBox("CLbDoc::OnGraphicsTestvtk - should not be here", "", platform::MbButtons::Ok);
}

void CLbDoc::OnUpdateGraphicsTestvtk(platform::CmdUI&)
{
    platform::MessageBox("CLbDoc::OnUpdateGraphicsTestvtk - should not be here", "", platform::MbButtons::Ok);
}

void RegisterDocumentVtkZplotCommands(platform::CommandTarget& target, CLbDoc& doc)
{
    CLbDoc* d = &doc;
    target.OnCommand(ID_GRAPHICS_TESTVTK, [d] { d->OnGraphicsTestvtk(); });
    target.OnUpdate(ID_GRAPHICS_TESTVTK, [d](platform::CmdUI& ui) { d->OnUpdateGraphicsTestvtk(ui); });
}

} // namespace qrx
