/*
 * Draws labelled axes around a 3D box with twelve axis actors, four parallel edges for each of x,
 * y and z. A render first rebuilds the axes if the prop has changed: end points, ticks, labels and
 * text size in that order, as later steps read what earlier ones stored in the axis actors. It
 * then picks edges from the fly mode and, unless that mode is static, from the projected box
 * corners. Edge numbers 0 to 3 mean the same in the end point flags, the corner tables and the
 * choice, so these must change together. A camera must be set before rendering.
 */
#include "plot3d/vtk_cube_axes_actor_qrx.h"
#include "platform/text/checked_number.h"

#include <vtkAxisActor.h>
#include <vtkCamera.h>
#include <vtkCoordinate.h>
#include <vtkObjectFactory.h>
#include <vtkProperty.h>
#include <vtkStringArray.h>
#include <vtkTextProperty.h>
#include <vtkViewport.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace qrx {

// Defines New(), which asks VTK's object factories for an override before it constructs this
// class.
vtkObjectFactoryNewMacro(vtkCubeAxesActorQRX);

// Static, so the whole process shares it: the first actor to render with a camera clears it for
// the others.
bool vtkCubeAxesActorQRX::FirstRenderPending = true;

// Row c is a box corner: bit 0 of c is set for max x, bit 1 for max y, bit 2 for max z. The
// columns are the numbers of the X, Y and Z edges that meet there. Corner 1 is (max, min, min):
// its X edge has y and z at min, so 0; its Y edge has (x, z) at (max, min), so 3; its Z edge has
// (x, y) at (max, min), so 3 again.
const int vtkCubeAxesActorQRX::CornerEdgeTable[8][3] = {{0, 0, 0}, {0, 3, 3}, {3, 0, 1}, {3, 3, 2},
                                                        {1, 1, 0}, {1, 2, 3}, {2, 1, 1}, {2, 2, 2}};
// Column d is the corner at the other end of the edge along direction d, which is c with bit d
// flipped: corner 5 has the neighbours 4, 7 and 1.
const int vtkCubeAxesActorQRX::CornerNeighbourTable[8][3] = {{1, 2, 4}, {0, 3, 5}, {3, 0, 6}, {2, 1, 7},
                                                             {5, 6, 0}, {4, 7, 1}, {7, 4, 2}, {6, 5, 3}};

namespace {

constexpr const char* kDefaultLabelFormat = "%-6.4g";

// One label: `format` (already checked) applied to `value`, at any length.
std::string FormatLabel(const char* format, double value)
{
    // The first call only measures. The second is given n + 1 because snprintf also writes a
    // terminator, which lands on the one std::string already keeps.
    const int n = std::snprintf(nullptr, 0, format, value);
    if (n <= 0) return {};
    std::string text(size_t(n), '\0');
    std::snprintf(text.data(), size_t(n) + 1, format, value);
    return text;
}

const char* OnOff(int flag) { return flag ? "On" : "Off"; }
// Streaming a null char pointer is undefined, hence the replacement text.
const char* OrNone(const char* text) { return text ? text : "(none)"; }

// The edge of axis i in the two other directions: 0 (min, min), 1 (min, max), 2 (max, max),
// 3 (max, min); true means the max end.
constexpr bool kFirstAtMax[4] = {false, false, true, true};
constexpr bool kSecondAtMax[4] = {false, true, true, false};

} // namespace

// Accepts a format only if it consumes exactly one double, which is what FormatLabel passes;
// snprintf would misread its arguments otherwise. "%5.1f m" and "%g%%" pass, while "%d", "%s",
// "%*f", "%f %f" and plain text fall back to the default. The result is the caller's own pointer
// or a static string, so there is nothing to free.
const char* UsableLabelFormat(const char* format)
{
    if (!format) return kDefaultLabelFormat;
    int conversions = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') continue;
        ++p;
        if (*p == '%') continue;
        while (*p && std::strchr("-+ #0", *p)) ++p;
        while (*p >= '0' && *p <= '9') ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9') ++p;
        }
        if (*p == 'l') ++p; // "%lf" is a double as well
        // strchr also finds the terminator, so the end of the string is tested first; otherwise a
        // trailing "%" would count as a conversion and the loop would step past the end.
        if (!*p || !std::strchr("eEfFgGaA", *p)) return kDefaultLabelFormat;
        ++conversions;
    }
    return conversions == 1 ? format : kDefaultLabelFormat;
}

