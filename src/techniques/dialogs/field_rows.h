// A technique dialog as one table: each row names a control (id, label, kind), its range, its
// place in the data exchange and the member it exchanges, or places the rows (group boxes,
// columns, the button row). The template and the exchange table are both made from it, so a
// field's id, label, range and member are written once.
//
// Recipe for a new technique dialog: put its members in the family's fields struct, write its
// rows in template (tab) order with their exchange positions, derive the class from
// CTableDialog<Fields>, and give it an OnInitDialog only when it fills lists or derives state.
#pragma once

#include <algorithm>
#include <array>
#include <string>
#include <type_traits>
#include <vector>

#include "techniques/dialogs/technique_dialog.h"
#include "techniques/param_edit_driver.h"
#include "techniques/param_sm_d.h"

namespace qrx {

enum class RowKind {
    Real,      // edit field of a single-precision value
    Whole,     // edit field of a whole number
    List,      // drop-down list: 0-based position
    Check,     // check box flag
    Radio,     // first button of a radio group: 0-based position
    RadioNext, // a further button of the group above
    Group,     // group box around the rows up to EndGroup
    EndGroup,
    Columns, // `id` side-by-side columns up to EndColumns
    NextColumn,
    EndColumns,
    Buttons, // OK, Cancel and Help; `id` is the default button (0 none)
    Button,  // a push button of the dialog's own (a handler acts on it)
    Text,    // a line of static text: a column head
    Heads,   // column heads over a label and its fields: `label`, then `items`
};

// The member a row exchanges: a plain member of the fields struct F or one element of an
// array member.
template <class F>
struct FieldMember {
    float F::*real = nullptr;
    int F::*whole = nullptr;
    std::array<float, 12> F::*real12 = nullptr;
    std::array<float, 6> F::*real6 = nullptr;
    std::array<int, 4> F::*int4 = nullptr;
    std::array<int, 5> F::*int5 = nullptr;
    std::array<int, 11> F::*int11 = nullptr;
    int index = 0;

    FieldMember() = default;
    FieldMember(float F::*m) : real(m) {}
    FieldMember(int F::*m) : whole(m) {}
    FieldMember(std::array<float, 12> F::*m, int i) : real12(m), index(i) {}
    FieldMember(std::array<float, 6> F::*m, int i) : real6(m), index(i) {}
    FieldMember(std::array<int, 4> F::*m, int i) : int4(m), index(i) {}
    FieldMember(std::array<int, 5> F::*m, int i) : int5(m), index(i) {}
    FieldMember(std::array<int, 11> F::*m, int i) : int11(m), index(i) {}

    float* Real(F& f) const
    {
        if (real) return &(f.*real);
        if (real12) return &(f.*real12)[size_t(index)];
        if (real6) return &(f.*real6)[size_t(index)];
        return nullptr;
    }
    int* Int(F& f) const
    {
        if (whole) return &(f.*whole);
        if (int4) return &(f.*int4)[size_t(index)];
        if (int5) return &(f.*int5)[size_t(index)];
        if (int11) return &(f.*int11)[size_t(index)];
        return nullptr;
    }
};

// The parameter record field a row copies: before the dialog runs the field goes into the
// row's member, after OK the member goes back. A count the record holds in a float and the
// dialog edits as a whole number is converted both ways (WholeNumber in, float out).
struct RecordField {
    float CParamSmD::*real = nullptr;
    int CParamSmD::*whole = nullptr;
    std::array<float, 6> CParamSmD::*real6 = nullptr;
    std::array<float, 11> CParamSmD::*real11 = nullptr;
    std::array<int, 4> CParamSmD::*int4 = nullptr;
    std::array<int, 11> CParamSmD::*int11 = nullptr;
    int index = 0;

    RecordField() = default;
    RecordField(float CParamSmD::*m) : real(m) {}
    RecordField(int CParamSmD::*m) : whole(m) {}
    RecordField(std::array<float, 6> CParamSmD::*m, int i) : real6(m), index(i) {}
    RecordField(std::array<float, 11> CParamSmD::*m, int i) : real11(m), index(i) {}
    RecordField(std::array<int, 4> CParamSmD::*m, int i) : int4(m), index(i) {}
    RecordField(std::array<int, 11> CParamSmD::*m, int i) : int11(m), index(i) {}

