// The second electrode's potential in a listing: for every technique of the chooser whose
// parameter dialog has an "Electrode 2" group, the potential typed there is the one the
// listing's "2nd E (V) = " line gives, for the data on display, after Save and Open, and after
// the listing is imported again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "techniques/dialogs/ac_dialogs.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/field_rows.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/probe_dialogs.h"
#include "techniques/dialogs/pulse_dialogs.h"
#include "techniques/dialogs/step_dialogs.h"
#include "techniques/dialogs/sweep_dialogs.h"
#include "techniques/technique_catalogue.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The controls of a dialog's "Electrode 2" group: its potential field (the first edit field
// of the group), the boxes that switch the electrode or its current on, and the radio button
// of a constant potential.
struct Electrode2Controls {
    int potential = -1;
    std::vector<int> on;
    int constant = -1;
};

template <class F>
bool ReadElectrode2(platform::Dialog& d, Electrode2Controls& c)
{
    auto* table = dynamic_cast<CTableDialog<F>*>(&d);
    if (!table) return false;
    bool inGroup = false;
    for (const FieldRow<F>& r : table->Table().rows) {
        if (r.kind == RowKind::Group) inGroup = r.label == "Electrode 2";
        if (r.kind == RowKind::EndGroup) inGroup = false;
        if (!inGroup || r.id < 0) continue;
        if (r.kind == RowKind::Real && c.potential < 0) c.potential = r.id;
        if (r.kind == RowKind::Check && (r.label == "On" || r.label == "E2 On" || r.label == "i2 On"))
            c.on.push_back(r.id);
        if ((r.kind == RowKind::Radio || r.kind == RowKind::RadioNext) && r.label == "Constant E") c.constant = r.id;
    }
    return true;
}

void ReadAnyElectrode2(platform::Dialog& d, Electrode2Controls& c)
{
    ReadElectrode2<SweepFields>(d, c) || ReadElectrode2<AmperometricFields>(d, c) || ReadElectrode2<StepFields>(d, c) ||
        ReadElectrode2<GalvanostaticFields>(d, c) || ReadElectrode2<ImpedanceFields>(d, c) ||
        ReadElectrode2<AcFields>(d, c) || ReadElectrode2<PulseFields>(d, c) || ReadElectrode2<ProbeFields>(d, c);
}

// The "2nd E (V) = " lines of a listing.
std::vector<std::string> SecondELines(const std::string& listing)
{
    std::vector<std::string> out;
    for (size_t at = listing.find("2nd E (V) = "); at != std::string::npos; at = listing.find("2nd E (V) = ", at + 1))
        out.push_back(listing.substr(at, listing.find('\r', at) - at));
    return out;
}

// The parameter section of a listing: the lines between the header's blank line and the next.
std::string ParameterSection(const std::string& listing)
{
    const size_t from = listing.find("\r\n\r\n");
    if (from == std::string::npos) return {};
    const size_t to = listing.find("\r\n\r\n", from + 4);
    return listing.substr(from + 4, to == std::string::npos ? std::string::npos : to - from - 4);
}

class ListedSecondE : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files_text" / "second_e";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        g_appSettings = CAppSettings();
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_strDataFolder = dir_.string();
        g_appSettings.g_bTextResults = 0;
    }
    void TearDown() override { g_appSettings = saved_; }

    std::unique_ptr<CLbDoc> NewDoc()
    {
        auto doc = std::make_unique<CLbDoc>();
        EXPECT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
        doc->m_nModel = kModelNumberWk60;
        doc->m_bHasSecondChannel = 1;
        return doc;
    }

    // The listing of the data on display in `doc`.
    std::string Listing(CLbDoc& doc, const std::string& name)
    {
        doc.m_strListingPath = (dir_ / name).string();
        EXPECT_EQ(doc.WriteDataListing(1), 1);
        return Bytes(dir_ / name);
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
};

