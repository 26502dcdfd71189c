/*
 * Drives a dialog through the scripted host over and over and reports each outcome that differs
 * from what its number bindings promise. The table of a first dialog gives the ids, kinds and
 * ranges to try; small helpers turn a binding into the text to type and the message to expect.
 * Each try takes a fresh dialog from `make`, queues one script, runs DoModal and compares the
 * result and the message boxes added meanwhile. Three passes follow: typed text, members filled
 * with NaN or an infinity, and junk then Cancel. The host must start with no script queued, as
 * each run counts on its own being next.
 */
#include "platform/scripted/exchange_probe.h"

#include <cmath>
#include <limits>

#include "platform/text/checked_number.h"
#include "platform/text/format.h"
#include "platform/text/parse.h"

namespace qrx::platform {

namespace {

bool IsNumber(const Binding& b)
{
    return b.kind == BindKind::Float || b.kind == BindKind::Double || b.kind == BindKind::Int;
}

// Text that reads back as exactly this value.
std::string ExactText(const Binding& b, double v)
{
    if (b.kind == BindKind::Int) return Format("%d", platform::TruncHeld<int>(v));
    // Nine significant digits bring back any float and seventeen any double: the float nearest 0.1
    // is written 0.100000001 and reads back as the same float. With fewer, a bound could be typed
    // as a neighbouring value and be refused.
    return FormatG(v, b.kind == BindKind::Float ? 9 : 17);
}

// The field must have a range, as min and max are read without a test. The text has to equal the
// dialog's own message letter for letter, so its digits (6 for float, 15 for double) are not those
// of ExactText.
std::string RangeMessage(const Binding& b)
{
    if (b.kind == BindKind::Int)
        return FormatMessage2(ExchangeMessageText(kMsgEnterIntegerBetween),
                              Format("%d", platform::TruncHeld<int>(*b.min)),
                              Format("%d", platform::TruncHeld<int>(*b.max)));
    int digits = b.kind == BindKind::Float ? 6 : 15;
    double lo = *b.min, hi = *b.max;
    if (b.kind == BindKind::Float) {
        lo = double(float(lo));
        hi = double(float(hi));
    }
    return FormatMessage2(ExchangeMessageText(kMsgEnterNumberBetween), FormatG(lo, digits), FormatG(hi, digits));
}

// The nearest value outside a bound, in the field's own precision; nullopt when none.
std::optional<double> Outside(const Binding& b, double bound, bool below)
{
    if (b.kind == BindKind::Int) {
        // Wider than int so that the step cannot overflow: a maximum of 2147483647 gives
        // 2147483648, which is no int and leaves nothing to probe. A range of 1 to 100 gives 0 and
        // 101.
        long long v = platform::TruncHeld<long long>(bound) + (below ? -1 : 1);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return double(v);
    }
    if (b.kind == BindKind::Float) {
        // The step is taken in float, because one step in double would round back to the bound in
        // a float field. Below 1 this gives 0.99999994. A bound that is already the largest finite
        // float comes back unchanged, which the next test turns into nullopt.
        float f = std::nextafter(float(bound),
                                 below ? -std::numeric_limits<float>::max() : std::numeric_limits<float>::max());
        if (!std::isfinite(f) || f == float(bound)) return std::nullopt;
        return double(f);
    }
    double d = std::nextafter(bound, below ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max());
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

} // namespace

std::string NoNumberMessage(const Binding& b)
{
    return ExchangeMessageText(b.kind == BindKind::Int ? kMsgEnterInteger : kMsgEnterNumber);
}

std::string TooLargeIntegerMessage(const Binding& b)
{
    // Digits beyond the int range are outside any range: a ranged field names its bounds.
    return b.HasRange() ? RangeMessage(b) : ExchangeMessageText(kMsgEnterInteger);
}

std::vector<ProbeMismatch> ProbeExchangeTable(const std::function<std::unique_ptr<Dialog>()>& make, ScriptedHost& host)
{
    std::vector<ProbeMismatch> out;
    std::unique_ptr<Dialog> first = make();
    if (!first) return out;
    const std::vector<Binding> table = first->GetBindings().List();

    // Types the other ranged fields' minimum, then runs `prepare` and presses OK once; then
    // checks the outcome and, after a failure, the focus and selection, and cancels.
    auto run = [&](const Binding& target, const std::string& typed, const std::string& expected,
                   const std::function<void(Dialog&)>& prepare, const Binding* skip = nullptr) {
        std::unique_ptr<Dialog> d = make();
        DialogScript script(d->TemplateId());
        // The neighbours get their minimum before `prepare` runs, so that a ranged neighbour gives
        // no reason to fail and whatever `prepare` types stands last. Fields without a range keep
        // what `make` gave them.
        for (const Binding& b : table)
            if (IsNumber(b) && b.HasRange() && b.controlId != target.controlId &&
                (!skip || b.controlId != skip->controlId))
                script.Do([id = b.controlId, text = ExactText(b, *b.min)](Dialog& dd) { dd.SetItemText(id, text); });
        script.Do(prepare).Ok();
        std::string focus;
        // Looks at the focus while a refused OK still holds the dialog open. `focus` stays empty
        // when all is well; capturing it by reference works because the script runs inside DoModal
        // below.
        script.Do([&focus, id = target.controlId](Dialog& dd) {
            if (!dd.IsOpen()) return;
            if (dd.FocusedId() != id) focus = "focus on " + std::to_string(dd.FocusedId());
            else if (!dd.Item(id).IsTextSelected()) focus = "text not selected";
        });
        script.Cancel();
        size_t before = host.MessageBoxes().size();
        host.QueueDialog(std::move(script));
        int result = d->DoModal();
        // The box at index `before` is the first one this run raised, so of several messages the
        // earliest counts.
        std::string got = result == IDOK                        ? "accepted"
                          : host.MessageBoxes().size() > before ? host.MessageBoxes()[before].request.text
                                                                : "not closed";
        // The focus matters only once the message is right; adding it to `got` makes the next
        // comparison fail and so puts it in the report.
        if (got == expected && expected != "accepted" && !focus.empty()) got += " (" + focus + ")";
        if (got != expected) out.push_back({target.controlId, typed, expected, got});
    };
    auto probe = [&](const Binding& target, const std::string& typed, const std::string& expected) {
        run(target, typed, expected, [id = target.controlId, typed](Dialog& dd) { dd.SetItemText(id, typed); });
    };

    const Binding* previous = nullptr; // the number field before, in exchange order
    for (const Binding& b : table) {
        if (!IsNumber(b) || !first->HasControl(b.controlId)) continue;
        probe(b, "", NoNumberMessage(b));
        run(b, "(empty, disabled)", NoNumberMessage(b), [id = b.controlId](Dialog& dd) {
            dd.SetItemText(id, "");
            dd.EnableItem(id, false);
        });
        if (b.kind == BindKind::Int) {
            // Eleven digits do not fit in 32 bits: 99999999999 cut down to them would be
            // 1215752191, a plausible number that a field without a range would take.
            probe(b, "99999999999", TooLargeIntegerMessage(b));
            probe(b, "-99999999999", TooLargeIntegerMessage(b));
        } else {
            // The C library's strtod reads each of these as a value, so a field that relied on it
            // alone would accept them.
            for (const char* text : {"nan", "inf", "-inf", "0x10", "infinity"}) probe(b, text, NoNumberMessage(b));
        }
        if (previous) {
            // Both bad: the earlier one in exchange order is the one reported.
            run(
                *previous, "(empty, with " + std::to_string(b.controlId) + " empty too)", NoNumberMessage(*previous),
                [a = previous->controlId, c = b.controlId](Dialog& dd) {
                    dd.SetItemText(a, "");
                    dd.SetItemText(c, "");
                },
                &b);
        }
        // Set before the range test, so that fields without a range take part in the pairs too.
        previous = &b;
        if (!b.HasRange()) continue;
        probe(b, ExactText(b, *b.min), "accepted");
        probe(b, ExactText(b, *b.max), "accepted");
        if (auto lo = Outside(b, *b.min, true)) probe(b, ExactText(b, *lo), RangeMessage(b));
        if (auto hi = Outside(b, *b.max, false)) probe(b, ExactText(b, *hi), RangeMessage(b));
    }

    // Filled with what a file may hold that no text of the field stands for (no number, an
    // infinity), every real field offers a value its own OK accepts, and OK stores what it
    // showed.
    for (const Binding& b : table) {
        if (!IsNumber(b) || b.kind == BindKind::Int || !first->HasControl(b.controlId)) continue;
        const double inf = std::numeric_limits<double>::infinity();
        const std::vector<double> fills = {std::numeric_limits<double>::quiet_NaN(), inf, -inf};
        for (double fill : fills) {
            std::unique_ptr<Dialog> d = make();
            const Binding* own = nullptr;
            // The accessors must come from the dialog that is about to run; those in `table` were
            // taken from `first`.
            for (const Binding& x : d->GetBindings().List())
                if (x.controlId == b.controlId && x.kind == b.kind) own = &x;
            if (!own) break;
            // A binding may write through to a record outside the dialog: put it back after.
            if (!own->getNumber || !own->setNumber) break;
            const double before = own->getNumber();
            own->setNumber(fill);
            DialogScript script(d->TemplateId());
            std::string shown;
            for (const Binding& x : table)
                if (IsNumber(x) && x.HasRange() && x.controlId != b.controlId)
                    script.Do(
                        [id = x.controlId, text = ExactText(x, *x.min)](Dialog& dd) { dd.SetItemText(id, text); });
            // The text is read after the neighbours are filled and just before OK, so it is what
            // OK works on. The Cancel is reached only when OK was refused.
            script.Do([&shown, id = b.controlId](Dialog& dd) { shown = dd.Item(id).GetText(); }).Ok().Cancel();
            const size_t boxes = host.MessageBoxes().size();
            host.QueueDialog(std::move(script));
            const int result = d->DoModal();
            const std::string typed = "(filled with " + FormatG(fill, 9) + ", shows '" + shown + "')";
            if (result != IDOK) {
                out.push_back(
                    {b.controlId, typed, "accepted",
                     host.MessageBoxes().size() > boxes ? host.MessageBoxes()[boxes].request.text : "not accepted"});
            } else {
                // What OK stored is what the field showed, read as the field reads it.
                std::optional<double> read = ParseDouble(shown);
                const double stored = own->getNumber();
                // A float member holds the text rounded to float: a shown 0.1 is stored as about
                // 0.100000001, which would not equal the double 0.1 without the same rounding
                // here.
                const double expect = read ? (b.kind == BindKind::Float ? double(float(*read)) : *read) : 0;
                if (!read || stored != expect)
                    out.push_back({b.controlId, typed, "stored as shown", "stored " + FormatG(stored, 9)});
            }
            own->setNumber(before);
        }
    }

    // Cancel never validates: junk everywhere, no message, IDCANCEL, every member as it was.
    {
        std::unique_ptr<Dialog> d = make();
        std::vector<double> values;
        auto read = [&d] {
            std::vector<double> v;
            for (const Binding& b : d->GetBindings().List()) {
                if (b.getNumber) v.push_back(b.getNumber());
                else if (b.getInt) v.push_back(b.getInt());
            }
            return v;
        };
        DialogScript script(d->TemplateId());
        // As the dialog opened: its initialisation may derive members (a radio index).
        script.Do([&](Dialog&) { values = read(); });
        for (const Binding& b : table)
            if (IsNumber(b)) script.Do([id = b.controlId](Dialog& dd) { dd.SetItemText(id, "junk"); });
        script.Cancel();
        size_t before = host.MessageBoxes().size();
        host.QueueDialog(std::move(script));
        int result = d->DoModal();
        std::string got;
        if (result != IDCANCEL) got = "closed with " + std::to_string(result);
        else if (host.MessageBoxes().size() != before) got = host.MessageBoxes()[before].request.text;
        else if (read() != values) got = "a member changed";
        // The id is 0 because this check concerns the dialog as a whole and not one field.
        if (!got.empty()) out.push_back({0, "junk, then Cancel", "cancelled, no message, members kept", got});
    }
    return out;
}

} // namespace qrx::platform