vtkCubeAxesActorQRX::vtkCubeAxesActorQRX()
{
    // 1e38 as a single-precision value: every range differs from it at the first rebuild.
    for (double* range : {PreviousXRange, PreviousYRange, PreviousZRange}) range[0] = range[1] = double(1.0e38f);
    SetXTitle("X-Axis");
    SetYTitle("Y-Axis");
    SetZTitle("Z-Axis");
    SetXLabelFormat(kDefaultLabelFormat);
    SetYLabelFormat(kDefaultLabelFormat);
    SetZLabelFormat(kDefaultLabelFormat);
    for (int d = 0; d < 3; ++d) {
        vtkAxisActor** axes = AxesOf(d);
        for (int i = 0; i < 4; ++i) {
            // The reference from New is held by this object until the destructor calls Delete.
            vtkAxisActor* axis = vtkAxisActor::New();
            axis->SetTickVisibility(1);
            axis->SetMinorTicksVisible(1);
            axis->SetLabelVisibility(1);
            axis->SetTitleVisibility(1);
            if (d == 0) axis->SetAxisTypeToX();
            else if (d == 1) axis->SetAxisTypeToY();
            else axis->SetAxisTypeToZ();
            axis->SetAxisPosition(i);
            axes[i] = axis;
        }
    }
}

vtkCubeAxesActorQRX::~vtkCubeAxesActorQRX()
{
    // Passing null makes the setter drop the reference it took on the camera.
    SetCamera(nullptr);
    for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 4; ++i) {
            vtkAxisActor*& axis = AxesOf(d)[i];
            if (axis) axis->Delete();
            axis = nullptr;
        }
    }
    // These strings are owned here as new[] arrays; delete[] accepts those that are still null.
    for (char** text : {&XLabelFormat, &YLabelFormat, &ZLabelFormat, &XTitle, &YTitle, &ZTitle, &XUnits, &YUnits,
                        &ZUnits, &ActualXLabel, &ActualYLabel, &ActualZLabel}) {
        delete[] * text;
        *text = nullptr;
    }
}

// Lets loops treat the three directions alike. The array returned is indexed by edge number and
// still belongs to this object.
vtkAxisActor** vtkCubeAxesActorQRX::AxesOf(int d) { return d == 0 ? XAxisActors : d == 1 ? YAxisActors : ZAxisActors; }

// The macro registers the new camera, unregisters the old one and marks the prop modified, so the
// next render rebuilds and hands the camera on to the axis actors.
void vtkCubeAxesActorQRX::SetCamera(vtkCamera* camera) { vtkSetObjectBodyMacro(Camera, vtkCamera, camera); }

void vtkCubeAxesActorQRX::GetBounds(double& xmin, double& xmax, double& ymin, double& ymax, double& zmin, double& zmax)
{
    xmin = Bounds[0];
    xmax = Bounds[1];
    ymin = Bounds[2];
    ymax = Bounds[3];
    zmin = Bounds[4];
    zmax = Bounds[5];
}

void vtkCubeAxesActorQRX::ShallowCopy(vtkProp* prop) { vtkProp::ShallowCopy(prop); }

// Copies settings only: the axis actors are not shared, and the copy rebuilds its own from these
// values. The camera is the same object in both afterwards.
void vtkCubeAxesActorQRX::ShallowCopy(vtkCubeAxesActorQRX* actor)
{
    vtkActor::ShallowCopy(actor);
    SetXLabelFormat(actor->GetXLabelFormat());
    SetYLabelFormat(actor->GetYLabelFormat());
    SetZLabelFormat(actor->GetZLabelFormat());
    SetCornerOffset(actor->GetCornerOffset());
    SetInertia(actor->GetInertia());
    SetXTitle(actor->GetXTitle());
    SetYTitle(actor->GetYTitle());
    SetZTitle(actor->GetZTitle());
    SetFlyMode(actor->GetFlyMode());
    SetCamera(actor->GetCamera());
    SetBounds(actor->GetBounds());
}

// The edges are chosen after the rebuild, because a rebuild puts tick and label visibility back on
// edges that the choice then silences. The choice depends on the current view, so it is visited on
// each render, even if nothing was rebuilt. The result is the sum of what the drawn axes return.
int vtkCubeAxesActorQRX::RenderOpaqueGeometry(vtkViewport* viewport)
{
    if (!Camera) {
        vtkErrorMacro(<< "No camera!");
        return 0;
    }
    RebuildAxes();
    // The forced build covers all twelve axes, including edges that the current view leaves out.
    if (FirstRenderPending) {
        for (int i = 0; i < 4; ++i) {
            XAxisActors[i]->BuildAxis(viewport, true);
            YAxisActors[i]->BuildAxis(viewport, true);
            ZAxisActors[i]->BuildAxis(viewport, true);
        }
        FirstRenderPending = false;
    }
    ChooseRenderedAxes(viewport);
    int rendered = 0;
    if (XAxisVisibility)
        for (int k = 0; k < RenderedXAxisCount; ++k)
            rendered += XAxisActors[RenderedXAxes[k]]->RenderOpaqueGeometry(viewport);
    if (YAxisVisibility)
        for (int k = 0; k < RenderedYAxisCount; ++k)
            rendered += YAxisActors[RenderedYAxes[k]]->RenderOpaqueGeometry(viewport);
    if (ZAxisVisibility)
        for (int k = 0; k < RenderedZAxisCount; ++k)
            rendered += ZAxisActors[RenderedZAxes[k]]->RenderOpaqueGeometry(viewport);
    return rendered;
}

