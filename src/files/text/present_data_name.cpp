// The name of the data on display (see present_data_name.h).
#include "files/text/present_data_name.h"

#include "document/lb_doc.h"

namespace qrx {

std::string WindowDataTitle(const CLbDoc& doc)
{
    // The idle pass puts up a pending title first and then, for a text import, the data's
    // file name: the later one is what the window will show.
    if (doc.m_bTitleRefresh) return doc.m_strDataFileName;
    if (doc.m_bTitlePending) return doc.m_strTitleText;
    return doc.GetTitle();
}

std::string PresentDataName(const CLbDoc& doc, const std::string& saved)
{
    return doc.m_bDataSaved ? saved : WindowDataTitle(doc);
}

} // namespace qrx
