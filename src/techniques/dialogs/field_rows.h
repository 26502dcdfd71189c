// A technique dialog as one table: each row names a control (id, label, kind), its range, its
// place in the data exchange and the member it exchanges, or places the rows (group boxes,
// columns, the button row). The template and the exchange table are both made from it, so a
// field's id, label, range and member are written once.
//
// Recipe for a new dialog (a technique dialog or one of the other series'): put its members in
// the family's fields struct, write its rows in template (tab) order with their exchange
// positions and their members' names (QRX_MEMBER), name the list each combo loads (Loads,
// LoadsBy), give a row its role where it has a shared behaviour (Toggles, SetsAll, As), and
// derive the class from CTableDialog<Fields>. An OnInitDialog of its own is for what no row
// says; the table's own loads the lists and sets the roles' states at open.
#pragma once

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/text/checked_number.h"
#include "techniques/dialogs/list_catalogue.h"
#include "techniques/dialogs/technique_dialog.h"
#include "techniques/param_check_environment.h"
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
    Member,  // a member no control exchanges (a list selector, the current channel, a mode flag)
};

// How a check box row changes on a click: by itself between clear and checked, by itself
// through the indeterminate state too, or not at all (three states that the dialog's own
// handler sets; the click only tells it).
enum class CheckStyle { TwoState, ThreeState, ProgramSet };

// The member a row exchanges: a plain member of the fields struct F or one element of an
// array member of any length, with the name the dialog's callers know it by (the member
// catalogue of a dialog is made from these names; "" for a member no caller names).
template <class F>
struct FieldMember {
    std::function<float*(F&)> real;
    std::function<int*(F&)> whole;
    std::string name;
    int index = -1; // element of an array member; -1 a plain member
    int length = 1; // elements of the member

    FieldMember() = default;
    FieldMember(float F::*m, std::string n = {}) : real([m](F& f) { return &(f.*m); }), name(std::move(n)) {}
    FieldMember(int F::*m, std::string n = {}) : whole([m](F& f) { return &(f.*m); }), name(std::move(n)) {}
    template <size_t N>
    FieldMember(std::array<float, N> F::*m, int i, std::string n = {})
        : real([m, i](F& f) { return size_t(i) < N ? &(f.*m)[size_t(i)] : nullptr; }), name(std::move(n)), index(i),
          length(int(N))
    {}
    template <size_t N>
    FieldMember(std::array<int, N> F::*m, int i, std::string n = {})
        : whole([m, i](F& f) { return size_t(i) < N ? &(f.*m)[size_t(i)] : nullptr; }), name(std::move(n)), index(i),
          length(int(N))
    {}

    bool Exists() const { return real || whole; }
    float* Real(F& f) const { return real ? real(f) : nullptr; }
    int* Int(F& f) const { return whole ? whole(f) : nullptr; }
};

// FieldMember<F>(&F::m_fInitE, "m_fInitE") without writing the name twice; QRX_ELEMENT names
// element i of an array member.
#define QRX_MEMBER(F, m) ::qrx::FieldMember<F>(&F::m, #m)
#define QRX_ELEMENT(F, m, i) ::qrx::FieldMember<F>(&F::m, i, #m)

// The parameter record field a row copies: before the dialog runs the field goes into the
// row's member, after OK the member goes back. A count the record holds in a float and the
// dialog edits as a whole number is converted both ways (WholeNumber in, float out). The
// fields are those both record generations share (ParamSmFields); a field only the record in
// use has (`inUse`) is copied for a CParamSmD and left out for its predecessor.
struct RecordField {
    float ParamSmFields::*real = nullptr;
    int ParamSmFields::*whole = nullptr;
    std::array<float, 6> ParamSmFields::*real6 = nullptr;
    std::array<float, 11> ParamSmFields::*real11 = nullptr;
    std::array<int, 4> ParamSmFields::*int4 = nullptr;
    std::array<int, 11> ParamSmFields::*int11 = nullptr;
    float CParamSmD::*inUse = nullptr;
    int index = 0;