// Also reaches edges that are not drawn now but may have been in an earlier view.
void vtkCubeAxesActorQRX::ReleaseGraphicsResources(vtkWindow* window)
{
    for (int d = 0; d < 3; ++d)
        for (int i = 0; i < 4; ++i) AxesOf(d)[i]->ReleaseGraphicsResources(window);
}

void vtkCubeAxesActorQRX::RebuildAxes()
{
    if (GetMTime() < LastBuildTime.GetMTime()) return;
    ApplyCommonAxisSettings();

    double b[6];
    std::copy(Bounds, Bounds + 6, b);
    // End points of every axis (x, y, z of each end) and the ranges of the three directions.
    double ends[3][4][6];
    double ranges[3][2] = {{b[0], b[1]}, {b[2], b[3]}, {b[4], b[5]}};
    for (int d = 0; d < 3; ++d) {
        // The other two directions in order: (y, z) for X axes, (x, z) for Y, (x, y) for Z.
        const int first = d == 0 ? 1 : 0;
        const int second = d == 2 ? 1 : 2;
        for (int i = 0; i < 4; ++i) {
            AxesOf(d)[i]->SetAxisPosition(i);
            double* e = ends[d][i];
            // Along its own direction the axis spans the bounds; in the other two both ends share
            // one value. With bounds 0..1, 0..2 and 0..3, Y axis 1 (x at min, z at max) runs from
            // (0, 0, 3) to (0, 2, 3).
            e[d] = b[2 * d];
            e[3 + d] = b[2 * d + 1];
            e[first] = e[3 + first] = b[2 * first + (kFirstAtMax[i] ? 1 : 0)];
            e[second] = e[3 + second] = b[2 * second + (kSecondAtMax[i] ? 1 : 0)];
        }
    }
    if (CornerOffset > 0) {
        // The axes are drawn in from the corners: both ends of each direction move inward by
        // the offset times its extent (at most to the middle), ticks and labels with them.
        const double offset = std::min(CornerOffset, 0.5);
        for (int d = 0; d < 3; ++d) {
            // With bounds 0 to 10 and an offset of 0.1 the inset is 1 and the axis runs from 1 to
            // 9. At 0.5 both ends meet at 5, and the zero span leaves the ticks as they were.
            const double inset = offset * (ranges[d][1] - ranges[d][0]);
            ranges[d][0] += inset;
            ranges[d][1] -= inset;
            for (int i = 0; i < 4; ++i) {
                ends[d][i][d] = ranges[d][0];
                ends[d][i][3 + d] = ranges[d][1];
            }
        }
    }
    // Comes before the titles are read, as it may replace the strings behind these pointers.
    ComposeAxisLabels();
    const char* titles[3] = {ActualXLabel, ActualYLabel, ActualZLabel};
    for (int i = 0; i < 4; ++i) {
        for (int d = 0; d < 3; ++d) {
            vtkAxisActor* axis = AxesOf(d)[i];
            const double* e = ends[d][i];
            // End points and range must be in place before RecomputeTicks: the spacing is computed
            // from the range, and the number of labels from the second end point.
            axis->GetPoint1Coordinate()->SetValue(e[0], e[1], e[2]);
            axis->GetPoint2Coordinate()->SetValue(e[3], e[4], e[5]);
            axis->SetRange(ranges[d][0], ranges[d][1]);
            axis->SetTitle(titles[d]);
        }
    }
    const double tickBox[6] = {ranges[0][0], ranges[0][1], ranges[1][0], ranges[1][1], ranges[2][0], ranges[2][1]};
    if (RecomputeTicks(tickBox)) RescaleText();
    // Stamped last, because the steps above can modify the prop's property, whose time counts in
    // GetMTime(); with an earlier stamp the next render could rebuild for nothing.
    LastBuildTime.Modified();
}

