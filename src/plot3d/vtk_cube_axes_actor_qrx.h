// The labelled box of the interactive 3-D impedance plot: a VTK prop that outlines a world
// box with axes. Along each direction it owns four axis actors, one on each box edge of that
// direction; at every render it chooses which of them are drawn (the fly mode), and whenever
// the box changes it works out tick spacing, tick labels (world value / the prop's scale),
// titles with their units and the size of the text.
//
// Corner c (0..7) of the box has bit 0 for x (0 xmin, 1 xmax), bit 1 for y and bit 2 for z.
// Axis i of a direction lies on the edge at (y, z), (x, z) or (x, y) =
// 0 (min, min), 1 (min, max), 2 (max, max), 3 (max, min); axes i and (i + 2) mod 4 are
// diagonally opposite.
//
// Nothing is built or drawn without a camera ("No camera!" goes to VTK's error reporting).
// Label formats take exactly one floating-point value; any other format is replaced by
// "%-6.4g". Titles, units and labels have no length limit; a null title counts as empty.
#pragma once

#include <vtkActor.h>
#include <vtkSetGet.h>
#include <vtkTimeStamp.h>

#include <string>

class vtkAxisActor;
class vtkCamera;
class vtkViewport;
class vtkWindow;

namespace qrx {

class vtkCubeAxesActorQRX : public vtkActor {
public:
    static vtkCubeAxesActorQRX* New();
    vtkTypeMacro(vtkCubeAxesActorQRX, vtkActor);
    void PrintSelf(ostream& os, vtkIndent indent) override;

    // The prop's bounds: the box as stored.
    using Superclass::GetBounds;
    double* GetBounds() VTK_SIZEHINT(6) override { return this->Bounds; }
    void GetBounds(double& xmin, double& xmax, double& ymin, double& ymax, double& zmin, double& zmax);

    // Copies only what a plain prop copies (visibility, pickability, dragability).
    void ShallowCopy(vtkProp* prop) override;
    // From another cube-axes prop: the actor part, label formats, corner offset, inertia,
    // titles, fly mode, camera and bounds (not the units, flags, tick location or axes).
    void ShallowCopy(vtkCubeAxesActorQRX* actor);

    // The sum of what the drawn axes render; 0 without a camera.
    int RenderOpaqueGeometry(vtkViewport* viewport) override;
    void ReleaseGraphicsResources(vtkWindow* window) override;
    // Everything is opaque: no translucent pass.
    int RenderTranslucentPolygonalGeometry(vtkViewport*) override { return 0; }
    vtkTypeBool HasTranslucentPolygonalGeometry() override { return 0; }
    vtkTypeBool HasOpaqueGeometry() override { return 1; }

    virtual int RenderTranslucentPass(vtkViewport*) { return 0; }

    vtkSetVector6Macro(Bounds, double);

    virtual void SetCamera(vtkCamera* camera);
    vtkGetObjectMacro(Camera, vtkCamera);

    enum FlyModes { OUTER_EDGES = 0, CLOSEST_TRIAD = 1, FURTHEST_TRIAD = 2, STATIC_TRIAD = 3, STATIC_EDGES = 4 };
    vtkSetClampMacro(FlyMode, int, OUTER_EDGES, STATIC_EDGES);
    vtkGetMacro(FlyMode, int);

    vtkSetStringMacro(XTitle);
    vtkGetStringMacro(XTitle);
    vtkSetStringMacro(XUnits);
    vtkGetStringMacro(XUnits);
    vtkSetStringMacro(YTitle);
    vtkGetStringMacro(YTitle);
    vtkSetStringMacro(YUnits);
    vtkGetStringMacro(YUnits);
    vtkSetStringMacro(ZTitle);
    vtkGetStringMacro(ZTitle);
    vtkSetStringMacro(ZUnits);
    vtkGetStringMacro(ZUnits);

