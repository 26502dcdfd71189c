// The macro commands of the cell and run options, the filters and iR compensation, the
// multiplexer and the output lines, purge, stir, delay and wait. The option commands only set
// what the cell and run-setting dialogs set; the runs and the dialogs talk to the instrument.
#include <cmath>
#include <string>

#include "cell/countdown_prompts.h"
#include "cell/delay_prompt.h"
#include "cell/multiplexer.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/instr_command.h"
#include "link/instr_command_code.h"
#include "macro/macro_executor.h"
#include "platform/clock/clock.h"
#include "platform/ui/message_box.h"

namespace qrx {

namespace {

constexpr float kRdeRateLimit = 10000.0f;

// A keyword that sets one program-wide or document word to a fixed value.
void RegisterSetter(const char* keyword, int32_t* word, int32_t value)
{
    RegisterMacroCommand(keyword, [word, value](CLbDoc&, CMacroRunState&) {
        *word = value;
        return 1;
    });
}

void RegisterDocSetter(const char* keyword, int32_t CLbDoc::*member, int32_t value)
{
    RegisterMacroCommand(keyword, [member, value](CLbDoc& doc, CMacroRunState&) {
        doc.*member = value;
        return 1;
    });
}

// ---------------------------------------------------------------- cell and run options

void RegisterOptionCommands()
{
    CAppSettings& a = g_appSettings;
    RegisterSetter("cellon", &a.g_bCellOnBetweenRuns, 1);
    RegisterSetter("celloff", &a.g_bCellOnBetweenRuns, 0);
    for (const int on : {1, 0})
        RegisterMacroCommand(on ? "4-e" : "3-e", [on](CLbDoc& doc, CMacroRunState&) {
            g_appSettings.g_bFourElectrode = on;
            doc.m_presentParams.m_bFourElectrode = on;
            return 1;
        });
    RegisterDocSetter("dummyon", &CLbDoc::m_bDummyCell, 1);
    RegisterDocSetter("dummyoff", &CLbDoc::m_bDummyCell, 0);
    RegisterSetter("initeon", &a.g_bReturnToInitE, 1);
    RegisterSetter("initeoff", &a.g_bReturnToInitE, 0);
    RegisterDocSetter("knockon", &CLbDoc::m_nDropCount, 1);
    RegisterDocSetter("knockoff", &CLbDoc::m_nDropCount, 0);
    RegisterSetter("trigon", &a.g_bExternalTrigger, 1);
    RegisterSetter("trigoff", &a.g_bExternalTrigger, 0);
    RegisterMacroCommand("trigmode", [](CLbDoc&, CMacroRunState& s) {
        g_appSettings.g_nTriggerTiming = MacroTruncated(s.m_fValue);
        return 1;
    });

    RegisterDocSetter("noabort", &CLbDoc::m_nAbortMode, 0);
    RegisterDocSetter("abortov", &CLbDoc::m_nAbortMode, 1);
    struct AbortLevel {
        const char* keyword;
        int32_t mode;
        float CLbDoc::*level;
    };
    static const AbortLevel levels[] = {{"abortigt", 2, &CLbDoc::m_fAbortCurrentAbove},
                                        {"abortilt", 3, &CLbDoc::m_fAbortCurrentBelow},
                                        {"abortq", 4, &CLbDoc::m_fAbortCharge},
                                        {"abort10s", 5, &CLbDoc::m_fAbortChange}};
    for (const AbortLevel& l : levels)
        RegisterMacroCommand(l.keyword, [l](CLbDoc& doc, CMacroRunState& s) {
            doc.m_nAbortMode = l.mode;
            doc.*l.level = s.m_fValue;
            return 1;
        });
    RegisterMacroCommand("abortchgt", [](CLbDoc&, CMacroRunState&) { return 1; });

    RegisterDocSetter("purgeondep", &CLbDoc::m_bPurgeDuringDeposition, 1);
    RegisterDocSetter("purgeoffdep", &CLbDoc::m_bPurgeDuringDeposition, 0);
    RegisterDocSetter("stirondep", &CLbDoc::m_bStirDuringDeposition, 1);
    RegisterDocSetter("stiroffdep", &CLbDoc::m_bStirDuringDeposition, 0);
    RegisterDocSetter("purgeonprecond", &CLbDoc::m_bPrecondPurge, 1);
    RegisterDocSetter("purgeoffprecond", &CLbDoc::m_bPrecondPurge, 0);
    RegisterDocSetter("stironprecond", &CLbDoc::m_bPrecondStir, 1);
    RegisterDocSetter("stiroffprecond", &CLbDoc::m_bPrecondStir, 0);
}

// ---------------------------------------------------------------- rotating disk

void RegisterRotatorCommands()
{
    CAppSettings& a = g_appSettings;
    int32_t* const all[] = {&a.g_bRotateDuringDeposition, &a.g_bRotateDuringQuiet, &a.g_bRotateDuringRun,
                            &a.g_bRotateBetweenRuns};
    RegisterMacroCommand("rdeon", [all](CLbDoc& doc, CMacroRunState&) {
        for (int32_t* w : all) *w = 1;
        doc.ApplyRdeSettings();
        return 1;
    });
    RegisterMacroCommand("rdeoff", [all](CLbDoc&, CMacroRunState&) {
        for (int32_t* w : all) *w = 0;
        return 1;
    });
    const char* const names[] = {"rdedeposition", "rdequiet", "rderun", "rdebetweenrun"};
    for (int k = 0; k < 4; ++k) {
        int32_t* const w = all[k];
        RegisterMacroCommand(std::string(names[k]) + "on", [w](CLbDoc& doc, CMacroRunState&) {
            *w = 1;
            doc.ApplyRdeSettings();
            return 1;
        });
        RegisterMacroCommand(std::string(names[k]) + "off", [w](CLbDoc&, CMacroRunState&) {
            *w = 0;
            return 1;
        });
    }
    // Single precision throughout; each intermediate result is stored in the rate.
    RegisterMacroCommand("rpm", [](CLbDoc& doc, CMacroRunState& s) {
        doc.m_presentParams.m_fRdeRate = s.m_fValue;
        return 1;
    });
    RegisterMacroCommand("rpmincr", [](CLbDoc& doc, CMacroRunState& s) {
        float& rate = doc.m_presentParams.m_fRdeRate;
        rate = rate + s.m_fValue;
        if (rate > kRdeRateLimit) rate = kRdeRateLimit;
        return 1;
    });
    RegisterMacroCommand("rpmsqrt", [](CLbDoc& doc, CMacroRunState& s) {
        float& rate = doc.m_presentParams.m_fRdeRate;
        rate = s.m_fValue * s.m_fValue;
        if (rate > kRdeRateLimit) rate = kRdeRateLimit;
        return 1;
    });
    RegisterMacroCommand("rpmsqrtincr", [](CLbDoc& doc, CMacroRunState& s) {
        float& rate = doc.m_presentParams.m_fRdeRate;
        rate = std::sqrt(rate);
        rate = rate + s.m_fValue;
        rate = rate * rate;
        if (rate > kRdeRateLimit) rate = kRdeRateLimit;
        return 1;
    });
}

// ---------------------------------------------------------------- filters and iR compensation

void RegisterFilterCommands()
{
    RegisterMacroCommand("aflt", [](CLbDoc& doc, CMacroRunState&) {
        for (int32_t& f : doc.m_presentParams.m_nFilter) f = 0;
        return 1;
    });
    for (int k = 0; k < 5; ++k)
        RegisterMacroCommand("flt" + std::to_string(k + 1), [k](CLbDoc& doc, CMacroRunState& s) {
            doc.m_presentParams.m_nFilter[k] = MacroRounded(s.m_fValue);
            return 1;
        });
    RegisterMacroCommand("mir", [](CLbDoc& doc, CMacroRunState& s) {
        doc.m_fManualR = s.m_fValue;
        return 1;
    });
    RegisterMacroCommand("ircompon", [](CLbDoc& doc, CMacroRunState&) {
        doc.m_nIrNextRun = 1;
        doc.m_bIrAlways = 1;
        doc.m_bIrAutomatic = 0;
        return 1;
    });
    RegisterMacroCommand("ircompoff", [](CLbDoc& doc, CMacroRunState&) {
        doc.m_nIrNextRun = 0;
        doc.m_bIrAlways = 0;
        doc.m_bIrAutomatic = 1;
        return 1;
    });
}

// ---------------------------------------------------------------- multiplexer and output lines

// The link and answer checks of the multiplexer commands: 0 stops the macro.
int SendMultiplexer(CLbDoc& doc, int code)
{
    doc.SendInstrumentCommand(code);
    if (!doc.m_nLinkResult) {
        doc.ShowError(12);
        return 0;
    }
    if (doc.m_nAnswerWord == 0) {
        doc.ShowError(31);
        return 0;
    }
    return 1;
}

int SelectChannel(CLbDoc& doc, int channel)
{
    // The checker keeps channels within 1..64; a file run without it may hold others,
    // which select nothing.
    if (channel < 1 || channel > kMuxChannels) return 1;
    doc.m_nMuxChannelWord = MultiplexerChannelWord(channel);
    return SendMultiplexer(doc, CMD_SELECT_MUX_CHANNEL);
}

int SendOutput(CLbDoc& doc)
{
    doc.SendInstrumentCommand(CMD_SET_OUTPUT_LINES);
    if (doc.m_nLinkResult) return 1;
    doc.ShowError(12);
    return 0;
}

void RegisterInstrumentCommands()
{
    RegisterMacroCommand("mch",
                         [](CLbDoc& doc, CMacroRunState& s) { return SelectChannel(doc, MacroRounded(s.m_fValue)); });
    RegisterMacroCommand("mchn", [](CLbDoc& doc, CMacroRunState& s) {
        if (!s.m_bLoopActive[0]) return 1;
        return SelectChannel(doc, s.m_nLoopIteration[0]);
    });
    for (const int on : {1, 0})
        RegisterMacroCommand(on ? "mrcon" : "mrcoff", [on](CLbDoc& doc, CMacroRunState&) {
            doc.m_nMuxSwitch = on;
            return SendMultiplexer(doc, CMD_MUX_SWITCH);
        });

    // Lines 1..5 high and low (selectors 0..9) with the value of the last pulse command, then
    // their pulsed forms (10..19) and the input waits (20..25) with a value of their own.
    const char* const plain[] = {"o1h", "o1l", "o2h", "o2l", "o3h", "o3l", "o4h", "o4l", "o5h", "o5l"};
    const char* const pulsed[] = {"o1ph", "o1pl", "o2ph",  "o2pl",  "o3ph",  "o3pl",  "o4ph",  "o4pl",
                                  "o5ph", "o5pl", "wlin1", "whin1", "wlin2", "whin2", "wlin3", "whin3"};
    for (int k = 0; k < 10; ++k)
        RegisterMacroCommand(plain[k], [k](CLbDoc& doc, CMacroRunState&) {
            doc.m_nOutputCode = k;
            return SendOutput(doc);
        });
    for (int k = 0; k < 16; ++k)
        RegisterMacroCommand(pulsed[k], [k](CLbDoc& doc, CMacroRunState& s) {
            doc.m_nOutputCode = 10 + k;
            doc.m_nOutputPulse = MacroTruncated(s.m_fValue);
            return SendOutput(doc);
        });
}

// ---------------------------------------------------------------- purge, stir, delay, wait

template <class Prompt>
int TimedCellAction(CLbDoc& doc, CMacroRunState& s, void (CInstrCommand::*on)(), void (CInstrCommand::*off)())
{
    const int32_t seconds = MacroTruncated(s.m_fValue);
    if (seconds == 0) return 1;
    CInstrCommand cmd;
    cmd.m_nModel = doc.m_nModel;
    cmd.m_nStirLineLevel = g_appSettings.g_bStirLineActiveHigh;
    (cmd.*on)();
    if (!cmd.m_nLinkResult) {
        platform::Beep();
        doc.ShowError(12);
        return 0;
    }
    Prompt prompt;
    prompt.m_nTotal = prompt.m_nRemaining = seconds;
    prompt.DoModal();
    (cmd.*off)();
    return 1;
}

void RegisterWaitCommands()
{
    RegisterMacroCommand("purge", [](CLbDoc& doc, CMacroRunState& s) {
        return TimedCellAction<CPurgePrm>(doc, s, &CInstrCommand::PurgeOn, &CInstrCommand::PurgeOff);
    });
    RegisterMacroCommand("stir", [](CLbDoc& doc, CMacroRunState& s) {
        return TimedCellAction<CStirPrm>(doc, s, &CInstrCommand::StirOn, &CInstrCommand::StirOff);
    });
    RegisterMacroCommand("delay", [](CLbDoc& doc, CMacroRunState& s) {
        const int32_t seconds = MacroTruncated(s.m_fValue);
        if (seconds == 0) return 1;
        if (doc.m_bRunFailed || doc.m_bStopRequested) return 0;
        CDelayPrm prompt;
        prompt.m_nTotal = prompt.m_nRemaining = seconds;
        prompt.DoModal(); // however it closes, the macro goes on
        return 1;
    });
    RegisterMacroCommand("wait", [](CLbDoc& doc, CMacroRunState& s) {
        const int32_t ms = MacroTruncated(s.m_fValue);
        if (ms == 0) return 1;
        if (doc.m_bRunFailed || doc.m_bStopRequested) return 0;
        if (ms > 0) platform::GetClock().Sleep(static_cast<uint32_t>(ms));
        return 1;
    });
}

} // namespace

void RegisterCellMacroCommands()
{
    RegisterOptionCommands();
    RegisterRotatorCommands();
    RegisterFilterCommands();
    RegisterInstrumentCommands();
    RegisterWaitCommands();
}

} // namespace qrx