TEST_F(ListedSecondE, IsThePotentialTheDialogSet)
{
    std::vector<int> listed; // the techniques whose listing names the potential
    for (int t = TECH_FIRST; t <= TECH_LAST; ++t) {
        if (!IsSelectableTechnique(t)) continue;
        SCOPED_TRACE("technique " + std::to_string(t));
        auto doc = NewDoc();
        ParamSet& p = doc->m_presentParams;
        p.m_nTechnique = t;
        doc->ResetData();
        doc->TakeTechniqueNames(t, 0, 0);

        // The dialog as it opens: which controls its "Electrode 2" group has.
        Electrode2Controls c;
        host_.QueueDialog(platform::DialogScript().Do([&](platform::Dialog& d) { ReadAnyElectrode2(d, c); }).Cancel());
        doc->OnParameters();
        if (c.potential < 0) continue;

        // The electrode on at 0.3 V, as the user sets it.
        platform::DialogScript s;
        if (c.constant >= 0) s.Check(c.constant, 1);
        for (const int id : c.on) s.Check(id, 1);
        s.SetText(c.potential, "0.3");
        s.Ok();
        const size_t before = host_.Dialogs().size();
        host_.QueueDialog(s);
        doc->OnParameters();
        ASSERT_GT(host_.Dialogs().size(), before);
        ASSERT_TRUE(host_.Dialogs()[before].failedSteps.empty()) << host_.Dialogs()[before].failedSteps.front();
        ASSERT_EQ(host_.Dialogs()[before].result, platform::IDOK) << host_.LastMessageText();

        // A data set of two channels measured with those parameters.
        const int n = 8;
        p.m_bSecondChannel = 1;
        p.m_nRunYear = 2026, p.m_nRunMonth = 3, p.m_nRunDay = 7;
        p.m_nRunHour = 9, p.m_nRunMinute = 5, p.m_nRunSecond = 2;
        p.m_bElectrodeOn[0] = 1;
        p.m_nPointCount = n;
        p.m_nFirstIndex = 0;
        p.m_nLastIndex = n;
        for (int i = 0; i < 2 * n; ++i) {
            doc->m_pXRaw[size_t(i)] = 0.01f * float(i % n);
            doc->m_pYRaw[size_t(i)] = 1e-6f * float(i + 1);
        }
        doc->CommitSetupToData();
        doc->m_bDataSaved = 0;

        const std::string first = Listing(*doc, "run-" + std::to_string(t) + ".txt");
        // Techniques whose listing names no second potential tell nothing more.
        if (SecondELines(first).empty()) continue;
        listed.push_back(t);
        EXPECT_EQ(SecondELines(first), std::vector<std::string>{"2nd E (V) = 0.3"});

        // Save and Open keep it.
        const fs::path bin = dir_ / ("run-" + std::to_string(t) + ".bin");
        doc->m_nSaveMode = 2;
        doc->m_strAutoSavePath = bin.string();
        ASSERT_TRUE(doc->SaveDataFile()) << host_.LastMessageText();
        auto opened = NewDoc();
        ASSERT_TRUE(opened->OnOpenDocument(bin.string())) << host_.LastMessageText();
        EXPECT_EQ(SecondELines(Listing(*opened, "opened-" + std::to_string(t) + ".txt")),
                  std::vector<std::string>{"2nd E (V) = 0.3"});

        // The listing imported lists it again, and the data set keeps the value where its
        // technique keeps it: the parameters around it are those of the run.
        auto imported = NewDoc();
        ASSERT_TRUE(imported->OnOpenDocument((dir_ / ("run-" + std::to_string(t) + ".txt")).string()))
            << host_.LastMessageText();
        const std::string again = Listing(*imported, "imported-" + std::to_string(t) + ".txt");
        EXPECT_EQ(SecondELines(again), std::vector<std::string>{"2nd E (V) = 0.3"});
        EXPECT_EQ(ParameterSection(again), ParameterSection(first));
    }
    // Among them the techniques that keep the potential elsewhere than in their potential list.
    EXPECT_NE(std::find(listed.begin(), listed.end(), TECH_DPA), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), TECH_TPA), listed.end());
}

} // namespace
} // namespace qrx
