// The instrument program upload: dialog 474 "Update Flash Memory in the Instrument" with the
// program file's path, "&Browse", "&Update" and a progress bar.
//
// "&Update" checks the file first (extension, existence, size, text, record mark), then runs
// the link check and sends the upload command, drops the port to 19200 baud when the fast
// speed is configured, runs the memory-programming handshake, waits for the ready code and
// sends the file's bytes exactly as stored while the progress bar advances. Every exit after
// a speed change puts the port back to 115200 baud; a byte the port does not take ends the
// upload with "Failed to download.".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "link/memory_handshake.h"
#include "link/serial_link.h"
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

    // Link check with the model; the code word and, for the upload command, one word 0.
    int SendCommand(int code);
    bool SendWord(int word);
    bool SendByte(uint8_t byte);
    // 1 when the open port now runs at `rate`; 0 after error 2.
    int SetBaudRate(int rate);
    // Busy wait without pumping; fractions of a millisecond add up over successive calls.
    void Delay(float ms);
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
    int m_nLinkResult = 0;
    int m_nModel = 0;
    CSerialLink m_link;

private:
    bool Handshake();
    int m_nProgress = 0;
    std::vector<int> m_progressHistory;
    float m_fDelayCarryMs = 0.0f;
};

} // namespace qrx