    vtkSetStringMacro(XLabelFormat);
    vtkGetStringMacro(XLabelFormat);
    vtkSetStringMacro(YLabelFormat);
    vtkGetStringMacro(YLabelFormat);
    vtkSetStringMacro(ZLabelFormat);
    vtkGetStringMacro(ZLabelFormat);

    // In the dynamic fly modes the drawn edges are chosen again on every Inertia-th render.
    vtkSetClampMacro(Inertia, int, 1, VTK_INT_MAX);
    vtkGetMacro(Inertia, int);

    // Above 0, every axis is drawn in from both corners by this share of its direction's
    // extent (at most 0.5), its ticks and labels with it.
    vtkSetMacro(CornerOffset, double);
    vtkGetMacro(CornerOffset, double);

    vtkSetMacro(XAxisVisibility, int);
    vtkGetMacro(XAxisVisibility, int);
    vtkBooleanMacro(XAxisVisibility, int);
    vtkSetMacro(YAxisVisibility, int);
    vtkGetMacro(YAxisVisibility, int);
    vtkBooleanMacro(YAxisVisibility, int);
    vtkSetMacro(ZAxisVisibility, int);
    vtkGetMacro(ZAxisVisibility, int);
    vtkBooleanMacro(ZAxisVisibility, int);

    // Tick labels and title of a direction.
    vtkSetMacro(XAxisLabelVisibility, int);
    vtkGetMacro(XAxisLabelVisibility, int);
    vtkBooleanMacro(XAxisLabelVisibility, int);
    vtkSetMacro(YAxisLabelVisibility, int);
    vtkGetMacro(YAxisLabelVisibility, int);
    vtkBooleanMacro(YAxisLabelVisibility, int);
    vtkSetMacro(ZAxisLabelVisibility, int);
    vtkGetMacro(ZAxisLabelVisibility, int);
    vtkBooleanMacro(ZAxisLabelVisibility, int);

    vtkSetMacro(XAxisTickVisibility, int);
    vtkGetMacro(XAxisTickVisibility, int);
    vtkBooleanMacro(XAxisTickVisibility, int);
    vtkSetMacro(YAxisTickVisibility, int);
    vtkGetMacro(YAxisTickVisibility, int);
    vtkBooleanMacro(YAxisTickVisibility, int);
    vtkSetMacro(ZAxisTickVisibility, int);
    vtkGetMacro(ZAxisTickVisibility, int);
    vtkBooleanMacro(ZAxisTickVisibility, int);

    vtkSetMacro(XAxisMinorTickVisibility, int);
    vtkGetMacro(XAxisMinorTickVisibility, int);
    vtkBooleanMacro(XAxisMinorTickVisibility, int);
    vtkSetMacro(YAxisMinorTickVisibility, int);
    vtkGetMacro(YAxisMinorTickVisibility, int);
    vtkBooleanMacro(YAxisMinorTickVisibility, int);
    vtkSetMacro(ZAxisMinorTickVisibility, int);
    vtkGetMacro(ZAxisMinorTickVisibility, int);
    vtkBooleanMacro(ZAxisMinorTickVisibility, int);

    // Gridlines; in the triad and outer-edge modes also the diagonally opposite edge.
    vtkSetMacro(DrawXGridlines, int);
    vtkGetMacro(DrawXGridlines, int);
    vtkBooleanMacro(DrawXGridlines, int);
    vtkSetMacro(DrawYGridlines, int);
    vtkGetMacro(DrawYGridlines, int);
    vtkBooleanMacro(DrawYGridlines, int);
    vtkSetMacro(DrawZGridlines, int);
    vtkGetMacro(DrawZGridlines, int);
    vtkBooleanMacro(DrawZGridlines, int);

    // The axis actors' codes: 0 inside, 1 outside, 2 both.
    vtkSetClampMacro(TickLocation, int, 0, 2);
    vtkGetMacro(TickLocation, int);

