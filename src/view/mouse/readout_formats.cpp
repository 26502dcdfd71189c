// The words of the cursor readout: one table row per technique and condition. Rows of a
// technique are tried in order and a later row that holds replaces an earlier one; a
// technique the table names but whose rows all fail shows an empty readout, and a
// technique it does not name shows the default words.
//
// In a format, a numeric field (%.4f, %.3e, ...) takes the plain value and a %s field the
// view's exponent text with 3 decimals. Values go in the order X, Y, except the impedance
// lock row, which shows the frequency, then Y, then X.
#include <cctype>
#include <cmath>
#include <string>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "platform/text/format.h"
#include "techniques/technique_id.h"
#include "view/plot/lb_view.h"

namespace qrx {

namespace {

// What the rows look at (displayed set unless named present).
struct ReadoutState {
    int kind = 0;       // displayed plot kind
    int second = 0;     // a second signal was recorded
    int aux = 0;        // the auxiliary voltage was recorded
    int auxCurrent = 0; // auxiliary current control
    int quantity = 0;   // quantity of the second signal: 0 i, 1 Q, 2 dF, 3 dM, 8 dR
    float incrE = 0;
    int noise = 0; // noise mode
    int graphSignal = 0;
    int presentSecond = 0; // the present set's second-signal switch
    int secmMode = 0;      // present
    int scanDirection = 0; // present
    int smplChannel = 0;   // present
    int lock = 0;          // cursor lock
    float x = 0;           // the X value shown
};

using When = bool (*)(const ReadoutState&);

enum class Order { XY, FYX };

struct ReadoutRow {
    int tech[3]; // one to three technique ids; -1 fills
    When when;
    const char* format;
    Order order = Order::XY;
};

constexpr const char* kDefault = "E=%.4fV  i=%sA  ";

bool Quantity(const ReadoutState& s, int q) { return s.second && s.quantity == q; }
bool SecondQuantityListed(const ReadoutState& s)
{
    return s.second && (s.quantity == 0 || s.quantity == 1 || s.quantity == 2 || s.quantity == 3 || s.quantity == 8);
}
bool LsvPlain(const ReadoutState& s) { return !s.auxCurrent && !s.aux; }

const ReadoutRow kRows[] = {
    // 0 CV
    {{TECH_CV, -1, -1}, [](const ReadoutState& s) { return (!s.aux && !s.second) || s.auxCurrent; }, kDefault},
    {{TECH_CV, -1, -1}, [](const ReadoutState& s) { return s.aux != 0; }, "E=%.4fV  V=%.4fV  "},
    {{TECH_CV, -1, -1}, [](const ReadoutState& s) { return Quantity(s, 0); }, "E=%.4fV  i=%.3eA  "},
    {{TECH_CV, -1, -1}, [](const ReadoutState& s) { return Quantity(s, 1); }, "E=%.4fV  Q=%.3eC  "},
    {{TECH_CV, -1, -1}, [](const ReadoutState& s) { return Quantity(s, 2); }, "E=%.4fV  dF=%.2fHz  "},
    {{TECH_CV, -1, -1}, [](const ReadoutState& s) { return Quantity(s, 3); }, "E=%.4fV  dM=%.3eg  "},
    {{TECH_CV, -1, -1}, [](const ReadoutState& s) { return Quantity(s, 8); }, "E=%.4fV  dR=%.1f Ohm  "},
    // 1 LSV: the first of these that holds
    {{TECH_LSV, -1, -1}, [](const ReadoutState& s) { return s.auxCurrent != 0; }, kDefault},
    {{TECH_LSV, -1, -1}, [](const ReadoutState& s) { return !s.auxCurrent && s.aux; }, "E=%.4fV  V=%.4fV  "},
    {{TECH_LSV, -1, -1}, [](const ReadoutState& s) { return LsvPlain(s) && Quantity(s, 0); }, "E=%.4fV  i=%.3eA  "},
    {{TECH_LSV, -1, -1}, [](const ReadoutState& s) { return LsvPlain(s) && Quantity(s, 1); }, "E=%.4fV  Q=%.3eC  "},
    {{TECH_LSV, -1, -1}, [](const ReadoutState& s) { return LsvPlain(s) && Quantity(s, 2); }, "E=%.4fV  dF=%.2fHz  "},
    {{TECH_LSV, -1, -1}, [](const ReadoutState& s) { return LsvPlain(s) && Quantity(s, 3); }, "E=%.4fV  dM=%.3eg  "},
    {{TECH_LSV, -1, -1}, [](const ReadoutState& s) { return LsvPlain(s) && Quantity(s, 8); }, "E=%.4fV  dR=%.1f Ohm  "},
    {{TECH_LSV, -1, -1},
     [](const ReadoutState& s) { return LsvPlain(s) && !SecondQuantityListed(s) && s.quantity == 3; },
     "E=%.4fV  P=%.4eW  "},
    {{TECH_LSV, -1, -1},
     [](const ReadoutState& s) { return LsvPlain(s) && !SecondQuantityListed(s) && s.quantity != 3; },
     kDefault},
    // 3 Tafel
    {{TECH_TAFEL, -1, -1}, [](const ReadoutState& s) { return s.kind == 0; }, "E=%.4fV  log(i/A)=%.4f  "},
    {{TECH_TAFEL, -1, -1}, [](const ReadoutState& s) { return s.kind == 1; }, "log(i/A)=%.4f  E=%.4fV  "},
    {{TECH_TAFEL, -1, -1}, [](const ReadoutState& s) { return s.kind == 2; }, "E=%.4fV  i=%sA  "},
    // 4 CA
    {{TECH_CA, -1, -1}, [](const ReadoutState& s) { return s.kind == 0; }, "t=%ss  i=%sA  "},
    {{TECH_CA, -1, -1}, [](const ReadoutState& s) { return s.kind == 1; }, "x=%s  i=%sA  "},
    {{TECH_CA, -1, -1}, [](const ReadoutState& s) { return s.kind == 2 && s.aux; }, "t=%.2fs  V=%.4fV  "},
    {{TECH_CA, -1, -1}, [](const ReadoutState& s) { return s.kind == 2 && s.second; }, "t=%.2fs  dF=%.2fHz  "},
    {{TECH_CA, -1, -1}, [](const ReadoutState& s) { return s.kind == 3 && s.second; }, "t=%.2fs  dM=%.3eg  "},
    {{TECH_CA, -1, -1}, [](const ReadoutState& s) { return s.kind == 6; }, "t=%.2fs  dR=%.1f Ohm  "},
    // 5 CC
    {{TECH_CC, -1, -1}, [](const ReadoutState& s) { return s.kind == 0; }, "t=%ss  Q=%sC  "},
    {{TECH_CC, -1, -1}, [](const ReadoutState& s) { return s.kind == 1; }, "x=%s  Q=%sC  "},
    // 9 ACV
    {{TECH_ACV, -1, -1}, [](const ReadoutState& s) { return s.kind == 0 || s.kind == 1; }, kDefault},
    {{TECH_ACV, -1, -1}, [](const ReadoutState& s) { return s.kind == 2; }, "E=%.4fV  Phase=%.1f Degree  "},
    {{TECH_ACV, -1, -1}, [](const ReadoutState& s) { return s.kind == 3; }, "E=%.4fV  Cap=%sF  "},
    {{TECH_ACV, -1, -1}, [](const ReadoutState& s) { return s.kind == 4; }, "E=%.4fV  R=%sOhm  "},
    // 11 i-t, 38 SMPL, 44 ACTB
    {{TECH_IT, TECH_SMPL, TECH_ACTB},
     [](const ReadoutState& s) { return s.kind == 0 && s.x >= 1; },
     "t=%.3fs  i=%sA  "},
    {{TECH_IT, TECH_SMPL, TECH_ACTB},
     [](const ReadoutState& s) { return s.kind == 0 && !(s.x >= 1); },
     "t=%.5es  i=%sA  "},
    {{TECH_IT, TECH_SMPL, TECH_ACTB}, [](const ReadoutState& s) { return s.kind == 1 && s.aux; }, "t=%.2fs  V=%.4fV  "},
    {{TECH_IT, TECH_SMPL, TECH_ACTB},
     [](const ReadoutState& s) { return s.kind == 1 && !s.aux; },
     "t=%.2fs  Q=%.3eC  "},
    {{TECH_IT, TECH_SMPL, TECH_ACTB},
     [](const ReadoutState& s) { return s.kind == 2 && s.second; },
     "t=%.2fs  dF=%.2fHz  "},
    {{TECH_IT, TECH_SMPL, TECH_ACTB},
     [](const ReadoutState& s) { return s.kind == 3 && s.second; },
     "t=%.2fs  dM=%.3eg  "},
    {{TECH_IT, TECH_SMPL, TECH_ACTB}, [](const ReadoutState& s) { return s.kind == 8; }, "t=%.2fs  dR=%.1f Ohm  "},
    // 12 BE
    {{TECH_BE, -1, -1}, [](const ReadoutState& s) { return s.kind == 0; }, "t=%.2fs  Q=%sC  "},
    {{TECH_BE, -1, -1}, [](const ReadoutState& s) { return s.kind == 1; }, "t=%.2fs  i=%sA  "},
    {{TECH_BE, -1, -1}, [](const ReadoutState& s) { return s.kind == 2; }, "t=%.2fs  log i/A=%.4f  "},
    // 14 IMP
    {{TECH_IMP, -1, -1}, [](const ReadoutState& s) { return s.kind != 14; }, "x=%s  y=%s  "},
    {{TECH_IMP, -1, -1},
     [](const ReadoutState& s) { return s.lock && s.kind == 0; },
     "Freq=%.3e  Z\"=%s  Z'=%s  ",
     Order::FYX},
    // 15 CP
    {{TECH_CP, -1, -1}, [](const ReadoutState&) { return true; }, "t=%ss  E=%.4fV  "},
    {{TECH_CP, -1, -1}, [](const ReadoutState& s) { return s.kind == 6 && s.presentSecond; }, "t=%.2fs  dF=%.2fHz  "},
    {{TECH_CP, -1, -1}, [](const ReadoutState& s) { return s.kind == 7 && s.presentSecond; }, "t=%.2fs  dM=%.3eg  "},
    {{TECH_CP, -1, -1},
     [](const ReadoutState& s) { return s.kind == 10 && s.presentSecond; },
     "t=%.2fs  dR=%.1f Ohm  "},
    // 16 PSA, 26 OCPT
    {{TECH_PSA, TECH_OCPT, -1}, [](const ReadoutState& s) { return s.kind == 0; }, "t=%ss  E=%.4fV  "},
    {{TECH_PSA, TECH_OCPT, -1}, [](const ReadoutState& s) { return s.kind == 1; }, "dE/dt=%s  t=%ss  "},
    {{TECH_PSA, TECH_OCPT, -1}, [](const ReadoutState& s) { return s.kind == 2; }, "E=%.4fV  dt/dE=%s  "},
    {{TECH_PSA, TECH_OCPT, -1}, [](const ReadoutState& s) { return s.kind == 3; }, "t=%.2fs  dF=%.2fHz  "},
    {{TECH_PSA, TECH_OCPT, -1}, [](const ReadoutState& s) { return s.kind == 4; }, "t=%.2fs  dM=%.3eg  "},
    {{TECH_PSA, TECH_OCPT, -1},
     [](const ReadoutState& s) { return s.kind == 7 && s.presentSecond; },
     "t=%.2fs  dR=%.1f Ohm  "},
    // 17 IMPT
    {{TECH_IMPT, -1, -1}, [](const ReadoutState&) { return true; }, "t=%.0fs  y=%s  "},
    // 18 DPA, 20 DDPA, 33 IPAD
    {{TECH_DPA, TECH_DDPA, TECH_IPAD}, [](const ReadoutState&) { return true; }, "t=%.2fs  i=%sA  "},
    // 19 TPA
    {{TECH_TPA, -1, -1}, [](const ReadoutState& s) { return s.incrE != 0; }, kDefault},
    {{TECH_TPA, -1, -1}, [](const ReadoutState& s) { return s.incrE == 0; }, "t=%.2fs  i=%sA  "},
    // 21 CPCR, 32 ISTEP, 43 ICHRG
    {{TECH_CPCR, TECH_ISTEP, TECH_ICHRG}, [](const ReadoutState&) { return true; }, "t=%ss  E=%.4fV  "},
    // 24 PAC
    {{TECH_PAC, -1, -1}, [](const ReadoutState&) { return true; }, "d=%.4fum  i=%sA  "},
    // 25 PSC
    {{TECH_PSC, -1, -1}, [](const ReadoutState& s) { return s.secmMode == 0; }, "dist=%.4fum  i=%sA  "},
    {{TECH_PSC, -1, -1}, [](const ReadoutState& s) { return s.secmMode == 1; }, "dist=%.4fum  E=%sV  "},
    {{TECH_PSC, -1, -1}, [](const ReadoutState& s) { return s.secmMode == 2; }, "dist=%.4fum  H=%sum  "},
    {{TECH_PSC, -1, -1}, [](const ReadoutState& s) { return s.secmMode == 3; }, "dist=%.4fum  y=%s  "},
    {{TECH_PSC, -1, -1},
     [](const ReadoutState& s) { return s.secmMode == 4 && s.kind == 0; },
     "dist=%.4fum  Height=%sum  "},
    {{TECH_PSC, -1, -1}, [](const ReadoutState& s) { return s.secmMode == 4 && s.kind == 1; }, "dist=%.4fum  i=%sA  "},
    // 27 SSF
    {{TECH_SSF, -1, -1},
     [](const ReadoutState& s) { return s.kind >= 0 && s.kind <= 12 && s.kind % 2 == 0 && s.graphSignal == 1; },
     "E=%.4fV  V=%sV  "},
    {{TECH_SSF, -1, -1},
     [](const ReadoutState& s) { return s.kind >= 0 && s.kind <= 12 && s.kind % 2 == 0 && s.graphSignal != 1; },
     "E=%.4fV  i=%sA  "},
    {{TECH_SSF, -1, -1},
     [](const ReadoutState& s) {
         return ((s.kind >= 1 && s.kind <= 13 && s.kind % 2 == 1) || s.kind == 14) && s.graphSignal == 1;
     },
     "t=%ss  V=%sV  "},
    {{TECH_SSF, -1, -1},
     [](const ReadoutState& s) {
         return ((s.kind >= 1 && s.kind <= 13 && s.kind % 2 == 1) || s.kind == 14) && s.graphSignal != 1;
     },
     "t=%ss  i=%sA  "},
    // 28 IMPE
    {{TECH_IMPE, -1, -1}, [](const ReadoutState&) { return true; }, "E=%.4fV  y=%s  "},
    // 30 QCM
    {{TECH_QCM, -1, -1}, [](const ReadoutState& s) { return s.kind == 0; }, "t=%.2fs  dF=%.2fHz  "},
    {{TECH_QCM, -1, -1}, [](const ReadoutState& s) { return s.kind == 1; }, "t=%.2fs  dM=%.3eg  "},
    {{TECH_QCM, -1, -1}, [](const ReadoutState& s) { return s.kind == 2; }, "t=%.2fs  dR=%.1f Ohm  "},
    // 37 ECN
    {{TECH_ECN, -1, -1}, [](const ReadoutState& s) { return s.noise == 0 && s.kind == 0; }, "t=%.2fs  i=%sA  "},
    {{TECH_ECN, -1, -1},
     [](const ReadoutState& s) { return s.noise == 0 && s.kind == 1; },
     "log Freq=%.2f  Log i=%s  "},
    {{TECH_ECN, -1, -1}, [](const ReadoutState& s) { return s.noise == 1 && s.kind == 0; }, "t=%.2fs  E=%sV  "},
    {{TECH_ECN, -1, -1},
     [](const ReadoutState& s) { return s.noise == 1 && s.kind == 1; },
     "log Freq=%.2f  Log E=%s  "},
    {{TECH_ECN, -1, -1}, [](const ReadoutState& s) { return s.noise == 2 && s.kind == 0; }, "t=%.2fs  i=%sA  "},
    {{TECH_ECN, -1, -1}, [](const ReadoutState& s) { return s.noise == 2 && s.kind == 1; }, "t=%.2fs  E=%sV  "},
    {{TECH_ECN, -1, -1},
     [](const ReadoutState& s) { return s.noise == 2 && s.kind == 3; },
     "log Freq=%.2f  Log i=%s  "},
    {{TECH_ECN, -1, -1},
     [](const ReadoutState& s) { return s.noise == 2 && s.kind == 4; },
     "log Freq=%.2f  Log E=%s  "},
    {{TECH_ECN, -1, -1},
     [](const ReadoutState& s) { return s.noise == 2 && s.kind == 5; },
     "log Freq=%.2f  Log Z=%s  "},
    // 39 SISECM
    {{TECH_SISECM, -1, -1},
     [](const ReadoutState& s) { return s.kind == 0 && s.scanDirection == 0; },
     "E=%.3fV  i=%sA  "},
    {{TECH_SISECM, -1, -1},
     [](const ReadoutState& s) { return s.kind == 0 && s.scanDirection == 1; },
     "t=%.3fs  i=%sA  "},
    {{TECH_SISECM, -1, -1},
     [](const ReadoutState& s) { return s.kind == 1 && s.smplChannel == 0; },
     "E=%.3fV  i=%sA  "},
    {{TECH_SISECM, -1, -1},
     [](const ReadoutState& s) { return s.kind == 1 && s.smplChannel == 1; },
     "t=%.3fs  i=%sA  "},
    // 40 LVDT
    {{TECH_LVDT, -1, -1}, [](const ReadoutState& s) { return s.kind == 0; }, "Time=%.1fs  Distance=%.2fum  "},
    {{TECH_LVDT, -1, -1}, [](const ReadoutState& s) { return s.kind == 1; }, "Time=%.1fs  Voltage=%.6fV  "},
};

bool RowNames(const ReadoutRow& row, int tech)
{
    return row.tech[0] == tech || row.tech[1] == tech || row.tech[2] == tech;
}

} // namespace

std::string CLbView::ReadoutText(float x, float y, float f)
{
    const CLbDoc& doc = doc_;
    const ParamSet& d = doc.m_displayedParams;
    const ParamSet& p = doc.m_presentParams;

    const char* format = nullptr;
    Order order = Order::XY;
    if (d.m_bProcessed[15] || doc.m_bXyPlot || doc.m_bPeakParamPlot || doc.m_bSemilogPlot) {
        format = "X=%s  Y=%s  ";
    } else {
        ReadoutState s;
        s.kind = d.m_nDisplayMode;
        s.second = d.m_bQcm;
        s.aux = d.m_bAuxSignal;
        s.auxCurrent = d.m_bSecondI;
        s.quantity = d.m_nChannelShown;
        s.incrE = d.m_fIncrE;
        s.noise = d.m_nEcnMode;
        s.graphSignal = doc.m_nPlotKind2;
        s.presentSecond = p.m_bQcm;
        s.secmMode = p.m_nSecmMode;
        s.scanDirection = p.m_nScanDirection;
        s.smplChannel = p.m_nChannelShown;
        s.lock = g_appSettings.g_bCursorLocked;
        s.x = x;
        bool named = false;
        for (const ReadoutRow& row : kRows) {
            if (!RowNames(row, d.m_nTechnique)) continue;
            named = true;
            if (row.when(s)) {
                format = row.format;
                order = row.order;
            }
        }
        if (!named) format = kDefault;
    }
    if (!format) return {}; // a combination without words

    const float values[3] = {order == Order::FYX ? f : x, order == Order::FYX ? y : y, order == Order::FYX ? x : 0.0f};
    std::string out;
    int next = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%') {
            out += *c;
            continue;
        }
        // One field: flags, width and precision up to the conversion letter.
        const char* start = c;
        ++c;
        while (*c && !std::isalpha(static_cast<unsigned char>(*c))) ++c;
        if (!*c) break;
        const std::string spec(start, size_t(c - start + 1));
        const float v = next < 3 ? values[next] : 0.0f;
        ++next;
        if (*c == 's') out += FormatExp(v, 3);
        else out += platform::Format(spec.c_str(), double(v));
    }
    return out;
}

} // namespace qrx