    RecordField() = default;
    RecordField(float ParamSmFields::*m) : real(m) {}
    RecordField(int ParamSmFields::*m) : whole(m) {}
    RecordField(float CParamSmD::*m) : inUse(m) {}
    RecordField(std::array<float, 6> ParamSmFields::*m, int i) : real6(m), index(i) {}
    RecordField(std::array<float, 11> ParamSmFields::*m, int i) : real11(m), index(i) {}
    RecordField(std::array<int, 4> ParamSmFields::*m, int i) : int4(m), index(i) {}
    RecordField(std::array<int, 11> ParamSmFields::*m, int i) : int11(m), index(i) {}

    bool Named() const { return real || whole || real6 || real11 || int4 || int11 || inUse; }
    template <class R>
    float* Real(R& r) const
    {
        if (real) return &(r.*real);
        if (real6) return &(r.*real6)[size_t(index)];
        if (real11) return &(r.*real11)[size_t(index)];
        if constexpr (std::is_base_of_v<CParamSmD, R>) {
            if (inUse) return &(r.*inUse);
        }
        return nullptr;
    }
    template <class R>
    int* Int(R& r) const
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

// What a row does besides its exchange, shared by every dialog family that has it:
enum class RowRole {
    None,
    // Check: a click inverts the member without reading the box and enables control
    // `targetId` while the member equals `enableWhile`.
    Toggle,
    // Check: checked, it clears control `targetId` and its member; while it is checked a
    // click on `targetId` leaves that box clear.
    Excludes,
    // Radio: a click sets the member to the button's position at once; at open the button at
    // the member's position is checked.
    FollowRadio,
    // Radio pair bound to a flag: the first button checked means 1, the second 0.
    FlagRadio,
    // List: a selection writes the member at once; at open the member is selected.
    SelectMember,
    // List: a selection stores the position in the member and enables `targetId` exactly
    // while the position is above `enableWhile`; nothing else is read.
    EnableAbove,
    // Check or list of an "All" row: sets every element of array member `target` to the
    // row's member and shows only those controls (their typed neighbours stay as typed).
    SetAll,
    // Button: the "All" potential edit `targetId` is checked alone; on success every element
    // of array member `target` takes it.
    CopyToAll,
    // Button: sets the flag member to 1, then acts as OK.
    OkWithFlag,
    // Button: every element of array member `target` set to 0 (automatic) and shown.
    ZeroAll,
    // The channel group "Also apply to": one check per channel (member element k for
    // channel k + 1), the All check, and the member holding the current channel.
    ChannelCheck,
    ChannelAll,
    CurrentChannel,
};

// The list a combo row loads at open, after the first exchange: a list of the list catalogue
// by name, or one chosen by the value of a selector member (value -> list; any other value ->
// `otherwise`, "" loading nothing).
template <class F>
struct ListSource {
    std::string name;
    FieldMember<F> selector;
    std::vector<std::pair<int, std::string>> cases;
    std::string otherwise;

    bool Empty() const { return name.empty() && !selector.Exists(); }
    // "name", or "selector v:name, ..., else:name", with the lists' catalogue names.
    std::string Describe() const
    {
        if (!selector.Exists()) return CanonicalListName(name);
        std::string s = selector.name + " ";
        for (const auto& [value, list] : cases) s += std::to_string(value) + ":" + CanonicalListName(list) + ", ";
        return s + "else:" + CanonicalListName(otherwise);
    }
    // The name of the list to load for the members' present values.
    std::string For(F& fields) const
    {
        if (!selector.Exists()) return name;
        const int* v = selector.Int(fields);
        for (const auto& [value, list] : cases)
            if (v && *v == value) return list;
        return otherwise;
    }
};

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
    bool hidden = false;            // the control is created hidden
    bool disabled = false;          // the control is disabled at open
    CheckStyle checkStyle = CheckStyle::TwoState;
    bool sorted = false; // a list whose items are kept sorted
    ListSource<F> list;  // what a list loads at open (empty: its `items` or its class's own code)
    RowRole role = RowRole::None;
    int targetId = 0;    // the control a role acts on
    int enableWhile = 0; // Toggle: the member value that enables the target; EnableAbove: the bound
    std::string target;  // SetAll, CopyToAll: the array member the row sets

