// The parameter dialogs of the ten element types, as data: one table row per type gives the
// dialog id, caption, name length, and per parameter its edit (control, label, accepted
// range) and its "Fix" check box. One dialog class runs every row on the dialog engine.
#pragma once

#include <array>
#include <string>

#include "platform/ui/dialog.h"
#include "platform/ui/dialog_template.h"
#include "sim/impedance/imp_element.h"

namespace qrx {

inline constexpr int kIdElementName = 349;
// The value edits and their "Fix" boxes; which parameter each shows is the type's row.
inline constexpr int kIdElementValueA = 350;
inline constexpr int kIdElementValueB = 353;
inline constexpr int kIdElementValueC = 354;
inline constexpr int kIdElementFixA = 1462;
inline constexpr int kIdElementFixB = 1463;
inline constexpr int kIdElementFixC = 1551;

struct ImpValueField {
    int controlId = 0; // 0: the type has no such parameter
    const char* label = "";
    float min = 0;
    float max = 0;
    int fixControlId = 0;
};

struct ImpElementDialogRow {
    int type;
    const char* className;
    int dialogId;
    const char* caption;
    int nameMaxChars;
    std::array<ImpValueField, 3> fields; // by parameter index
};

// The row of a type 1..10; nullptr for any other code.
const ImpElementDialogRow* FindElementDialog(int type);
const std::array<ImpElementDialogRow, 10>& ElementDialogTable();

// The template: name label and edit, one label, edit and "Fix" box per parameter, OK,
// Cancel and "&Help".
platform::DialogTemplate MakeElementDialogTemplate(const ImpElementDialogRow& row);

// The parameter dialog of one element type: a name, up to three values and their fixed
// flags, exchanged with range checks.
class CSimElementDialog : public platform::Dialog {
public:
    explicit CSimElementDialog(int type);

    // Copies the element's name, values and fixed flags in; back out after OK, with the
    // free count recomputed from the fixed flags.
    void LoadFromElement(const CImpElement& element);
    void StoreToElement(CImpElement& element) const;

    const ImpElementDialogRow& Row() const { return *row_; }

    std::string m_strName;
    std::array<float, 3> m_fValue{};
    std::array<int, 3> m_bFix{};

private:
    const ImpElementDialogRow* row_;
};

// The dialog classes of the ten types.
class CSimR : public CSimElementDialog {
public:
    CSimR() : CSimElementDialog(IMP_R) {}
};
class CSimC : public CSimElementDialog {
public:
    CSimC() : CSimElementDialog(IMP_C) {}
};
class CSimL : public CSimElementDialog {
public:
    CSimL() : CSimElementDialog(IMP_L) {}
};
class CSimW : public CSimElementDialog {
public:
    CSimW() : CSimElementDialog(IMP_W) {}
};
class CSimQ : public CSimElementDialog {
public:
    CSimQ() : CSimElementDialog(IMP_Q) {}
};
class CSimCC : public CSimElementDialog {
public:
    CSimCC() : CSimElementDialog(IMP_CC) {}
};
class CSimCD : public CSimElementDialog {
public:
    CSimCD() : CSimElementDialog(IMP_CD) {}
};
class CSimO : public CSimElementDialog {
public:
    CSimO() : CSimElementDialog(IMP_OFD) {}
};
class CSimT : public CSimElementDialog {
public:
    CSimT() : CSimElementDialog(IMP_FD) {}
};
class CSimG : public CSimElementDialog {
public:
    CSimG() : CSimElementDialog(IMP_GI) {}
};

} // namespace qrx

namespace qrx {

inline constexpr int kIdSimParamDialog = 411;
inline constexpr int kIdSimHighFreq = 349;
inline constexpr int kIdSimLowFreq = 350;
inline constexpr int kIdSimPerDecade = 353;

platform::DialogTemplate MakeSimParamDialogTemplate();

// The simulation's frequency range and density: highest and lowest frequency
// (0.00001 .. 1e8 Hz) and points per decade (2 .. 200).
class CSIPar : public platform::Dialog {
public:
    CSIPar();

    // The points per decade the dialog offers for a stored value (a file's, or the
    // simulation's own): what the simulation uses, held to the range the dialog accepts; a value
    // that is no whole count of at least 1 (NaN, an infinity, 0, beyond the int range) offers
    // the simulation's 12, as the simulation itself keeps.
    static int PerDecadeToOffer(double perDecade);
    // A frequency the dialog offers for a stored one: held to the range the dialog accepts;
    // one that is no number offers `ownDefault` (the simulation's own end of the range).
    static float FrequencyToOffer(double hz, float ownDefault);

    // The simulation's own range until filled.
    float m_fHighFreq = 1000;
    float m_fLowFreq = 0.01f;
    int m_nPerDecade = 12;
};

} // namespace qrx
