#include "platform/ui/data_exchange.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/text/checked_number.h"
#include "platform/text/codec.h"
#include "platform/text/format.h"
#include "platform/text/parse.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"

namespace qrx::platform {

namespace {

// The most characters the exchange reads from a real-valued and a whole-number field.
constexpr size_t kMaxRealChars = 399;
constexpr size_t kMaxIntChars = 63;

// Digits of the "%.*g" form: single-precision fields 6, double fields 15.
constexpr int kFloatDigits = 6;
constexpr int kDoubleDigits = 15;

std::string IntText(int v) { return Format("%d", v); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the text starts, after blanks and a sign, with the digits of a decimal number (of a
// real number when `real`: also ".5"; never the "0x" of a hexadecimal one). Tells a number too
// large to hold from text that holds no number at all.
bool StartsWithNumber(std::string_view t, bool real)
{
    size_t i = 0;
    while (i < t.size() && IsBlank(t[i])) ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (i >= t.size()) return false;
    if (IsDigit(t[i])) {
        const bool hex = real && t[i] == '0' && i + 1 < t.size() && (t[i + 1] == 'x' || t[i + 1] == 'X');
        return !hex;
    }
    return real && t[i] == '.' && i + 1 < t.size() && IsDigit(t[i + 1]);
}

void Report(Dialog& dialog, int controlId, int messageId, const std::string& text, ExchangeFailure* failure)
{
    if (failure) *failure = {controlId, messageId, text};
    MessageBox(text, std::string(), MbButtons::Ok, MbIcon::Warning);
    Control c = dialog.Item(controlId);
    c.SetFocus();
    if (c.Kind() == ControlKind::Edit || c.Kind() == ControlKind::Combo) c.SelectAll();
}

// The bounds a real field's save direction holds a value to, in the field's own precision.
std::pair<double, double> RealBounds(const Binding& b)
{
    const bool single = b.kind == BindKind::Float;
    const double most = single ? double(std::numeric_limits<float>::max()) : std::numeric_limits<double>::max();
    if (!b.HasRange()) return {-most, most};
    double lo = *b.min, hi = *b.max;
    if (single) {
        lo = double(float(lo));
        hi = double(float(hi));
    }
    return {lo, hi};
}

// The value a number field offers when it is filled with `value`. A value that no text of the
// field can stand for (not a number, an infinity, beyond what a Float holds) never shows as a
// text the field reads as something else ("1.#QNAN" read back as 1): no number offers 0 held
// to the range, the others the nearest bound (the type's largest value without a range). A
// number the field can show stays as it is, also out of range, where OK says what the field
// takes. A dialog that has a better value for a member read from a file puts it in the member
// before it opens.
double OfferedNumber(const Binding& b, double value)
{
    if (b.kind == BindKind::Int) return value;
    const auto [lo, hi] = RealBounds(b);
    const bool single = b.kind == BindKind::Float;
    const double most = single ? double(std::numeric_limits<float>::max()) : std::numeric_limits<double>::max();
    if (std::isnan(value)) return std::clamp(0.0, lo, hi);
    if (std::fabs(value) > most) return std::clamp(value, lo, hi);
    return value;
}

// The text a Float or Double field offers for `value` (as above): the field's own "%.*g" form;
// a value inside the range with more digits only where that form would round past a bound.
std::string OfferedNumberText(const Binding& b, double value)
{
    const double v = OfferedNumber(b, value);
    const bool single = b.kind == BindKind::Float;
    const auto [lo, hi] = RealBounds(b);
    const int first = single ? kFloatDigits : kDoubleDigits, last = single ? 9 : 17;
    if (v < lo || v > hi) return FormatG(v, first);
    // The shortest text from the field's own digits up that reads back inside the bounds
    // (9 and 17 digits read back exactly).
    std::string text;
    for (int digits = first; digits <= last; ++digits) {
        text = FormatG(v, digits);
        std::optional<double> back = ParseDouble(text);
        if (!back || (single && std::fabs(*back) > double(std::numeric_limits<float>::max()))) continue;
        const double read = single ? double(float(*back)) : *back;
        if (read >= lo && read <= hi) break;
    }
    return text;
}

void Load(Dialog& dialog, const Binding& b)
{
    Control c = dialog.Item(b.controlId);
    switch (b.kind) {
    case BindKind::Float:
    case BindKind::Double:
        if (b.getNumber) c.SetText(OfferedNumberText(b, b.getNumber()));
        break;
    case BindKind::Int:
        if (b.getInt) c.SetText(IntText(b.getInt()));
        break;
    case BindKind::Text:
        if (b.maxChars) c.SetLimitText(b.maxChars);
        if (b.getText) c.SetText(b.getText());
        break;
    case BindKind::Check: {
        if (!b.getInt) break;
        int v = b.getInt();
        // A flag outside 0..2 is replaced by 0 in the value and shows clear.
        if (v < 0 || v > 2) {
            v = 0;
            if (b.setInt) b.setInt(0);
        }
        // A two-state box has no indeterminate state: 2 shows checked (and reads back as 1).
        const ControlState* s = dialog.FindState(b.controlId);
        if (v == 2 && s && s->Kind() == ControlKind::CheckBox && !(s->tmpl.style & kStyleTriState)) v = 1;
        c.SetCheck(v);
        break;
    }
    case BindKind::Radio:
        if (b.getInt) dialog.SetRadioIndex(b.controlId, b.getInt());
        break;
    case BindKind::ComboIndex:
        if (b.getInt) c.SetCurSel(b.getInt());
        break;
    case BindKind::ComboText: {
        if (!b.getText) break;
        std::string t = b.getText();
        int index = c.FindStringExact(t);
        c.SetCurSel(index);
        // An editable combo shows a text that is not in its list as typed.
        if (index < 0 && c.Kind() == ControlKind::Combo) c.SetText(t);
        break;
    }
    }
}

// Returns false after reporting the failure.
bool Save(Dialog& dialog, const Binding& b, ExchangeFailure* failure)
{
    Control c = dialog.Item(b.controlId);
    switch (b.kind) {
    case BindKind::Float:
    case BindKind::Double: {
        std::string text = c.GetText();
        std::string_view view(text);
        if (view.size() > kMaxRealChars) view = view.substr(0, kMaxRealChars);
        std::optional<double> parsed = ParseDouble(view);
        double value = 0;
        bool ok = parsed.has_value();
        // A number too large for its member (a double, or a float that would be stored as
        // infinity) is never stored: outside a range it is refused as such, otherwise as no
        // number at all.
        bool tooLarge = !ok && StartsWithNumber(view, true);
        if (ok && b.kind == BindKind::Float) {
            if (std::fabs(*parsed) > double(std::numeric_limits<float>::max())) {
                ok = false;
                tooLarge = true;
            } else {
                value = double(float(*parsed));
            }
        } else if (ok) {
            value = *parsed;
        }
        if (!ok && !(tooLarge && b.HasRange())) {
            Report(dialog, b.controlId, kMsgEnterNumber, ExchangeMessageText(kMsgEnterNumber), failure);
            return false;
        }
        if (b.HasRange()) {
            double lo = *b.min, hi = *b.max;
            int digits = b.kind == BindKind::Float ? kFloatDigits : kDoubleDigits;
            if (b.kind == BindKind::Float) {
                lo = double(float(lo));
                hi = double(float(hi));
            }
            if (!ok || value < lo || value > hi) {
                std::string msg = FormatMessage2(ExchangeMessageText(kMsgEnterNumberBetween), FormatG(lo, digits),
                                                 FormatG(hi, digits));
                Report(dialog, b.controlId, kMsgEnterNumberBetween, msg, failure);
                return false;
            }
        }
        // Only an accepted value reaches the member: a refused one leaves it as it was.
        if (b.setNumber) b.setNumber(value);
        return true;
    }
    case BindKind::Int: {
        std::string text = c.GetText();
        std::string_view view(text);
        if (view.size() > kMaxIntChars) view = view.substr(0, kMaxIntChars);
        std::optional<int> parsed = ParseInt(view);
        // Digits beyond the int range: outside a range refused as such, otherwise as no number.
        const bool tooLarge = !parsed && StartsWithNumber(view, false);
        if (!parsed && !(tooLarge && b.HasRange())) {
            Report(dialog, b.controlId, kMsgEnterInteger, ExchangeMessageText(kMsgEnterInteger), failure);
            return false;
        }
        if (b.HasRange()) {
            int lo = platform::TruncHeld<int>(*b.min), hi = platform::TruncHeld<int>(*b.max);
            if (!parsed || *parsed < lo || *parsed > hi) {
                std::string msg =
                    FormatMessage2(ExchangeMessageText(kMsgEnterIntegerBetween), IntText(lo), IntText(hi));
                Report(dialog, b.controlId, kMsgEnterIntegerBetween, msg, failure);
                return false;
            }
        }
        if (b.setInt) b.setInt(*parsed);
        return true;
    }
    case BindKind::Text: {
        std::string text = c.GetText();
        if (b.maxChars && Utf8Length(text) > b.maxChars) {
            std::string msg =
                FormatMessage2(ExchangeMessageText(kMsgEnterNoMoreThan), Format("%d", int(b.maxChars)), std::string());
            Report(dialog, b.controlId, kMsgEnterNoMoreThan, msg, failure);
            return false;
        }
        if (b.setText) b.setText(text);
        return true;
    }
    case BindKind::Check:
        if (b.setInt) b.setInt(c.GetCheck());
        return true;
    case BindKind::Radio:
        if (b.setInt) b.setInt(dialog.GetRadioIndex(b.controlId));
        return true;
    case BindKind::ComboIndex:
        if (b.setInt) b.setInt(c.GetCurSel());
        return true;
    case BindKind::ComboText:
        if (b.setText) {
            if (c.Kind() == ControlKind::Combo) b.setText(c.GetText());
            else b.setText(c.GetItemText(c.GetCurSel()));
        }
        return true;
    }
    return true;
}

template <class T>
std::function<T()> Getter(T* m)
{
    return [m] { return *m; };
}

} // namespace

std::string ExchangeMessageText(int messageId)
{
    switch (messageId) {
    case kMsgEnterInteger: return "Enter an integer.";
    case kMsgEnterNumber: return "Enter a number.";
    case kMsgEnterIntegerBetween: return "Enter an integer between %1 and %2.";
    case kMsgEnterNumberBetween: return "Enter a number between %1 and %2.";
    case kMsgEnterNoMoreThan: return "Enter no more than %1 characters.";
    default: return {};
    }
}

std::string FormatMessage2(const std::string& text, const std::string& p1, const std::string& p2)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 1 < text.size() && (text[i + 1] == '1' || text[i + 1] == '2')) {
            out += text[i + 1] == '1' ? p1 : p2;
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

Bindings& Bindings::Add(Binding binding)
{
    list_.push_back(std::move(binding));
    return *this;
}

Bindings& Bindings::Float(int id, float* member)
{
    return Float(id, Getter(member), [member](float v) { *member = v; });
}

Bindings& Bindings::Float(int id, float* member, float min, float max)
{
    return Float(
        id, Getter(member), [member](float v) { *member = v; }, min, max);
}

Bindings& Bindings::Float(int id, std::function<float()> get, std::function<void(float)> set, std::optional<float> min,
                          std::optional<float> max)
{
    Binding b;
    b.controlId = id;
    b.kind = BindKind::Float;
    if (min) b.min = double(*min);
    if (max) b.max = double(*max);
    if (get) b.getNumber = [get] { return double(get()); };
    if (set) b.setNumber = [set](double v) { set(float(v)); };
    return Add(std::move(b));
}

Bindings& Bindings::Double(int id, double* member)
{
    Binding b;
    b.controlId = id;
    b.kind = BindKind::Double;
    b.getNumber = Getter(member);
    b.setNumber = [member](double v) { *member = v; };
    return Add(std::move(b));
}

Bindings& Bindings::Double(int id, double* member, double min, double max)
{
    Double(id, member);
    list_.back().min = min;
    list_.back().max = max;
    return *this;
}

Bindings& Bindings::Int(int id, int* member)
{
    return Int(id, Getter(member), [member](int v) { *member = v; });
}

Bindings& Bindings::Int(int id, int* member, int min, int max)
{
    return Int(
        id, Getter(member), [member](int v) { *member = v; }, min, max);
}

Bindings& Bindings::Int(int id, std::function<int()> get, std::function<void(int)> set, std::optional<int> min,
                        std::optional<int> max)
{
    Binding b;
    b.controlId = id;
    b.kind = BindKind::Int;
    if (min) b.min = *min;
    if (max) b.max = *max;
    b.getInt = std::move(get);
    b.setInt = std::move(set);
    return Add(std::move(b));
}

Bindings& Bindings::Text(int id, std::string* member)
{
    return Text(id, Getter(member), [member](const std::string& v) { *member = v; });
}

Bindings& Bindings::Text(int id, std::string* member, size_t maxChars)
{
    Text(id, member);
    list_.back().maxChars = maxChars;
    return *this;
}

Bindings& Bindings::Text(int id, std::function<std::string()> get, std::function<void(const std::string&)> set)
{
    Binding b;
    b.controlId = id;
    b.kind = BindKind::Text;
    b.getText = std::move(get);
    b.setText = std::move(set);
    return Add(std::move(b));
}

namespace {
Binding IntKind(int id, BindKind kind, std::function<int()> get, std::function<void(int)> set)
{
    Binding b;
    b.controlId = id;
    b.kind = kind;
    b.getInt = std::move(get);
    b.setInt = std::move(set);
    return b;
}
} // namespace

Bindings& Bindings::Check(int id, int* member)
{
    return Check(id, Getter(member), [member](int v) { *member = v; });
}

Bindings& Bindings::Check(int id, std::function<int()> get, std::function<void(int)> set)
{
    return Add(IntKind(id, BindKind::Check, std::move(get), std::move(set)));
}

Bindings& Bindings::Radio(int firstButtonId, int* member)
{
    return Radio(firstButtonId, Getter(member), [member](int v) { *member = v; });
}

Bindings& Bindings::Radio(int firstButtonId, std::function<int()> get, std::function<void(int)> set)
{
    return Add(IntKind(firstButtonId, BindKind::Radio, std::move(get), std::move(set)));
}

Bindings& Bindings::ComboIndex(int id, int* member)
{
    return ComboIndex(id, Getter(member), [member](int v) { *member = v; });
}

Bindings& Bindings::ComboIndex(int id, std::function<int()> get, std::function<void(int)> set)
{
    return Add(IntKind(id, BindKind::ComboIndex, std::move(get), std::move(set)));
}

Bindings& Bindings::ComboText(int id, std::string* member)
{
    Binding b;
    b.controlId = id;
    b.kind = BindKind::ComboText;
    b.getText = Getter(member);
    b.setText = [member](const std::string& v) { *member = v; };
    return Add(std::move(b));
}

bool RunExchange(Dialog& dialog, const Bindings& bindings, bool save, ExchangeFailure* failure)
{
    for (const Binding& b : bindings.List()) {
        if (!dialog.HasControl(b.controlId)) continue;
        if (!save) {
            Load(dialog, b);
        } else if (!Save(dialog, b, failure)) {
            return false;
        }
    }
    return true;
}

std::vector<int> UnboundControlIds(const Dialog& dialog, const Bindings& bindings)
{
    std::vector<int> out;
    for (const Binding& b : bindings.List())
        if (!dialog.HasControl(b.controlId)) out.push_back(b.controlId);
    return out;
}

} // namespace qrx::platform