// Pushes the settings to all twelve axis actors, undrawn edges included, so that any of them is
// ready when the view changes. Ticks and labels that ChooseRenderedAxes switched off on a twin get
// the configured visibility back here.
void vtkCubeAxesActorQRX::ApplyCommonAxisSettings()
{
    vtkProperty* prop = GetProperty();
    // Full ambient and no diffuse light show the plain colour, whatever the lighting.
    prop->SetAmbient(1.0);
    prop->SetDiffuse(0.0);
    const int gridlines[3] = {DrawXGridlines, DrawYGridlines, DrawZGridlines};
    const int labels[3] = {XAxisLabelVisibility, YAxisLabelVisibility, ZAxisLabelVisibility};
    const int ticks[3] = {XAxisTickVisibility, YAxisTickVisibility, ZAxisTickVisibility};
    const int minor[3] = {XAxisMinorTickVisibility, YAxisMinorTickVisibility, ZAxisMinorTickVisibility};
    for (int d = 0; d < 3; ++d) {
        for (int i = 0; i < 4; ++i) {
            vtkAxisActor* axis = AxesOf(d)[i];
            axis->SetCamera(Camera);
            axis->SetProperty(prop);
            // Lines, gridlines and texts each have a property of their own (white unless
            // told): all take the colour of this prop, or the axes would vanish on white.
            axis->SetAxisLinesProperty(prop);
            axis->SetGridlinesProperty(prop);
            axis->GetTitleTextProperty()->SetColor(prop->GetColor());
            axis->GetLabelTextProperty()->SetColor(prop->GetColor());
            axis->SetTickLocation(TickLocation);
            axis->SetDrawGridlines(gridlines[d]);
            axis->SetBounds(Bounds);
            axis->AxisVisibilityOn();
            axis->SetLabelVisibility(labels[d]);
            // Titles have no switch of their own here; they follow the labels.
            axis->SetTitleVisibility(labels[d]);
            axis->SetTickVisibility(ticks[d]);
            axis->SetMinorTicksVisible(minor[d]);
        }
    }
}

// Joins title and units, as in "Depth / m". Without units the title stands alone, and a null title
// counts as empty.
void vtkCubeAxesActorQRX::ComposeAxisLabels()
{
    auto compose = [](const char* title, const char* units) {
        std::string text = title ? title : "";
        if (units && *units) text += std::string(" / ") + units;
        return text;
    };
    SetActualXLabel(compose(XTitle, XUnits).c_str());
    SetActualYLabel(compose(YTitle, YUnits).c_str());
    SetActualZLabel(compose(ZTitle, ZUnits).c_str());
}

// Refreshes ticks and labels of the directions whose range differs from the last one seen. Returns
// whether any did; the caller rescales the text only then.
bool vtkCubeAxesActorQRX::RecomputeTicks(const double b[6])
{
    double* previous[3] = {PreviousXRange, PreviousYRange, PreviousZRange};
    bool changed[3];
    bool any = false;
    for (int d = 0; d < 3; ++d) {
        // != holds for an undefined value too.
        changed[d] = b[2 * d] != previous[d][0] || b[2 * d + 1] != previous[d][1];
        any = any || changed[d];
    }
    if (!any) return false;
    for (int d = 0; d < 3; ++d) {
        if (!changed[d]) continue;
        // A span that gives no spacing keeps the direction's previous ticks and labels.
        if (ComputeTickSpacing(AxesOf(d))) BuildTickLabels(AxesOf(d));
    }
    // Remembered even when no spacing was found, so an empty range is tried once and not at each
    // rebuild.
    for (int d = 0; d < 3; ++d) {
        previous[d][0] = b[2 * d];
        previous[d][1] = b[2 * d + 1];
    }
    // Two percent of the mean extent: extents of 10, 20 and 30 give major ticks of 0.4 and minor
    // ones of 0.2. Sizes and gridline lengths depend on all three extents, so they go to all axes
    // even if only one direction changed.
    const double major = 0.02 * ((b[1] - b[0]) + (b[3] - b[2]) + (b[5] - b[4])) / 3;
    const double minor = 0.5 * major;
    for (int i = 0; i < 4; ++i) {
        for (int d = 0; d < 3; ++d) {
            AxesOf(d)[i]->SetMajorTickSize(major);
            AxesOf(d)[i]->SetMinorTickSize(minor);
        }
        for (int d = 0; d < 3; ++d) {
            AxesOf(d)[i]->SetGridlineXLength(b[1] - b[0]);
            AxesOf(d)[i]->SetGridlineYLength(b[3] - b[2]);
            AxesOf(d)[i]->SetGridlineZLength(b[5] - b[4]);
        }
    }
    return true;
}

