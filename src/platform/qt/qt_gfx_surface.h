// Device contexts on Qt paint devices: an image (the view's backing image, the clipboard
// copy), a printer page or a one-page PDF; and the helpers that write an image to PNG and
// hand an image to the clipboard.
#pragma once

#include <QImage>
#include <QPainter>

#include <memory>
#include <string>

#include "platform/gfx/device_context.h"
#include "platform/qt/qt_gfx_painter_backend.h"
#include "platform/ui/ui_host.h"

class QPaintDevice;
class QPdfWriter;

namespace qrx::platform {

// A DeviceContext drawing on a paint device through its own QPainter, or through the
// painter already active on the device (a printer the print dialog began painting on).
class QtPaintDeviceContext : public DeviceContext {
public:
    // `printer`: the device is a printer or PDF page (resolution scaling, no raster ops).
    QtPaintDeviceContext(QPaintDevice* device, bool printer);
    ~QtPaintDeviceContext() override;

    // False when painting could not begin (null device, unwritable PDF file, ...); the DC
    // then draws nothing.
    bool IsActive() const { return painter_ != nullptr && painter_->isActive(); }
    // Ends painting now (the destructor does it otherwise); true when the device
    // accepted everything.
    bool End();
    QtPainterBackend& QtBackend() { return *backend_; }

private:
    struct Parts;
    QtPaintDeviceContext(QPaintDevice* device, bool printer, std::unique_ptr<Parts> parts);

    std::unique_ptr<Parts> parts_;
    QPainter* painter_ = nullptr;
    QtPainterBackend* backend_ = nullptr;
    bool ownsPainter_ = false;
};

// A one-page PDF at `path` with the given resolution (A4, landscape unless told).
class QtPdfPage {
public:
    // nullptr when the file cannot be opened for writing.
    static std::unique_ptr<QtPdfPage> Begin(const std::string& path, int dpi = 1200, bool landscape = true);
    ~QtPdfPage();
    DeviceContext& Dc();
    QtPaintDeviceContext& QtDc();
    // Ends the page and closes the file; true when it was written.
    bool Finish();

private:
    QtPdfPage();
    std::unique_ptr<QPdfWriter> writer_;
    std::unique_ptr<QtPaintDeviceContext> dc_;
};

// Writes the image as PNG; false when the file cannot be written.
bool SaveImagePng(const QImage& image, const std::string& path);

// The clipboard image of a QImage (the host takes the QImage itself).
class QtClipboardImage : public ClipboardImage {
public:
    explicit QtClipboardImage(QImage image) : image_(std::move(image)) {}
    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    bool ReadPixels(std::vector<uint32_t>& argb) const override;
    const void* NativeImage() const override { return &image_; }

private:
    QImage image_;
};

// Installs the printer DC factory (CreatePrinterDC) for QPrinter objects.
void InstallQtPrinterDcFactory();

} // namespace qrx::platform
