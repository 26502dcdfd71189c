// What the tables that follow a run's data down a path share: the local time a run reads, a
// Data Listing read back as rows, and a chronopotentiometry that holds at its limits.
#pragma once

#include <fstream>
#include <string>
#include <vector>

#include "document/lb_doc.h"
#include "platform/clock/local_time.h"
#include "techniques/technique_id.h"

namespace qrx::test {

// The local time from 7 March 2026 14:05:00 on, every reading a second later (`seconds` counts
// them): a run ends later than it starts.
inline void TickLocalTime(int& seconds)
{
    platform::SetLocalTimeSource([&seconds] {
        platform::LocalDateTime t{2026, 3, 7, 14, 5, 0};
        t.second = seconds++ % 60;
        t.minute += seconds / 60;
        return t;
    });
}

// The Data Listing of the data on display in `doc`, written to `path`, as rows; the "File:" row
// (the data's name) goes to `fileRow` instead.
inline std::vector<std::string> ListingRows(CLbDoc& doc, const std::string& path, std::string& fileRow)
{
    doc.m_strListingPath = path;
    if (doc.WriteDataListing(1) != 1) return {};
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> rows;
    std::string row;
    while (std::getline(in, row)) {
        if (!row.empty() && row.back() == '\r') row.pop_back();
        if (row.rfind("File:", 0) == 0) fileRow = row;
        else rows.push_back(row);
    }
    return rows;
}

// Chronopotentiometry of `amps` both ways between +-0.5 V, sampled every 10 ms, that holds the
// potential 0.2 s at High E and 0.1 s at Low E, on the present set `p` of `doc`.
inline void SetUpCpWithHolds(CLbDoc& doc, ParamSet& p, float amps)
{
    p.m_nTechnique = TECH_CP;
    p.m_bAuxSignal = 0;
    doc.m_bAuxCurrentControl = 0;
    p.m_fCurrent = p.m_fCurrent2 = amps;
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fInitPN = 1.0f;
    p.m_fSegments = 2;
    p.m_fSampleInterval = 0.01f;
    p.m_fStepT[0] = p.m_fStepT[1] = 10.0f; // cathodic and anodic time
    p.m_fStepT[2] = 0.2f;                  // held at High E
    p.m_fStepT[3] = 0.1f;                  // held at Low E
}

} // namespace qrx::test
