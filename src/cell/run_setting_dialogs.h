// The run-setting dialogs of the Control menu: Preconditioning, Rotating Disk Electrode,
// Stripping Mode and Other. They only edit settings that later runs apply; their commands
// (lb_doc_cell.cpp) copy the settings in and, after OK, back and do their own extra steps.
// The variants of the other series (CPreconHh, CStripHh, COther2, COther4) are the same
// classes with fewer controls or narrower ranges; nothing in this configuration opens them.
#pragma once

#include "platform/ui/dialog.h"

namespace qrx {

namespace precond_ids {
inline constexpr int kTemplateId = 224;
inline constexpr int kEnable = 450;
inline constexpr int kPotential[3] = {485, 486, 488};
inline constexpr int kTime[3] = {487, 351, 352};
inline constexpr int kElectrode2 = 452;
inline constexpr int kStir = 453;
inline constexpr int kPurge = 454;
} // namespace precond_ids

namespace rde_ids {
inline constexpr int kTemplateId = 227;
inline constexpr int kDuringDeposition = 450;
inline constexpr int kDuringQuiet = 452;
inline constexpr int kDuringRun = 453;
inline constexpr int kBetweenRuns = 454;
inline constexpr int kSpeed = 451;
} // namespace rde_ids

namespace strip_ids {
inline constexpr int kTemplateId = 249;
inline constexpr int kPurgeDuringDeposition = 322;
inline constexpr int kStirDuringDeposition = 329;
inline constexpr int kStrippingEnabled = 344;
inline constexpr int kDepositionE = 341;
inline constexpr int kDepositionTime = 342;
inline constexpr int kDepositionChoice = 201; // 201 initial E, 202 deposition E
inline constexpr int kQuietChoice = 203;      // 203 initial E, 204 quiet E
inline constexpr int kQuietE = 1191;
} // namespace strip_ids

namespace other_ids {
inline constexpr int kTemplateId = 739;
inline constexpr int kFanDuringRun = 450;
inline constexpr int kFanBetweenRuns = 452;
inline constexpr int kWeProtection = 201; // 201 off at high sensitivity, 202 on all times
} // namespace other_ids

class CPreCond : public platform::Dialog {
public:
    CPreCond();
    // Enables "Electrode 2" only when electrode 2 is available.
    bool OnInitDialog() override;

    int m_bEnabled = 0;
    float m_fPotential[3] = {};
    float m_fTime[3] = {};
    int m_bElectrode2 = 0;
    int m_bStir = 0;
    int m_bPurge = 0;
    int m_bElectrode2Available = 0;

protected:
    // `hh`: the hand-held series' form (potentials -2.4..2.4 V, no stir and purge boxes).
    explicit CPreCond(bool hh);
};

class CRde : public platform::Dialog {
public:
    CRde();

    int m_bDuringDeposition = 0;
    int m_bDuringQuiet = 0;
    int m_bDuringRun = 0;
    int m_bBetweenRuns = 0;
    float m_fSpeed = 0.0f; // rpm
};

class CStrip : public platform::Dialog {
public:
    CStrip();

    int m_bPurgeDuringDeposition = 0;
    int m_bStirDuringDeposition = 0;
    int m_bStripping = 0;
    float m_fDepositionE = 0.0f;
    float m_fDepositionTime = 0.0f;
    int m_nDepositionChoice = -1; // 0 initial E, 1 deposition E
    int m_nQuietChoice = -1;      // 0 initial E, 1 quiet E
    float m_fQuietE = 0.0f;

protected:
    explicit CStrip(bool hh);
};

class COther : public platform::Dialog {
public:
    COther();

    int m_bFanDuringRun = 0;
    int m_bFanBetweenRuns = 0;
    int m_nWeProtection = -1;

protected:
    // Which groups the dialog shows (the variants show one each).
    COther(int templateId, const char* caption, bool fan, bool protection);
};

class CPreconHh : public CPreCond { // template 819
public:
    CPreconHh() : CPreCond(true) {}
};
class CStripHh : public CStrip { // template 505
public:
    CStripHh() : CStrip(true) {}
};
class COther2 : public COther { // template 854: the protection pair only
public:
    COther2() : COther(854, "Other Control", false, true) {}
};
class COther4 : public COther { // template 779: the fan only
public:
    COther4() : COther(779, "Other Control", true, false) {}
};

platform::DialogTemplate PreCondTemplate(bool hh = false);
platform::DialogTemplate RdeTemplate();
platform::DialogTemplate StripTemplate(bool hh = false);
platform::DialogTemplate OtherTemplate(int templateId = other_ids::kTemplateId, const char* caption = "Other Controls",
                                       bool fan = true, bool protection = true);

} // namespace qrx
