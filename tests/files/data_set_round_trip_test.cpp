// The whole data set through File > Save As and File > Open: everything a data file carries
// comes back in a fresh document, and saving the reopened data writes the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sys/resource.h>
#include <unistd.h>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/bin_fixture.h"
#include "files/data_file_doc.h"
#include "files/text/list_data.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "sim/cv/sim_file.h"
#include "sim/impedance/circuit_record_conversion.h"
#include "sim/impedance/imp_sim.h"
#include "support/resident_memory.h"
#include "support/save_rights.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

std::string Contents(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Where two files first differ ("" when they are equal), so a failure names a place rather
// than printing the files.
std::string FirstDifference(const std::string& a, const std::string& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (a[i] != b[i]) return "byte " + std::to_string(i) + " of " + std::to_string(a.size());
    return a.size() == b.size() ? "" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
}

// The header entries in which two data files differ.
std::string HeaderDifferences(const std::string& pathA, const std::string& pathB)
{
    CDataFileRec a(65536), b(65536);
    for (auto* r : {&a, &b}) {
        r->m_bLoading = 1;
        r->m_hdr[4] = DATA_FILE_ID;
    }
    a.m_strPath = pathA;
    b.m_strPath = pathB;
    if (!a.OpenByName() || !b.OpenByName()) return "unreadable";
    std::string out;
    for (int k = 0; k < kDataOptCount; ++k)
        if (a.m_opt[k] != b.m_opt[k]) out += " opt" + std::to_string(k);
    for (int k = 0; k < kDataHdrCount; ++k)
        if (a.m_hdr[k] != b.m_hdr[k]) out += " hdr" + std::to_string(k);
    for (int k = 0; k < kDataParCount; ++k)
        if (a.m_par[k] != b.m_par[k]) out += " par" + std::to_string(k);
    if (a.m_segEnd != b.m_segEnd) out += " segEnd";
    if (a.m_stepE != b.m_stepE) out += " stepE";
    if (a.m_stepT != b.m_stepT) out += " stepT";
    if (a.m_sweepFrom != b.m_sweepFrom || a.m_sweepTo != b.m_sweepTo || a.m_sweepAux != b.m_sweepAux) out += " sweep";
    if (a.m_nRows != b.m_nRows || a.m_rowA != b.m_rowA || a.m_rowB != b.m_rowB) out += " rows";
    if (a.m_mechArea != b.m_mechArea) out += " area";
    return out;
}

class DataSetRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files" / "round_trip";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        savedSettings_ = g_appSettings;
        g_appSettings.g_bOverrideWarning = 0;
        g_appSettings.g_strDataFolder = dir_.string();
    }
    void TearDown() override
    {
        g_appSettings = savedSettings_;
        CDataFileRec::s_importTextFile = nullptr;
        CDataFileRec::s_importTextFileDialog = nullptr;
    }

    std::unique_ptr<CLbDoc> NewDoc()
    {
        auto doc = std::make_unique<CLbDoc>();
        InstallMechanismFileBlock(*doc);
        InstallCircuitFileBlock(*doc);
        EXPECT_TRUE(doc->AllocateDataArrays(size_t(g_nDataLength)));
        doc->m_nModel = qrx::kModelNumberWk60;
        return doc;
    }

    // Save As through the dialog to `name` (file type `type`).
    bool SaveAs(CLbDoc& doc, const std::string& name, int type = 0)
    {
        host_.AnswerSaveFile((dir_ / name).string(), type);
        doc.OnSave();
        return doc.m_bDataSaved == 1;
    }

    // The texts, labels and lists every data set of these tests carries.
    static void FillTexts(CLbDoc& doc)
    {
        ParamSet& p = doc.m_presentParams;
        p.m_strHeader = "Kinetics ∆E run"; // outside Windows-1252: wide form
        p.m_strNote = "note with ümlauts"; // Windows-1252: ANSI form
        p.m_strTitleX = "Potential / V";
        p.m_strUnitX = "V";
        p.m_strTitleY = "Current ≈ I";
        p.m_strUnitY = "µA";
        p.m_strSerialNumber = "SN-0042";
        g_appSettings.g_strRefElectrode = "Ag/AgCl (3 M KCl)";
        doc.m_textLabels.count = 3;
        for (int i = 0; i < 3; ++i) {
            doc.m_textLabels.a[i] = 0.1f * float(i + 1);
            doc.m_textLabels.b[i] = -2e-6f * float(i + 1);
            doc.m_textLabels.c[i] = float(i);
            doc.m_textLabels.d[i] = 7.0f;
            doc.m_textLabels.text[i] = "peak " + std::to_string(i + 1);
        }
        doc.m_overlayFiles = {"/data/a.bin", "/data/b.bin"};
        doc.m_parallelFiles = {"/data/c.bin"};
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings savedSettings_;
};

// A simulated CV with two currents and a third signal, and the mechanism it came from.
void MakeSimulatedCv(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 0;
    p.m_strTechAbbrev = "CV";
    p.m_strTechName = "Cyclic Voltammetry";
    p.m_bSourceSimulation = 1;
    p.m_bElectrodeOn[0] = 1; // the current is stored
    p.m_bSecondChannel = 1;  // a second current: X1 and Y1
    p.m_bQcmResistance = 1;  // a third signal in Z
    p.m_bUnsegmented = 1;    // X values stored
    p.m_nPointCount = 40;
    p.m_fInitE = 0.0f;
    p.m_fHighE = 0.5f;
    p.m_fLowE = -0.5f;
    p.m_fInitPN = 1;
    p.m_fSampleInterval = 0.025f;
    p.m_fSegments = 2;
    p.m_nDisplayMode = 1;
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 2;
    for (int i = 0; i < 40; ++i) {
        doc.m_pXRaw[size_t(i)] = doc.m_pXRaw[size_t(40 + i)] = 0.025f * float(i);
        doc.m_pYRaw[size_t(i)] = 1e-6f * float(i % 7);
        doc.m_pYRaw[size_t(40 + i)] = -2e-6f * float(i % 5);
        doc.m_pY2Raw[size_t(i)] = 3.0f + float(i);
    }
    doc.m_strMechanism = "A + e = B\r\nB = C";
    doc.m_nSimSpeciesCount = 3;
    doc.m_nSimReactionCount = 2;
    doc.m_fSimTemperature = 30.0f;
    doc.m_fSimResistance = 12.5f;
    doc.m_fSimCapacitance = 2e-5f;
    for (int r = 0; r < 14; ++r) {
        doc.m_fSimE0K[r] = 0.01f * float(r);
        doc.m_fSimRateConst[r] = 10.0f + float(r);
        doc.m_fSimAlpha[r] = 0.5f;
    }
    for (int s = 0; s < 10; ++s) {
        doc.m_fSimConc[s] = s == 1 ? 1e-3f : 0.0f;
        doc.m_fSimDiffCoef[s] = 1e-5f;
    }
    // The compiled tables as the mechanism editor leaves them: species from slot 1, eight
    // characters a reaction.
    const char species[] = {0, 'A', 'B', 'C'};
    for (int k = 0; k < 4; ++k) doc.m_simSpeciesTable[k] = uint16_t(species[k]);
    const std::string reactions = std::string("A+e=B\0\0\0B=C", 11);
    for (size_t k = 0; k < reactions.size(); ++k) doc.m_simReactionTable[k] = uint16_t(uint8_t(reactions[k]));
}

