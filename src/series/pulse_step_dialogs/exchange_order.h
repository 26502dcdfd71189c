// A dialog table's exchange order given as the list of its control ids.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "techniques/dialogs/field_rows.h"

namespace qrx {

// Numbers the exchanged rows in the order of `ids`: the row of the k-th id is bound k-th.
// Every id must name an exchanged row of `rows` that is not yet numbered (a table that breaks
// this is a programming fault, reported and stopped at its first use).
template <class F>
void ExchangeOrder(std::vector<FieldRow<F>>& rows, const std::vector<int>& ids)
{
    int order = 1;
    for (int id : ids) {
        bool found = false;
        for (FieldRow<F>& r : rows) {
            const bool exchanged = r.kind == RowKind::Real || r.kind == RowKind::Whole || r.kind == RowKind::List ||
                                   r.kind == RowKind::Check || r.kind == RowKind::Radio;
            if (r.id == id && exchanged && r.order == 0) {
                r.order = order++;
                found = true;
                break;
            }
        }
        if (!found) {
            std::fprintf(stderr, "series dialog table: no field %d to exchange\n", id);
            std::abort();
        }
    }
}

} // namespace qrx
