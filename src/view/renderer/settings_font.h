// The renderer's font description made from a font record of the settings.
#pragma once

#include "document/app_settings.h"
#include "platform/gfx/gdi_types.h"

namespace qrx {

platform::LogFont ToLogFont(const LogFontRecord& rec);

} // namespace qrx
