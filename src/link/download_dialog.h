// The instrument program upload: dialog 474 "Update Flash Memory in the Instrument" with the
// program file's path, "&Browse", "&Update" and a progress bar.
//
// "&Update" checks the file first (extension, existence, size, text, record mark), then runs
// the upload on the wire (link/program_upload.h) while the progress bar advances, and turns
// its result into the boxes: a byte the port does not take ends the upload with "Failed to
// download.".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int kDownloadDialogId = 474;
inline constexpr int kDownloadFileEditId = 349;
inline constexpr int kDownloadBrowseId = 1230;
inline constexpr int kDownloadUpdateId = 1228;
inline constexpr int kDownloadProgressId = 1229;

platform::DialogTemplate DownloadDialogTemplate();

// The text of upload error `code` (0..12), "" for others.
const char* DownloadErrorText(int code);

class CDownld : public platform::Dialog {
public:
    CDownld();

    bool OnInitDialog() override;
    void OnBrowse();
    // One press of "&Update"; 1 when the program went out completely.
    int OnUpdate();

    void ShowError(int code);
    // The progress bar, 0..100.
    void SetProgress(int position);
    int Progress() const { return m_nProgress; }
    // Every position the progress bar took during the last upload.
    const std::vector<int>& ProgressHistory() const { return m_progressHistory; }

    // The value of a hexadecimal digit character ("0".."9", "A".."F"), -1 for others.
    static int HexDigitValue(char c);
    static void WaitMs(uint32_t ms);
    static void PumpMessages();

    // ===== members =====
    std::string m_strFilePath;
    int m_nModel = 0;

private:
    int m_nProgress = 0;
    std::vector<int> m_progressHistory;
};

} // namespace qrx
