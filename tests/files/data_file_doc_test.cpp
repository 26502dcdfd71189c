// The copy between a data-file record and the document's parameter sets and arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "files/data_file_doc.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "sim/cv/sim_file.h"
#include "sim/impedance/circuit_record_conversion.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

TEST(DataFileDocCopy, EveryTwinIsItsOwnFieldAndSurvivesATrip)
{
    // Distinct values in every entry that has a twin: record -> set -> record keeps them all,
    // which also shows that no two entries share one twin.
    CDataFileRec a(16);
    for (int k = 0; k < kDataOptCount; ++k) a.m_opt[k] = 1000 + k;
    for (int k = 0; k < kDataHdrCount; ++k) a.m_hdr[k] = 2000 + k;
    for (int k = 0; k < kDataParCount; ++k) a.m_par[k] = 3000.5f + float(k);
    for (int k = 0; k < 20; ++k) a.m_stepE[k] = float(k);
    a.m_segEnd[11] = 7;
    a.m_sweepAux[5] = 9;
    a.m_mechArea = 0.5f;
    a.m_strText4 = "unit";
    a.m_strText5 = "SN";

    ParamSet set;
    CopyRecordToParamSet(a, set);
    CDataFileRec b(16);
    FillRecordFromParamSet(b, set);
    int opts = 0, hdrs = 0, pars = 0;
    for (int k = 0; k < kDataOptCount; ++k)
        if (OptHasTwin(k)) {
            // A written data set always says that its primary signal is stored.
            EXPECT_EQ(b.m_opt[k], k == kOptPrimaryStored ? 1 : a.m_opt[k]) << "opt " << k;
            ++opts;
        }
    for (int k = 0; k < kDataHdrCount; ++k)
        if (HdrHasTwin(k)) {
            EXPECT_EQ(b.m_hdr[k], a.m_hdr[k]) << "hdr " << k;
            ++hdrs;
        }
    for (int k = 0; k < kDataParCount; ++k)
        if (ParHasTwin(k)) {
            EXPECT_EQ(b.m_par[k], a.m_par[k]) << "par " << k;
            ++pars;
        }
    EXPECT_EQ(b.m_stepE, a.m_stepE);
    EXPECT_EQ(b.m_segEnd, a.m_segEnd);
    EXPECT_EQ(b.m_sweepAux, a.m_sweepAux);
    EXPECT_EQ(b.m_mechArea, 0.5f);
    EXPECT_EQ(b.m_strText4, "unit");
    EXPECT_EQ(b.m_strText5, "SN");
    EXPECT_EQ(set.m_nTechnique, 2000);
    EXPECT_EQ(set.m_nPointCount, 2038);
    EXPECT_EQ(set.m_bQcm, 1057);
    EXPECT_EQ(set.m_fSampleInterval, 3012.5f);
    EXPECT_EQ(set.m_nImpPointsPerDecade[10], 2072);
    // The curve kind and the peak definition travel with the data.
    EXPECT_EQ(set.m_nPeakShape, 2019);
    EXPECT_EQ(set.m_nPeakPolarity, 2020);
    EXPECT_EQ(set.m_fDepositionCharge, 3098.5f);
    EXPECT_EQ(set.m_fPeakRange, 3099.5f);
    EXPECT_EQ(set.m_fPeakWidthMax, 3100.5f);
    EXPECT_EQ(set.m_fPeakThreshold, 3101.5f);
    // One table covers the record both ways: every entry has a twin except the caller's
    // words (configured model, file id) and the instrument information words, which the
    // document keeps once.
    for (int k = 0; k < kDataOptCount; ++k) EXPECT_TRUE(OptHasTwin(k)) << "opt " << k;
    for (int k = 0; k < kDataParCount; ++k) EXPECT_TRUE(ParHasTwin(k)) << "par " << k;
    for (int k = 0; k < kDataHdrCount; ++k)
        EXPECT_EQ(HdrHasTwin(k), k != 1 && k != 4 && (k < 74 || k > 76)) << "hdr " << k;
    EXPECT_EQ(set.m_nDataVersion, 2005);
    EXPECT_EQ(set.m_bRefElectrodeGiven, 1026);
    EXPECT_EQ(set.m_nReserved52, 1052);
    EXPECT_EQ(set.m_bTextInputEnd, 1087);
}

class DataFileDocLoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = std::filesystem::path(root && *root ? root : "/tmp") / "files" / "doc_load";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(doc_.AllocateDataArrays(size_t(g_nDataLength)));
        InstallMechanismFileBlock(doc_);
        InstallCircuitFileBlock(doc_);
    }
    platform::ScriptedHost host_;
    std::filesystem::path dir_;
    CLbDoc doc_;
};

TEST_F(DataFileDocLoad, SaveThenLoadFillsTheDisplayedSet)
{
    doc_.m_presentParams.m_nTechnique = 11;
    doc_.m_presentParams.m_bElectrodeOn[0] = 1; // electrode 1 recorded: Y is stored
    doc_.m_presentParams.m_nPointCount = 3;
    doc_.m_presentParams.m_fSampleInterval = 0.5f;
    doc_.m_presentParams.m_strHeader = "run 1";
    doc_.m_presentParams.m_fElectrodeArea = 0.03f;
    doc_.m_presentParams.m_nRomVersion = 17;
    doc_.m_presentParams.m_nPeakShape = 2;
    doc_.m_presentParams.m_fPeakThreshold = 2e-9f;
    doc_.m_pYRaw[2] = 4.5f;
    // The present rotate-during-run option is the program-wide one; the set's own copy is
    // not what a save stores.
    const int32_t rotateBefore = g_appSettings.g_bRotateDuringRun;
    g_appSettings.g_bRotateDuringRun = 1;
    doc_.m_presentParams.m_bRotateDuringRun = 0;
    CDataFileRec rec;
    FillRecordFromDocument(rec, doc_, "Ag/AgCl", kModelNumberWk60);
    g_appSettings.g_bRotateDuringRun = rotateBefore;
    const std::string path = (dir_ / "run1.bin").string();
    ASSERT_EQ(rec.SaveByName(path), 1);

    CLbDoc other;
    ASSERT_TRUE(other.AllocateDataArrays(size_t(g_nDataLength)));
    ASSERT_EQ(ReadDataFileIntoDocument(other, path, kModelNumberWk60), 1);
    const ParamSet& d = other.m_displayedParams;
    EXPECT_EQ(d.m_nTechnique, 11);
    EXPECT_EQ(d.m_nPointCount, 3);
    EXPECT_EQ(d.m_strHeader, "run 1");
    EXPECT_EQ(d.m_strRefElectrode, "Ag/AgCl");
    EXPECT_EQ(d.m_fElectrodeArea, 0.03f);
    EXPECT_EQ(d.m_bRotateDuringRun, 1);
    EXPECT_EQ(d.m_nPeakShape, 2);
    EXPECT_EQ(d.m_fPeakThreshold, 2e-9f);
    EXPECT_EQ(other.m_presentParams.m_nRomVersion, 17);
    EXPECT_EQ(other.m_pYDisp[2], 4.5f);
    EXPECT_FLOAT_EQ(other.m_pXDisp[2], 1.5f); // computed time axis
}