    bool Ranged() const { return min < max; }
    // This row copying record field `field`.
    FieldRow Record(RecordField field) const
    {
        FieldRow r = *this;
        r.record = field;
        return r;
    }
    FieldRow Hidden() const
    {
        FieldRow r = *this;
        r.hidden = true;
        return r;
    }
    FieldRow Disabled() const
    {
        FieldRow r = *this;
        r.disabled = true;
        return r;
    }
    FieldRow Style(CheckStyle style) const
    {
        FieldRow r = *this;
        r.checkStyle = style;
        return r;
    }
    FieldRow Sorted() const
    {
        FieldRow r = *this;
        r.sorted = true;
        return r;
    }
    // A list row loading list `name` of the list catalogue at open.
    FieldRow Loads(std::string name) const
    {
        FieldRow r = *this;
        r.list.name = std::move(name);
        return r;
    }
    FieldRow As(RowRole role, int targetId = 0, int enableWhile = 0, std::string target = {}) const
    {
        FieldRow r = *this;
        r.role = role;
        r.targetId = targetId;
        r.enableWhile = enableWhile;
        r.target = std::move(target);
        return r;
    }
    // A check box that inverts its member and enables `targetId` while the member is `whileValue`.
    FieldRow Toggles(int targetId, int whileValue = 0) const { return As(RowRole::Toggle, targetId, whileValue); }
    // An "All" row control setting every element of `arrayMember`.
    FieldRow SetsAll(std::string arrayMember) const { return As(RowRole::SetAll, 0, 0, std::move(arrayMember)); }
    // A list row loading the list that `selector`'s value chooses.
    FieldRow LoadsBy(FieldMember<F> selector, std::vector<std::pair<int, std::string>> cases,
                     std::string otherwise) const
    {
        FieldRow r = *this;
        r.list.selector = std::move(selector);
        r.list.cases = std::move(cases);
        r.list.otherwise = std::move(otherwise);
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
        return Field(RowKind::Real, id, std::move(label), lo, hi, order, std::move(m));
    }
    static Row Whole(int id, std::string label, double lo, double hi, int order, M m)
    {
        return Field(RowKind::Whole, id, std::move(label), lo, hi, order, std::move(m));
    }
    static Row List(int id, std::string label, int order, M m, std::vector<std::string> items = {})
    {
        Row r = Field(RowKind::List, id, std::move(label), 0, 0, order, std::move(m));
        r.items = std::move(items);
        return r;
    }
    static Row Check(int id, std::string caption, int order, M m)
    {
        return Field(RowKind::Check, id, std::move(caption), 0, 0, order, std::move(m));
    }
    static Row Radio(int id, std::string caption, int order, M m)
    {
        return Field(RowKind::Radio, id, std::move(caption), 0, 0, order, std::move(m));
    }
    // A push button that copies the "All" potential edit `allId` into every element of
    // `arrayMember` after checking that edit alone.
    static Row CopyToAll(int id, std::string caption, int allId, std::string arrayMember)
    {
        return Button(id, std::move(caption)).As(RowRole::CopyToAll, allId, 0, std::move(arrayMember));
    }
    // A push button that sets `flag` to 1 and then acts as OK.
    static Row OkWithFlag(int id, std::string caption, M flag)
    {
        Row r = Button(id, std::move(caption)).As(RowRole::OkWithFlag);
        r.member = std::move(flag);
        return r;
    }
    // A push button that sets every element of `arrayMember` to 0 ("&Automatic" of the
    // manual sensitivity dialogs); the dialog stays open.
    static Row ZeroAll(int id, std::string caption, std::string arrayMember)
    {
        return Button(id, std::move(caption)).As(RowRole::ZeroAll, 0, 0, std::move(arrayMember));
    }
    // A member that no control exchanges; the callers still read and write it.
    static Row Member(M m)
    {
        Row r = Layout(RowKind::Member);
        r.member = std::move(m);
        return r;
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
    static Row Field(RowKind kind, int id, std::string label, double lo, double hi, int order, M m)
    {
        Row r;
        r.kind = kind;
        r.id = id;
        r.label = std::move(label);
        r.min = lo;
        r.max = hi;
        r.order = order;
        r.member = std::move(m);
        return r;
    }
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
        case RowKind::Member: break;
        }
    }
    platform::DialogTemplate tmpl = b.Build();
    // The rows' styles on their controls.
    for (const FieldRow<F>& r : t.rows) {
        if (r.id < 0) continue;
        for (platform::ControlTemplate& c : tmpl.controls) {
            if (c.id != r.id) continue;
            if (r.hidden) c.style |= platform::kStyleHidden;
            if (r.disabled) c.enabled = false;
            if (r.sorted) c.style |= platform::kStyleSort;
            if (r.kind == RowKind::Check && r.checkStyle != CheckStyle::TwoState) c.style |= platform::kStyleTriState;
            if (r.kind == RowKind::Check && r.checkStyle == CheckStyle::ProgramSet)
                c.style |= platform::kStyleProgramCheck;
        }
    }
    return tmpl;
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
            if (r->Ranged())
                bindings.Int(r->id, r->member.Int(fields), platform::TruncHeld<int>(r->min),
                             platform::TruncHeld<int>(r->max));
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
template <class F, class R>
void SyncRows(R& record, std::type_identity_t<F>& fields, const DialogTable<F>& t, bool in)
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
    CTableDialog(const DialogTable<F>& table, platform::DialogTemplate tmpl)
        : CTechniqueDialog(std::move(tmpl)), table_(table)
    {
        BindRows(Bind(), static_cast<F&>(*this), table_);
        ConnectRoles();
    }

    const DialogTable<F>& Table() const { return table_; }

    // The first exchange, then every list with a list source loaded and its member selected.
    bool OnInitDialog() override
    {
        CTechniqueDialog::OnInitDialog();
        LoadLists();
        ApplyRolesAtOpen();
        return true;
    }

    // The named members, in the order their rows first name them.
    std::vector<DialogMember> Members() override
    {
        std::vector<DialogMember> out;
        F& fields = *this;
        for (const FieldRow<F>& r : table_.rows) {
            const FieldMember<F>& m = r.member;
            if (m.name.empty() || !m.Exists()) continue;
            auto it = std::find_if(out.begin(), out.end(), [&m](const DialogMember& d) { return d.name == m.name; });
            if (it == out.end()) {
                DialogMember d;
                d.name = m.name;
                d.real = m.real != nullptr;
                d.length = m.length;
                d.reals.assign(size_t(m.length), nullptr);
                d.ints.assign(size_t(m.length), nullptr);
                out.push_back(std::move(d));
                it = out.end() - 1;
            }
            const size_t k = m.index < 0 ? 0 : size_t(m.index);
            if (k >= it->reals.size()) continue;
            if (it->real) it->reals[k] = m.Real(fields);
            else it->ints[k] = m.Int(fields);
        }
        return out;
    }

    std::vector<FieldFacts> Fields() const override
    {
        std::vector<FieldFacts> out;
        for (const FieldRow<F>& r : table_.rows) {
            if (r.order <= 0 && r.kind != RowKind::Member) continue;
            FieldFacts f;
            f.id = r.kind == RowKind::Member ? -1 : r.id;
            f.name = r.member.name;
            if (!f.name.empty() && r.member.index >= 0) f.name += "[" + std::to_string(r.member.index) + "]";
            if (r.kind == RowKind::List && !r.list.Empty()) f.list = r.list.Describe();
            f.hidden = r.hidden;
            f.disabled = r.disabled;
            f.checkStyle = r.checkStyle == CheckStyle::TwoState     ? '2'
                           : r.checkStyle == CheckStyle::ThreeState ? '3'
                                                                    : 'p';
            out.push_back(std::move(f));
        }
        return out;
    }

