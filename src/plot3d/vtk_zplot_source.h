// The builder of the interactive impedance plot's VTK source (document/zplot_source_builder.h).
#pragma once

namespace qrx {

// Makes every document build its source with VTK from now on.
void InstallVtkZplotSource();

} // namespace qrx
