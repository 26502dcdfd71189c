// Annotations: the Insert Text dialog for a point of the plot. Near an annotation of the
// present plot kind the dialog edits it, elsewhere it adds one, and an emptied text deletes
// it. The font, colour and size of all annotations are program settings and are written to
// the configuration file whenever the dialog ends with OK.
#include <algorithm>
#include <cmath>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/text/checked_number.h"
#include "platform/ui/message_box.h"
#include "platform/ui/ui_host.h"
#include "view/mouse/axis_options.h"
#include "view/mouse/insert_text_dialog.h"
#include "view/plot/lb_view.h"

namespace qrx {

namespace {

constexpr int kAnnotationFont = 7;   // inserted text in the font table
constexpr int kAnnotationColour = 6; // and in the colour and size tables
constexpr int kMaxAnnotations = 50;
constexpr int kSearchReach = 200; // logical units each way
constexpr const char* kTableFull = "No more text can be placed on this data (at most 50 texts).";

} // namespace

void CLbView::InsertTextAt(int x, int y)
{
    CLbDoc& doc = doc_;
    CAppSettings& s = g_appSettings;
    const float X = XPixelToValue(x), Y = YPixelToValue(y);
    if (s.g_bCursorLocked || doc.m_bBaselineMode || doc.m_bPointModifyMode) return;
    if (surface_) surface_->ReleaseCapture();
    m_bMouseCaptured = 0;
    platform::SetCursor(platform::CursorShape::Arrow);

    CLbDoc::TextLabels& t = doc.m_textLabels;
    const int count = std::clamp(t.count, 0, kMaxAnnotations);
    int found = -1;
    for (int i = 0; i < count; ++i) {
        const int px = XValueToPixel(t.c[i]), py = YValueToPixel(t.d[i]);
        if (x - kSearchReach <= px && px < x + kSearchReach && y - kSearchReach <= py && py < y + kSearchReach &&
            std::isfinite(t.a[i]) && platform::TruncHeld<int>(t.a[i]) == doc.m_nPlotKind)
            found = i; // a later match wins
    }

    CInstext dlg;
    if (found >= 0) {
        dlg.m_fX = t.c[found];
        dlg.m_fY = t.d[found];
        dlg.m_strText = t.text[found];
        dlg.m_nRotation = std::isfinite(t.b[found]) ? platform::TruncHeld<int>(t.b[found]) : 0;
    } else {
        dlg.m_fX = X;
        dlg.m_fY = Y;
    }
    std::copy(std::begin(s.g_clrCustom), std::end(s.g_clrCustom), std::begin(dlg.m_crCustom));
    dlg.m_lf = s.g_fontGraph[kAnnotationFont];
    dlg.m_crColor = s.g_clrFont[kAnnotationColour];
    dlg.m_nSize = s.g_nFontSize[kAnnotationColour];
    dlg.m_bDisplayEnabled = g_bInsertTextShown;
    if (dlg.DoModal() != platform::IDOK) return;

    bool changed = false;
    if (found >= 0) {
        if (t.c[found] != dlg.m_fX) t.c[found] = dlg.m_fX, changed = true;
        if (t.d[found] != dlg.m_fY) t.d[found] = dlg.m_fY, changed = true;
        if (t.text[found] != dlg.m_strText) t.text[found] = dlg.m_strText, changed = true;
        if (t.b[found] != float(dlg.m_nRotation)) t.b[found] = float(dlg.m_nRotation), changed = true;
    } else if (!dlg.m_strText.empty()) {
        if (count >= kMaxAnnotations) {
            // The table is full: the text is not placed (the shared settings still are).
            platform::MessageBox(kTableFull, "Insert Text", platform::MbButtons::Ok, platform::MbIcon::Warning);
        } else {
            t.a[count] = float(doc.m_nPlotKind);
            t.b[count] = float(dlg.m_nRotation);
            t.c[count] = dlg.m_fX;
            t.d[count] = dlg.m_fY;
            t.text[count] = dlg.m_strText;
            t.count = count + 1;
            changed = true;
        }
    }

    if (!(s.g_fontGraph[kAnnotationFont] == dlg.m_lf)) changed = true;
    s.g_fontGraph[kAnnotationFont] = dlg.m_lf;
    if (s.g_clrFont[kAnnotationColour] != dlg.m_crColor) s.g_clrFont[kAnnotationColour] = dlg.m_crColor, changed = true;
    if (s.g_nFontSize[kAnnotationColour] != dlg.m_nSize) s.g_nFontSize[kAnnotationColour] = dlg.m_nSize, changed = true;
    if (g_bInsertTextShown != dlg.m_bDisplayEnabled) g_bInsertTextShown = dlg.m_bDisplayEnabled, changed = true;
    doc.SaveConfiguration(0);

    if (dlg.m_strText.empty() && found >= 0) {
        // The later rows move down over the deleted one.
        const int n = std::clamp(t.count, 0, kMaxAnnotations);
        for (int i = found; i + 1 < n; ++i) {
            t.a[i] = t.a[i + 1];
            t.b[i] = t.b[i + 1];
            t.c[i] = t.c[i + 1];
            t.d[i] = t.d[i + 1];
            t.text[i] = std::move(t.text[i + 1]);
        }
        if (n > 0) t.text[n - 1].clear();
        t.count = std::max(n - 1, 0);
        changed = true;
    }
    if (changed) doc.UpdateAllViews();
}

} // namespace qrx
