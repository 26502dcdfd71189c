// A cube-axes prop whose inner state the tests can read: its axes are axis actors that tell
// their label texts, and the protected steps and counters are reachable.
#pragma once

#include <vtkAxisActor.h>
#include <vtkAxisFollower.h>
#include <vtkMapper.h>
#include <vtkVectorText.h>

#include <string>
#include <vector>

#include "plot3d/vtk_cube_axes_actor_qrx.h"

namespace qrx::test {

class LabelReadingAxis : public vtkAxisActor {
public:
    static LabelReadingAxis* New()
    {
        auto* axis = new LabelReadingAxis;
        axis->InitializeObjectBase();
        return axis;
    }
    std::vector<std::string> Labels()
    {
        std::vector<std::string> out;
        // Each label is a follower whose mapper reads the label's vector text.
        vtkAxisFollower** followers = GetLabelActors();
        for (int i = 0; i < GetNumberOfLabelsBuilt(); ++i) {
            auto* text = vtkVectorText::SafeDownCast(followers[i]->GetMapper()->GetInputAlgorithm());
            out.emplace_back(text && text->GetText() ? text->GetText() : "?");
        }
        return out;
    }
    vtkTypeBool Ticks() { return GetTickVisibility(); }
};

class CubeAxesProbe : public vtkCubeAxesActorQRX {
public:
    static CubeAxesProbe* New()
    {
        auto* probe = new CubeAxesProbe;
        probe->InitializeObjectBase();
        return probe;
    }
    LabelReadingAxis* Axis(int d, int i) { return static_cast<LabelReadingAxis*>(AxesOf(d)[i]); }
    std::vector<int> Rendered(int d)
    {
        const int* list = d == 0 ? RenderedXAxes : d == 1 ? RenderedYAxes : RenderedZAxes;
        const int count = d == 0 ? RenderedXAxisCount : d == 1 ? RenderedYAxisCount : RenderedZAxisCount;
        return std::vector<int>(list, list + count);
    }
    std::vector<int> Choice() { return {CachedAxisChoice[0], CachedAxisChoice[1], CachedAxisChoice[2]}; }
    vtkMTimeType BuildTime() { return LastBuildTime.GetMTime(); }
    void Rebuild() { RebuildAxes(); }
    const char* ActualX() { return ActualXLabel; }
    static void ResetFirstRender() { FirstRenderPending = true; }

protected:
    CubeAxesProbe()
    {
        // The same axes as the prop makes, of a class that tells its labels.
        for (int d = 0; d < 3; ++d) {
            for (int i = 0; i < 4; ++i) {
                vtkAxisActor*& slot = AxesOf(d)[i];
                slot->Delete();
                LabelReadingAxis* axis = LabelReadingAxis::New();
                axis->SetTickVisibility(1);
                axis->SetMinorTicksVisible(1);
                axis->SetLabelVisibility(1);
                axis->SetTitleVisibility(1);
                axis->SetAxisType(d);
                axis->SetAxisPosition(i);
                slot = axis;
            }
        }
    }
};

} // namespace qrx::test
