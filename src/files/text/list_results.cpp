// The listing's results section (peaks and other results of the technique).
#include "files/text/list_data.h"

namespace qrx {

// No layout of this section yet: the listing goes on without it.
void CListData::WriteResults() {}

} // namespace qrx
