#include "document/program_version.h"

namespace qrx {

const int g_nProgramVersion = 1804;

} // namespace qrx