// A fitted impedance spectrum (data and fit, four curves each) with its circuit: a resistor
// in series with a capacitor, one end with six wires, and routed wires.
void MakeFittedImpedance(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 14;
    p.m_strTechAbbrev = "IMP";
    p.m_strTechName = "A.C. Impedance";
    p.m_bSourceExperiment = 1;
    p.m_bSourceFit = 1;
    const int n = 21;
    p.m_nPointCount = n;
    p.m_fHighFreq = 1e5f;
    p.m_fImpValue = 10; // points per decade
    for (int i = 0; i < n; ++i) {
        const float f = 1e5f * std::pow(10.0f, -float(i) / 10.0f);
        for (int c = 0; c < 4; ++c) doc.m_pXRaw[size_t(c * n + i)] = f;
        doc.m_pYRaw[size_t(i)] = 100.0f + float(i);
        doc.m_pYRaw[size_t(n + i)] = -5.0f * float(i);
        doc.m_pYRaw[size_t(2 * n + i)] = 101.0f + float(i);
        doc.m_pYRaw[size_t(3 * n + i)] = -5.5f * float(i);
    }
    p.m_fLowFreq = doc.m_pXRaw[size_t(n - 1)];

    auto sim = std::make_shared<CImpSim>();
    sim->m_nElements = 4;
    sim->m_nWires = 3;
    CImpElement& r = sim->m_elements[3];
    r.SetName("R1");
    r.m_nType = IMP_R;
    r.m_nX = 1200;
    r.m_nY = 5000;
    r.m_nParams = 1;
    r.m_nFree = 1;
    r.m_fValue[0] = 98.5f;
    r.m_fLower[0] = 1e-3f;
    r.m_fUpper[0] = 1e6f;
    r.m_fZRe = 98.5f;
    r.m_nLeftCount = 6; // more wires on one end than a short slot keeps
    for (int k = 1; k <= 6; ++k) r.m_nLeft[size_t(k)] = k + 10;
    r.m_nRightCount = 1;
    r.m_nRight[1] = 2;
    CImpElement& c = sim->m_elements[4];
    c.SetName("C1");
    c.m_nType = IMP_C;
    c.m_nX = 3000;
    c.m_nY = 5000;
    c.m_nParams = 1;
    c.m_nFree = 0;
    c.m_bFixed[0] = 1;
    c.m_fValue[0] = 2.2e-5f;
    c.m_nLeftCount = 1;
    c.m_nLeft[1] = 2;
    c.m_nRightCount = 1;
    c.m_nRight[1] = 3;
    for (int w = 1; w <= 3; ++w) {
        CImpWire& wire = sim->m_wires[size_t(w)];
        wire.m_nFrom = -w;
        wire.m_nTo = w + 1;
        wire.m_nPoints = w;
        for (int k = 0; k <= w; ++k) {
            wire.m_nPx[size_t(k)] = 100 * w + k;
            wire.m_nPy[size_t(k)] = 5000 - k;
        }
    }
    doc.m_impSim = sim;
    doc.m_circuitBlock = std::make_shared<const ImpCircuit>(*sim); // as a fit's transfer leaves it
}

// Chronopotentiometry with a second curve and three extra points: the extra points cannot
// lie behind the first curve, where the second one is.
void MakePotentiogramWithExtraPoints(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 15;
    p.m_strTechAbbrev = "CP";
    p.m_strTechName = "Chronopotentiometry";
    p.m_bSourceExperiment = 1;
    p.m_bElectrodeOn[0] = 1;
    p.m_bSecondChannel = 1;
    p.m_bExtraData = 1;
    p.m_nPointCount = 10;
    p.m_nExtraPoints = 3;
    p.m_fSampleInterval = 0.1f;
    p.m_fRunResult1 = 0.5f; // time step of the extra points
    for (int i = 0; i < 10; ++i) {
        // The times of the run: one sample interval apart, from the first interval on.
        doc.m_pXRaw[size_t(i)] = doc.m_pXRaw[size_t(10 + i)] = 0.1f * float(i + 1);
        doc.m_pYRaw[size_t(i)] = 0.1f * float(i);
        doc.m_pYRaw[size_t(10 + i)] = -0.1f * float(i);
    }
    doc.m_extraApart.y = {7.0f, 8.0f, 9.0f};
}

// Technique 43 with its fourth signal and extra points behind the first curve.
void MakeFourSignals(CLbDoc& doc)
{
    ParamSet& p = doc.m_presentParams;
    p.m_nTechnique = 43;
    p.m_strTechAbbrev = "T43";
    p.m_strTechName = "Four signals";
    p.m_bSourceExperiment = 1;
    p.m_nPointCount = 6;
    p.m_nExtraPoints = 2;
    p.m_fSampleInterval = 1.0f;
    p.m_fRunResult1 = 0.5f; // time step of the extra points
    doc.m_pWRaw.assign(8, 0.0f);
    for (int i = 0; i < 8; ++i) {
        // The times a reader computes: the sample interval, then the extra points' step.
        doc.m_pXRaw[size_t(i)] = i < 6 ? float(i + 1) : 0.5f * float(i - 5);
        doc.m_pYRaw[size_t(i)] = 2.0f * float(i);
        doc.m_pWRaw[size_t(i)] = 100.0f + float(i);
    }
}

// The data sets the tests below fill a document with, by name.
struct FilledSet {
    const char* name;
    void (*make)(CLbDoc&);
};
const FilledSet kFilledSets[] = {{"cv-sim", MakeSimulatedCv},
                                 {"imp-fit", MakeFittedImpedance},
                                 {"cp-extra", MakePotentiogramWithExtraPoints},
                                 {"four", MakeFourSignals}};

TEST_F(DataSetRoundTrip, EverythingTheRecordCarriesComesBackAndSavesToTheSameBytes)
{
    for (const FilledSet& c : kFilledSets) {
        SCOPED_TRACE(c.name);
        auto first = NewDoc();
        FillTexts(*first);
        c.make(*first);
        // As after a run or a simulation: the present data are shown before they are saved.
        first->CommitSetupToData();
        first->PrepareDisplayData();
        first->m_bDataSaved = 0;
        const std::string name = std::string(c.name) + ".bin";
        ASSERT_TRUE(SaveAs(*first, name)) << host_.LastMessageText();

        auto second = NewDoc();
        // Technique 43 belongs to other instruments: no technique check for it here.
        if (first->m_presentParams.m_nTechnique == 43) second->m_nModel = 0;
        ASSERT_TRUE(second->OnOpenDocument((dir_ / name).string())) << host_.LastMessageText();
        const ParamSet& a = first->m_presentParams;
        const ParamSet& b = second->m_presentParams;
        EXPECT_EQ(b.m_nTechnique, a.m_nTechnique);
        EXPECT_EQ(b.m_nPointCount, a.m_nPointCount);
        EXPECT_EQ(second->m_strTechAbbrev, a.m_strTechAbbrev); // the status bar's technique
        EXPECT_EQ(b.m_strHeader, "Kinetics ∆E run");
        EXPECT_EQ(b.m_strNote, "note with ümlauts");
        EXPECT_EQ(b.m_strTitleY, "Current ≈ I");
        EXPECT_EQ(b.m_strUnitY, "µA");
        EXPECT_EQ(b.m_strSerialNumber, "SN-0042");
        EXPECT_EQ(g_appSettings.g_strRefElectrode, "Ag/AgCl (3 M KCl)");
        EXPECT_EQ(second->m_textLabels.count, 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(second->m_textLabels.text[i], first->m_textLabels.text[i]);
            EXPECT_EQ(second->m_textLabels.a[i], first->m_textLabels.a[i]);
            EXPECT_EQ(second->m_textLabels.b[i], first->m_textLabels.b[i]);
            EXPECT_EQ(second->m_textLabels.d[i], 7.0f);
        }
        EXPECT_EQ(second->m_overlayFiles, first->m_overlayFiles);
        EXPECT_EQ(second->m_parallelFiles, first->m_parallelFiles);
        const size_t used = size_t(4 * a.m_nPointCount);
        EXPECT_TRUE(
            std::equal(first->m_pYRaw.begin(), first->m_pYRaw.begin() + std::ptrdiff_t(used), second->m_pYRaw.begin()));
        if (a.m_nTechnique != 15) {
            // stored X values (technique 15 computes its time axis)
            EXPECT_TRUE(std::equal(first->m_pXRaw.begin(), first->m_pXRaw.begin() + std::ptrdiff_t(used),
                                   second->m_pXRaw.begin()));
        }
        if (a.m_nTechnique == 0) {
            EXPECT_TRUE(std::equal(first->m_pY2Raw.begin(), first->m_pY2Raw.begin() + 40, second->m_pY2Raw.begin()));
            EXPECT_EQ(second->m_strMechanism, first->m_strMechanism);
            EXPECT_EQ(second->m_fSimTemperature, 30.0f);
            EXPECT_EQ(second->m_fSimCapacitance, 2e-5f);
            EXPECT_EQ(second->m_nSimSpeciesCount, 3);
            EXPECT_EQ(second->m_fSimRateConst[13], 23.0f);
            EXPECT_EQ(second->m_fSimConc[1], 1e-3f);
            // The whole tables, also beyond the entries the file keeps.
            EXPECT_TRUE(std::equal(std::begin(first->m_simSpeciesTable), std::end(first->m_simSpeciesTable),
                                   std::begin(second->m_simSpeciesTable)));
            EXPECT_TRUE(std::equal(std::begin(first->m_simReactionTable), std::end(first->m_simReactionTable),
                                   std::begin(second->m_simReactionTable)));
        } else if (a.m_nTechnique == 15) {
            EXPECT_EQ(second->m_extraApart.y, (std::vector<float>{7.0f, 8.0f, 9.0f}));
            EXPECT_EQ(second->m_pYRaw[19], first->m_pYRaw[19]); // the second curve beside them
            EXPECT_FLOAT_EQ(second->m_pXRaw[9], 1.0f);
        } else if (a.m_nTechnique == 43) {
            EXPECT_EQ(second->m_pWRaw, first->m_pWRaw);
            EXPECT_EQ(second->m_pYRaw[7], 14.0f);
        } else {
            ASSERT_TRUE(second->m_impSim);
            const CImpSim& s1 = *first->m_impSim;
            const CImpSim& s2 = *second->m_impSim;
            EXPECT_EQ(s2.m_nElements, 4);
            EXPECT_EQ(s2.m_nWires, 3);
            for (int k = 1; k <= 4; ++k) EXPECT_EQ(s2.m_elements[size_t(k)], s1.m_elements[size_t(k)]) << k;
            for (int w = 1; w <= 3; ++w) EXPECT_EQ(s2.m_wires[size_t(w)], s1.m_wires[size_t(w)]) << w;
            EXPECT_EQ(s2.m_elements[3].m_nLeft[6], 16); // all six wire numbers
            EXPECT_EQ(s2.m_fSavedValue[3][0], 98.5f);   // the fit starts from the loaded values
            EXPECT_EQ(s2.m_undo.empty() ? 0 : 1, 1);
        }

        // The reopened data saved again: the same file, byte for byte.
        const std::string again = std::string(c.name) + "-again.bin";
        ASSERT_TRUE(SaveAs(*second, again));
        EXPECT_EQ(FirstDifference(Contents(dir_ / again), Contents(dir_ / name)), "")
            << HeaderDifferences((dir_ / again).string(), (dir_ / name).string());
    }
}

