// Every series parameter record by name, behind one small interface, so that the record
// command-line program and the fuzz target reach each record the same way. A record joins by
// one line in series_records.cpp.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "series/params/record_fields.h"

namespace qrx {

class SeriesRecordHandle {
public:
    virtual ~SeriesRecordHandle() = default;
    virtual FieldList Fields() = 0;
    virtual void SetTechnique(int id) = 0;
    virtual int Edit() = 0;
    // CheckParameters with the settings CurrentParamCheckEnvironment() gives.
    virtual void Check() = 0;
    // SetSensitivityIndex of channel `n` (1..8); false when the record has no such channel.
    virtual bool SetSensitivityIndex(int n) = 0;
    virtual void ApplySensitivityIndexes() = 0;
    // Stores into the channel slots; false when the record has none.
    virtual bool Store() { return false; }
    // The record's text fields by name (the channel slots' technique names); most have none.
    virtual std::vector<std::pair<std::string, std::string>> Texts() { return {}; }
};

// The handle of a record R with `m_iTechnique`, Fields(), EditParameters(), CheckParameters(),
// ApplySensitivityIndexes(), SetSensitivityIndex() and, when it has a second channel,
// SetSensitivityIndex2(). A record with more channels or with channel slots writes its own.
template <class R>
class RecordHandle : public SeriesRecordHandle {
public:
    FieldList Fields() override { return r_.Fields(); }
    void SetTechnique(int id) override { r_.m_iTechnique = id; }
    int Edit() override { return r_.EditParameters(); }
    void Check() override { r_.CheckParameters(); }
    bool SetSensitivityIndex(int n) override
    {
        if (n == 1) {
            r_.SetSensitivityIndex();
            return true;
        }
        if constexpr (requires(R & r) { r.SetSensitivityIndex2(); }) {
            if (n == 2) {
                r_.SetSensitivityIndex2();
                return true;
            }
        }
        return false;
    }
    void ApplySensitivityIndexes() override { r_.ApplySensitivityIndexes(); }

    R& Record() { return r_; }

protected:
    R r_;
};

struct SeriesRecordKind {
    std::string name; // the class name without its "CParam" prefix ("Toy", "Wk", "QzB")
    std::function<std::unique_ptr<SeriesRecordHandle>()> make;
};

// Every record, in the order they were added.
const std::vector<SeriesRecordKind>& SeriesRecords();
// The record named `name`, or nullptr.
const SeriesRecordKind* FindSeriesRecord(const std::string& name);

} // namespace qrx
