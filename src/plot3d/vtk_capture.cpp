/*
 * Turns what a VTK render window shows into a tightly packed, top-down RGB buffer: a filter
 * renders and grabs the window, then the result is checked and its rows are copied in reverse
 * order.
 */
#include "plot3d/vtk_capture.h"

#include <vtkImageData.h>
#include <vtkPointData.h>
#include <vtkRenderWindow.h>
#include <vtkUnsignedCharArray.h>
#include <vtkWindowToImageFilter.h>

#include <algorithm>

namespace qrx {

bool CaptureRenderWindow(vtkRenderWindow* window, platform::RgbImage& picture)
{
    picture = {};
    if (!window) return false;
    vtkWindowToImageFilter* filter = vtkWindowToImageFilter::New();
    filter->SetInput(window);
    filter->SetInputBufferTypeToRGB();
    filter->ReadFrontBufferOff();
    // The window is drawn again first, since the content of a back buffer is undefined after a
    // swap.
    filter->ShouldRerenderOn();
    filter->Update();
    vtkImageData* image = filter->GetOutput();
    int dims[3] = {0, 0, 0};
    image->GetDimensions(dims);
    vtkUnsignedCharArray* scalars = vtkUnsignedCharArray::SafeDownCast(image->GetPointData()->GetScalars());
    const int w = dims[0], h = dims[1];
    // The row copy below reads w * h * 3 bytes, so one three-byte tuple per pixel is required.
    bool ok = scalars && w > 0 && h > 0 && scalars->GetNumberOfComponents() == 3 &&
              scalars->GetNumberOfTuples() == vtkIdType(w) * h;
    if (ok) {
        picture.width = w;
        picture.height = h;
        picture.rgb.resize(size_t(w) * size_t(h) * 3);
        const size_t row = size_t(w) * 3;
        const unsigned char* src = scalars->GetPointer(0);
        // VTK's image starts with the bottom row.
        for (int y = 0; y < h; ++y)
            std::copy_n(src + size_t(h - 1 - y) * row, row, picture.rgb.data() + size_t(y) * row);
    }
    filter->Delete();
    return ok;
}

} // namespace qrx
