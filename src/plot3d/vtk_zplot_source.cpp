// The VTK data of the interactive 3-D impedance plot, owned by the document: the spectrum as
// a polyline, its shadows on three walls of its box, drop lines to the floor, glyph filters
// over the curve and the shadows, the box itself and the glyph shape.
#include "plot3d/vtk_zplot_source.h"

#include <vtkCellType.h>
#include <vtkCubeSource.h>
#include <vtkGlyph3D.h>
#include <vtkPoints.h>
#include <vtkPolyData.h>

#include <algorithm>
#include <cmath>

#include "document/lb_doc.h"
#include "document/zplot_source_builder.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

// Releases a VTK object and clears its holder, so that deleting may be repeated.
template <class T>
void Release(T*& object)
{
    if (object) object->Delete();
    object = nullptr;
}

void Report(const char* text) { platform::MessageBox(text, "", platform::MbButtons::Ok); }

// Equal ends get a margin of a tenth of the value (1 around zero), so that the box and the
// glyph scale never collapse.
void Widen(double& lo, double& hi)
{
    if (hi != lo) return;
    const double m = hi == 0.0 ? 1.0 : std::fabs(0.1 * hi);
    lo -= m;
    hi += m;
}

// What CLbDoc::vtk_makeSource_Zplot and CLbDoc::vtk_deleteSource_Zplot do (document/lb_doc.h).
bool MakeSource(CLbDoc& doc)
{
    if (doc.m_vtkSource_testing) {
        Report("aborting: CLbDoc::vtk_makeSource_Zplot called with non-trivial m_vtkSource_testing");
        return false;
    }
    const int type = doc.m_iVtkZplotType;
    if (type != 0 && type != 1) {
        // Nothing is made for a type that has no coordinates, so nothing half-built stays.
        Report("vtk_makeSource_Zplot unknown m_iVtkZplotType");
        return false;
    }

    // The spectrum: frequencies, then Z' and Z'' one after the other; a count beyond what
    // the arrays hold is cut to them.
    size_t n = size_t(std::max(doc.m_presentParams.m_nPointCount, 0));
    n = std::min({n, doc.m_pXRaw.size(), doc.m_pYRaw.size() / 2});
    vtkPoints* curve = vtkPoints::New();
    for (size_t q = 0; q < n; ++q) {
        const float f = doc.m_pXRaw[q];
        const float re = doc.m_pYRaw[q];
        const float im = doc.m_pYRaw[n + q];
        float x, y, z;
        if (type == 0) {
            x = re;
            y = std::log10(f);
            z = -im;
        } else {
            x = std::log10(f);
            y = float(std::atan2(im, re) * 180 / 3.1415926535);
            z = std::log10(std::sqrt(re * re + im * im));
        }
        // A zero or negative frequency, or a zero magnitude, has no logarithm: such a point
        // has no place in the plot.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) continue;
        curve->InsertNextPoint(x, y, z);
    }
    if (curve->GetNumberOfPoints() == 0) {
        curve->Delete();
        Report("CLbDoc::vtk_makeSource_Zplot: no data point can be plotted");
        return false;
    }

    doc.m_vtkPoints[0] = curve;
    for (int k = 1; k < 5; ++k) doc.m_vtkPoints[k] = vtkPoints::New();
    doc.m_vtkSource_testing = vtkPolyData::New();
    doc.m_vtkFloorShadow = vtkPolyData::New();
    doc.m_vtkBackShadow = vtkPolyData::New();
    doc.m_vtkSideShadow = vtkPolyData::New();
    doc.m_vtkDropLines = vtkPolyData::New();
    for (vtkGlyph3D*& g : doc.m_vtkGlyphs) g = vtkGlyph3D::New();
    doc.m_vtkGlyphCube = vtkCubeSource::New();
    doc.m_vtkBoundsCube = vtkCubeSource::New();

    double b[6];
    curve->GetBounds(b);
    if (type == 0) {
        // Z' and -Z'' share one scale.
        b[1] = b[5] = std::max(b[1], b[5]);
        b[0] = b[4] = std::min(b[0], b[4]);
    }
    Widen(b[0], b[1]);
    Widen(b[2], b[3]);
    Widen(b[4], b[5]);

    const vtkIdType count = curve->GetNumberOfPoints();
    for (vtkIdType q = 0; q < count; ++q) {
        double p[3];
        curve->GetPoint(q, p);
        doc.m_vtkPoints[1]->InsertNextPoint(p[0], p[1], b[4]);
        doc.m_vtkPoints[2]->InsertNextPoint(p[0], b[3], p[2]);
        doc.m_vtkPoints[3]->InsertNextPoint(b[0], p[1], p[2]);
        doc.m_vtkPoints[4]->InsertNextPoint(p[0], p[1], p[2]);
        doc.m_vtkPoints[4]->InsertNextPoint(p[0], p[1], b[4]);
    }

    vtkPolyData* data[5] = {doc.m_vtkSource_testing, doc.m_vtkFloorShadow, doc.m_vtkBackShadow, doc.m_vtkSideShadow,
                            doc.m_vtkDropLines};
    for (int k = 0; k < 5; ++k) {
        data[k]->SetPoints(doc.m_vtkPoints[k]);
        data[k]->AllocateEstimate(1000, 2);
    }
    doc.m_vtkBoundsCube->SetBounds(b);
    for (vtkIdType q = 0; q + 1 < count; ++q) {
        const vtkIdType ids[2] = {q, q + 1};
        for (int k = 0; k < 4; ++k) data[k]->InsertNextCell(VTK_LINE, 2, ids);
    }
    for (vtkIdType q = 0; q < count; ++q) {
        const vtkIdType ids[2] = {2 * q, 2 * q + 1};
        doc.m_vtkDropLines->InsertNextCell(VTK_LINE, 2, ids);
    }

    const double scale = 0.1 * std::min({b[3] - b[2], b[5] - b[4], b[1] - b[0]});
    for (int k = 0; k < 4; ++k) {
        doc.m_vtkGlyphs[k]->SetInputData(data[k]);
        doc.m_vtkGlyphs[k]->SetSourceConnection(doc.m_vtkGlyphCube->GetOutputPort());
        doc.m_vtkGlyphs[k]->SetScaleFactor(scale);
    }
    ++doc.m_nVtkSourceGeneration;
    return true;
}

void ReleaseSource(CLbDoc& doc)
{
    Release(doc.m_vtkSource_testing);
    Release(doc.m_vtkFloorShadow);
    Release(doc.m_vtkBackShadow);
    Release(doc.m_vtkSideShadow);
    Release(doc.m_vtkDropLines);
    for (vtkPoints*& p : doc.m_vtkPoints) Release(p);
    for (vtkGlyph3D*& g : doc.m_vtkGlyphs) Release(g);
    Release(doc.m_vtkGlyphCube);
    Release(doc.m_vtkBoundsCube);
}

class VtkZplotSourceBuilder : public ZplotSourceBuilder {
public:
    bool Make(CLbDoc& doc) override { return MakeSource(doc); }
    void Release(CLbDoc& doc) override { ReleaseSource(doc); }
};

} // namespace

void InstallVtkZplotSource()
{
    static VtkZplotSourceBuilder builder;
    SetZplotSourceBuilder(&builder);
}

} // namespace qrx
