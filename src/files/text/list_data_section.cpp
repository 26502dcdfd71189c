// The listing's data section (columns and rows per technique, and the layouts for other programs).
#include "files/text/list_data.h"

namespace qrx {

// No layout of this section yet: the listing goes on without it.
void CListData::WriteData() {}

} // namespace qrx
