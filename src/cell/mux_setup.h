// The multi-channel series' multiplexer setup: 64 channels as eight groups of eight
// electrodes (channel c = 0..63 is electrode c mod 8 + 1 of group c div 8 + 1), the dialog
// that selects channels and groups and edits the electrodes group by group, and the ".mpl"
// setup file.
//
// ".mpl" file, little-endian, no header, exactly 1284 bytes: for c = 0..63 a record of 20
// bytes at 20c: int32 channel selected (0/1), int32 electrode on (0/1), int32 electrode scan
// (0/1), int32 sensitivity index 0..6 (1e-3 .. 1e-9 A/V), float32 potential (V; electrode 1
// of a group -3.276..3.276, the others -2..2); then at 1280 int32 "Group Param" (0/1).
// A file is taken only whole: another size or any value out of range is refused and changes
// nothing. Saving writes a temporary file and renames it over the old one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "cell/multiplexer.h"
#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/ui/dialog.h"

namespace qrx {

inline constexpr size_t kMuxSetupFileSize = 1284;
inline constexpr int kMuxGroups = 8;
inline constexpr int kMuxSensitivities = 7;

// The values a ".mpl" file carries, in the dialog's names.
struct MuxSetupValues {
    int32_t m_bChannel[kMuxChannels] = {};
    int32_t m_bElectrodeOn[kMuxChannels] = {};
    int32_t m_bElectrodeScan[kMuxChannels] = {};
    int32_t m_nSensitivity[kMuxChannels] = {};
    float m_fPotential[kMuxChannels] = {};
    int32_t m_bGroupParam = 0;
};

// Calls `transfer(field, size)` for every field in file order (the one description of the
// layout, for reading and writing alike).
void TransferMuxSetup(MuxSetupValues& values, const std::function<void(void* field, int size)>& transfer);
// The file bytes of `values`.
std::string EncodeMuxSetup(const MuxSetupValues& values);
// Reads a whole file; false (and `values` unchanged) for another size than 1284 bytes, a flag
// other than 0/1, a sensitivity index outside 0..6 or a potential outside its range.
bool DecodeMuxSetup(std::span<const uint8_t> bytes, MuxSetupValues& values);
// The potential range of electrode e (0-based within its group).
float MuxPotentialLimit(int electrode);

namespace mux_mu_ids {
inline constexpr int kTemplate = 574;
inline constexpr int kImmediateGroup = 1311;
inline constexpr int kSetGroup = 1195;
inline constexpr int kFirstGroupBox = 1348; // 1348..1355 "Group 1".."Group 8"
inline constexpr int kGroupParam = 1363;
inline constexpr int kRead = 380;
inline constexpr int kSave = 381;
inline constexpr int kGroupParamButtons[kMuxGroups] = {1001, 1002, 1003, 1356, 1357, 1358, 1359, 1360};
inline constexpr int kParamTemplate = 575;
inline constexpr int kOn[8] = {1012, 521, 524, 525, 526, 527, 528, 530};
inline constexpr int kFirstScan = 1199;       // electrodes 2..8: 1199..1205
inline constexpr int kFirstSensitivity = 509; // 509..516
inline constexpr int kPotential[8] = {531, 522, 535, 532, 523, 536, 533, 529};
} // namespace mux_mu_ids

inline constexpr const char* kMuxFileFilter = "Multiplexer Files (*.mpl) |*.mpl||";
inline constexpr const char* kNotMuxFile = "Not a multiplexer file.";
inline constexpr const char* kMplExtensionNeeded = "File must have a .mpl extension.";
inline constexpr const char* kMplFileExists = "File exists, please select from list directory.";

// "Experimental Parameters for Multiplexer" (575): the eight electrodes of one group.
class CMpMuPar : public platform::Dialog {
public:
    CMpMuPar();
    // The group's entries in and out (g = 1..8).
    void SetGroup(const MuxSetupValues& values, int group);
    void GetGroup(MuxSetupValues& values, int group) const;

    int m_bOn[8] = {};
    int m_bScan[8] = {}; // entry 0 (electrode 1) is carried but has no box
    int m_nSens[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    float m_fPot[8] = {};
};

// The multi-channel series' Multiplexer dialog (574). Nothing in this program opens it; an
// owner fills the members, runs it and takes them back unless the result is Cancel.
class CMplxrMu : public platform::Dialog, public MuxSetupValues {
public:
    CMplxrMu();
    bool OnInitDialog() override;
    void OnOK() override;

    void OnGroup(int group);      // "Group g" box
    void OnGroupParam(int group); // "Group g Param" button
    void OnSetGroup();
    void OnBrowse();
    void OnSaveSetup();
    void OnReadSetup();
    // Sends 109 with m_nChannelWord through the dialog's own link; answer into m_nAnswer.
    void SendMuxCommand(int code);
    // 0 "Link Failed.", 1 "No multiplexer found.", 7 "Not a multiplexer file.", 8 "File must
    // have a .mpl extension.", 9 "File exists, please select from list directory."
    void ShowMuxError(int code);
    // Reads (m_bLoading set) or writes `size` bytes of `field` at the file position.
    void TransferField(void* field, int size);

    // Writes the setup to `path` (temporary file and rename); false when it cannot be written
    // (`error`, when given, then holds the errno).
    bool WriteSetupFile(const std::string& path, int* error = nullptr);
    // Reads a whole setup file into the members; false (members unchanged) when it cannot be
    // read or is no multiplexer file.
    bool ReadSetupFile(const std::string& path, bool& opened);

    int m_bCheck[kMuxChannels] = {};
    int m_nPrompt = -1;
    std::string m_strBaseName;
    int m_nImmediateGroup = 1;
    int m_bGroup[kMuxGroups] = {};
    CSerialLink m_link;
    int m_bLinked = 0;
    int m_bStartRuns = 0;
    int m_nModel = kModelNumberWk60;
    int m_nAnswer = 0;
    int m_nChannelWord = 0;
    std::string m_strFolder;
    int m_bLoading = 0;

private:
    void CopyBoxesToChannels();
    void MarkSelectedGroups();
    std::string m_file;   // the bytes read or to be written
    size_t m_filePos = 0; // read position in m_file
    bool m_fileShort = false;
};

platform::DialogTemplate MuxSetupTemplate();
platform::DialogTemplate MuxGroupParamTemplate();

} // namespace qrx
