// The fillers and the commands that list: View > Data Listing and the text copy of the data
// on display, the data-file side's text files, and the From/To rule of "CV Selected Segments".
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>

#include "commands/command_ids.h"
#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/text/list_data.h"
#include "link/protocol_constants.h"
#include "platform/scripted/scripted_host.h"
#include "platform/ui/command.h"
#include "support/resident_memory.h"
#include "support/small_cv.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;
using platform::DialogScript;

std::string Bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ListingCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        host_.Install();
        const char* root = std::getenv("QRX_TEST_TMP");
        dir_ = fs::path(root && *root ? root : "/tmp") / "files_text" / "commands";
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = g_appSettings;
        savedLength_ = g_nDataLength;
        g_appSettings = CAppSettings();
        doc_ = std::make_unique<CLbDoc>();
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(g_nDataLength)));
        test::FillSmallCv(*doc_, 24, -0.2f, 0.6f, [](float, float e) { return 1e-6f * e; });
        doc_->m_presentParams.m_fSegments = 6.0f;
        doc_->CommitSetupToData();
    }
    void TearDown() override
    {
        doc_.reset();
        g_appSettings = saved_;
        g_nDataLength = savedLength_;
        g_bCircuitEditorMode = 0;
    }

    // What the next "Data List" dialog was filled with (read when it opens).
    struct Seen {
        int shown = 0;
        int32_t technique = -1, model = -1, setupModel = -1, from = -1, to = -1, toScreen = -1;
        float centerE = 0, initE = 0;
        std::string dataFile, header;
    };
    void WatchListing(Seen& seen)
    {
        host_.QueueDialog(DialogScript(kDataListDialogId)
                              .Do([&seen](platform::Dialog& d) {
                                  const auto& l = static_cast<const CListData&>(d);
                                  ++seen.shown;
                                  seen.technique = l.m_iTechnique;
                                  seen.model = l.m_iModel;
                                  seen.setupModel = l.m_iSetupModel;
                                  seen.from = l.m_iSegmentFrom;
                                  seen.to = l.m_iSegmentTo;
                                  seen.toScreen = l.m_bToScreen;
                                  seen.centerE = l.m_set.m_fCenterE;
                                  seen.initE = l.m_set.m_fInitE;
                                  seen.dataFile = l.m_strDataFile;
                                  seen.header = l.m_strHeader;
                              })
                              .Ok());
    }

    // The program's data length for this test, and the document's arrays made at it.
    void SetDataLength(int32_t length)
    {
        g_nDataLength = length;
        ASSERT_TRUE(doc_->AllocateDataArrays(size_t(length)));
    }

    // The present data become the displayed data and are listed to `name` with the results
    // or the numeric data on: the peak of resident memory the listing adds, in bytes; none
    // when the system keeps no peak.
    std::optional<size_t> ListingPeak(const char* name, bool results)
    {
        doc_->CommitSetupToData();
        doc_->PrepareDisplayData();
        g_appSettings.g_bTextResults = results ? 1 : 0;
        g_appSettings.g_bTextNumericData = results ? 0 : 1;
        doc_->m_strListingPath = (dir_ / name).string();
        if (!test::StartPeakResident()) return std::nullopt;
        const size_t before = test::ResidentBytes();
        EXPECT_EQ(doc_->WriteDataListing(1), 1);
        const size_t peak = test::PeakResidentBytes();
        return peak - std::min(peak, before);
    }

    platform::ScriptedHost host_;
    fs::path dir_;
    CAppSettings saved_;
    int32_t savedLength_ = 0;
    std::unique_ptr<CLbDoc> doc_;
};