// Files that store no primary signal (option 37 clear) but a second signal selected and two
// extra points behind the N points: opened and saved again, the file is the same, its extra
// points where they were and no curve of zeros added. Techniques 15 and 39 (the probe
// technique, which the configured instrument's chooser refuses, so no technique check here).
// A simulated CV as above with `points` points a curve.
void MakeLongCv(CLbDoc& doc, int points)
{
    MakeSimulatedCv(doc);
    doc.m_presentParams.m_nPointCount = points;
    for (int i = 0; i < points; ++i) {
        doc.m_pXRaw[size_t(i)] = doc.m_pXRaw[size_t(points + i)] = 1e-5f * float(i + 1);
        doc.m_pYRaw[size_t(i)] = 1e-6f * float(i % 7 + 1);
        doc.m_pYRaw[size_t(points + i)] = -2e-6f * float(i % 5 + 1);
        doc.m_pY2Raw[size_t(i)] = 3.0f + float(i);
    }
}

// Where the document's data arrays lie.
std::vector<const float*> ArrayPlaces(const CLbDoc& doc)
{
    return {doc.m_pXRaw.data(),  doc.m_pYRaw.data(),  doc.m_pY2Raw.data(),
            doc.m_pXDisp.data(), doc.m_pYDisp.data(), doc.m_pY2Disp.data()};
}

// Opened over a data set of many more points, a file leaves the document's arrays as a
// fresh document has them after opening it alone: nothing of the longer data stays, and
// the arrays are the ones the document made.
TEST_F(DataSetRoundTrip, ASmallerDataSetOpenedOverALargerOneLeavesNothingOfIt)
{
    const int longPoints = std::min(100000, g_nDataLength / 2);
    {
        auto source = NewDoc();
        FillTexts(*source);
        MakeLongCv(*source, longPoints);
        source->CommitSetupToData();
        source->PrepareDisplayData();
        source->m_bDataSaved = 0;
        ASSERT_TRUE(SaveAs(*source, "long.bin")) << host_.LastMessageText();
    }
    for (const FilledSet& c : kFilledSets) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".bin";
        {
            auto small = NewDoc();
            FillTexts(*small);
            c.make(*small);
            // As after a run: the present data are shown before they are saved.
            small->CommitSetupToData();
            small->PrepareDisplayData();
            small->m_bDataSaved = 0;
            ASSERT_TRUE(SaveAs(*small, name)) << host_.LastMessageText();
        }
        auto fresh = NewDoc(), over = NewDoc();
        // Technique 43 belongs to other instruments: no technique check for it here.
        if (c.make == MakeFourSignals) fresh->m_nModel = over->m_nModel = 0;
        ASSERT_TRUE(fresh->OnOpenDocument((dir_ / name).string())) << host_.LastMessageText();
        const auto places = ArrayPlaces(*over);
        ASSERT_TRUE(over->OnOpenDocument((dir_ / "long.bin").string())) << host_.LastMessageText();
        ASSERT_TRUE(over->OnOpenDocument((dir_ / name).string())) << host_.LastMessageText();
        const char* arrays[] = {"X", "Y", "Y2", "X shown", "Y shown", "Y2 shown"};
        const auto got = ArrayPlaces(*over), want = ArrayPlaces(*fresh);
        for (size_t a = 0; a < got.size(); ++a) {
            size_t wrong = 0, first = 0;
            for (size_t i = 0; i < size_t(g_nDataLength); ++i)
                if (got[a][i] != want[a][i] && wrong++ == 0) first = i;
            EXPECT_EQ(wrong, 0u) << arrays[a] << " from index " << first;
        }
        EXPECT_EQ(got, places);
    }
}

TEST_F(DataSetRoundTrip, DataWithoutThePrimarySignalSaveAsTheyWereRead)
{
    for (int technique : {15, 39}) {
        SCOPED_TRACE(technique);
        test::OldVersionBin f;
        f.texts = {"T", "Extra points"};
        f.hdr[0] = technique;
        f.hdr[38] = 4;
        f.hdr[39] = 2;
        f.opt[2] = 1;
        f.opt[37] = 0;
        f.opt[55] = 1;
        f.opt[36] = 1;
        f.par[12] = 0.1f;
        f.par[13] = 0.5f;
        f.par[14] = 0.01f;
        f.par[15] = 1e-6f;
        f.par[16] = 1e-6f;
        f.points = {1000.0f, 1001.0f};
        const fs::path path = dir_ / ("no-primary-" + std::to_string(technique) + ".bin");
        std::ofstream(path, std::ios::binary) << f.Build();
        {
            // As a save writes it: the reader's defaults in the fields the fixture leaves 0.
            CDataFileRec rec;
            rec.m_bLoading = 1;
            rec.m_hdr[4] = DATA_FILE_ID;
            rec.m_strPath = path.string();
            ASSERT_EQ(rec.OpenByName(), 1);
            rec.m_bLoading = 0;
            ASSERT_EQ(rec.SaveByName(path.string()), 1);
        }
        const std::string original = Contents(path);
        ASSERT_EQ(original.substr(original.size() - 8), f.Build().substr(f.Build().size() - 8));

        auto doc = NewDoc();
        doc->m_nModel = 0;
        ASSERT_TRUE(doc->OnOpenDocument(path.string())) << host_.LastMessageText();
        const std::string again = "no-primary-again-" + std::to_string(technique) + ".bin";
        ASSERT_TRUE(SaveAs(*doc, again));
        EXPECT_EQ(FirstDifference(Contents(dir_ / again), original), "")
            << HeaderDifferences((dir_ / again).string(), path.string());
    }
}

