#include "platform/scripted/exchange_probe.h"

#include <cmath>
#include <limits>

#include "platform/text/format.h"

namespace qrx::platform {

namespace {

bool IsNumber(const Binding& b)
{
    return b.kind == BindKind::Float || b.kind == BindKind::Double || b.kind == BindKind::Int;
}

// Text that reads back as exactly this value.
std::string ExactText(const Binding& b, double v)
{
    if (b.kind == BindKind::Int) return Format("%d", int(v));
    return FormatG(v, b.kind == BindKind::Float ? 9 : 17);
}

std::string RangeMessage(const Binding& b)
{
    if (b.kind == BindKind::Int)
        return FormatMessage2(ExchangeMessageText(kMsgEnterIntegerBetween), Format("%d", int(*b.min)),
                              Format("%d", int(*b.max)));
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
        long long v = (long long)bound + (below ? -1 : 1);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        return double(v);
    }
    if (b.kind == BindKind::Float) {
        float f = std::nextafter(float(bound), below ? -std::numeric_limits<float>::max()
                                                     : std::numeric_limits<float>::max());
        if (!std::isfinite(f) || f == float(bound)) return std::nullopt;
        return double(f);
    }
    double d = std::nextafter(bound, below ? -std::numeric_limits<double>::max() : std::numeric_limits<double>::max());
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

} // namespace

std::vector<ProbeMismatch> ProbeExchangeTable(const std::function<std::unique_ptr<Dialog>()>& make,
                                              ScriptedHost& host)
{
    std::vector<ProbeMismatch> out;
    std::unique_ptr<Dialog> first = make();
    if (!first) return out;
    const std::vector<Binding> table = first->GetBindings().List();

    auto probe = [&](const Binding& target, const std::string& typed, const std::string& expected) {
        std::unique_ptr<Dialog> d = make();
        DialogScript script(d->TemplateId());
        for (const Binding& b : table)
            if (IsNumber(b) && b.HasRange() && b.controlId != target.controlId)
                script.Do([id = b.controlId, text = ExactText(b, *b.min)](Dialog& dd) { dd.SetItemText(id, text); });
        script.Do([id = target.controlId, typed](Dialog& dd) { dd.SetItemText(id, typed); }).Ok();
        size_t before = host.MessageBoxes().size();
        host.QueueDialog(std::move(script));
        int result = d->DoModal();
        std::string got = result == IDOK ? "accepted"
                          : host.MessageBoxes().size() > before ? host.MessageBoxes()[before].request.text
                                                                 : "not closed";
        if (got != expected) out.push_back({target.controlId, typed, expected, got});
    };

    for (const Binding& b : table) {
        if (!IsNumber(b) || !first->HasControl(b.controlId)) continue;
        probe(b, "", ExchangeMessageText(b.kind == BindKind::Int ? kMsgEnterInteger : kMsgEnterNumber));
        if (!b.HasRange()) continue;
        probe(b, ExactText(b, *b.min), "accepted");
        probe(b, ExactText(b, *b.max), "accepted");
        if (auto lo = Outside(b, *b.min, true)) probe(b, ExactText(b, *lo), RangeMessage(b));
        if (auto hi = Outside(b, *b.max, false)) probe(b, ExactText(b, *hi), RangeMessage(b));
    }
    return out;
}

} // namespace qrx::platform
