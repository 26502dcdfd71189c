// What the Data Proc commands keep for the whole process (their handlers are CLbDoc members,
// registered by RegisterDocumentDataProcCommands in lb_doc.h).
#pragma once

#include "document/lb_doc.h"

namespace qrx {

// The last automatic proposal of peak ranges (five From, To pairs). A new proposal replaces
// the document's ranges only when it differs from this one, so ranges the user typed stay
// until the data change.
extern float g_fLastBaselineSuggestion[10];

} // namespace qrx