// Picks a step of 1, 1/2 or 1/5 of a power of ten and stores it, with the first tick positions, in
// all four axes. Returns false, with the axes untouched, for a zero, infinite or undefined span. A
// span of 30 has the decade 10, n = 3 and count = 4, so major ticks come every 5 and minor ones
// every 0.5; a span of 70 has count = 8 and steps of 10.
bool vtkCubeAxesActorQRX::ComputeTickSpacing(vtkAxisActor* axes[4])
{
    // The four parallel axes were given one common range, so the first speaks for them; min and
    // max allow for a reversed one.
    const double* range = axes[0]->GetRange();
    const double lo = std::min(range[0], range[1]);
    const double hi = std::max(range[0], range[1]);
    const double span = hi - lo;
    // log10 of 0, infinity or NaN gives no decade.
    if (!(span > 0) || !std::isfinite(span)) return false;
    double p = std::log10(span);
    // Keeps a whole power of ten from falling just short: a logarithm of 2.9999999999 for 1000
    // would be truncated to 2.
    if (p != 0) p = std::copysign(std::fabs(p) + 1e-9, p);
    // Truncation rounds negative values up, so one is taken off first: a span of 0.05 gives -1.3,
    // then -2.3, and the decade 0.01.
    if (p < 0) p -= 1;
    const double decade = std::pow(10.0, double(platform::TruncHeld<int>(p))); // |p| <= 309
    const int n = platform::TruncHeld<int>(span / decade);
    const int count = n <= 0.5 ? n : n + 1;
    int divisor = 1;
    // The order matters, as the second test overrides the first: a span of 10 has count = 2,
    // passes both, and gets steps of 10 / 5 = 2.
    if (count < 5) divisor = 2;
    if (count <= 2) divisor = 5;
    const double major = decade / divisor;
    const double minor = decade / divisor / 10;
    // Whole multiples of the spacing; a positive lower end gets its first tick above itself.
    // The quotient is truncated in double precision: far from zero it does not fit an int.
    const double above = lo <= 0 ? 0.0 : 1.0;
    // Truncation goes toward zero, so a negative lower end already yields a start inside the axis:
    // with a step of 2, -3.2 gives -1 and a start of -2. For 3.2 it gives 1, and the added 1 moves
    // the start to 4.
    const double majorStart = major * (std::trunc(lo * (1 / major)) + above);
    const double minorStart = minor * (std::trunc(lo * (1 / minor)) + above);
    for (int i = 0; i < 4; ++i) {
        vtkAxisActor* axis = axes[i];
        const int type = axis->GetAxisType();
        // The range variants get the same numbers, because RebuildAxes gives each axis a range
        // equal to its coordinates.
        axis->SetMinorStart(minorStart);
        axis->SetMinorRangeStart(minorStart);
        axis->SetMajorStart(type, majorStart);
        axis->SetMajorRangeStart(majorStart);
        axis->SetDeltaMinor(minor);
        axis->SetDeltaRangeMinor(minor);
        axis->SetDeltaMajor(type, major);
        axis->SetDeltaRangeMajor(major);
    }
    return true;
}

// Makes one text per major tick, from the start and step that ComputeTickSpacing has just stored:
// a start of 4, a step of 2 and an end of 10 give 4, 6, 8 and 10.
void vtkCubeAxesActorQRX::BuildTickLabels(vtkAxisActor* axes[4])
{
    const int type = axes[0]->GetAxisType();
    // Takes the prop's scale out of the labels: with a scale of 2 the tick at 10 is labelled 5.
    const double factor = 1 / GetScale()[type];
    const double start = axes[0]->GetMajorStart(type);
    const double step = axes[0]->GetDeltaMajor(type);
    const double end = axes[0]->GetPoint2Coordinate()->GetValue()[type];
    const char* format = UsableLabelFormat(type == 0 ? XLabelFormat : type == 1 ? YLabelFormat : ZLabelFormat);

    int count = 0;
    // Far from zero a step can be too small to change v at all; the cap then ends the loop.
    for (double v = start; end >= v && count < 200; v += step) ++count;
    vtkStringArray* labels = vtkStringArray::New();
    labels->SetNumberOfValues(count);
    double v = start;
    // Repeats the additions of the counting loop, so both see exactly the same values.
    for (int j = 0; j < count; ++j, v += step) labels->SetValue(j, FormatLabel(format, factor * v));
    for (int i = 0; i < 4; ++i) axes[i]->SetLabels(labels);
    // Gives up the reference from New, once the four axes have been handed the labels.
    labels->Delete();
}