// The extra points of techniques 15, 39 and 43 beside every second curve, with the X values
// stored (option 61) or computed and the primary signal stored (option 37) or not: File >
// Open and File > Save keep the extra points and the curves, wherever the read put them.
TEST_F(DataSetRoundTrip, ExtraPointsAndCurvesSurviveOpenAndSave)
{
    constexpr int n = 3, e = 2;
    for (int technique : {15, 39, 43})
        for (int second : {0, 36, 54, 57})
            for (int stored61 : {0, 1})
                for (int stored37 : {0, 1})
                    for (int direction : {0, 1, 2}) {
                        if (technique != 39 && direction != 0) continue;
                        const std::string name = "extra-" + std::to_string(technique) + "-" + std::to_string(second) +
                                                 "-" + std::to_string(stored61) + std::to_string(stored37) +
                                                 std::to_string(direction);
                        SCOPED_TRACE(name);
                        test::OldVersionBin f;
                        f.texts = {"T", "Extra points"};
                        f.hdr[0] = technique;
                        f.hdr[13] = direction == 2 ? 0 : direction;
                        f.hdr[14] = direction;
                        f.hdr[38] = n;
                        f.hdr[39] = e;
                        f.opt[55] = 1;
                        if (second) f.opt[second] = 1;
                        f.opt[61] = stored61;
                        f.opt[37] = stored37;
                        f.par[12] = 0.1f;
                        f.par[13] = 0.5f;
                        f.par[14] = 0.01f;
                        f.par[26] = 0.0167f;
                        f.stepT[0] = f.stepT[1] = 0.25f;
                        f.sweepFrom[1] = 0.5f;
                        f.sweepTo[1] = 0.1f;
                        // The stored values of each point, in the format's order, then those of the
                        // extra points: X0 10+i, X1 20+i, Y0 100+i, Y1 200+i (technique 43: X0,
                        // Y0 and W0 300+i); extra X 500+j, Y 400+j, W 600+j.
                        const bool twoCurves = second != 0;
                        const bool xStored = stored61 != 0;
                        for (int i = 0; i < n; ++i) {
                            if (technique == 43) {
                                for (float v : {10.0f, 100.0f, 300.0f}) f.points.push_back(v + float(i));
                                continue;
                            }
                            if (xStored) f.points.push_back(10.0f + float(i));
                            if (xStored && twoCurves) f.points.push_back(20.0f + float(i));
                            if (stored37) f.points.push_back(100.0f + float(i));
                            if (stored37 && twoCurves) f.points.push_back(200.0f + float(i));
                        }
                        for (int j = 0; j < e; ++j) {
                            if (technique == 43) f.points.push_back(500.0f + float(j));
                            f.points.push_back(400.0f + float(j));
                            if (technique == 43) f.points.push_back(600.0f + float(j));
                        }
                        const fs::path path = dir_ / (name + ".bin");
                        std::ofstream(path, std::ios::binary) << f.Build();

                        auto doc = NewDoc();
                        doc->m_nModel = 0;
                        ASSERT_TRUE(doc->OnOpenDocument(path.string())) << host_.LastMessageText();
                        // A stored second X curve that the read does not compute keeps its values.
                        if (technique == 39 && xStored && twoCurves && direction != 2) {
                            for (int i = 0; i < n; ++i) EXPECT_EQ(doc->m_pXDisp[size_t(n + i)], 20.0f + float(i)) << i;
                        }
                        ASSERT_TRUE(SaveAs(*doc, name + "-saved.bin"));

                        CDataFileRec back(4096);
                        back.m_bLoading = 1;
                        back.m_hdr[4] = DATA_FILE_ID;
                        back.m_strPath = (dir_ / (name + "-saved.bin")).string();
                        ASSERT_EQ(back.OpenByName(), 1);
                        ASSERT_EQ(back.m_hdr[38], n);
                        ASSERT_EQ(back.m_hdr[39], e);
                        const bool apart = !back.m_extraY.empty();
                        for (int j = 0; j < e; ++j) {
                            const float y = apart ? back.m_extraY[size_t(j)] : back.m_pDataY[size_t(n + j)];
                            EXPECT_EQ(y, 400.0f + float(j)) << "extra point " << j;
                            if (technique == 43) {
                                const float w = apart ? back.m_extraW[size_t(j)] : back.m_pDataW[size_t(n + j)];
                                EXPECT_EQ(w, 600.0f + float(j)) << "extra point " << j;
                            }
                        }
                        for (int i = 0; i < n; ++i) {
                            if (technique == 43) {
                                EXPECT_EQ(back.m_pDataY[size_t(i)], 100.0f + float(i));
                                EXPECT_EQ(back.m_pDataW[size_t(i)], 300.0f + float(i));
                            } else if (stored37) {
                                EXPECT_EQ(back.m_pDataY[size_t(i)], 100.0f + float(i));
                                if (twoCurves) {
                                    EXPECT_EQ(back.m_pDataY[size_t(n + i)], 200.0f + float(i));
                                }
                            }
                        }
                    }
}

// Every layout a save writes, opened and saved, then that file opened and saved again: the
// second save writes the bytes of the first. Each file holds the values its layout stores per
// point and per extra point, in the format's order.
TEST_F(DataSetRoundTrip, EveryLayoutOpensAndSavesToTheSameBytes)
{
    struct Layout {
        const char* name;
        int technique;
        std::vector<int> options;
        int perPoint;      // values stored per point
        int extra = 0;     // extra points
        int perExtra = 0;  // values stored per extra point
        int direction = 0; // technique 39: header words 13 and 14 (0 sweep, 1 time)
    };
    const Layout layouts[] = {
        {"stored X, i-t", 11, {24}, 2},
        {"points removed, two curves", 4, {19, 36}, 4},
        {"sweep stored on request, two curves", 0, {61, 36}, 4},
        {"computed X, three curves", 8, {}, 3},
        {"probe points in time", 39, {}, 1, 3, 1, 1},
        {"probe points in time, stored X", 39, {24}, 2, 3, 1, 1},
        {"probe points on a sweep, stored X", 39, {24}, 2, 3, 1, 0},
        {"hold currents", 15, {55}, 1, 4, 1},
        {"hold currents, two curves", 15, {55, 36}, 2, 4, 1},
        {"hold currents, stored X", 15, {55, 24}, 2, 4, 1},
        {"extra points of technique 43", 43, {}, 3, 2, 3},
        {"spectrum", 11, {23}, 2},
        {"spectrum of two curves", 4, {23, 36}, 2},
        {"impedance", 14, {}, 4},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.name);
        constexpr int n = 12;
        test::OldVersionBin f;
        f.texts = {"T", l.name};
        f.hdr[0] = l.technique;
        f.hdr[13] = f.hdr[14] = l.direction;
        f.hdr[38] = n;
        f.hdr[39] = l.extra;
        f.opt[2] = 1;
        for (int o : l.options) f.opt[size_t(o)] = 1;
        f.par[4] = 0.5f;   // High E
        f.par[5] = -0.5f;  // Low E
        f.par[9] = 1.0f;   // Init P/N
        f.par[10] = 2.0f;  // segments
        f.par[12] = 0.01f; // Sample Interval
        f.par[13] = 0.25f; // the extra points' time step
        f.par[14] = 0.02f;
        f.par[26] = 0.05f;
        f.stepT[0] = 0.01f;
        f.stepT[1] = 0.25f;
        f.stepT[2] = f.stepT[3] = 0.5f;
        f.sweepFrom = {0.2f, 0.1f};
        f.sweepTo = {-0.2f, 0.3f};
        // Impedance data: frequencies falling by a decade every 4 points.
        for (int i = 0; i < n; ++i)
            for (int v = 0; v < l.perPoint; ++v) {
                const bool frequency = l.technique == 14 && v < 2;
                f.points.push_back(frequency ? 1e4f * std::pow(10.0f, -0.25f * float(i))
                                             : 3.0f * float(v) + 0.1f * float(i));
            }
        for (int j = 0; j < l.extra; ++j)
            for (int v = 0; v < l.perExtra; ++v) f.points.push_back(50.0f + float(v) + 0.5f * float(j));
        const fs::path path = dir_ / "layout.bin";
        std::ofstream(path, std::ios::binary) << f.Build();

        auto doc = NewDoc();
        doc->m_nModel = 0;
        ASSERT_TRUE(doc->OnOpenDocument(path.string())) << host_.LastMessageText();
        ASSERT_TRUE(SaveAs(*doc, "layout-once.bin"));
        auto again = NewDoc();
        again->m_nModel = 0;
        ASSERT_TRUE(again->OnOpenDocument((dir_ / "layout-once.bin").string())) << host_.LastMessageText();
        EXPECT_EQ(again->m_presentParams.m_nPointCount, n);
        EXPECT_EQ(again->m_presentParams.m_nExtraPoints, l.extra);
        ASSERT_TRUE(SaveAs(*again, "layout-twice.bin"));
        EXPECT_EQ(FirstDifference(Contents(dir_ / "layout-twice.bin"), Contents(dir_ / "layout-once.bin")), "")
            << HeaderDifferences((dir_ / "layout-twice.bin").string(), (dir_ / "layout-once.bin").string());
    }
}

