// Two small dialogs about data files:
// - "Data Information" (template 145): where the present data come from and what was done
//   to them, shown read-only. View > Data Information fills its members from the present
//   data (files/lb_doc_data_info.cpp); nothing done in it changes the document.
// - "Data File Channel Assignment" (template 804): one of eight channels for a data file,
//   exchanged with m_nChannelIndex. No command opens it yet.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "document/channel_slot.h"
#include "link/protocol_constants.h"
#include "platform/ui/dialog.h"

namespace qrx {

// "Data Information": template and control ids.
inline constexpr int kDataInfoDialogId = 145;
inline constexpr int kIdInfoFileName = 276;
inline constexpr int kIdInfoSource = 279;
inline constexpr int kIdInfoModel = 476;
inline constexpr int kIdInfoDate = 277;
inline constexpr int kIdInfoTime = 278;
inline constexpr int kIdInfoRomVersion = 282;
inline constexpr int kIdInfoProgramVersion = 284;
inline constexpr int kIdInfoSerialNumber = 1679;
inline constexpr int kIdInfoHistory = 283;
inline constexpr int kIdInfoEraseNote = 280; // hidden and disabled
inline constexpr int kIdInfoHeader = 269;
inline constexpr int kIdInfoNote = 281;

// The processing history list: its 18 texts in list order, each with the option word of the
// data that records that operation.
inline constexpr int kHistoryItemCount = 18;
struct HistoryItem {
    const char* text;
    int optionWord;
};
const std::array<HistoryItem, kHistoryItemCount>& HistoryItems();

platform::DialogTemplate DataInfoDialogTemplate();

class CDataInfo : public platform::Dialog {
public:
    CDataInfo();

    // Fills the fields from the members (source, model, date, time and version texts), then
    // the history list. True: the framework sets the focus.
    bool OnInitDialog() override;
    // Selects exactly the history items whose operation was done.
    void ShowProcessingHistory();
    // A click or double click in the history list: the selection shows the history again.
    void OnHistorySelChange();

    // The texts of the fields, from the members.
    std::string SourceText() const;
    std::string ModelText() const;
    std::string DateText() const;
    std::string TimeText() const;
    std::string RomVersionText() const;     // "" up to 200
    std::string ProgramVersionText() const; // "" up to 1,000

    std::string m_strFileName;
    std::string m_strHeader;
    std::string m_strNote;
    std::string m_strSerialNumber;
    int32_t m_bExperiment = 0;
    int32_t m_bInternalDummy = 0;
    int32_t m_bSimulation = 0;
    int32_t m_bFit = 0;
    // Option words 8 .. 25 of the data, in that order.
    int32_t m_bProcessed[kHistoryItemCount] = {};
    int32_t m_nYear = 0;
    int32_t m_nMonth = 0;
    int32_t m_nDay = 0;
    int32_t m_nHour = 0;
    int32_t m_nMinute = 0;
    int32_t m_nSecond = 0;
    int32_t m_nRomVersion = 0;
    int32_t m_nProgramVersion = 0;
    int32_t m_nModel = kModelNumberWk60;
    int32_t m_nModelSuffix = 0;
};

// "Data File Channel Assignment": template and the first radio button ("Channel 1"); the
// eight buttons 201 .. 208 form one group.
inline constexpr int kChanDialogId = 804;
inline constexpr int kIdChannel1 = 201;

platform::DialogTemplate ChanDialogTemplate();

class CChan : public platform::Dialog {
public:
    CChan();

    // The chosen channel: 0 .. 7 for "Channel 1" .. "Channel 8". OK sets it; Cancel leaves it.
    int32_t m_nChannelIndex = 0;
};

} // namespace qrx