TEST_F(ListingCommands, DataListingShowsTheDisplayedDataWithThePresentExceptions)
{
    CLbDoc& d = *doc_;
    d.m_nModel = kModelNumberWk60;
    d.m_displayedParams.m_nDataModel = kModelNumberHh90;
    d.m_displayedParams.m_fInitE = -0.25f;
    d.m_presentParams.m_fInitE = 0.75f; // the next run's: not listed
    d.m_displayedParams.m_fCenterE = 0.1f;
    d.m_presentParams.m_fCenterE = 0.3f; // the centre potential comes from the present set
    d.m_presentParams.m_strHeader = "my header";
    d.m_strFilePath = "/data/run1.bin";
    Seen seen;
    WatchListing(seen);
    d.OnDataListing();
    ASSERT_EQ(seen.shown, 1);
    EXPECT_EQ(host_.Dialogs().back().caption, "Data List");
    EXPECT_EQ(host_.Dialogs().back().result, platform::IDOK);
    EXPECT_EQ(seen.toScreen, 1);
    EXPECT_EQ(seen.technique, 0);
    EXPECT_EQ(seen.model, kModelNumberHh90);
    EXPECT_EQ(seen.setupModel, kModelNumberWk60);
    EXPECT_FLOAT_EQ(seen.initE, -0.25f);
    EXPECT_FLOAT_EQ(seen.centerE, 0.3f);
    EXPECT_EQ(seen.dataFile, "/data/run1.bin");
    EXPECT_EQ(seen.header, "my header");
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(ListingCommands, DataListingIsRefusedWhileRunningOrInTheCircuitEditor)
{
    for (const int circuit : {0, 1}) {
        doc_->m_bRunning = 1 - circuit;
        g_bCircuitEditorMode = circuit;
        doc_->OnDataListing();
    }
    EXPECT_TRUE(host_.Dialogs().empty());
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

TEST_F(ListingCommands, SelectedSegmentsOffListsTheWholeDataSetAndSaysSoInTheOptions)
{
    struct Case {
        float segments;
        int32_t selected;
        int32_t from, to; // afterwards
    };
    const Case cases[] = {
        {6.0f, 0, 1, 6},
        {6.9f, 0, 1, 6}, // truncated
        {0.0f, 0, 1, 1}, // no segments: at least 1
        {6.0f, 1, 2, 3}, // the user's range stays
    };
    for (const Case& c : cases) {
        g_appSettings.g_bTextSelectedSegments = c.selected;
        g_appSettings.g_nTextSegmentFrom = 2;
        g_appSettings.g_nTextSegmentTo = 3;
        doc_->m_displayedParams.m_fSegments = c.segments;
        doc_->m_strListingPath = (dir_ / "seg.txt").string();
        ASSERT_EQ(doc_->WriteDataListing(1), 1) << c.segments;
        EXPECT_EQ(g_appSettings.g_nTextSegmentFrom, c.from) << c.segments;
        EXPECT_EQ(g_appSettings.g_nTextSegmentTo, c.to) << c.segments;
        Seen seen;
        WatchListing(seen);
        ASSERT_EQ(doc_->WriteDataListing(0), 1);
        EXPECT_EQ(seen.from, c.from) << c.segments;
        EXPECT_EQ(seen.to, c.to) << c.segments;
    }
    EXPECT_TRUE(fs::exists(dir_ / "seg.txt"));
}

TEST_F(ListingCommands, FillerCopiesOptionsTextsAndArrays)
{
    g_appSettings.g_nTextSeparator = 2;
    g_appSettings.g_nTextSigFigures = 7;
    g_appSettings.g_nTextPointInterval = 5000; // kept until the configuration is read again
    g_appSettings.g_bTextDigiSim = 1;
    g_appSettings.g_bEvsRefElectrode = 1;
    g_appSettings.g_strRefElectrode = "SCE";
    ParamSet data;
    data.m_nTechnique = 9;
    data.m_bPolarographic = 1;
    data.m_bProcessed[11] = 1;
    data.m_nRunMonth = 7;
    data.m_nPartEnd[3] = 42;
    data.m_fSegInitE[1] = 0.5f;
    data.m_nPeakShape = 1;
    ParamSet peaks;
    peaks.m_nPeakShape = 2;
    peaks.m_fPeakThreshold = 0.25f;
    const std::vector<float> x = {1, 2, 3}, y = {4, 5, 6, 7}, z = {8};
    CListData l(8);
    ListDataSource src;
    src.data = &data;
    src.peaks = &peaks;
    src.model = kModelNumberSm10;
    src.modelSuffix = 3;
    src.outFile = "/out.txt";
    src.x = x;
    src.y = y;
    src.z = z;
    FillListData(l, g_appSettings, src);
    EXPECT_EQ(l.m_iSeparator, 2);
    EXPECT_EQ(l.m_iSigFigures, 7);
    EXPECT_EQ(l.m_iTextInt, 5000);
    EXPECT_EQ(l.m_bDigiSim, 1);
    EXPECT_EQ(l.m_bRefElectrode, 1);
    EXPECT_EQ(l.m_strRefElectrode, "SCE");
    EXPECT_EQ(l.m_iTechnique, 9);
    EXPECT_EQ(l.m_bPolarographic, 1);
    EXPECT_EQ(l.m_bProc[11], 1);
    EXPECT_EQ(l.m_iMonth, 7);
    EXPECT_EQ(l.m_iSsfSegmentEnd[3], 42);
    EXPECT_FLOAT_EQ(l.m_fStepE2[1], 0.5f);
    EXPECT_EQ(l.m_iPeakShape, 2); // from the peak source, not the data set
    EXPECT_FLOAT_EQ(l.m_fPeakThreshold, 0.25f);
    EXPECT_EQ(l.m_iModel, kModelNumberSm10);
    EXPECT_EQ(l.m_iModelSuffix, 3);
    EXPECT_EQ(l.m_strOutFile, "/out.txt");
    EXPECT_EQ(std::vector<float>(l.m_pX.begin(), l.m_pX.end()), (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<float>(l.m_pY.begin(), l.m_pY.end()), (std::vector<float>{4, 5, 6, 7, 0, 0, 0, 0}));
}

// At the largest data length a listing holds the cells its data set lists, not the data
// length: four series of n points, or the n points and the extra points behind them. Its text
// is that of a listing with blocks of a whole (small) data length, although the source holds
// values in every cell: a writer that read past the sized blocks would show one of them.
TEST_F(ListingCommands, BlocksHoldTheDataSetNotTheDataLength)
{
    struct Case {
        const char* name;
        int32_t technique, n, extra;
        void (*more)(ParamSet&);
        size_t cells, qcm, periods; // block sizes expected
    };
    const Case cases[] = {
        {"one CV point", TECH_CV, 1, 0, [](ParamSet&) {}, 4, 0, 0},
        {"CV with QCM resistance", TECH_CV, 3, 0,
         [](ParamSet& p) {
             p.m_bQcm = 1;
             p.m_bQcmResistance = 1;
         },
         12, 3, 0},
        {"impedance with its fit", TECH_IMP, 5, 0, [](ParamSet& p) { p.m_bSourceFit = 1; }, 20, 0, 0},
        {"CA with a second channel", TECH_CA, 4, 0,
         [](ParamSet& p) {
             p.m_bSecondChannel = 1;
             p.m_nPointsPerSegment = 2;
             p.m_fSegments = 2;
         },
         16, 0, 0},
        {"CP with its hold currents", TECH_CP, 3, 20,
         [](ParamSet& p) {
             p.m_bExtraData = 1;
             p.m_fStepT[2] = 0.5f;
             p.m_fStepT[3] = 1.5f;
         },
         23, 0, 0},
        {"probe points behind the substrate scan", TECH_SISECM, 2, 9, [](ParamSet&) {}, 11, 0, 0},
        {"FT A.C. voltammetry", TECH_FTACV, 32, 0,
         [](ParamSet& p) {
             p.m_fRunTime = 8;    // points per period
             p.m_fTolerance = 32; // transform length
         },
         128, 0, 32},
    };
    constexpr size_t kSmall = 512;
    std::vector<float> x(kSmall), y(kSmall), z(kSmall);
    for (size_t i = 0; i < kSmall; ++i) {
        x[i] = 0.01f * float(i + 1);
        y[i] = 1e-6f * float(i % 7 + 1);
        z[i] = 200.0f + float(i);
    }
    const int32_t savedLength = g_nDataLength;
    for (const Case& c : cases) {
        ParamSet data;
        data.m_nTechnique = c.technique;
        data.m_nPointCount = c.n;
        data.m_nExtraPoints = c.extra;
        data.m_fSampleInterval = 0.1f;
        data.m_fScanRate = 0.1f;
        c.more(data);
        const auto listing = [&](CListData& l, const char* file) {
            ListDataSource src;
            src.data = &data;
            src.outFile = (dir_ / file).string();
            src.x = x;
            src.y = y;
            src.z = z;
            FillListData(l, g_appSettings, src);
        };
        g_nDataLength = 1 << 24; // 16384K
        auto sized = std::make_unique<CListData>();
        listing(*sized, "sized.txt");
        g_nDataLength = savedLength;
        EXPECT_EQ(sized->XData().size(), c.cells) << c.name;
        EXPECT_EQ(sized->YData().size(), c.cells) << c.name;
        // The data set is read where it lies; only a listing that changes its values holds
        // them in blocks of its own.
        const bool copied = c.technique == TECH_FTACV;
        EXPECT_EQ(sized->XData().data() == x.data(), !copied) << c.name;
        EXPECT_EQ(sized->m_pX.size(), copied ? c.cells : 0u) << c.name;
        EXPECT_EQ(sized->m_pY.size(), copied ? c.cells : 0u) << c.name;
        EXPECT_EQ(sized->m_pQcmResistance.size(), c.qcm) << c.name;
        EXPECT_EQ(sized->m_pPeriodX.size(), c.periods) << c.name;
        EXPECT_EQ(sized->m_pPeriodY.size(), c.periods) << c.name;
        ASSERT_EQ(sized->WriteToFile(), 1) << c.name;

        auto whole = std::make_unique<CListData>(kSmall);
        listing(*whole, "whole.txt");
        ASSERT_EQ(whole->WriteToFile(), 1) << c.name;
        const std::string text = Bytes(dir_ / "whole.txt");
        EXPECT_EQ(Bytes(dir_ / "sized.txt"), text) << c.name;
    }
    EXPECT_TRUE(host_.MessageBoxes().empty());
}

// A data set far shorter than its blocks (a CV of n points lists four series of n cells, and
// the data length is larger still) costs the memory of its values: the cells past them are
// neither written nor read from the document's never-written pages.
TEST_F(ListingCommands, TheBlocksOfAShortDataSetTakeTheMemoryOfItsValues)
{
    const int n = 512 << 10;
    SetDataLength(8 << 20);
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_CV;
    p.m_nPointCount = n;
    p.m_fInitE = p.m_fLowE = 0.0f, p.m_fHighE = 1.0f;
    p.m_fInitPN = 1.0f;
    p.m_fSampleInterval = 1.0f / float(n);
    p.m_fSegments = 1;
    p.m_nFirstSegment = p.m_nLastSegment = 1;
    for (int i = 0; i < n; ++i) {
        doc_->m_pXRaw[size_t(i)] = float(i) / float(n);
        doc_->m_pYRaw[size_t(i)] = 1e-6f * float(i % 100);
    }
    const std::optional<size_t> added = ListingPeak("short.txt", false);
    if (!added) GTEST_SKIP() << "the system keeps no peak of resident memory";
    const std::string text = Bytes(dir_ / "short.txt");
    // The last point: x rounds to 1 V, y is 87 uA.
    const std::string last = "1.0000, 8.700e-5\r\n";
    ASSERT_GE(text.size(), last.size());
    EXPECT_EQ(text.substr(text.size() - last.size()), last);
    // Blocks of 4 n cells for x and y would be 16 MB, the values in them 4 MB; the listing
    // reads them where they lie, and its text goes to the file a chunk at a time.
    const size_t values = size_t(n) * 2 * sizeof(float);
    EXPECT_LT(*added, 2 * values + text.size());
}

// The results of a long CV of eight segments: the passes take the search's memory one after
// the other, not all at once.
TEST_F(ListingCommands, TheResultsOfALongCvTakeTheMemoryOfOnePass)
{
    const int n = 4 << 20; // 32 MB of X and Y
    SetDataLength(n);
    ParamSet& p = doc_->m_presentParams;
    p.m_nTechnique = TECH_CV;
    p.m_nPointCount = n;
    p.m_fInitE = p.m_fLowE = -0.5f, p.m_fHighE = 0.5f;
    p.m_fInitPN = 1.0f;
    p.m_fSampleInterval = 8.0f / float(n);
    p.m_fScanRate = 0.1f;
    p.m_fSegments = 8;
    p.m_nFirstSegment = 1, p.m_nLastSegment = 8;
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n / 8);
        const int segment = int(t);
        const float e = segment % 2 == 0 ? -0.5f + (t - float(segment)) : 0.5f - (t - float(segment));
        doc_->m_pXRaw[size_t(i)] = e;
        doc_->m_pYRaw[size_t(i)] = 1e-6f * std::exp(-(e * e) / 0.005f) * (segment % 2 == 0 ? 1.0f : -1.0f);
    }
    const std::optional<size_t> added = ListingPeak("long.txt", true);
    if (!added) GTEST_SKIP() << "the system keeps no peak of resident memory";
    EXPECT_NE(Bytes(dir_ / "long.txt").find("Segment 8:"), std::string::npos);
    // One pass of an eighth of the points (x, y and the derivative: 6 MB) stays well below
    // twice the data, a sanitizer's shadow included; the eight passes held at once (48 MB) go
    // over it.
    const size_t data = size_t(n) * 2 * sizeof(float);
    EXPECT_LT(*added, 2 * data);
}

TEST_F(ListingCommands, DataFileSidePrintsThePresentModelAndWritesTheFile)
{
    auto rec = std::make_unique<CDataFileRec>();
    FillRecordFromDocument(*rec, *doc_, "Ag/AgCl", kModelNumberWk00);
    rec->m_hdr[2] = kModelNumberBp10; // the record's own model: not printed
    // Nor the model of the present data: the instrument model the program drives, with its
    // letter.
    doc_->m_presentParams.m_nDataModel = kModelNumberBp20;
    doc_->m_presentParams.m_nModelSuffix = 3;
    doc_->m_nModel = kModelNumberHh90;
    const int32_t savedLetter = g_nInstrumentModelExt;
    g_nInstrumentModelExt = 2;
    const std::string path = (dir_ / "conv.txt").string();
    EXPECT_EQ(doc_->WriteTextFile(*rec, path), 1);
    EXPECT_TRUE(fs::exists(path));
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("\r\nInstrument Model:  QRX" + std::to_string(kModelNumberHh90) + "B\r\n"), std::string::npos)
        << text.substr(0, 200);

    // On the screen (List Data File) the same filling, watched.
    Seen seen;
    WatchListing(seen);
    EXPECT_EQ(doc_->ListRecordOnScreen(*rec, path), 1);
    EXPECT_EQ(seen.model, kModelNumberHh90);
    EXPECT_EQ(seen.dataFile, path);
    EXPECT_EQ(seen.to, 6);
    g_nInstrumentModelExt = savedLetter;

    // A folder that does not exist.
    EXPECT_EQ(doc_->WriteTextFile(*rec, (dir_ / "nowhere" / "x.txt").string()), 0);
    EXPECT_EQ(host_.LastMessageText(), "Can not open file for write\nFile: " + (dir_ / "nowhere" / "x.txt").string() +
                                           "\nNo such file or directory");
}

