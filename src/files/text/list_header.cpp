// The listing's header section (date, title, file, source, model, processing history, header and note).
#include "files/text/list_data.h"

namespace qrx {

// No layout of this section yet: the listing goes on without it.
void CListData::WriteHeader() {}

} // namespace qrx