TEST_F(DataFileDocLoad, RefusedFilesChangeNothing)
{
    CDataFileRec rec(1024);
    rec.m_hdr[4] = DATA_FILE_ID;
    rec.m_hdr[38] = 5;
    rec.m_bLoading = 0;
    ASSERT_EQ(rec.TransferFile(), 1);
    const std::string full = rec.m_file.bytes;

    doc_.m_displayedParams.m_nTechnique = 9;
    doc_.m_pYDisp[0] = 42;
    const ParamSet before = doc_.m_displayedParams;
    for (const std::string& bytes : {full.substr(0, full.size() - 1), std::string("\x80\xF2", 2), std::string()}) {
        const auto path = dir_ / "bad.bin";
        std::ofstream(path, std::ios::binary) << bytes;
        EXPECT_EQ(ReadDataFileIntoDocument(doc_, path.string(), kModelNumberWk60), 0);
        EXPECT_EQ(doc_.m_displayedParams, before);
        EXPECT_EQ(doc_.m_pYDisp[0], 42);
    }
    EXPECT_EQ(ReadDataFileIntoDocument(doc_, (dir_ / "missing.bin").string(), kModelNumberWk60), 0);
    EXPECT_EQ(host_.LastMessageText(), "Can not open file for read.");
}

// Open then Save keeps the mechanism block of a fitted CV (option 5 set, option 4 clear) and
// of a simulated CV whose text does not parse; that text is kept quietly.
TEST_F(DataFileDocLoad, TheMechanismBlockComesBackThroughOpenAndSave)
{
    struct Case {
        int simulated, fitted;
        const char* text;
    } cases[] = {{0, 1, "A+e=B"}, {1, 0, "A+e="}, {1, 1, "A+e=B\r\nB=C"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CDataFileRec rec;
        rec.m_hdr[0] = TECH_CV;
        rec.m_hdr[4] = DATA_FILE_ID;
        rec.m_hdr[38] = 4;
        rec.m_opt[4] = c.simulated;
        rec.m_opt[5] = c.fitted;
        rec.m_strMechanism = c.text;
        rec.m_mechTemp = 31.5f;
        rec.m_mechE0[1] = 0.123f;
        rec.m_mechK[1] = 0.04f;
        const std::string path = (dir_ / "mech.bin").string();
        ASSERT_EQ(rec.SaveByName(path), 1);

        CLbDoc doc;
        ASSERT_TRUE(doc.AllocateDataArrays(size_t(g_nDataLength)));
        host_.ClearRecords();
        ASSERT_EQ(ReadDataFileIntoDocument(doc, path, 0), 1);
        EXPECT_TRUE(host_.MessageBoxes().empty()) << host_.LastMessageText();
        doc.RestoreSetupFromData();
        CDataFileRec saved;
        FillRecordFromDocument(saved, doc, "", 0);
        EXPECT_EQ(saved.m_strMechanism, c.text);
        EXPECT_EQ(saved.m_mechTemp, 31.5f);
        EXPECT_EQ(saved.m_mechE0[1], 0.123f);
        EXPECT_EQ(saved.m_mechK[1], 0.04f);
    }
}

// A circuit's element records are saved as the editor repaired them on loading: an old
// record with no parameter count and an eleventh name character 'T' comes back with one
// parameter (a resistor), that character cleared and its first parameter fixed.
TEST_F(DataFileDocLoad, CircuitRecordsAreSavedAsRepairedOnLoading)
{
    CDataFileRec rec;
    rec.m_hdr[0] = TECH_IMP;
    rec.m_opt[5] = 1;
    rec.m_nElementWord = 3;
    ImpElementRecord& r = rec.m_elements[3];
    r.type = 1;
    r.paramCount = 0;
    r.freeCount = 0;
    std::copy_n("Rs........T", 11, r.name.begin());
    r.param[0] = 100.0f;
    ASSERT_TRUE(TakeRecordCircuit(rec, doc_));
    CDataFileRec out;
    FillRecordCircuit(out, doc_);
    const ImpElementRecord& w = out.m_elements[3];
    EXPECT_EQ(w.paramCount, 1);
    EXPECT_EQ(w.freeCount, 0); // one parameter, and it is fixed
    EXPECT_EQ(w.fixed[0], 1);
    EXPECT_EQ(w.name[10], 0);
    EXPECT_EQ(std::string(w.name.data(), 2), "Rs");
    EXPECT_EQ(w.param[0], 100.0f);
}


// The run settings the document keeps beside its present set go with the data: a run of a
// technique that uses one puts it into the set's word that the data file stores it in (the
// words the retrieve file puts them in: option words 62 and 63 for the open circuit switches,
// header word 42 for the sampling points, header word 13 for the sampling channel, option
// words 3 and 4 for the data's source, option word 36 for chronopotentiometry's current
// control, written by the run itself), and File > Open gives it back to the document. A file
// of a technique that does not use the setting leaves the document's as it was.
TEST_F(DataFileDocLoad, TheSettingsBesideTheSetComeBackWithTheFile)
{
    enum Word { Opt, Hdr };
    struct {
        int technique;
        int32_t CLbDoc::*setting;
        int32_t value;
        Word word;
        int index;
        bool runWritesWord;
    } const cases[] = {
        {TECH_DPA, &CLbDoc::m_bOpenCircuit, 1, Opt, 62, false},
        {TECH_TPA, &CLbDoc::m_bOpenCircuit, 1, Opt, 62, false},
        {TECH_DNPV, &CLbDoc::m_bOpenCircuit, 1, Opt, 62, false},
        {TECH_DDPA, &CLbDoc::m_bOpenCircuit2, 1, Opt, 63, false},
        {TECH_SMPL, &CLbDoc::m_nSmplPoints, 1024, Hdr, 42, false},
        {TECH_SMPL, &CLbDoc::m_nSmplChannel, 5, Hdr, 13, false},
        {TECH_SISECM, &CLbDoc::m_nSmplChannel, 1, Hdr, 13, false},
        {TECH_SMPL, &CLbDoc::m_bDummyCell, 1, Opt, 3, false},
        {TECH_SMPL, &CLbDoc::m_bSimulation, 0, Opt, 4, false},
        {TECH_CP, &CLbDoc::m_bAuxCurrentControl, 1, Opt, 36, true},
        // Techniques that do not use the setting: the opened document keeps its own.
        {TECH_CV, &CLbDoc::m_bOpenCircuit, -1, Opt, 62, false},
        {TECH_CA, &CLbDoc::m_nSmplPoints, -1, Hdr, 42, false},
    };
    g_appSettings.g_bOverrideWarning = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.technique) + " word " + std::to_string(c.index));
        CLbDoc run;
        ASSERT_TRUE(run.AllocateDataArrays(size_t(g_nDataLength)));
        ParamSet& p = run.m_presentParams;
        p.m_nTechnique = c.technique;
        p.m_bElectrodeOn[0] = 1;
        p.m_nPointCount = 3;
        p.m_fSampleInterval = 0.5f;
        run.m_pYRaw[1] = 2.0f;
        const bool used = c.value >= 0;
        run.*c.setting = used ? c.value : 7;
        // A word the run writes itself stays as the run wrote it, whatever the document's
        // setting has become since.
        if (c.runWritesWord) {
            p.m_bSecondChannel = c.value;
            run.*c.setting = 1 - c.value;
        }
        PutRunSettingsInSet(run, p);
        CDataFileRec rec;
        FillRecordFromDocument(rec, run, "", kModelNumberWk60);
        if (used) {
            EXPECT_EQ(c.word == Opt ? rec.m_opt[size_t(c.index)] : rec.m_hdr[size_t(c.index)], c.value);
        }
        const std::string path = (dir_ / "settings.bin").string();
        ASSERT_EQ(rec.SaveByName(path), 1);

        CLbDoc opened;
        ASSERT_TRUE(opened.AllocateDataArrays(size_t(g_nDataLength)));
        opened.*c.setting = 9;
        opened.m_nModel = 0; // no configured model: every technique opens
        ASSERT_TRUE(opened.OnOpenDocument(path));
        EXPECT_EQ(opened.m_presentParams.m_nPointCount, 3);
        EXPECT_EQ(opened.*c.setting, used ? c.value : 9);
    }
}

} // namespace
} // namespace qrx