// Sets one label scale and one title scale for all axes, from the longest texts and the x-y
// diagonal of the bounds. Extents of 30 and 40 have the diagonal 50: a longest label of 4 gives
// 0.04 * 50 / 4 = 0.5, doubled to 1; a longest title of 5 gives 1, cut to about 0.67 without X
// units. One axis per direction is measured, as its parallels carry the same texts.
void vtkCubeAxesActorQRX::RescaleText()
{
    const double* b = Bounds;
    const double h[3] = {0.5 * (b[1] - b[0]), 0.5 * (b[3] - b[2]), 0.5 * (b[5] - b[4])};
    double maxLabel = 0, maxTitle = 0;
    for (int d = 0; d < 3; ++d) {
        maxLabel = std::max(maxLabel, AxesOf(d)[0]->ComputeMaxLabelLength(h));
        maxTitle = std::max(maxTitle, AxesOf(d)[0]->ComputeTitleLength(h));
    }
    const double diagonal = std::sqrt((b[1] - b[0]) * (b[1] - b[0]) + (b[3] - b[2]) * (b[3] - b[2]));
    // A length of 0 means there is no text to fit; the fixed value avoids dividing by it.
    double labelScale = maxLabel == 0 ? 1.0 : 0.04 * diagonal / maxLabel;
    double titleScale = maxTitle == 0 ? 1.0 : 0.1 * diagonal / maxTitle;
    if (XUnits && *XUnits) titleScale *= 2;
    labelScale *= 2;
    titleScale /= 1.5;
    for (int i = 0; i < 4; ++i)
        for (int d = 0; d < 3; ++d) AxesOf(d)[i]->SetLabelScale(labelScale);
    for (int i = 0; i < 4; ++i)
        for (int d = 0; d < 3; ++d) AxesOf(d)[i]->SetTitleScale(titleScale);
}