    // Decimal digits for a range (max - min), and the exponent (a multiple of 3) for labels
    // of a range. Nothing calls them; each says so on standard output.
    int Digits(double min, double max);
    int LabelExponent(double min, double max);

    // The X, Y and Z axis indices of the axes that meet at each corner, and each corner's
    // neighbours along x, y and z.
    static const int CornerEdgeTable[8][3];
    static const int CornerNeighbourTable[8][3];

protected:
    vtkCubeAxesActorQRX();
    ~vtkCubeAxesActorQRX() override;

    vtkSetStringMacro(ActualXLabel);
    vtkSetStringMacro(ActualYLabel);
    vtkSetStringMacro(ActualZLabel);

    void RebuildAxes();
    void ApplyCommonAxisSettings();
    void ComposeAxisLabels();
    // Tick sizes, spacing and labels of the directions whose range changed; false when none.
    bool RecomputeTicks(const double bounds[6]);
    // False, with the axes left as they were, for a span that is zero or not finite.
    bool ComputeTickSpacing(vtkAxisActor* axes[4]);
    void BuildTickLabels(vtkAxisActor* axes[4]);
    void RescaleText();
    void ChooseRenderedAxes(vtkViewport* viewport);
    // The axes of direction d (0 x, 1 y, 2 z).
    vtkAxisActor** AxesOf(int d);

    double Bounds[6] = {-1, 1, -1, 1, -1, 1};
    vtkCamera* Camera = nullptr;
    int FlyMode = CLOSEST_TRIAD;
    char* XTitle = nullptr;
    char* YTitle = nullptr;
    char* ZTitle = nullptr;
    char* XUnits = nullptr;
    char* YUnits = nullptr;
    char* ZUnits = nullptr;
    char* XLabelFormat = nullptr;
    char* YLabelFormat = nullptr;
    char* ZLabelFormat = nullptr;
    char* ActualXLabel = nullptr;
    char* ActualYLabel = nullptr;
    char* ActualZLabel = nullptr;
    int Inertia = 1;
    double CornerOffset = 0.0;
    int XAxisVisibility = 1, YAxisVisibility = 1, ZAxisVisibility = 1;
    int XAxisLabelVisibility = 1, YAxisLabelVisibility = 1, ZAxisLabelVisibility = 1;
    int XAxisTickVisibility = 1, YAxisTickVisibility = 1, ZAxisTickVisibility = 1;
    int XAxisMinorTickVisibility = 1, YAxisMinorTickVisibility = 1, ZAxisMinorTickVisibility = 1;
    int DrawXGridlines = 0, DrawYGridlines = 0, DrawZGridlines = 0;
    int TickLocation = 0;

    vtkAxisActor* XAxisActors[4] = {};
    vtkAxisActor* YAxisActors[4] = {};
    vtkAxisActor* ZAxisActors[4] = {};

    vtkTimeStamp LastBuildTime;
    double PreviousXRange[2];
    double PreviousYRange[2];
    double PreviousZRange[2];
    int RenderCounter = 0;
    int CachedAxisChoice[3] = {0, 0, 0};
    int RenderedXAxes[4] = {0, 1, 2, 3};
    int RenderedYAxes[4] = {0, 1, 2, 3};
    int RenderedZAxes[4] = {0, 1, 2, 3};
    int RenderedXAxisCount = 1;
    int RenderedYAxisCount = 1;
    int RenderedZAxisCount = 1;

    // The first render of any instance with a camera builds every axis once in full.
    static bool FirstRenderPending;

private:
    vtkCubeAxesActorQRX(const vtkCubeAxesActorQRX&) = delete;
    void operator=(const vtkCubeAxesActorQRX&) = delete;
};

// The label format in use for `format`: itself when it is exactly one floating-point
// conversion (with flags, width and precision) among plain text and "%%", else "%-6.4g".
const char* UsableLabelFormat(const char* format);

} // namespace qrx