    bool Named() const { return real || whole || real6 || real11 || int4 || int11; }
    float* Real(CParamSmD& r) const
    {
        if (real) return &(r.*real);
        if (real6) return &(r.*real6)[size_t(index)];
        if (real11) return &(r.*real11)[size_t(index)];
        return nullptr;
    }
    int* Int(CParamSmD& r) const
    {
        if (whole) return &(r.*whole);
        if (int4) return &(r.*int4)[size_t(index)];
        if (int11) return &(r.*int11)[size_t(index)];
        return nullptr;
    }
};

// Step n (0..11) of a twelve-step dialog: steps 1..6 are kept in the record's first level and
// time arrays, steps 7..12 in the second.
inline RecordField TwelveStepLevel(int n)
{
    return n < 6 ? RecordField(&CParamSmD::m_fStepE, n) : RecordField(&CParamSmD::m_fStepE2, n - 6);
}
inline RecordField TwelveStepTime(int n)
{
    return n < 6 ? RecordField(&CParamSmD::m_fStepTime, n) : RecordField(&CParamSmD::m_fStepTime2, n - 6);
}

template <class F>
struct FieldRow {
    RowKind kind = RowKind::Real;
    int id = -1;
    std::string label;       // label, caption of a box or button, group caption
    double min = 0, max = 0; // inclusive range of an edit field; min == max: none
    int order = 0;           // 1-based exchange position, 0 when not exchanged
    FieldMember<F> member;
    std::vector<std::string> items; // dialog-init items of a list
    bool beside = false;            // an edit field on the row above, right of its field
    RecordField record;             // the record field the edit driver copies (none: not copied)