// Fills the edge lists and counts that RenderOpaqueGeometry draws from. The static modes have a
// fixed answer and return early; the others pick one edge per direction from the projected box,
// plus the opposite one where gridlines are on.
void vtkCubeAxesActorQRX::ChooseRenderedAxes(vtkViewport* viewport)
{
    int* rendered[3] = {RenderedXAxes, RenderedYAxes, RenderedZAxes};
    int* counts[3] = {&RenderedXAxisCount, &RenderedYAxisCount, &RenderedZAxisCount};
    const int gridlines[3] = {DrawXGridlines, DrawYGridlines, DrawZGridlines};
    // The twin is drawn for its gridlines; its own ticks, labels and title would only repeat those
    // of the first axis.
    auto quietTwin = [](vtkAxisActor* axis) {
        axis->SetTickVisibility(0);
        axis->SetLabelVisibility(0);
        axis->SetTitleVisibility(0);
        axis->SetMinorTicksVisible(0);
    };

    if (FlyMode == STATIC_EDGES) {
        for (int d = 0; d < 3; ++d) {
            for (int i = 0; i < 4; ++i) rendered[d][i] = i;
            *counts[d] = 4;
        }
        return;
    }
    if (FlyMode == STATIC_TRIAD) {
        for (int d = 0; d < 3; ++d) {
            // The three edges numbered 0 meet at the min corner of the box.
            rendered[d][0] = 0;
            if (gridlines[d]) {
                rendered[d][1] = 2;
                *counts[d] = 2;
                quietTwin(AxesOf(d)[2]);
            } else {
                *counts[d] = 1;
            }
        }
        return;
    }

    const double* b = Bounds;
    double pts[8][3];
    for (int c = 0; c < 8; ++c) {
        // The bits of c select the corner as in CornerEdgeTable: c = 5 is (xmax, ymin, zmax).
        viewport->SetWorldPoint(b[(c & 1) ? 1 : 0], b[(c & 2) ? 3 : 2], b[(c & 4) ? 5 : 4], 1.0);
        viewport->WorldToDisplay();
        viewport->GetDisplayPoint(pts[c]);
    }

    const int remembered = RenderCounter;
    // Zero means that no choice has been cached yet, so the counter wraps to 1.
    RenderCounter = remembered == INT_MAX ? 1 : remembered + 1;
    int choice[3];
    // Between choices the cached one is reused, which keeps the axes from jumping at every small
    // turn: with an inertia of 3, edges are chosen at renders 1, 3, 6 and 9.
    if (remembered != 0 && RenderCounter % Inertia != 0) {
        std::copy(CachedAxisChoice, CachedAxisChoice + 3, choice);
    } else {
        if (FlyMode == CLOSEST_TRIAD || FlyMode == FURTHEST_TRIAD) {
            const bool closest = FlyMode == CLOSEST_TRIAD;
            double best = closest ? 1.0e38 : -1.0e38;
            int corner = 0;
            for (int c = 0; c < 8; ++c) {
                // Display z is the depth, smaller toward the viewer. On a tie the lower corner
                // number stays.
                if (closest ? pts[c][2] < best : pts[c][2] > best) {
                    best = pts[c][2];
                    corner = c;
                }
            }
            std::copy(CornerEdgeTable[corner], CornerEdgeTable[corner] + 3, choice);
        } else {
            // The corner nearest the display origin, then the flattest edge going right from it.
            double nearest = 1.0e38;
            int a = 0;
            for (int c = 0; c < 8; ++c) {
                const double r = pts[c][0] * pts[c][0] + pts[c][1] * pts[c][1];
                if (r < nearest) {
                    nearest = r;
                    a = c;
                }
            }
            double flattest = 1.0e38;
            int bCorner = 0, cCorner = 0, dCorner = 0, dX = 0;
            bool found = false;
            for (int d = 0; d < 3; ++d) {
                const int n = CornerNeighbourTable[a][d];
                const double dx = pts[n][0] - pts[a][0];
                const double dy = pts[n][1] - pts[a][1];
                // Only neighbours to the right count, which also rules out a division by zero.
                // Slopes can be negative, so a falling edge wins over a rising one.
                if (dx > 0 && dy / dx < flattest) {
                    flattest = dy / dx;
                    bCorner = n;
                    dX = d;
                    found = true;
                }
            }
            // If no edge goes right, the corners and dX stay 0. The steps below still give one
            // valid edge per direction, as dX, dY and dZ are 0, 1 and 2 in some order.
            if (found) {
                cCorner = CornerNeighbourTable[a][(dX + 1) % 3];
                dCorner = CornerNeighbourTable[a][(dX + 2) % 3];
            }
            auto unit = [&](int to, double e[3]) {
                double len = 0;
                for (int k = 0; k < 3; ++k) {
                    e[k] = pts[to][k] - pts[a][k];
                    len += e[k] * e[k];
                }
                len = std::sqrt(len);
                // A corner paired with itself has length 0 and keeps its zero vector.
                if (len > 0)
                    for (int k = 0; k < 3; ++k) e[k] /= len;
            };
            double e1[3], e2[3], e3[3];
            unit(bCorner, e1);
            unit(cCorner, e2);
            unit(dCorner, e3);
            const double dot12 = e1[0] * e2[0] + e1[1] * e2[1] + e1[2] * e2[2];
            const double dot13 = e1[0] * e3[0] + e1[1] * e3[1] + e1[2] * e3[2];
            int dY, eCorner;
            // A smaller dot product means a wider angle to the first edge, so the wider of the two
            // remaining edges at corner a is taken.
            if (dot13 > dot12) {
                dY = (dX + 1) % 3;
                eCorner = cCorner;
            } else {
                dY = (dX + 2) % 3;
                eCorner = dCorner;
            }
            // The three directions add up to 0 + 1 + 2 = 3, so this is the one left over.
            const int dZ = 3 - dX - dY;
            const int fromB = CornerNeighbourTable[bCorner][dZ];
            const int fromE = CornerNeighbourTable[eCorner][dZ];
            // The third axis starts at the free end of one of the two edges already chosen. Of
            // these two candidates, the one whose other end is nearer to the viewer wins.
            const int third = pts[fromB][2] < pts[fromE][2] ? bCorner : eCorner;
            choice[dX] = CornerEdgeTable[a][dX];
            choice[dY] = CornerEdgeTable[a][dY];
            choice[dZ] = CornerEdgeTable[third][dZ];
        }
        std::copy(choice, choice + 3, CachedAxisChoice);
    }

    const int labels[3] = {XAxisLabelVisibility, YAxisLabelVisibility, ZAxisLabelVisibility};
    const int ticks[3] = {XAxisTickVisibility, YAxisTickVisibility, ZAxisTickVisibility};
    const int minor[3] = {XAxisMinorTickVisibility, YAxisMinorTickVisibility, ZAxisMinorTickVisibility};
    for (int d = 0; d < 3; ++d) {
        rendered[d][0] = choice[d];
        if (gridlines[d]) {
            // Adding 2 modulo 4 flips both max flags: edge 3 (max, min) is paired with edge 1
            // (min, max), diagonally across the box. The twin is therefore never the chosen edge
            // itself.
            rendered[d][1] = (choice[d] + 2) % 4;
            *counts[d] = 2;
            quietTwin(AxesOf(d)[rendered[d][1]]);
        } else {
            *counts[d] = 1;
        }
    }
    // An axis that was the quiet twin in an earlier render may carry the labels now.
    for (int d = 0; d < 3; ++d) {
        vtkAxisActor* first = AxesOf(d)[rendered[d][0]];
        first->SetLabelVisibility(labels[d]);
        first->SetTitleVisibility(labels[d]);
        first->SetTickVisibility(ticks[d]);
        first->SetMinorTicksVisible(minor[d]);
    }
}