protected:
    // Loads every list row that names its list and selects the row's member in it.
    void LoadLists()
    {
        F& fields = *this;
        for (const FieldRow<F>& r : table_.rows) {
            if (r.kind != RowKind::List || r.list.Empty()) continue;
            platform::Control c = Item(r.id);
            c.SetItems(ListItems(r.list.For(fields)));
            const int* m = r.member.Int(fields);
            c.SetCurSel(m ? *m : -1);
        }
    }

    // The states the rows' roles give at open: toggled and cut-off controls enabled or not,
    // followed radios and member-bound lists showing their member, the "All" boxes set when
    // every element is, the channel group with the current channel pinned.
    void ApplyRolesAtOpen()
    {
        F& fields = *this;
        for (const FieldRow<F>& r : table_.rows) {
            int* m = r.member.Int(fields);
            switch (r.role) {
            case RowRole::Toggle:
                if (m) EnableItem(r.targetId, *m == r.enableWhile);
                break;
            case RowRole::Excludes:
                if (m && *m == 1) ClearExcluded(r);
                break;
            case RowRole::FollowRadio:
                if (m) SetRadioIndex(r.id, *m);
                break;
            case RowRole::FlagRadio:
                if (m) SetRadioIndex(r.id, *m ? 0 : 1);
                break;
            case RowRole::SelectMember:
                if (m) Item(r.id).SetCurSel(*m);
                break;
            case RowRole::EnableAbove:
                if (m) EnableItem(r.targetId, *m > r.enableWhile);
                break;
            case RowRole::SetAll:
                if (m && r.kind == RowKind::Check) {
                    // An element counts as set when its box shows checked (a two-state box
                    // shows any value but 0 checked, as the exchange does; a three-state box
                    // counts only when it shows checked).
                    bool all = true;
                    for (const FieldRow<F>* e : Elements(r.target)) {
                        const int* v = e->member.Int(fields);
                        if (e->kind == RowKind::Check ? Item(e->id).GetCheck() != 1 : (v && *v == 0)) all = false;
                    }
                    *m = all ? 1 : 0;
                    Item(r.id).SetCheck(*m);
                }
                break;
            default: break;
            }
        }
        if (HasChannelGroup()) {
            if (int* cur = CurrentChannelMember(); cur && *cur >= 0 && *cur < 8 && !ChannelBusy(*cur))
                if (int* c = ChannelMember(*cur)) *c = 1;
            RefreshChannels();
        }
    }

