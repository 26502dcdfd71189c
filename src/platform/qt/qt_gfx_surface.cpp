#include "platform/qt/qt_gfx_surface.h"

#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPaintEngine>
#include <QPdfWriter>
#include <QPrinter>
#include <QString>

#include "platform/gfx/view_surface.h"

namespace qrx::platform {

struct QtPaintDeviceContext::Parts {
    std::unique_ptr<QPainter> ownPainter;
    std::unique_ptr<QtPainterBackend> backend;
};

QtPaintDeviceContext::QtPaintDeviceContext(QPaintDevice* device, bool printer)
    : QtPaintDeviceContext(device, printer, [&] {
          auto parts = std::make_unique<Parts>();
          QPainter* active = nullptr;
          if (device != nullptr && device->paintEngine() != nullptr && device->paintEngine()->isActive()) {
              active = device->paintEngine()->painter();
          }
          if (active == nullptr) {
              parts->ownPainter = std::make_unique<QPainter>();
              if (device != nullptr) parts->ownPainter->begin(device);
              active = parts->ownPainter.get();
          }
          const DeviceCaps caps =
              device != nullptr ? CapsOfPaintDevice(*device, printer) : DeviceCaps{0, 0, 96, 96, printer, 1.0};
          parts->backend = std::make_unique<QtPainterBackend>(*active, caps, !printer);
          return parts;
      }())
{}

QtPaintDeviceContext::QtPaintDeviceContext(QPaintDevice*, bool, std::unique_ptr<Parts> parts)
    : DeviceContext(*parts->backend), parts_(std::move(parts))
{
    backend_ = parts_->backend.get();
    painter_ = &backend_->Painter();
    ownsPainter_ = parts_->ownPainter != nullptr;
}

QtPaintDeviceContext::~QtPaintDeviceContext() { End(); }

bool QtPaintDeviceContext::End()
{
    if (!ownsPainter_ || painter_ == nullptr) return true;
    if (!painter_->isActive()) return false;
    return painter_->end();
}

QtPdfPage::QtPdfPage() = default;
QtPdfPage::~QtPdfPage() { Finish(); }

std::unique_ptr<QtPdfPage> QtPdfPage::Begin(const std::string& path, int dpi, bool landscape)
{
    std::unique_ptr<QtPdfPage> page(new QtPdfPage());
    page->writer_ = std::make_unique<QPdfWriter>(QString::fromStdString(path));
    page->writer_->setResolution(std::max(72, dpi));
    page->writer_->setPageSize(QPageSize(QPageSize::A4));
    page->writer_->setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    page->writer_->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    page->dc_ = std::make_unique<QtPaintDeviceContext>(page->writer_.get(), true);
    if (!page->dc_->IsActive()) return nullptr;
    return page;
}

DeviceContext& QtPdfPage::Dc() { return *dc_; }
QtPaintDeviceContext& QtPdfPage::QtDc() { return *dc_; }

bool QtPdfPage::Finish()
{
    if (!dc_) return false;
    const bool ok = dc_->End();
    dc_.reset();
    writer_.reset();
    return ok;
}

bool SaveImagePng(const QImage& image, const std::string& path)
{
    if (image.isNull()) return false;
    QImageWriter writer(QString::fromStdString(path), "png");
    return writer.write(image);
}

bool QtClipboardImage::ReadPixels(std::vector<uint32_t>& argb) const
{
    if (image_.isNull()) return false;
    const QImage img = image_.convertToFormat(QImage::Format_ARGB32);
    argb.resize(static_cast<size_t>(img.width()) * static_cast<size_t>(img.height()));
    for (int y = 0; y < img.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        std::copy(line, line + img.width(), argb.begin() + static_cast<long>(y) * img.width());
    }
    return true;
}

void InstallQtPrinterDcFactory()
{
    SetPrinterDcFactory([](void* nativePrinter) -> std::unique_ptr<DeviceContext> {
        auto* printer = static_cast<QPrinter*>(nativePrinter);
        auto dc = std::make_unique<QtPaintDeviceContext>(printer, true);
        if (!dc->IsActive()) return nullptr;
        return dc;
    });
}

} // namespace qrx::platform