void vtkCubeAxesActorQRX::PrintSelf(ostream& os, vtkIndent indent)
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Bounds: \n";
    os << indent << "  Xmin,Xmax: (" << Bounds[0] << ", " << Bounds[1] << ")\n";
    os << indent << "  Ymin,Ymax: (" << Bounds[2] << ", " << Bounds[3] << ")\n";
    os << indent << "  Zmin,Zmax: (" << Bounds[4] << ", " << Bounds[5] << ")\n";
    if (Camera) {
        os << indent << "Camera:\n";
        Camera->PrintSelf(os, indent.GetNextIndent());
    } else {
        os << indent << "Camera: (none)\n";
    }
    // Also printed for any mode value that the tests below don't match.
    const char* mode = "OUTER_EDGES";
    if (FlyMode == CLOSEST_TRIAD) mode = "CLOSEST_TRIAD";
    else if (FlyMode == FURTHEST_TRIAD) mode = "FURTHEST_TRIAD";
    else if (FlyMode == STATIC_TRIAD) mode = "STATIC_TRIAD";
    else if (FlyMode == STATIC_EDGES) mode = "STATIC_EDGES";
    os << indent << "Fly Mode: " << mode << "\n";
    os << indent << "X Axis Title: " << OrNone(XTitle) << "\n";
    os << indent << "Y Axis Title: " << OrNone(YTitle) << "\n";
    os << indent << "Z Axis Title: " << OrNone(ZTitle) << "\n";
    os << indent << "X Axis Visibility: " << OnOff(XAxisVisibility) << "\n";
    os << indent << "Y Axis Visibility: " << OnOff(YAxisVisibility) << "\n";
    os << indent << "Z Axis Visibility: " << OnOff(ZAxisVisibility) << "\n";
    os << indent << "X Axis Label Format: " << OrNone(XLabelFormat) << "\n";
    os << indent << "Y Axis Label Format: " << OrNone(YLabelFormat) << "\n";
    os << indent << "Z Axis Label Format: " << OrNone(ZLabelFormat) << "\n";
    os << indent << "Inertia: " << Inertia << "\n";
    os << indent << "Corner Offset: " << CornerOffset << "\n";
    os << indent << "XAxisTickVisibility: " << OnOff(XAxisTickVisibility) << std::endl;
    os << indent << "YAxisTickVisibility: " << OnOff(YAxisTickVisibility) << std::endl;
    os << indent << "ZAxisTickVisibility: " << OnOff(ZAxisTickVisibility) << std::endl;
    os << indent << "XAxisMinorTickVisibility: " << OnOff(XAxisMinorTickVisibility) << std::endl;
    os << indent << "YAxisMinorTickVisibility: " << OnOff(YAxisMinorTickVisibility) << std::endl;
    os << indent << "ZAxisMinorTickVisibility: " << OnOff(ZAxisMinorTickVisibility) << std::endl;
    os << indent << "XAxisLabelVisibility: " << OnOff(XAxisLabelVisibility) << std::endl;
    os << indent << "YAxisLabelVisibility: " << OnOff(YAxisLabelVisibility) << std::endl;
    os << indent << "ZAxisLabelVisibility: " << OnOff(ZAxisLabelVisibility) << std::endl;
    os << indent << "XUnits: " << OrNone(XUnits) << std::endl;
    os << indent << "YUnits: " << OrNone(YUnits) << std::endl;
    os << indent << "ZUnits: " << OrNone(ZUnits) << std::endl;
    os << indent << "TickLocation: " << TickLocation << std::endl;
    os << indent << "DrawXGridlines: " << DrawXGridlines << std::endl;
    os << indent << "DrawYGridlines: " << DrawYGridlines << std::endl;
    os << indent << "DrawZGridlines: " << DrawZGridlines << std::endl;
}

// Number of decimals for a range, from 0 to 5. A range of 0.05 has the logarithm -1.3, rounded
// down to -2, so d = 2 and the result is 3; a range of 250 has d = -2 and gives 0.
int vtkCubeAxesActorQRX::Digits(double min, double max)
{
    std::cout << "vtkCubeAxesActorQRX::Digits called - should never happen..." << std::endl;
    const double l = std::log10(max - min);
    // An empty range wants all digits; a reversed or undefined one none.
    if (std::isinf(l) && l < 0) return 5;
    if (!std::isfinite(l)) return 0;
    const int d = -platform::TruncHeld<int>(std::floor(l));
    if (d < 0) return 0;
    return std::min(d + 1, 5);
}

// Finds a power of ten in steps of three for the larger magnitude: 25000 has the logarithm 4.4 and
// gives 3, and 0.002 gives -3. Magnitudes from about 0.032 to 1000 give 0.
int vtkCubeAxesActorQRX::LabelExponent(double min, double max)
{
    std::cout << "vtkCubeAxesActorQRX::LabelExponent called - should never happen..." << std::endl;
    // Equal limits leave here, two zeros among them, so the logarithm below is not taken of 0.
    if (max == min) return 0;
    const double r = std::max(std::fabs(min), std::fabs(max));
    if (!std::isfinite(r)) return 0;
    if (r < std::pow(10.0, -1.5) || r > 1000.0)
        return platform::TruncHeld<int>(std::floor(std::floor(std::log10(r)) / 3) * 3);
    return 0;
}

} // namespace qrx