TEST_F(ListingCommands, BothListingCommandsAreRouted)
{
    platform::CommandTarget target;
    RegisterDocumentFileListCommands(target, *doc_);
    for (const int id : {ID_DATA_LISTING, ID_LIST_DATA_FILE}) EXPECT_TRUE(target.HasCommandHandler(id)) << id;
    Seen seen;
    WatchListing(seen);
    target.ExecuteCommand(ID_DATA_LISTING);
    EXPECT_EQ(seen.shown, 1);
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// A QCM cyclic voltammogram with its resistance, saved as a data file, read back and
// converted to text: the resistance column shows the stored values.
TEST_F(ListingCommands, QcmResistanceSurvivesSaveOpenAndList)
{
    ParamSet& p = doc_->m_presentParams;
    p.m_bQcm = 1;
    p.m_bQcmResistance = 1;
    const int n = p.m_nPointCount;
    for (int i = 0; i < n; ++i) {
        doc_->m_pYRaw[size_t(n + i)] = 100.0f + float(i); // frequency
        doc_->m_pY2Raw[size_t(i)] = 250.0f + float(i);    // resistance
    }
    doc_->CommitSetupToData();
    auto rec = std::make_unique<CDataFileRec>();
    FillRecordFromDocument(*rec, *doc_, "", 600);
    const std::string bin = (dir_ / "qcm.bin").string();
    ASSERT_EQ(rec->SaveByName(bin), 1);

    auto back = std::make_unique<CDataFileRec>();
    back->m_bLoading = 1;
    back->m_hdr[1] = 600;
    back->m_hdr[4] = DATA_FILE_ID;
    back->m_strPath = bin;
    ASSERT_EQ(back->OpenByName(), 1);
    g_appSettings.g_bTextMemo = 0;
    g_appSettings.g_bTextParameters = 0;
    g_appSettings.g_bTextResults = 0;
    const std::string txt = (dir_ / "qcm.txt").string();
    ASSERT_EQ(doc_->WriteTextFile(*back, txt), 1);
    std::ifstream in(txt, std::ios::binary);
    std::string first, second;
    std::getline(in, first);
    std::getline(in, second);
    // Potential, current, frequency, resistance.
    EXPECT_NE(first.find(", 1.000e+2, 250.0\r"), std::string::npos) << first;
    EXPECT_NE(second.find(", 1.010e+2, 251.0\r"), std::string::npos) << second;
}

} // namespace
} // namespace qrx