TEST_F(DataSetRoundTrip, OnlySimulatedDataBringTheirMechanismOrCircuit)
{
    auto source = NewDoc();
    MakeSimulatedCv(*source);
    source->m_presentParams.m_bSourceSimulation = 0; // experimental CV
    source->m_presentParams.m_bSourceExperiment = 1;
    ASSERT_TRUE(SaveAs(*source, "experiment.bin"));

    auto doc = NewDoc();
    doc->m_strMechanism = "X + e = Y";
    doc->m_fSimTemperature = 18.0f;
    ASSERT_TRUE(doc->OnOpenDocument((dir_ / "experiment.bin").string()));
    EXPECT_EQ(doc->m_strMechanism, "X + e = Y");
    EXPECT_EQ(doc->m_fSimTemperature, 18.0f);

    // Measured impedance without a fit leaves the circuit alone.
    auto imp = NewDoc();
    MakeFittedImpedance(*imp);
    imp->m_presentParams.m_bSourceFit = 0;
    ASSERT_TRUE(SaveAs(*imp, "measured.bin"));
    ASSERT_TRUE(doc->OnOpenDocument((dir_ / "measured.bin").string()));
    EXPECT_FALSE(doc->m_impSim);
}

TEST_F(DataSetRoundTrip, AMechanismTextThatDoesNotParseKeepsTheStoredTables)
{
    CDataFileRec rec(1024);
    rec.m_hdr[4] = DATA_FILE_ID;
    rec.m_hdr[0] = 0;
    rec.m_opt[4] = 1;
    rec.m_hdr[38] = 3;
    rec.m_strMechanism = "A + = B";
    const uint8_t species[] = {0, 0, 'P', 0, 'Q', 0};
    std::copy(std::begin(species), std::end(species), rec.m_mechSpecies.begin());
    rec.m_mechReactions[0] = 'P';
    rec.m_mechReactions[2] = '=';
    rec.m_mechReactions[4] = 'Q';
    auto doc = NewDoc();
    std::fill(std::begin(doc->m_simReactionTable), std::end(doc->m_simReactionTable), uint16_t(7));
    TakeRecordMechanism(rec, *doc);
    EXPECT_EQ(doc->m_strMechanism, "A + = B");
    EXPECT_EQ(doc->m_simSpeciesTable[1], 'P');
    EXPECT_EQ(doc->m_simSpeciesTable[2], 'Q');
    EXPECT_EQ(doc->m_simReactionTable[1], '=');
    EXPECT_EQ(doc->m_simReactionTable[56], 0);                            // beyond what the file keeps: cleared
    EXPECT_TRUE(host_.MessageBoxes().empty()) << host_.LastMessageText(); // parsed quietly
}

TEST_F(DataSetRoundTrip, OldElementsMarkedTLoadWithAFixedFirstParameter)
{
    CDataFileRec rec(4096);
    rec.m_hdr[4] = DATA_FILE_ID;
    rec.m_hdr[0] = 14;
    rec.m_opt[5] = 1;
    rec.m_hdr[38] = 2;
    rec.m_pDataX[0] = rec.m_pDataX[2] = rec.m_pDataX[4] = rec.m_pDataX[6] = 100.0f;
    rec.m_pDataX[1] = rec.m_pDataX[3] = rec.m_pDataX[5] = rec.m_pDataX[7] = 10.0f;
    rec.m_pDataY[0] = rec.m_pDataY[1] = 5.0f;
    rec.m_nElementWord = 3;
    ImpElementRecord& e = rec.m_elements[3];
    const char name[] = "Rs\0\0\0\0\0\0\0\0T";
    std::copy(std::begin(name), std::begin(name) + 11, e.name.begin());
    e.type = 1;
    e.paramCount = 1;
    e.freeCount = 1;
    e.param[0] = 50.0f;
    const std::string path = (dir_ / "fixed.bin").string();
    ASSERT_EQ(rec.SaveByName(path), 1);

    auto doc = NewDoc();
    ASSERT_TRUE(doc->OnOpenDocument(path)) << host_.LastMessageText();
    ASSERT_TRUE(doc->m_impSim);
    const CImpElement& loaded = doc->m_impSim->m_elements[3];
    EXPECT_EQ(loaded.Name(), "Rs");
    EXPECT_EQ(loaded.m_szName[10], 0);
    EXPECT_EQ(loaded.m_bFixed[0], 1);
    EXPECT_EQ(loaded.m_nFree, 0);
    EXPECT_EQ(loaded.m_fValue[0], 50.0f);
}

TEST_F(DataSetRoundTrip, PointsPerDecadeOutsideTheDataGoToTheSearch)
{
    // Rising 0.1 .. 1000 Hz at 12 points per decade; the stored points per decade 500 and -3
    // name no point of the data, 0 the first one, and values that are no index at all (not a
    // number, infinities, -0, beyond any integer) none: each is replaced by the decade found.
    const int n = 49;
    const float inf = std::numeric_limits<float>::infinity();
    for (float perDecade : {500.0f, -3.0f, 0.0f, 12.0f, std::numeric_limits<float>::quiet_NaN(), inf, -inf, -0.0f,
                            2147483648.0f, -3.7e28f, 3.4e38f}) {
        SCOPED_TRACE(perDecade);
        CDataFileRec rec(1024);
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_hdr[0] = 14;
        rec.m_hdr[38] = n;
        rec.m_par[36] = 1.0f;
        rec.m_par[37] = 10.0f;
        rec.m_par[38] = perDecade;
        for (int i = 0; i < n; ++i) rec.m_pDataX[size_t(i)] = 0.1f * std::pow(10.0f, float(i) / 12.0f);
        rec.m_pDataX[12] = 1.0f; // exactly ten times the first
        FitRecordImpedanceRange(rec);
        EXPECT_EQ(rec.m_par[38], 12.0f);
        EXPECT_EQ(rec.m_par[36], rec.m_pDataX[0]);
        EXPECT_EQ(rec.m_par[37], rec.m_pDataX[size_t(n - 1)]);
    }
    // Equal ends: nothing changes.
    CDataFileRec flat(1024);
    flat.m_hdr[38] = 5;
    for (int i = 0; i < 5; ++i) flat.m_pDataX[size_t(i)] = 50.0f;
    flat.m_par[38] = 500.0f;
    FitRecordImpedanceRange(flat);
    EXPECT_EQ(flat.m_par[36], 10.0f);
    EXPECT_EQ(flat.m_par[37], 1000.0f);
    EXPECT_EQ(flat.m_par[38], 500.0f);
}

TEST_F(DataSetRoundTrip, FilesThatCannotBeReadLeaveDocumentTitleAndFilesAsTheyWere)
{
    auto good = NewDoc();
    MakeSimulatedCv(*good);
    ASSERT_TRUE(SaveAs(*good, "good.bin"));
    const std::string full = Contents(dir_ / "good.bin");
    std::string v29 = full;
    v29[2] = 29;

    auto doc = NewDoc();
    doc->SetTitle("Untitled1");
    doc->m_strDataFileName = "KEEP";
    doc->m_pYRaw[0] = 42.0f;
    doc->m_presentParams.m_nTechnique = 9;
    doc->m_bDataSaved = 1;
    const ParamSet before = doc->m_presentParams;
    struct Bad {
        const char* name;
        std::string bytes;
        const char* message; // nullptr: any
    };
    const Bad cases[] = {
        {"truncated.bin", full.substr(0, full.size() / 2), "Not a proper data file."},
        {"empty.bin", "", "Not a proper data file."},
        {"foreign.bin", "GIF89a and so on", "Not a proper data file."},
        {"v29.bin", v29, "This file was generated with a newer software version.\nPlease update your software."},
        {"nodot", full.substr(0, 40), "Not a proper data file."},
        {"pipe|name.bin", "", "Not a proper data file."},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir_ / c.name;
        std::ofstream(p, std::ios::binary) << c.bytes;
        host_.ClearRecords();
        EXPECT_FALSE(doc->OnOpenDocument(p.string()));
        EXPECT_EQ(host_.LastMessageText(), c.message);
        EXPECT_EQ(doc->GetTitle(), "Untitled1");
        EXPECT_EQ(doc->m_strDataFileName, "KEEP");
        EXPECT_EQ(doc->m_presentParams, before);
        EXPECT_EQ(doc->m_pYRaw[0], 42.0f);
        EXPECT_EQ(Contents(p), c.bytes);
    }
    EXPECT_EQ(Contents(dir_ / "good.bin"), full);

    // A text file that cannot be read: the message, and the window keeps its name.
    std::ofstream(dir_ / "DATA.CSV") << "1,2\n";
    host_.ClearRecords();
    EXPECT_FALSE(doc->OnOpenDocument((dir_ / "DATA.CSV").string()));
    EXPECT_EQ(host_.LastMessageText().rfind("Open Document: error reading " + (dir_ / "DATA.CSV").string(), 0), 0u);
    EXPECT_EQ(doc->GetTitle(), "Untitled1");
    EXPECT_EQ(doc->m_strDataFileName, "KEEP");
}

