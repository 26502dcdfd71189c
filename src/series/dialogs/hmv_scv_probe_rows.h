// What the hydrodynamic modulation, staircase, sweep-step and scanning-probe dialogs of the other
// series share: joining row blocks, and a table whose exchange order is given as the list of its
// control ids. Used only by the family's own sources.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "techniques/dialogs/field_rows.h"

namespace qrx::hsp {

template <class F>
std::vector<FieldRow<F>> Join(std::initializer_list<std::vector<FieldRow<F>>> parts)
{
    std::vector<FieldRow<F>> rows;
    for (const std::vector<FieldRow<F>>& p : parts) rows.insert(rows.end(), p.begin(), p.end());
    return rows;
}

// A table whose exchange order is `exchange`, control ids first to last; a field whose id is not
// named there is not exchanged (a radio group its click handlers keep, a hidden control).
template <class F>
DialogTable<F> Ordered(int templateId, std::string caption, int width, int height, std::vector<FieldRow<F>> rows,
                       const std::vector<int>& exchange)
{
    for (FieldRow<F>& r : rows) {
        if (r.kind != RowKind::Real && r.kind != RowKind::Whole && r.kind != RowKind::List &&
            r.kind != RowKind::Check && r.kind != RowKind::Radio)
            continue;
        const auto it = std::find(exchange.begin(), exchange.end(), r.id);
        r.order = it == exchange.end() ? 0 : int(it - exchange.begin()) + 1;
    }
    return DialogTable<F>{templateId, std::move(caption), width, height, std::move(rows)};
}

} // namespace qrx::hsp
