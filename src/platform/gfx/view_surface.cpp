#include "platform/gfx/view_surface.h"

#include <utility>

namespace qrx::platform {

namespace {
PrinterDcFactory& Factory()
{
    static PrinterDcFactory factory;
    return factory;
}
} // namespace

void SetPrinterDcFactory(PrinterDcFactory factory) { Factory() = std::move(factory); }

PrinterDcFactory CurrentPrinterDcFactory() { return Factory(); }

std::unique_ptr<DeviceContext> CreatePrinterDC(void* nativePrinter)
{
    if (nativePrinter == nullptr || !Factory()) return nullptr;
    return Factory()(nativePrinter);
}

} // namespace qrx::platform
