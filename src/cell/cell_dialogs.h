// Cell Control: the settings that every run applies around itself (stirring and purging
// between runs, cell on between runs, return to the initial potential, four electrodes, the
// internal dummy cell, mercury drops before the run, the stabilizing capacitor, the stir
// line's level) and four immediate actions on the instrument: a timed stir, a timed purge, a
// timed cell on at a potential and a mercury drop collection, each shown by its countdown
// prompt for as long as it lasts.
//
// CCell is the dialog of Control > Cell. The other instrument series have their own variants
// of it (CCellHh, CCellQz, CCellBp, CCellDt, CCellSm, CCellSmB): one class family on CCell's
// code, each described by a CellDialogShape (controls, ranges, capacitor rule) and, where the
// series drives the cell switches itself, by its own Cell On sequence and command sender.
// Nothing in this configuration opens the variants.
//
// An action that finds no link beeps and shows "Link Failed." (caption "Error", warning
// icon); the prompt is then not shown and no off command follows.
#pragma once

#include <cstdint>
#include <vector>

#include "link/protocol_constants.h"
#include "link/serial_link.h"
#include "platform/ui/dialog.h"
#include "techniques/technique_id.h"

namespace qrx {

namespace cell_ids {
inline constexpr int kTemplateId = 131;
inline constexpr int kPurgeBetweenRuns = 322;
inline constexpr int kCapacitorAuto = 332;
inline constexpr int kStirBetweenRuns = 329;
inline constexpr int kCellOnTime = 351;
inline constexpr int kDropCount = 335;
inline constexpr int kSmdeDrops = 334;
inline constexpr int kPurgeTime = 324;
inline constexpr int kStirTime = 327;
inline constexpr int kDropInterval = 278;
inline constexpr int kCellOnPotential = 326;
inline constexpr int kFourElectrodes = 1000;
inline constexpr int kCellOnBetweenRuns = 333;
inline constexpr int kReturnToInitE = 1178;
inline constexpr int kTogether = 1205;
inline constexpr int kDummyCell = 1263;
inline constexpr int kStirHigh = 201, kStirLow = 202;
inline constexpr int kCapacitorOn = 203, kCapacitorOff = 204;
inline constexpr int kStir = 328, kPurge = 325, kCellOn = 352, kCollect = 337;
// The variants' extra controls.
inline constexpr int kCrystalFrequency = 157;
inline constexpr int kElectrode2Potential = 522, kElectrode2On = 521;
inline constexpr int kE1On = 1016, kE2Potential = 330, kE2On = 1017;
} // namespace cell_ids

// What one member of the family shows and checks.
struct CellDialogShape {
    int templateId = cell_ids::kTemplateId;
    int defaultModel = kModelNumberWk00;
    bool stirPurgeDrops = true;   // the immediate stir, purge and drop groups, the between-run boxes
    bool capacitor = true;        // the stabilizing capacitor group
    bool fourElectrodes = true;   // "4 Electrodes"
    bool pluralRunLabels = false; // "Stir &Between Runs" rather than "Stir &Between Run"
    float potentialMin = -10.0f, potentialMax = 10.0f;
    bool crystalFrequency = false; // edit 157
    bool electrode2 = false;       // edit 522 with "On" 521
    bool twoPotentials = false;    // E 1 (326, On 1016) and E 2 (330, On 1017)
    bool e1OnByDefault = false;
    // The techniques for which the automatic setting turns the capacitor on.
    std::vector<TechniqueId> capacitorTechniques;
    bool ruleOnOpen = false;                // the automatic setting is applied when the dialog opens
    bool capacitorHandlersExchange = false; // 203, 204 and 332 first take the fields in
    bool ownSender = false;                 // stir, purge and drops through the dialog's own sender, no delays
};

CellDialogShape CellShape();

platform::DialogTemplate CellTemplate(const CellDialogShape& shape);

class CCell : public platform::Dialog {
public:
    CCell();
    ~CCell() override;

