// The external multiplexer: the word that selects one of its 64 channels, the Multiplexer
// dialog (selected channels, prompt, base file name, counter/reference wiring and the
// immediate channel switch) and the prompts the channel sequence shows between runs.
//
// The multiplexer is addressed through the instrument: code 108 sets the counter/reference
// wiring (word 0 individual, 1 common), code 109 selects a channel; both are answered with one
// byte, 0 meaning that no multiplexer is connected. The answer wait is bounded by the serial
// link's read deadline; a silent instrument reads as the answer 0.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr int kMuxChannels = 64;

// The 16-bit word of channel n (1..64): n in the high byte, 7 - ((n-1) mod 8) in the high
// four bits of the low byte and (n-1) div 8 in its low four bits. Channel 1 gives 368,
// channel 64 gives 16391. The low byte goes first on the wire.
int MultiplexerChannelWord(int channel);

// The dialog's texts.
inline constexpr const char* kMuxLinkFailed = "Link Failed.";
inline constexpr const char* kMuxNotFound = "No multiplexer found.";
inline constexpr const char* kDataFileFilter = "Data Files (*.bin) |*.bin||";

namespace mux_ids {
inline constexpr int kTemplate = 514;
inline constexpr int kPromptNone = 201;        // 202 Manual, 203 External Trigger
inline constexpr int kCounterIndividual = 204; // 205 Common
inline constexpr int kBaseName = 298;
inline constexpr int kBrowse = 1230;
inline constexpr int kImmediateChannel = 1311;
inline constexpr int kSetChannel = 1195;
inline constexpr int kSetCounterRef = 1380;
inline constexpr int kRunMultiplexer = 1310;
inline constexpr int kFirstChannel = 1401; // channel boxes 1401..1464 for channels 1..64
} // namespace mux_ids

// A base file name as the user chose it: cut at the first '.' of its last path component
// (unless that '.' begins the component), so folders with a '.' stay whole and "cv.bin"
// gives "cv".
std::string CutBaseName(const std::string& path);
// The folder of a path: everything before its last '\' or '/' ("" when none).
std::string FolderOfPath(const std::string& path);
// Browse for a base name: the Save As style file dialog over data files in `folder`; on OK
// the chosen path cut by CutBaseName becomes `base` and its folder `folder`. False when
// cancelled.
bool BrowseBaseName(std::string& base, std::string& folder);

// Beep, then the box with caption "Error" and the warning icon.
void ShowMuxErrorText(const char* text);

// The 64 channel boxes of dialog 514 (and of the multi-channel series' dialog 574): eight
// rows of eight in the group box "Channel Selection", captions "1".."64".
void AddChannelBoxes(platform::DialogTemplate& t, int x, int y);

// The Multiplexer dialog (514). The owner fills the members, runs it modally and takes the
// members back unless the result is Cancel; m_bStartRuns tells that "Run Multiplexer" closed it.
class CMplexer : public platform::Dialog {
public:
    CMplexer();
    bool OnInitDialog() override;
    void OnOK() override;

    void OnBrowse();
    void OnSetCounterRef();
    void OnSetChannel();
    void OnRunMultiplexer();
    // Sends 108 (counter/reference) or 109 (channel word) through the dialog's own link: link
    // check into m_bLinked ("Link Failed." on failure), the frame, and the answer byte into
    // m_nAnswer.
    void SendMuxCommand(int code);
    // 0 "Link Failed.", 1 "No multiplexer found."
    void ShowMuxError(int code);

    int m_bCheck[kMuxChannels] = {}; // the channel boxes' words
    int m_nPrompt = 0;
    std::string m_strBaseName;
    int m_nImmediateChannel = 1;
    int m_nCounterRef = 0;
    CSerialLink m_link;
    int m_bLinked = 0;
    int m_bStartRuns = 0;
    int m_bChannel[kMuxChannels] = {};
    int m_nModel = kModelNumberWk60;
    int m_nAnswer = 0;
    int m_nChannelWord = 0;
    std::string m_strFolder;
};

platform::DialogTemplate MultiplexerTemplate();

// The prompts the channel sequence shows before a run: the manual "ready" prompt and the wait
// for the external trigger (which has asked the instrument to wait already). Each returns 1
// to go on and 0 for "End Run". The repetitive-run prompts are installed here by their owner;
// without them a plain question stands in.
struct SeriesPrompts {
    std::function<int(const std::string& base, int nextRun, int totalRuns)> ready;
    std::function<int(int model, const std::string& base, int nextRun, int totalRuns)> trigger;
};
SeriesPrompts& MultiplexerPrompts();

} // namespace qrx