TEST_F(DataSetRoundTrip, AWriteFailingHalfWayLeavesTheOldFileWhole)
{
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    const fs::path path = dir_ / "kept.bin";
    std::ofstream(path, std::ios::binary) << "the previous data file";
    doc->m_bDataSaved = 0;

    // The file system refuses every byte beyond the first 100 of a file.
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    host_.AnswerSaveFile(path.string(), 0);
    host_.AnswerMessageBox(platform::MbResult::Yes); // replace it
    doc->OnSave();
    doc->m_nSaveMode = 1; // and unattended
    doc->m_strAutoSavePath = path.string();
    const bool unattended = doc->SaveDataFile();
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(unattended);
    EXPECT_EQ(Contents(path), "the previous data file");
    EXPECT_EQ(doc->m_bDataSaved, 0);
    size_t files = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u); // no temporary file left
    // The dialog's own message, then the document's error 32.
    ASSERT_GE(host_.MessageBoxes().size(), 2u);
    EXPECT_EQ(host_.MessageBoxes()[host_.MessageBoxes().size() - 2].request.text,
              "Can not open bin file for write.\nFile: kept.bin\nFolder: " + dir_.string() + "\nFile too large");
    EXPECT_EQ(host_.LastMessageText(), "Can not open file for write.\nFile: " + path.string() + "\nFile too large");
}

// File > Save As of a ".bin" and the unattended save of a run or macro write the file the name
// stands for: through a link to the file it points at (the link stays), never over a file the
// user may not write (each with its own message; Save As asks "already exists" first), with
// the owner and group kept where the saver may keep them and a box where not.
TEST_F(DataSetRoundTrip, SavesWriteTheFileTheNameStandsForWithItsRights)
{
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    testing::ExpectSaveWritesTheNamedFileWithItsRights(
        dir_ / "rights",
        [&](const std::string& path) {
            host_.ClearRecords();
            host_.AnswerSaveFile(path, 0);
            if (fs::exists(path)) host_.AnswerMessageBox(platform::MbResult::Yes); // "already exists"
            doc->m_bDataSaved = 0;
            doc->m_nSaveMode = 0;
            doc->OnSave();
            return testing::SaveReport{doc->m_bDataSaved == 1, host_.LastMessageText()};
        },
        [](const std::string& path) {
            const fs::path p(path);
            return "Can not open bin file for write.\nFile: " + p.filename().string() +
                   "\nFolder: " + p.parent_path().string() + "\nPermission denied";
        },
        true, "Save As", ".bin");
    testing::ExpectSaveWritesTheNamedFileWithItsRights(
        dir_ / "rights",
        [&](const std::string& path) {
            host_.ClearRecords();
            doc->m_nSaveMode = 2;
            doc->m_strAutoSavePath = path;
            const bool saved = doc->SaveDataFile();
            doc->m_nSaveMode = 0;
            return testing::SaveReport{saved, host_.LastMessageText()};
        },
        [](const std::string& path) { return "Can not open file for write.\nFile: " + path + "\nPermission denied"; },
        true, "unattended save", ".bin");
}