    bool Ranged() const { return min < max; }
    // This row copying record field `field`.
    FieldRow Record(RecordField field) const
    {
        FieldRow r = *this;
        r.record = field;
        return r;
    }
};

// Row makers: R = Rows<Fields>; R::Real(134, "&Init E (V) ...", -10, 10, 3, &Fields::m_fInitE).
template <class F>
struct Rows {
    using Row = FieldRow<F>;
    using M = FieldMember<F>;
    static Row Real(int id, std::string label, double lo, double hi, int order, M m)
    {
        return {RowKind::Real, id, std::move(label), lo, hi, order, m, {}, false, {}};
    }
    static Row Whole(int id, std::string label, double lo, double hi, int order, M m)
    {
        return {RowKind::Whole, id, std::move(label), lo, hi, order, m, {}, false, {}};
    }
    static Row List(int id, std::string label, int order, M m, std::vector<std::string> items = {})
    {
        return {RowKind::List, id, std::move(label), 0, 0, order, m, std::move(items), false, {}};
    }
    static Row Check(int id, std::string caption, int order, M m)
    {
        return {RowKind::Check, id, std::move(caption), 0, 0, order, m, {}, false, {}};
    }
    static Row Radio(int id, std::string caption, int order, M m)
    {
        return {RowKind::Radio, id, std::move(caption), 0, 0, order, m, {}, false, {}};
    }
    static Row RadioNext(int id, std::string caption) { return Layout(RowKind::RadioNext, id, std::move(caption)); }
    static Row Group(std::string caption) { return Layout(RowKind::Group, -1, std::move(caption)); }
    static Row EndGroup() { return Layout(RowKind::EndGroup); }
    static Row Columns(int count) { return Layout(RowKind::Columns, count); }
    static Row NextColumn() { return Layout(RowKind::NextColumn); }
    static Row EndColumns() { return Layout(RowKind::EndColumns); }
    static Row Buttons(int defaultId = 0) { return Layout(RowKind::Buttons, defaultId); }
    static Row Button(int id, std::string caption) { return Layout(RowKind::Button, id, std::move(caption)); }
    static Row Text(std::string caption) { return Layout(RowKind::Text, -1, std::move(caption)); }
    // Heads over a grid of rows of a label and two fields (Beside): the label's, the first
    // field's and the second field's.
    static Row Heads(std::string label, std::vector<std::string> fields)
    {
        Row r = Layout(RowKind::Heads, -1, std::move(label));
        r.items = std::move(fields);
        return r;
    }
    // The edit field `row` beside the field of the row above it.
    static Row Beside(Row row)
    {
        row.beside = true;
        return row;
    }

private:
    static Row Layout(RowKind kind, int id = -1, std::string label = {})
    {
        Row r;
        r.kind = kind;
        r.id = id;
        r.label = std::move(label);
        return r;
    }
};

template <class F>
struct DialogTable {
    int templateId = 0;
    std::string caption;
    int width = 0, height = 0; // dialog units
    std::vector<FieldRow<F>> rows;
};

template <class F>
platform::DialogTemplate BuildTemplate(const DialogTable<F>& t)
{
    TechniqueTemplateBuilder b(t.templateId, t.caption, t.width, t.height);
    for (const FieldRow<F>& r : t.rows) {
        switch (r.kind) {
        case RowKind::Real:
        case RowKind::Whole:
            if (r.beside) b.EditBeside(r.id);
            else b.Edit(r.id, r.label);
            break;
        case RowKind::List: b.List(r.id, r.label, r.items); break;
        case RowKind::Check: b.Check(r.id, r.label); break;
        case RowKind::Radio: b.Radio(r.id, r.label, true); break;
        case RowKind::RadioNext: b.Radio(r.id, r.label, false); break;
        case RowKind::Group: b.Group(r.label); break;
        case RowKind::EndGroup: b.EndGroup(); break;
        case RowKind::Columns: b.Columns(r.id); break;
        case RowKind::NextColumn: b.NextColumn(); break;
        case RowKind::EndColumns: b.EndColumns(); break;
        case RowKind::Buttons: b.Buttons(r.id); break;
        case RowKind::Button: b.Button(r.id, r.label); break;
        case RowKind::Text: b.Text(r.label); break;
        case RowKind::Heads: b.Heads(r.label, r.items); break;
        }
    }
    return b.Build();
}

// Adds the rows' bindings to `bindings` in exchange order.
template <class F>
void BindRows(platform::Bindings& bindings, F& fields, const DialogTable<F>& t)
{
    std::vector<const FieldRow<F>*> exchanged;
    for (const FieldRow<F>& r : t.rows)
        if (r.order > 0) exchanged.push_back(&r);
    std::stable_sort(exchanged.begin(), exchanged.end(),
                     [](const FieldRow<F>* a, const FieldRow<F>* b) { return a->order < b->order; });
    for (const FieldRow<F>* r : exchanged) {
        switch (r->kind) {
        case RowKind::Real:
            if (r->Ranged()) bindings.Float(r->id, r->member.Real(fields), float(r->min), float(r->max));
            else bindings.Float(r->id, r->member.Real(fields));
            break;
        case RowKind::Whole:
            if (r->Ranged()) bindings.Int(r->id, r->member.Int(fields), int(r->min), int(r->max));
            else bindings.Int(r->id, r->member.Int(fields));
            break;
        case RowKind::List: bindings.ComboIndex(r->id, r->member.Int(fields)); break;
        case RowKind::Check: bindings.Check(r->id, r->member.Int(fields)); break;
        case RowKind::Radio: bindings.Radio(r->id, r->member.Int(fields)); break;
        default: break;
        }
    }
}

// Copies the record fields the rows name into the members (`in`) or back (after OK).
template <class F>
void SyncRows(CParamSmD& record, std::type_identity_t<F>& fields, const DialogTable<F>& t, bool in)
{
    for (const FieldRow<F>& row : t.rows) {
        if (!row.record.Named()) continue;
        float* rf = row.record.Real(record);
        int* ri = row.record.Int(record);
        float* mf = row.member.Real(fields);
        int* mi = row.member.Int(fields);
        if (rf && mf) {
            if (in) *mf = *rf;
            else *rf = *mf;
        } else if (ri && mi) {
            if (in) *mi = *ri;
            else *ri = *mi;
        } else if (rf && mi) {
            if (in) *mi = WholeNumber(*rf);
            else *rf = float(*mi);
        }
    }
}

// A technique dialog made from its table: the members are those of F.
template <class F>
class CTableDialog : public CTechniqueDialog, public F {
public:
    explicit CTableDialog(const DialogTable<F>& table) : CTableDialog(table, BuildTemplate(table)) {}

    // The table's bindings on a template made from the table and then rearranged.
    CTableDialog(const DialogTable<F>& table, platform::DialogTemplate tmpl) : CTechniqueDialog(std::move(tmpl))
    {
        BindRows(Bind(), static_cast<F&>(*this), table);
    }
};

} // namespace qrx
