// The text format options under which a Data Listing holds the whole data set: memo,
// parameters, the numeric data of every segment and every point, and the results when asked.
#pragma once

#include "document/app_settings.h"

namespace qrx::test {

inline void ListWholeDataSet(bool results = true)
{
    g_appSettings.g_bTextMemo = 1;
    g_appSettings.g_bTextParameters = 1;
    g_appSettings.g_bTextResults = results ? 1 : 0;
    g_appSettings.g_bTextNumericData = 1;
    g_appSettings.g_bTextSelectedSegments = 0;
    g_appSettings.g_nTextPointInterval = 1;
}

} // namespace qrx::test