    bool OnInitDialog() override;
    void OnStir();
    void OnPurge();
    virtual void OnCellOn();
    void OnCollect();
    void OnStirLevel(int id);
    void OnCapacitor(int id);
    void OnCapacitorAuto();

    // The automatic capacitor rule for this dialog's technique: 1 on, 0 off.
    int AutomaticCapacitor() const;

    // Exchanged members, in exchange order.
    int m_bPurgeBetweenRuns = 0;
    int m_bCapacitorAuto = 0;
    int m_bStirBetweenRuns = 0;
    int m_nCellOnTime = 0;
    int m_nDropCount = 0; // drops of one Collect
    int m_nSmdeDrops = 0; // drops before every run
    int m_nPurgeTime = 0;
    int m_nStirTime = 0;
    float m_fDropInterval = 0.0f;
    float m_fCellOnPotential = 0.0f;
    int m_bFourElectrode = 0;
    int m_bCellOnBetweenRuns = 0;
    int m_bReturnToInitE = 0;
    int m_bStirPurgeTogether = 0;
    int m_bDummyCell = 0;
    // Kept in step with the radio pairs by their handlers.
    int m_bStirActiveHigh = 0;
    int m_bCapacitorOn = 0;
    int m_nModel = kModelNumberWk00;
    int m_nTechnique = 0;
    int m_nStirIndex = 0;      // 0 high, 1 low
    int m_nCapacitorIndex = 0; // 0 on, 1 off
    // The variants' extra values.
    float m_fCrystalFrequency = 0.0f;
    float m_fElectrode2Potential = 0.0f;
    int m_bElectrode2On = 0;
    float m_fE2 = 0.0f;
    int m_bE1On = 0;
    int m_bE2On = 0;

    const CellDialogShape& Shape() const { return shape_; }

protected:
    explicit CCell(CellDialogShape shape);

    // The cell commands of the actions; each returns the link result of what it sent.
    enum class CellOp { StirOn, StirOff, PurgeOn, PurgeOff, Drop };
    virtual int Send(CellOp op);
    // The own sender: one link check without retries on m_link with the dialog's model, then
    // the code and, for codes with a parameter, the count 1 and `word`. Returns the link result.
    int SendOwn(int code, int word = 0);
    // Beep and "Link Failed.".
    void ReportLinkFailure();
    // "No potential is enabled." when neither potential is on; true when one is.
    bool CheckPotentialEnabled();

    CellDialogShape shape_;
    CSerialLink m_link;    // the own sender's link
    int m_nLinkResult = 0; // the own sender's last result

private:
    void Bindings();
    void ShowCapacitor();
};

// The variants. Each constructs the shape its series shows; see CellDialogShape.
class CCellHh : public CCell { // template 503: cell on only, which sends nothing
public:
    CCellHh();
    bool OnInitDialog() override { return Dialog::OnInitDialog(); }
    void OnCellOn() override;
};
class CCellQz : public CCell { // template 432: with the crystal's reference frequency
public:
    CCellQz();
};
class CCellBp : public CCell { // template 431: with electrode 2
public:
    CCellBp();
};
class CCellDt : public CCell { // template 140
public:
    CCellDt();
};
class CCellSm : public CCell { // template 300: two potentials through the cell switches
public:
    CCellSm();
    void OnCellOn() override;
    // E word of E 1 and E 2: trunc(E / 3.2768 * 32768 + 32768 + 0.01).
    static int PotentialWord(float volts);
    int m_nSwitch[4] = {}; // switch words 1..4 (kept, not sent when cleared)
};
class CCellSmB : public CCell { // template 578: two potentials, E 2 in the opposite sense
public:
    CCellSmB();
    void OnCellOn() override;
    // trunc(E1 / 0.00030517581 + 32768 + 0.1) and trunc(32768 - E2 / 0.00030517581 + 0.1),
    // both limited to 0..65535.
    static int E1Word(float volts);
    static int E2Word(float volts);
    int m_nSwitch[4] = {};

protected:
    int Send(CellOp op) override;
};

} // namespace qrx
