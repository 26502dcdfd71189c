// The program's version number. Documents record it when a run starts and settings store it,
// so it lives below everything that writes it (document, run engine, files, app).
#pragma once

namespace qrx {

extern const int g_nProgramVersion; // 1804: version 18.04

} // namespace qrx