// Save As to a text type through a link lists into the file the link points at; over a
// read-only listing and its read-only ".bin", both stay as they were and the ".bin" refusal
// is what the user is told (it is written first, so the listing is not reached).
TEST_F(DataSetRoundTrip, SaveAsOfAListingFollowsItsLinkAndRefusesReadOnlyFiles)
{
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    const fs::path folder = dir_ / "listing-rights";
    fs::create_directories(folder / "elsewhere");
    for (const fs::path& f : {folder, folder / "elsewhere"})
        ASSERT_EQ(::chown(f.c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);
    std::ofstream(folder / "elsewhere" / "real.csv") << "older";
    fs::create_symlink("elsewhere/real.csv", folder / "link.csv");
    for (const char* name : {"pair.bin", "pair.txt"}) {
        std::ofstream(folder / name) << "older";
        ASSERT_EQ(::chmod((folder / name).c_str(), 0444), 0);
    }
    for (const char* name : {"pair.bin", "pair.txt", "elsewhere/real.csv"})
        ASSERT_EQ(::chown((folder / name).c_str(), testing::OrdinaryUid(), testing::OrdinaryGid()), 0);

    const std::string got = testing::AsOrdinaryUser([&]() {
        std::string out;
        host_.AnswerSaveFile((folder / "link.csv").string(), 2);
        host_.AnswerMessageBox(platform::MbResult::Yes); // "already exists"
        doc->OnSave();
        out += std::to_string(doc->m_bDataSaved) + "|";
        doc->m_bDataSaved = 0;
        host_.ClearRecords();
        host_.AnswerSaveFile((folder / "pair.txt").string(), 1);
        host_.AnswerMessageBox(platform::MbResult::Yes); // "already exists"
        host_.AnswerMessageBox(platform::MbResult::Yes); // the ".bin" beside it exists
        doc->OnSave();
        return out + std::to_string(doc->m_bDataSaved) + "|" + host_.LastMessageText();
    });
    EXPECT_EQ(got, "1|0|Can not open bin file for write.\nFile: pair.bin\nFolder: " + folder.string() +
                       "\nPermission denied");
    EXPECT_TRUE(fs::is_symlink(folder / "link.csv"));
    const std::string listed = Contents(folder / "elsewhere" / "real.csv");
    EXPECT_NE(listed, "older");
    EXPECT_NE(listed.find(", "), std::string::npos) << listed.substr(0, 300); // comma-separated
    EXPECT_TRUE(fs::exists(folder / "link.bin"));
    EXPECT_EQ(Contents(folder / "pair.bin"), "older");
    EXPECT_EQ(Contents(folder / "pair.txt"), "older");
}

// Save As of a name as long as the folder allows saves it; a name that the extension Save As
// gives it makes too long is refused with the limit, and the dialog comes again (here
// cancelled): nothing is written and the data stay unsaved.
TEST_F(DataSetRoundTrip, SaveAsTakesANameAsLongAsTheFolderAllowsAndRefusesALongerOne)
{
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    const long nameMax = ::pathconf(dir_.c_str(), _PC_NAME_MAX);
    ASSERT_GT(nameMax, 16);
    const fs::path longest = dir_ / (std::string(size_t(nameMax) - 4, 'a') + ".bin");
    host_.AnswerSaveFile(longest.string(), 0);
    doc->m_bDataSaved = 0;
    doc->OnSave();
    EXPECT_EQ(doc->m_bDataSaved, 1);
    EXPECT_TRUE(fs::exists(longest));
    // As a text listing: the listing and its data file, each a name as long as the folder allows.
    const fs::path listing = dir_ / (std::string(size_t(nameMax) - 4, 'c') + ".txt");
    host_.AnswerSaveFile(listing.string(), 1);
    doc->m_bDataSaved = 0;
    doc->OnSave();
    EXPECT_TRUE(fs::exists(listing));
    EXPECT_TRUE(fs::exists(fs::path(listing).replace_extension(".bin")));

    const std::string typed = std::string(size_t(nameMax) - 2, 'b'); // ".bin" is added
    host_.ClearRecords();
    host_.AnswerSaveFile((dir_ / typed).string(), 0);
    host_.CancelFileDialog();
    doc->m_bDataSaved = 0;
    doc->OnSave();
    EXPECT_EQ(doc->m_bDataSaved, 0);
    EXPECT_EQ(host_.FileDialogs().size(), 2u);
    ASSERT_EQ(host_.MessageBoxes().size(), 1u);
    EXPECT_EQ(host_.MessageBoxes()[0].request.text, "The file name is too long: it has " + std::to_string(nameMax + 2) +
                                                        " characters, and a name in this folder may have at most " +
                                                        std::to_string(nameMax) + ".\nChoose a shorter name.");
    for (const auto& e : fs::directory_iterator(dir_))
        EXPECT_EQ(e.path().filename().string().rfind("bbbb", 0), std::string::npos) << e.path();
}

// Save As into a folder that does not exist, or cannot be written: the message names the
// file and the folder, and the data folder stays where it was, so that the next dialog does
// not start in a folder it cannot show. A save that writes moves it; a cancel does not.
TEST_F(DataSetRoundTrip, OnlyASaveThatWritesMovesTheDataFolder)
{
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    doc->m_bDataSaved = 0;
    const std::string start = dir_.string();
    g_appSettings.g_strDataFolder = start;
    const fs::path readOnly = dir_ / "read-only";
    fs::create_directory(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    const bool root = ::geteuid() == 0; // root writes into any folder
    struct Case {
        std::string path;
        bool written;
    };
    const std::vector<Case> cases = {
        {(dir_ / "missing" / "x.bin").string(), false},
        {(readOnly / "y.bin").string(), root},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        host_.ClearRecords();
        host_.AnswerSaveFile(c.path, 0);
        doc->OnSave();
        if (c.written) {
            EXPECT_EQ(g_appSettings.g_strDataFolder, fs::path(c.path).parent_path().string());
            g_appSettings.g_strDataFolder = start;
            doc->m_bDataSaved = 0;
            continue;
        }
        EXPECT_EQ(doc->m_bDataSaved, 0);
        EXPECT_EQ(g_appSettings.g_strDataFolder, start);
        const fs::path p(c.path);
        EXPECT_EQ(host_.LastMessageText(),
                  "Can not open bin file for write.\nFile: " + p.filename().string() +
                      "\nFolder: " + p.parent_path().string() + "\n" +
                      (fs::exists(p.parent_path()) ? "Permission denied" : "No such file or directory"));
    }
    host_.ClearRecords();
    host_.CancelFileDialog();
    doc->OnSave();
    EXPECT_EQ(g_appSettings.g_strDataFolder, start);

    const fs::path other = dir_ / "other";
    fs::create_directory(other);
    host_.AnswerSaveFile((other / "z.bin").string(), 0);
    doc->OnSave();
    EXPECT_EQ(doc->m_bDataSaved, 1);
    EXPECT_EQ(g_appSettings.g_strDataFolder, other.string());
    fs::permissions(readOnly, fs::perms::owner_all);
}

TEST_F(DataSetRoundTrip, TextsLongerThanTheFormatRefuseTheSave)
{
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    const fs::path path = dir_ / "long.bin";
    std::ofstream(path, std::ios::binary) << "old";
    doc->m_presentParams.m_strNote = std::string(4096, 'n');
    doc->m_nSaveMode = 2;
    doc->m_strAutoSavePath = path.string();
    doc->m_bDataSaved = 0;
    EXPECT_FALSE(doc->SaveDataFile());
    EXPECT_EQ(Contents(path), "old");
    EXPECT_EQ(doc->m_bDataSaved, 0);
    EXPECT_NE(host_.LastMessageText().find("4,095"), std::string::npos);

    // At the limit the text is stored whole.
    doc->m_presentParams.m_strNote = std::string(4095, 'n');
    EXPECT_TRUE(doc->SaveDataFile());
    auto back = NewDoc();
    ASSERT_TRUE(back->OnOpenDocument(path.string()));
    EXPECT_EQ(back->m_presentParams.m_strNote.size(), 4095u);
}

// Texts at the format's limits: a 4,095-byte ANSI text, and wide texts of CJK ideographs and
// symbols (some outside the basic plane, two UTF-16 units each) up to 4,094 units. File > Open
// opens the file without a word, with every text whole.
TEST_F(DataSetRoundTrip, LongWideTextsOpenWhole)
{
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    std::string cjk;
    for (int k = 0; k < 4094; ++k) cjk += "\xE6\xB0\xB4"; // U+6C34, one unit each
    std::string symbols;
    for (int k = 0; k < 2047; ++k) symbols += "\xF0\x9F\x94\xAC"; // U+1F52C, two units each
    const std::string mixed = "\xE2\x88\x86"
                              "E \xE2\x89\xA4 \xCE\xA9\xC2\xB7"
                              "cm \xE7\x94\xB5\xE6\xB5\x81";
    ParamSet& p = doc->m_presentParams;
    p.m_strHeader = std::string(4095, 'h');
    p.m_strNote = cjk;
    p.m_strTitleX = symbols;
    p.m_strUnitX = mixed;
    p.m_strTitleY.clear();
    for (int k = 0; k < 4095; ++k) p.m_strTitleY += "\xC3\xA9"; // "é": one ANSI byte each
    doc->m_overlayFiles = {cjk, mixed};
    const fs::path path = dir_ / "long-texts.bin";
    doc->m_nSaveMode = 2;
    doc->m_strAutoSavePath = path.string();
    ASSERT_TRUE(doc->SaveDataFile());
    host_.ClearRecords();

    auto back = NewDoc();
    ASSERT_TRUE(back->OnOpenDocument(path.string()));
    EXPECT_TRUE(host_.MessageBoxes().empty());
    const ParamSet& q = back->m_presentParams;
    // Compared whole, reported by size: the texts are long.
    EXPECT_TRUE(q.m_strHeader == p.m_strHeader) << q.m_strHeader.size();
    EXPECT_TRUE(q.m_strNote == cjk) << q.m_strNote.size();
    EXPECT_TRUE(q.m_strTitleX == symbols) << q.m_strTitleX.size();
    EXPECT_EQ(q.m_strUnitX, mixed);
    EXPECT_TRUE(q.m_strTitleY == p.m_strTitleY) << q.m_strTitleY.size();
    EXPECT_TRUE(back->m_overlayFiles == (std::vector<std::string>{cjk, mixed})) << back->m_overlayFiles.size();
    EXPECT_EQ(q.m_nPointCount, p.m_nPointCount);
}

TEST_F(DataSetRoundTrip, TextTypesGoThroughTheListingWithTheirSeparator)
{
    struct Call {
        std::string path;
        int32_t separator;
        int written;
    };
    std::vector<Call> got;
    auto doc = NewDoc();
    // The real listing, watched: the separator it takes and what it answers.
    doc->m_writeTextFile = [&](const CDataFileRec& rec, const std::string& path) {
        const int32_t separator = g_appSettings.g_nTextSeparator;
        const int written = doc->WriteTextFile(rec, path);
        got.push_back({path, separator, written});
        return written != 0;
    };
    MakeSimulatedCv(*doc);
    doc->m_presentParams.m_fSegments = 2;
    g_appSettings.g_nTextSeparator = 1; // tab
    g_appSettings.g_bTextSelectedSegments = 0;
    g_appSettings.g_nTextSegmentTo = 9;

    ASSERT_TRUE(SaveAs(*doc, "table.csv", 2));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].separator, 0); // commas
    EXPECT_EQ(got[0].path, (dir_ / "table.csv").string());
    EXPECT_EQ(got[0].written, 1);
    EXPECT_TRUE(fs::exists(dir_ / "table.csv"));
    EXPECT_EQ(g_appSettings.g_nTextSeparator, 1); // tab again
    EXPECT_EQ(g_appSettings.g_nTextSegmentTo, 2); // the whole data set was listed
    EXPECT_TRUE(fs::exists(dir_ / "table.bin"));
    // The document stands for the data file, not for the listing beside it.
    EXPECT_EQ(doc->m_strDataFileName, "TABLE");
    EXPECT_EQ(doc->m_strFilePath, (dir_ / "table.bin").string());
    EXPECT_TRUE(host_.MessageBoxes().empty());

    // A listing that cannot be written (a folder stands at its path): its message, the
    // ".bin" file is saved and names the document, and the separator is the user's again.
    fs::create_directories(dir_ / "other.csv");
    host_.ClearRecords();
    host_.AnswerMessageBox(platform::MbResult::Yes); // "already exists"
    ASSERT_TRUE(SaveAs(*doc, "other.csv", 2));
    // (The watching writer above lists without naming the ".bin" file written beside.)
    EXPECT_EQ(host_.LastMessageText(),
              "Can not open file for write\nFile: " + (dir_ / "other.csv").string() + "\nIs a directory");
    EXPECT_EQ(got.back().written, 0);
    EXPECT_EQ(got.back().separator, 0);
    EXPECT_EQ(g_appSettings.g_nTextSeparator, 1);
    EXPECT_TRUE(fs::exists(dir_ / "other.bin"));
    EXPECT_EQ(doc->m_strFilePath, (dir_ / "other.bin").string());
    EXPECT_EQ(doc->m_strDataFileName, "OTHER");

    // A text type keeps the separator; with the name of the current ".bin" file (in any
    // letter case) the text file takes its place beside it. (The second name is another
    // file's: a name that differs from an existing file only in letter case stands for it.)
    for (const char* current : {"run1.bin", "RUN2.BIN"}) {
        SCOPED_TRACE(current);
        got.clear();
        ASSERT_TRUE(SaveAs(*doc, current, 0));
        host_.AnswerMessageBox(platform::MbResult::Yes); // the companion exists
        ASSERT_TRUE(SaveAs(*doc, current, 1));
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].separator, 1);
        const std::string stem = std::string(current).substr(0, 4);
        EXPECT_EQ(got[0].path, (dir_ / (stem + ".txt")).string());
        // The companion is the current file itself, whatever the letter case of its
        // extension: no second ".bin" file beside it.
        EXPECT_TRUE(fs::exists(dir_ / current));
        // The document stands for that file: Ctrl+S writes it again.
        EXPECT_EQ(doc->m_strFilePath, (dir_ / current).string());
        if (std::string(current) != stem + ".bin") {
            EXPECT_FALSE(fs::exists(dir_ / (stem + ".bin")));
        }
        EXPECT_TRUE(fs::exists(dir_ / (stem + ".txt")));
    }
}

