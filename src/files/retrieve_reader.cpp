/*
 * Turns a stream of 4-byte values from the document's retrieve file into points in arrays the
 * caller owns. ReadRetrieveRecords pulls records through one RecordSource that only moves forward,
 * so a skipped record cannot be read again. A store helper spreads each kept record over the X
 * array and the curves' own offsets, and with thinning or averaging a full array is halved in
 * place rather than grown. PackRetrieveCurves is a separate step for afterwards: it closes the
 * gaps between the curves once the final point count is known.
 */
#include "files/retrieve_reader.h"

#include <algorithm>

#include "document/lb_doc.h"

namespace qrx {

namespace {

class RecordSource {
public:
    // The clamp keeps a record within values_, so width_ runs from 1 (X alone) to 25. The plan is
    // held by reference and must outlive the source.
    RecordSource(CLbDoc& doc, const RetrieveReadPlan& plan)
        : doc_(doc), plan_(plan), width_(1 + std::clamp(plan.curveCount, 0, kMaxRetrieveCurves))
    {}

    // The next whole record into values(); false at the end of the data.
    bool Next()
    {
        if (read_ >= plan_.recordLimit) return false;
        ++read_;
        for (int v = 0; v < width_; ++v)
            if (doc_.ReadRetrieveValue(&values_[v]) < 4) return false;
        // The zero record is consumed here, so the file then stands just past it.
        if (plan_.zeroRecordEnds && std::all_of(values_, values_ + width_, [](float v) { return v == 0.0f; }))
            return false;
        return true;
    }

    const float* values() const { return values_; }
    int curves() const { return width_ - 1; }

private:
    CLbDoc& doc_;
    const RetrieveReadPlan& plan_;
    int width_;
    size_t read_ = 0;
    float values_[1 + kMaxRetrieveCurves] = {};
};

} // namespace

RetrieveReadResult ReadRetrieveRecords(CLbDoc& doc, const RetrieveReadPlan& plan)
{
    RetrieveReadResult result;
    RecordSource source(doc, plan);
    const int curves = source.curves();
    // Without an X array nothing is stored, but a block that ends in a zero record is still read
    // to its end.
    const size_t capacity = plan.x ? plan.capacity : 0;
    const RetrieveCurve* to = plan.curves;
    float* x = plan.x;

    const auto has = [](uint32_t mask, int c) { return c < 32 && (mask >> c & 1u) != 0; };
    auto store = [&](size_t i, const float* v) {
        x[i] = v[0];
        for (int c = 0; c < curves; ++c) to[c].y[to[c].at + i] = has(plan.negatedCurves, c) ? -v[1 + c] : v[1 + c];
    };

    // Thinning and averaging halve the points when the last slot fills, which needs two slots.
    RetrieveReadKind kind = plan.kind;
    if (capacity < 2) kind = RetrieveReadKind::Fixed;

    switch (kind) {
    case RetrieveReadKind::Fixed: {
        // `more` stays true when the capacity stops the loop and turns false when the data did, so
        // the pass-over below does not read on past an end already met.
        bool more = true;
        while (result.points < capacity && (more = source.Next())) store(result.points++, source.values());
        // Full before its end: the rest of the block is passed over, up to its zero record.
        if (plan.zeroRecordEnds && more)
            while (source.Next()) {}
        break;
    }
    case RetrieveReadKind::Thinning: {
        size_t stride = 1;
        size_t slot = 0;
        for (;;) {
            bool whole = true;
            for (size_t k = 1; k < stride && whole; ++k) whole = source.Next();
            if (!whole || !source.Next()) break;
            store(slot, source.values());
            result.points = slot + 1;
            if (slot + 1 < capacity) {
                ++slot;
                continue;
            }
            const size_t half = capacity / 2;
            // Point 2j is never below j, so the forward copy reads each value before it is
            // overwritten. Stored signs are copied as they are, not negated again.
            for (size_t j = 0; j < half; ++j) {
                x[j] = x[2 * j];
                for (int c = 0; c < curves; ++c) to[c].y[to[c].at + j] = to[c].y[to[c].at + 2 * j];
            }
            result.points = half;
            slot = half;
            stride *= 2;
            ++result.compactions;
        }
        break;
    }
    case RetrieveReadKind::Averaging: {
        size_t group = std::max<size_t>(plan.group, 1);
        size_t inGroup = 0;
        size_t slot = 0;
        float sums[kMaxRetrieveCurves] = {};
        float mean[1 + kMaxRetrieveCurves] = {};
        while (source.Next()) {
            const float* v = source.values();
            for (int c = 0; c < curves; ++c) sums[c] += v[1 + c];
            if (++inGroup < group) continue;
            mean[0] = v[0];
            for (int c = 0; c < curves; ++c) {
                mean[1 + c] = has(plan.latestCurves, c) ? v[1 + c] : sums[c] / float(group);
                sums[c] = 0.0f;
            }
            inGroup = 0;
            store(slot, mean);
            result.points = slot + 1;
            if (slot + 1 < capacity) {
                ++slot;
                continue;
            }
            const size_t half = capacity / 2;
            for (size_t j = 0; j < half; ++j) {
                x[j] = x[2 * j + 1];
                for (int c = 0; c < curves; ++c) {
                    float* y = to[c].y + to[c].at;
                    y[j] = plan.laterOfPair ? y[2 * j + 1] : (y[2 * j] + y[2 * j + 1]) / 2.0f;
                }
            }
            result.points = half;
            slot = half;
            // A merged pair stands for twice the records, so later points must average twice as
            // many to weigh the same: with g = 1 and capacity 4, records 0 to 3 become two points
            // and the next one covers records 4 and 5.
            group *= 2;
            ++result.compactions;
        }
        break;
    }
    }
    return result;
}

void PackRetrieveCurves(float* x, float* y, const size_t* at, int curves, size_t n)
{
    // Every curve moves down (at[c] >= c * n) and the X copies go above the first block, so
    // ascending order never overwrites a value that is still to be moved.
    for (int c = 1; c < curves; ++c) {
        const size_t block = size_t(c) * n;
        for (size_t i = 0; i < n; ++i) {
            if (x) x[block + i] = x[i];
            y[block + i] = y[at[c] + i];
        }
    }
}

} // namespace qrx