private:
    // The rows whose member is an element of array member `name`, in row order.
    std::vector<const FieldRow<F>*> Elements(const std::string& name) const
    {
        std::vector<const FieldRow<F>*> out;
        for (const FieldRow<F>& r : table_.rows)
            if (r.member.name == name && r.member.index >= 0 && r.role != RowRole::SetAll) out.push_back(&r);
        return out;
    }

    // Writes control `id` from its binding alone (the exchange's format).
    void ShowMember(int id)
    {
        platform::Bindings one;
        for (const platform::Binding& b : GetBindings().List())
            if (b.controlId == id) one.Add(b);
        platform::RunExchange(*this, one, false);
    }

    void ClearExcluded(const FieldRow<F>& r)
    {
        for (const FieldRow<F>& other : table_.rows)
            if (other.id == r.targetId)
                if (int* m = other.member.Int(*this)) *m = 0;
        Item(r.targetId).SetCheck(0);
    }

    void ConnectRoles()
    {
        for (size_t i = 0; i < table_.rows.size(); ++i) {
            const FieldRow<F>* r = &table_.rows[i];
            switch (r->role) {
            case RowRole::Toggle:
                OnCommand(r->id, [this, r] {
                    int* m = r->member.Int(*this);
                    if (!m) return;
                    *m = *m ? 0 : 1;
                    Item(r->id).SetCheck(*m);
                    EnableItem(r->targetId, *m == r->enableWhile);
                });
                break;
            case RowRole::Excludes:
                OnCommand(r->id, [this, r] {
                    int* m = r->member.Int(*this);
                    if (m) *m = Item(r->id).GetCheck();
                    if (Item(r->id).GetCheck() == 1) ClearExcluded(*r);
                });
                OnCommand(r->targetId, [this, r] {
                    if (Item(r->id).GetCheck() == 1) ClearExcluded(*r);
                });
                break;
            case RowRole::FollowRadio:
            case RowRole::FlagRadio: {
                std::vector<int> buttons{r->id};
                for (size_t j = i + 1; j < table_.rows.size() && table_.rows[j].kind == RowKind::RadioNext; ++j)
                    buttons.push_back(table_.rows[j].id);
                for (size_t k = 0; k < buttons.size(); ++k)
                    OnCommand(buttons[k], [this, r, k] {
                        if (int* m = r->member.Int(*this))
                            *m = r->role == RowRole::FlagRadio ? (k == 0 ? 1 : 0) : int(k);
                    });
                break;
            }
            case RowRole::SelectMember:
                OnChange(r->id, [this, r] {
                    if (int* m = r->member.Int(*this)) *m = Item(r->id).GetCurSel();
                });
                break;
            case RowRole::EnableAbove:
                OnChange(r->id, [this, r] {
                    const int position = Item(r->id).GetCurSel();
                    if (int* m = r->member.Int(*this)) *m = position;
                    EnableItem(r->targetId, position > r->enableWhile);
                });
                break;
            case RowRole::SetAll:
                if (r->kind == RowKind::List) OnChange(r->id, [this, r] { SetAll(*r); });
                else OnCommand(r->id, [this, r] { SetAll(*r); });
                break;
            case RowRole::CopyToAll: OnCommand(r->id, [this, r] { CopyToAll(*r); }); break;
            case RowRole::ZeroAll:
                OnCommand(r->id, [this, r] {
                    for (const FieldRow<F>* e : Elements(r->target)) {
                        if (int* v = e->member.Int(*this)) *v = 0;
                        ShowMember(e->id);
                    }
                });
                break;
            case RowRole::OkWithFlag:
                OnCommand(r->id, [this, r] {
                    if (int* m = r->member.Int(*this)) *m = 1;
                    OnOK();
                });
                break;
            case RowRole::ChannelCheck: OnCommand(r->id, [this, r] { ChannelClicked(r->member.index); }); break;
            case RowRole::ChannelAll: OnCommand(r->id, [this] { AllChannelsClicked(); }); break;
            default: break;
            }
        }
    }

    // An "All" control: its member inverted (a check) or taken from the selection (a list),
    // every element set to it and shown; a step or scan element's potential follows the
    // toggle rule. Nothing else is read or written.
    void SetAll(const FieldRow<F>& r)
    {
        int* all = r.member.Int(*this);
        if (!all) return;
        if (r.kind == RowKind::List) *all = Item(r.id).GetCurSel();
        else {
            *all = *all ? 0 : 1;
            Item(r.id).SetCheck(*all);
        }
        for (const FieldRow<F>* e : Elements(r.target)) {
            if (int* v = e->member.Int(*this)) *v = *all;
            ShowMember(e->id);
            if (e->role == RowRole::Toggle) EnableItem(e->targetId, *all == e->enableWhile);
        }
    }

    // "^": the All potential edit alone is read and checked; a failure shows its message with
    // the focus there and copies nothing.
    void CopyToAll(const FieldRow<F>& r)
    {
        platform::Bindings one;
        for (const platform::Binding& b : GetBindings().List())
            if (b.controlId == r.targetId) one.Add(b);
        if (!platform::RunExchange(*this, one, true)) return;
        const FieldRow<F>* source = nullptr;
        for (const FieldRow<F>& row : table_.rows)
            if (row.id == r.targetId && row.order > 0) source = &row;
        const float* value = source ? source->member.Real(*this) : nullptr;
        if (!value) return;
        for (const FieldRow<F>* e : Elements(r.target)) {
            if (float* v = e->member.Real(*this)) *v = *value;
            ShowMember(e->id);
        }
    }

    // ---- the channel group
    bool HasChannelGroup() const
    {
        for (const FieldRow<F>& r : table_.rows)
            if (r.role == RowRole::ChannelCheck) return true;
        return false;
    }
    int* RoleMember(RowRole role, int index = -1)
    {
        for (const FieldRow<F>& r : table_.rows)
            if (r.role == role && (index < 0 || r.member.index == index)) return r.member.Int(*this);
        return nullptr;
    }
    int* ChannelMember(int k) { return RoleMember(RowRole::ChannelCheck, k); }
    int* CurrentChannelMember() { return RoleMember(RowRole::CurrentChannel); }
    static bool ChannelBusy(int k)
    {
        return k >= 0 && k < 8 && CurrentParamCheckEnvironment().channelBusy[size_t(k)] != 0;
    }
    int ChannelCheckId(int k) const
    {
        for (const FieldRow<F>& r : table_.rows)
            if (r.role == RowRole::ChannelCheck && r.member.index == k) return r.id;
        return 0;
    }
    // Only a channel 0..7 that is not busy is pinned.
    int PinnedChannel()
    {
        int* cur = CurrentChannelMember();
        return cur && *cur >= 0 && *cur < 8 && !ChannelBusy(*cur) ? *cur : -1;
    }
    // Busy channels indeterminate, the others from their members, the All box from its member.
    void RefreshChannels()
    {
        for (int k = 0; k < 8; ++k) {
            int* m = ChannelMember(k);
            Item(ChannelCheckId(k)).SetCheck(ChannelBusy(k) ? 2 : (m && *m == 1 ? 1 : 0));
        }
        for (const FieldRow<F>& r : table_.rows)
            if (r.role == RowRole::ChannelAll)
                if (int* all = r.member.Int(*this)) Item(r.id).SetCheck(*all ? 1 : 0);
    }
    void ChannelClicked(int k)
    {
        int* m = ChannelMember(k);
        if (!m) return;
        if (ChannelBusy(k)) {
            *m = 0;
            Item(ChannelCheckId(k)).SetCheck(2);
            return;
        }
        *m = *m == 1 ? 0 : 1;
        if (k == PinnedChannel()) *m = 1;
        bool every = true;
        for (int c = 0; c < 8; ++c)
            if (int* v = ChannelMember(c); !ChannelBusy(c) && !(v && *v == 1)) every = false;
        if (int* all = RoleMember(RowRole::ChannelAll)) *all = every ? 1 : 0;
        RefreshChannels();
    }
    void AllChannelsClicked()
    {
        int* all = RoleMember(RowRole::ChannelAll);
        if (!all) return;
        const bool wasSet = *all != 0;
        *all = wasSet ? 0 : 1;
        for (int c = 0; c < 8; ++c)
            if (int* v = ChannelMember(c); v && !ChannelBusy(c)) *v = wasSet ? 0 : 1;
        if (int pinned = PinnedChannel(); wasSet && pinned >= 0)
            if (int* v = ChannelMember(pinned)) *v = 1;
        RefreshChannels();
    }

    DialogTable<F> table_;
};

} // namespace qrx