TEST_F(DataSetRoundTrip, SaveTextFileAsWellListsOnlyAfterAFileWasWritten)
{
    g_appSettings.g_bSaveTextAsWell = 1;
    auto doc = NewDoc();
    MakeSimulatedCv(*doc);
    ASSERT_TRUE(SaveAs(*doc, "first.bin"));
    EXPECT_EQ(doc->m_strListingPath, (dir_ / "first.txt").string());
    EXPECT_TRUE(fs::exists(dir_ / "first.txt"));
    EXPECT_TRUE(host_.MessageBoxes().empty());

    // Cancelled: no listing beside the earlier file.
    fs::remove(dir_ / "first.txt");
    host_.CancelFileDialog();
    doc->OnSave();
    EXPECT_FALSE(fs::exists(dir_ / "first.txt"));

    // Saved as "run1.csv": the comma listing there and the text copy beside it as run1.txt.
    ASSERT_TRUE(SaveAs(*doc, "run1.csv", 2));
    EXPECT_TRUE(fs::exists(dir_ / "run1.csv"));
    EXPECT_TRUE(fs::exists(dir_ / "run1.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "run1.bin"));

    // A text copy that cannot be written is reported; the data file is saved all the same.
    fs::create_directories(dir_ / "second.txt");
    host_.ClearRecords();
    ASSERT_TRUE(SaveAs(*doc, "second.bin"));
    EXPECT_EQ(host_.LastMessageText(),
              "Can not open file for write\nFile: " + (dir_ / "second.txt").string() +
                  "\nIs a directory\nThe data file was written: " + (dir_ / "second.bin").string());
    EXPECT_TRUE(fs::exists(dir_ / "second.bin"));
}

// Every way a file's points come into a document (File > Open, a data file read into the
// document, File > Import Text File) leaves them in the document's two arrays alone: the
// record they were read into keeps no arrays for a later read, so the next record made for
// reading has fresh pages, none of them in memory, at every data length.
TEST_F(DataSetRoundTrip, PointsReadIntoTheDocumentAreHeldNoThirdTime)
{
    const int32_t savedLength = g_nDataLength;
    for (const int32_t length : {65536, 262144, 1 << 20}) {
        g_nDataLength = length;
        CDataFileRec full(length); // one curve over the whole length
        full.m_hdr[4] = DATA_FILE_ID;
        full.m_hdr[38] = length;
        for (int32_t i = 0; i < length; ++i) full.m_pDataY[size_t(i)] = 1.0f + float(i);
        const std::string path = (dir_ / "full.bin").string();
        ASSERT_EQ(full.SaveByName(path), 1);
        CDataFileRec::s_importTextFileDialog = [&](CDataFileRec& rec) {
            rec.m_strTitle = "from text";
            rec.m_hdr[0] = 11;
            rec.m_hdr[38] = length;
            rec.m_opt[37] = 1;
            for (int32_t i = 0; i < length; ++i) rec.m_pDataY[size_t(i)] = float(i);
            rec.m_bTextParsed = 1;
            return 1;
        };
        const struct {
            const char* what;
            std::function<bool(CLbDoc&)> read;
        } ways[] = {
            {"File > Open", [&](CLbDoc& d) { return d.OnOpenDocument(path); }},
            {"a data file read into the document",
             [&](CLbDoc& d) { return ReadDataFileIntoDocument(d, path, kModelNumberWk60) == 1; }},
            {"File > Import Text File",
             [&](CLbDoc& d) {
                 d.OnImportTextFile();
                 return d.m_displayedParams.m_nPointCount == length;
             }},
        };
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.what) + " at " + std::to_string(length));
            auto doc = NewDoc();
            // Twice, as a user opens one file after another.
            for (int k = 0; k < 2; ++k) ASSERT_TRUE(way.read(*doc)) << host_.LastMessageText();
            EXPECT_EQ(doc->m_displayedParams.m_nPointCount, length);
            CDataFileRec next(length, CDataFileRec::ForReading{});
            size_t held = 0;
            for (int32_t i = 0; i < length; i += 1024) held += test::PageInMemory(next.m_pDataY.data() + i) ? 1 : 0;
            EXPECT_EQ(held, 0u) << "pages of the record's arrays stayed in memory";
        }
    }
    g_nDataLength = savedLength;
}

TEST_F(DataSetRoundTrip, TextImportBecomesThePresentUnsavedDataAndTitlesTheWindowWhenIdle)
{
    int calls = 0;
    CDataFileRec::s_importTextFile = [&](CDataFileRec& rec, const std::string& path) {
        ++calls;
        rec.m_strTitle = "from text";
        rec.m_strFolder = fs::path(path).parent_path().string();
        rec.m_strTechAbbrev = "i-t";
        rec.m_hdr[0] = 11;
        rec.m_hdr[5] = 12;
        rec.m_hdr[7] = 9;
        rec.m_hdr[20] = 1;
        rec.m_opt[37] = 1;
        rec.m_hdr[38] = 5;
        rec.m_par[12] = 0.1f;
        rec.m_par[99] = 7.0f;
        for (int i = 0; i < 5; ++i) rec.m_pDataY[size_t(i)] = float(i);
        rec.m_bTextParsed = 1;
        return 1;
    };
    auto doc = NewDoc();
    doc->m_presentParams.m_nPeakPolarity = 2;
    doc->m_presentParams.m_fPeakRange = 0.25f;
    doc->m_displayedParams.m_nDataVersion = 28;
    std::ofstream(dir_ / "DATA.CSV") << "text";
    ASSERT_TRUE(doc->OnOpenDocument((dir_ / "DATA.CSV").string()));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(doc->m_presentParams.m_nTechnique, 11);
    EXPECT_EQ(doc->m_presentParams.m_nPointCount, 5);
    EXPECT_EQ(doc->m_pYRaw[4], 4.0f);
    EXPECT_EQ(doc->m_bDataSaved, 0);
    EXPECT_EQ(doc->m_displayedParams.m_nDataVersion, 28); // the version is not the text's
    EXPECT_EQ(doc->m_presentParams.m_nLongDivX, 0);       // axis divisions cleared
    EXPECT_EQ(doc->m_presentParams.m_nPeakPolarity, 2);   // the present peak words stay
    EXPECT_EQ(doc->m_presentParams.m_fPeakRange, 0.25f);
    EXPECT_EQ(doc->GetTitle(), "DATA.CSV");
    EXPECT_EQ(doc->m_strDataFileName, "DATA.CSV");
    EXPECT_EQ(g_strCurrentDataFile, (dir_ / "DATA.CSV").string());

    // File > Import Text File: the record's title names the data at the next idle pass.
    host_.ClearRecords();
    CDataFileRec::s_importTextFileDialog = [&](CDataFileRec& rec) {
        return CDataFileRec::s_importTextFile(rec, (dir_ / "x.txt").string());
    };
    g_appSettings.g_bOverrideWarning = 1;
    host_.AnswerMessageBox(platform::MbResult::Cancel);
    doc->OnImportTextFile();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(host_.LastMessageText(),
              "Present data will be lost. \nTo avoid the data lost, please click File New before import.");
    g_appSettings.g_bOverrideWarning = 0;
    doc->OnImportTextFile();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(doc->m_bTitleRefresh, 1);
    EXPECT_EQ(doc->m_strDataFileName, "from text");
    platform::CmdUI ui(0);
    doc->IdleUpdate(ui);
    EXPECT_EQ(doc->GetTitle(), "from text");
    EXPECT_EQ(doc->m_bTitleRefresh, 0);
}

} // namespace
} // namespace qrx
