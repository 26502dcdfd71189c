// The listing's parameter section (one line per parameter of the technique).
#include "files/text/list_data.h"

namespace qrx {

// No layout of this section yet: the listing goes on without it.
void CListData::WriteParameters() {}

} // namespace qrx
