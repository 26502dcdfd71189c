// The listing's header section and its data columns and rows, on both targets.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <unistd.h>
#include <vector>

#include "files/text/list_data.h"
#include "link/protocol_constants.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// The lines of a screen listing (CR LF removed).
std::vector<std::string> Lines(const std::string& text)
{
    // A text that ends in CR LF yields no extra entry, so "a\r\n\r\n" becomes "a" and "". The
    // blank line that closes a header therefore shows up as one empty string at the end of the
    // expected lists. Text after the last CR LF is kept as a line of its own, and an empty text
    // gives an empty vector.
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            out.push_back(text.substr(at));
            break;
        }
        out.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

// A listing with a plain header: 5 July 2018 09:03:07, cyclic voltammetry, model Wk60, letter E.
struct HeaderListing : CListData {
    HeaderListing() : CListData(64)
    {
        // The tests below rely on these values and override one or two at a time. Month, day and
        // time have single digits here, so the date line shows which of them are padded: the day
        // stays "5" while the time becomes "09:03:07".
        m_iYear = 2018, m_iMonth = 7, m_iDay = 5, m_iHour = 9, m_iMinute = 3, m_iSecond = 7;
        m_iTechnique = 0;
        // The lower-case path shows the change of case: the header is expected to print it as
        // /DATA/RUN1.BIN.
        m_strDataFile = "/data/run1.bin";
        m_iModel = kModelNumberWk60;
        // Suffix letters count from 1 for A, so 5 puts an E behind the model number.
        m_iModelSuffix = 5;
        m_bMemo = 1;
    }
    std::vector<std::string> Screen()
    {
        // The target must be chosen before WriteHeader runs. Clearing m_strScreen first lets a
        // test change a field and list the same object again without getting the earlier lines
        // back.
        m_bToScreen = 1;
        m_strScreen.clear();
        WriteHeader();
        return Lines(m_strScreen);
    }
};

std::string ReadBytes(const fs::path& p)
{
    // Binary mode keeps CR LF and the single-byte accented characters exactly as written. A file
    // that can't be opened reads as an empty string, so callers assert the result of WriteToFile
    // before they compare the bytes.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The listing prints the model number as the number it is.
const std::string kWk60 = std::to_string(kModelNumberWk60);

fs::path TempPath(const char* name)
{
    // The process id in the directory name keeps test processes that run at the same time apart.
    // Callers delete the whole directory through parent_path() when they finish, so it is created
    // again on each call.
    const fs::path dir = fs::temp_directory_path() / ("qrx_list_sections_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / name;
}

// Fixes the order of the header lines that later tests address by index: date 0, technique 1, file
// 2, then the data source at 3 if there is one. Without a source the instrument model moves up to
// index 3.
TEST(ListHeader, PlainHeaderLines)
{
    HeaderListing l;
    l.m_bSrcExperiment = 1;
    l.m_strHeader = "run one";
    // Header and Note keep their labels even when the text is empty, as Note does here. The last
    // entry is the blank line that separates the header from what follows.
    const std::vector<std::string> want = {
        "July 5, 2018   09:03:07",
        "Cyclic Voltammetry",
        "File: /DATA/RUN1.BIN",
        "Data Source:  Experiment",
        "Instrument Model:  QRX" + kWk60 + "E",
        "Header: run one",
        "Note: ",
        "",
    };
    EXPECT_EQ(l.Screen(), want);
}

TEST(ListHeader, DateLineMonthsAndOutOfRange)
{
    struct Case {
        int month;
        const char* line;
    };
    // Months 1 and 12 are the ends of the valid range, 0 and 13 the first values outside it.
    // Outside the range the name and the space after it both disappear, so the line starts with
    // the day. May and June are written in full, while Jan., Sept. and Dec. are shortened with a
    // point.
    const Case cases[] = {
        {1, "Jan. 5, 2018   09:03:07"},  {5, "May 5, 2018   09:03:07"},   {6, "June 5, 2018   09:03:07"},
        {9, "Sept. 5, 2018   09:03:07"}, {12, "Dec. 5, 2018   09:03:07"}, {0, "5, 2018   09:03:07"},
        {13, "5, 2018   09:03:07"},
    };
    for (const Case& c : cases) {
        HeaderListing l;
        l.m_iMonth = c.month;
        EXPECT_EQ(l.Screen().at(0), c.line) << c.month;
    }
    // Data without a date: an empty date line, not "0, 0   00:00:00".
    HeaderListing none;
    none.m_iYear = none.m_iMonth = none.m_iDay = 0;
    none.m_iHour = none.m_iMinute = none.m_iSecond = 0;
    // The empty date line still takes up index 0, so the technique name stays at index 1 and the
    // indexes used elsewhere hold for undated data too.
    const auto lines = none.Screen();
    EXPECT_EQ(lines.at(0), "");
    EXPECT_EQ(lines.at(1), "Cyclic Voltammetry");
}

// Tries the four source flags in combination. Simulation wins over experiment, the internal dummy
// counts only together with experiment, and the fit flag changes the name of a source that is
// already there. With experiment, dummy and fit all set, the fit decides: "Exp_Fit".
TEST(ListHeader, DataSourcePrecedence)
{
    struct Case {
        int exp, dummy, sim, fit;
        const char* line; // nullptr: no data-source line
    };
    const Case cases[] = {
        {0, 0, 0, 0, nullptr},
        {1, 0, 0, 0, "Data Source:  Experiment"},
        {1, 1, 0, 0, "Data Source:  Int Dummy"},
        {0, 0, 1, 0, "Data Source:  Simulation"},
        {1, 0, 0, 1, "Data Source:  Exp_Fit"},
        {1, 1, 0, 1, "Data Source:  Exp_Fit"},
        {0, 0, 1, 1, "Data Source:  Sim_Fit"},
        {1, 0, 1, 0, "Data Source:  Simulation"},
        {0, 0, 0, 1, nullptr}, // the fit flag alone names no source
        {0, 1, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        HeaderListing l;
        l.m_bSrcExperiment = c.exp, l.m_bSrcIntDummy = c.dummy, l.m_bSrcSimulation = c.sim, l.m_bSrcFit = c.fit;
        const std::vector<std::string> lines = l.Screen();
        // When no source is named the line is left out rather than left blank, so index 3 then
        // holds the instrument model. The check for nullptr must come before the conversion,
        // because a std::string can't be built from a null pointer.
        EXPECT_EQ(lines.at(3), c.line ? std::string(c.line) : "Instrument Model:  QRX" + kWk60 + "E")
            << c.exp << c.dummy << c.sim << c.fit;
    }
}

TEST(ListHeader, ModelLettersFourElectrodeProcessingAndReference)
{
    // The two arrays run in parallel, nine entries each. Suffixes 1 to 6 map to A to F; 0, 7 and
    // -1 lie just outside that range or are negative and must add no letter, with no read beyond
    // the letter table.
    const char* letters[] = {"", "A", "B", "C", "D", "E", "F", "", ""};
    const int suffixes[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (int k = 0; k < 9; ++k) {
        HeaderListing l;
        l.m_iModelSuffix = suffixes[k];
        EXPECT_EQ(l.Screen().at(3), "Instrument Model:  QRX" + kWk60 + letters[k]) << suffixes[k];
    }
    // No source flag is set here, so the model stands at index 3 and the optional lines start at
    // index 4.
    HeaderListing l;
    l.m_bFourElectrode = 1;
    // The flags are set in a different order from the one in the listing. The expected order isn't
    // that of the flag index either: semi-derivative, flag 8, comes before semi-integral, flag 7.
    l.m_bProc[7] = 1;  // semi-integral
    l.m_bProc[8] = 1;  // semi-derivative
    l.m_bProc[0] = 1;  // smoothing
    l.m_bProc[17] = 1; // Y math
    l.m_bRefElectrode = 1;
    l.m_strRefElectrode = "Ag/AgCl";
    const std::vector<std::string> lines = l.Screen();
    const std::vector<std::string> want = {
        "4-electrode",
        "Data Proc:  Smoothing",
        "Data Proc:  Semi-Derivative",
        "Data Proc:  Semi-Integral",
        "Data Proc:  Y Math Operation",
        "Ref. Electrode: Ag/AgCl",
    };
    // Skips date, technique, file and model, then takes the six optional lines. Header, Note and
    // the closing blank line follow them, so the end of the range stays inside the vector.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 4, lines.begin() + 10), want);
}

// The screen target keeps UTF-8, while the file target writes one byte per character. A text with
// a character that has no such byte is dropped whole, not just the character: the header "∆E run"
// leaves "Header: " with nothing behind it, but the é of the note becomes the byte E9.
TEST(ListHeader, FileTargetLeavesOutTextsOutsideTheCodePage)
{
    HeaderListing l;
    // The literal is split because a hex escape takes in all hex digits that follow it. Written in
    // one piece, the E of "E run" would be read as part of the escape.
    l.m_strHeader = "\xE2\x88\x86"
                    "E run"; // ∆E
    l.m_strNote = "caf\xC3\xA9";
    l.m_strDataFile = "/data/\xE6\x95\xB0.bin";
    const std::vector<std::string> screen = l.Screen();
    EXPECT_EQ(screen.at(2), "File: /DATA/\xE6\x95\xB0.BIN");
    // Upper case has to work on characters and not on bytes. é (C3 A9) becomes É (C3 89), which is
    // 20 hex lower, but the same shift would turn ÷ (C3 B7) into × (C3 97), so the division sign
    // must stay as it is.
    HeaderListing accented;
    accented.m_strDataFile = "/data/caf\xC3\xA9 \xC3\xB7.bin"; // café ÷
    EXPECT_EQ(accented.Screen().at(2), "File: /DATA/CAF\xC3\x89 \xC3\xB7.BIN");
    EXPECT_EQ(screen.at(4), "Header: \xE2\x88\x86"
                            "E run");

    const fs::path out = TempPath("header.txt");
    l.m_strOutFile = out.string();
    // The object was last listed with m_bToScreen at 1. The file must still get the file form of
    // the texts, so the earlier screen listing may not carry over into this one.
    ASSERT_EQ(l.WriteToFile(), 1);
    EXPECT_EQ(ReadBytes(out), "July 5, 2018   09:03:07\r\nCyclic Voltammetry\r\nFile: \r\nInstrument Model:  QRX" +
                                  kWk60 + "E\r\nHeader: \r\nNote: caf\xE9\r\n\r\n");
    fs::remove_all(out.parent_path());
}

// Certain techniques have an option for a layout that other programs read, and in a file such a
// layout carries no header. The option counts only for its own techniques and only for the file
// target.
TEST(ListHeader, ExchangeLayoutsLeaveTheFileHeaderOut)
{
    struct Case {
        int technique;
        // A pointer to member lets one table name a different option flag for each technique;
        // l.*c.option then sets that flag on the listing.
        int CListData::*option;
    };
    const Case cases[] = {
        {0, &CListData::m_bDigiSim},  {1, &CListData::m_bDigiSim},           {23, &CListData::m_bSpmHeader},
        {34, &CListData::m_bExcel3D}, {14, &CListData::m_b3ColumnImpedance}, {28, &CListData::m_b3ColumnImpedance},
    };
    for (const Case& c : cases) {
        HeaderListing l;
        l.m_iTechnique = c.technique;
        l.*c.option = 1;
        // Seven lines are the full header without a data source: date, technique, file, model,
        // header, note and the blank line.
        EXPECT_EQ(l.Screen().size(), 7u) << c.technique; // the screen keeps it
        l.m_bToScreen = 0;
        EXPECT_TRUE(l.IsExchangeLayout()) << c.technique;
    }
    // A file listing of a voltammogram in the DigiSim layout has no header lines at all.
    HeaderListing digi;
    digi.m_bDigiSim = 1;
    const fs::path out = TempPath("digisim.txt");
    digi.m_strOutFile = out.string();
    // This listing switches on neither parameters nor numeric data, so with the header left out
    // there is nothing to write. The call must still report success with 1 and leave an empty
    // file.
    ASSERT_EQ(digi.WriteToFile(), 1);
    EXPECT_EQ(ReadBytes(out), "");
    fs::remove_all(out.parent_path());

    // Technique 4 isn't one of those the DigiSim option applies to, so the flag alone must not
    // suppress the header.
    HeaderListing other;
    other.m_iTechnique = 4;
    other.m_bDigiSim = 1;
    other.m_bToScreen = 0;
    EXPECT_FALSE(other.IsExchangeLayout());
}

// ---- data columns and rows

// A listing of n points of one technique, filled by hand.
struct DataListing : CListData {
    // y is one flat list of curves, one behind the other, each as long as x. For one point, y =
    // {3, -4} gives the first curve 3 and the second curve -4. The length of x sets the point
    // count, so a test adds curves by giving more y values than x values.
    DataListing(int technique, std::vector<float> x, std::vector<float> y, int series = 1) : CListData(64)
    {
        m_iTechnique = technique;
        m_iPointCount = int(x.size());
        m_set.m_nTechnique = technique;
        for (size_t i = 0; i < x.size(); ++i) m_pX[i] = x[i];
        // The copy of y stops at the end of the array; x has no such check and must fit m_pX.
        for (size_t i = 0; i < y.size() && i < m_pY.size(); ++i) m_pY[i] = y[i];
        (void)series;
        // Just the first segment is listed unless a test widens the range.
        m_iSegmentFrom = 1;
        m_iSegmentTo = 1;
    }
    std::vector<std::string> Screen()
    {
        m_bToScreen = 1;
        m_strScreen.clear();
        WriteData();
        return Lines(m_strScreen);
    }
    // Formats one row and returns it; target 0 is the file form, 1 the screen form with wider
    // gaps. Charge and time are running sums kept in the object, so rows have to be asked for in
    // rising order, and a second call for the same point would add to the sums again.
    std::string Row(int i, int target = 0)
    {
        m_bToScreen = target;
        FormatDataRow(i);
        return m_szLine;
    }
};

TEST(ListColumns, CyclicVoltammetryChargeTimeAndInterval)
{
    DataListing l(0, {0.2f, 0.201f, 0.202f}, {1e-6f, 1e-6f, 1e-6f});
    // The sample interval is in volts here. 0.001 V at 0.1 V/s is 0.01 s per point, so the first
    // row has a time of 1e-2 s and a charge of 1e-6 A times 0.01 s, which is 1e-8 C.
    l.m_set.m_fSampleInterval = 0.001f;
    l.m_set.m_fScanRate = 0.1f;
    l.m_set.m_fHighE = 0.6f, l.m_set.m_fInitE = 0.2f, l.m_set.m_fLowE = 0.2f, l.m_set.m_fInitPN = 1;
    l.m_bCharge = 1;
    l.m_bTime = 1;
    EXPECT_EQ(l.WriteDataColumns(), "Potential/V, Current/A, Charge/C, Time/s");
    EXPECT_EQ(l.Row(0), "0.200, 1.000e-6, 1.000e-8, 1.000e-2");

    // Row(0) above already added to both sums, so they are put back to zero before the row is
    // formatted again.
    l.m_fRunCharge = l.m_fRunTime = 0;
    l.m_set.m_fSampleInterval = 0.0005f;
    // An interval below 1 mV needs a fourth decimal for the potential, or neighbouring points such
    // as 0.2000 and 0.2005 would look alike. The eight characters compared are the potential and
    // its separator.
    EXPECT_EQ(l.Row(0).substr(0, 8), "0.2000, ");

    // Interval 10: the first row is point 9, with ten sample periods and ten points' charge.
    DataListing t(0, std::vector<float>(12, 0.3f), std::vector<float>(12, 2e-6f));
    t.m_set.m_fSampleInterval = 0.001f;
    t.m_set.m_fScanRate = 0.1f;
    t.m_set.m_fHighE = 0.6f, t.m_set.m_fInitE = 0.2f, t.m_set.m_fLowE = 0.2f, t.m_set.m_fInitPN = 1;
    t.m_bCharge = t.m_bTime = 1;
    t.m_iTextInt = 10;
    t.m_bMemo = 1;
    const std::vector<std::string> lines = t.Screen();
    // Title, blank line and a single row. With an interval of 10 the next row would be point 19,
    // beyond the twelve points. The row's charge is 10 times 2e-6 A times 0.01 s, or 2e-7 C, and
    // its time 10 times 0.01 s.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "0.300,   2.000e-6,   2.000e-7,   1.000e-1");

    // Charge Reset Every Segment alone: the rows carry the charge, so the title names it.
    DataListing r(1, {0.2f}, {1e-6f});
    r.m_bChargeResetEverySegment = 1;
    EXPECT_EQ(r.WriteDataColumns(), "Potential/V, Current/A, Charge/C");
}

TEST(ListColumns, EdgeCasesOfTheRows)
{
    // Tafel: a zero current takes the floor 1e-20.
    DataListing tafel(3, {0.1f}, {0.0f});
    // The logarithm of a zero current would be minus infinity. With the floor it is log10(1e-20) =
    // -20, while the current column still shows the true zero.
    EXPECT_EQ(tafel.Row(0), "0.100, 0.000e+0, -2.000e+1");

    // A.C. voltammetry: phase-selective title, the phase against E.
    DataListing ac(9, {0.1f}, {2.0f, 1.0f, 1.0f, 0.0f});
    ac.m_iPointCount = 1;
    ac.m_iPlotKind = 1;
    ac.m_set.m_fPhase = 45.0f;
    EXPECT_EQ(ac.WriteDataColumns(), "Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A), 45.0_deg(i/A)");
    // Equal in-phase and out-of-phase currents make an angle of 45 degrees, which the row lists
    // with a minus sign.
    ac.m_iPlotKind = 2;
    EXPECT_EQ(ac.Row(0), "0.100, 2.000e+0, 1.000e+0, 1.000e+0, -4.500e+1");
    // Resistance and capacitance with a zero part write 0, never inf or nan.
    DataListing zero(9, {0.1f}, {0.0f, 0.0f, 0.0f});
    zero.m_iPointCount = 1;
    // Amplitude and frequency are set to real values, so the zero currents are what the last
    // column has to cope with.
    zero.m_set.m_fAmplitude = 0.005f, zero.m_set.m_fFrequency = 10.0f;
    for (const int kind : {3, 4}) {
        zero.m_iPlotKind = kind;
        EXPECT_EQ(zero.Row(0), "0.100, 0.000e+0, 0.000e+0, 0.000e+0, 0.000e+0") << kind;
    }

    // Impedance: |Z| and phase; three columns on the screen with the option.
    DataListing z(14, {100.0f}, {3.0f, -4.0f});
    z.m_iPointCount = 1;
    // The modulus is sqrt(3² + 4²) = 5 and the phase atan(-4/3) = -53.1 degrees. Unlike the other
    // columns, the phase has one decimal and no exponent.
    EXPECT_EQ(z.Row(0), "1.000e+2, 3.000e+0, -4.000e+0, 5.000e+0, -53.1");
    z.m_b3ColumnImpedance = 1;
    EXPECT_EQ(z.WriteDataColumns(), "Freq/Hz, Z'/ohm, Z\"/ohm");
    EXPECT_EQ(z.Row(0, 1), "1.000e+2,   3.000e+0,   -4.000e+0");

    // Noise in an unknown mode: empty title.
    DataListing noise(37, {0.0f}, {0.0f});
    noise.m_set.m_nEcnMode = 3;
    EXPECT_EQ(noise.WriteDataColumns(), "");

    // Special step functions with sample widths 2 and 6: every value followed by the separator.
    // The data keep a curve for each sampled step (the first and the third here: two curves),
    // so the third step's current is the second curve.
    DataListing ssf(31, {1.0f}, {1e-6f, 3e-6f});
    ssf.m_iPointCount = 1;
    // The widths at index 1 and index 5 switch on the first and the third step; the second step
    // has none and gets no column. The title therefore jumps from i1 to i3.
    ssf.m_fStepRate[1] = 0.1f, ssf.m_fStepRate[5] = 0.1f;
    EXPECT_EQ(ssf.WriteDataColumns(), "Time/sec, i1/A, i3/A");
    EXPECT_EQ(ssf.Row(0), "1.000, 1.000e-6, 3.000e-6, ");

    // Probe approach curve with the tab option: the literal title.
    DataListing pac(24, {1.0f}, {1e-9f});
    pac.m_iSeparator = 1;
    EXPECT_EQ(pac.WriteDataColumns(), "Distance/um, Current/A");
    // Separator tab: the title joined by tabs, the screen rows by ",   ".
    DataListing tab(2, {0.1f}, {1e-6f});
    tab.m_iSeparator = 1;
    EXPECT_EQ(tab.WriteDataColumns(), "Potential/V\tCurrent/A");
    EXPECT_EQ(tab.Row(0, 1), "0.100,   1.000e-6");

    // DDPA with four currents: five columns.
    DataListing ddpa(20, {1.0f}, {1e-6f, 2e-6f, 3e-6f, 4e-6f});
    ddpa.m_iPointCount = 1;
    // Without this flag the same technique writes two columns, time and current; see the entry for
    // 20 in the title table below.
    ddpa.m_set.m_bDdpaFull = 1;
    EXPECT_EQ(ddpa.WriteDataColumns(), "Time/s, i1/A, i2/A, i3/A, i4/A");
    EXPECT_EQ(ddpa.Row(0), "1.000, 1.000e-6, 2.000e-6, 3.000e-6, 4.000e-6");

    // Chronoamperometry with QCM and charge: the two charge columns agree.
    DataListing ca(4, {0.1f}, {1e-3f, 50.0f});
    ca.m_iPointCount = 1;
    ca.m_set.m_bQcm = 1;
    // The interval is in seconds for this technique: 1e-3 A times 0.1 s gives the 1e-4 C that both
    // charge columns show. A second charge added to the sum between the two columns would make
    // them differ.
    ca.m_set.m_fSampleInterval = 0.1f;
    ca.m_bCharge = 1;
    EXPECT_EQ(ca.WriteDataColumns(), "Time/sec, i1/A, Charge/C, Frequency/Hz, Charge/C");
    EXPECT_EQ(ca.Row(0), "1.000e-1, 1.000e-3, 1.000e-4, 5.000e+1, 1.000e-4");

    // Chronopotentiometry with QCM: no potential-times-time charge.
    DataListing cp(15, {0.1f}, {0.5f, 60.0f});
    cp.m_iPointCount = 1;
    cp.m_set.m_bQcm = 1;
    EXPECT_EQ(cp.WriteDataColumns(), "Time/sec, Potential/V, Frequency/Hz");
    EXPECT_EQ(cp.Row(0), "1.000e-1, 5.000e-1, 6.000e+1");
}

// Separator 3 puts every value of a row on its own line, while the title still joins its names
// with a comma. The row 0.1 V, 1e-6 A becomes the two lines "0.100" and "1.000e-6".
TEST(ListColumns, LineFeedSeparatorInAFile)
{
    const fs::path out = TempPath("lf.txt");
    struct OnlyData : DataListing {
        using DataListing::DataListing;
        // WriteToFile calls the header through the virtual method, so this empty override leaves
        // just the data section in the file.
        void WriteHeader() override {}
    };
    OnlyData d(2, {0.1f, 0.2f}, {1e-6f, 2e-6f});
    d.m_iSeparator = 3;
    d.m_bMemo = 1;
    d.m_bNumericData = 1;
    d.m_strOutFile = out.string();
    ASSERT_EQ(d.WriteToFile(), 1);
    EXPECT_EQ(ReadBytes(out), "Potential/V, Current/A\r\n\r\n0.100\r\n1.000e-6\r\n0.200\r\n2.000e-6\r\n");
    fs::remove_all(out.parent_path());
}

// A five-point cyclic voltammogram listed to a file: header and data, byte for byte.
TEST(ListFiles, FivePointCyclicVoltammogram)
{
    CListData l(64);
    l.m_iYear = 2018, l.m_iMonth = 7, l.m_iDay = 5, l.m_iHour = 9, l.m_iMinute = 3, l.m_iSecond = 7;
    l.m_iTechnique = 0;
    l.m_strDataFile = "/data/run1.bin";
    l.m_iModel = kModelNumberWk60, l.m_iModelSuffix = 5;
    l.m_bSrcExperiment = 1;
    l.m_strHeader = "run one";
    l.m_bMemo = l.m_bParameters = l.m_bNumericData = 1;
    l.m_iPointCount = 5;
    l.m_set.m_fQuietTime = 2, l.m_set.m_fSensitivity = 1e-6f;
    l.m_set.m_fInitE = 0.2f, l.m_set.m_fHighE = 0.6f, l.m_set.m_fLowE = 0.2f, l.m_set.m_fInitPN = 1;
    l.m_set.m_fScanRate = 0.1f, l.m_set.m_fSampleInterval = 0.001f, l.m_set.m_fSegments = 2;
    // Both segments are in range, but the five points all lie on the way up from 0.2 V. No segment
    // lines appear, since the segment separator is not switched on.
    l.m_iSegmentFrom = 1, l.m_iSegmentTo = 2;
    const float x[] = {0.2f, 0.201f, 0.202f, 0.203f, 0.204f};
    const float y[] = {1e-6f, 2e-6f, -3.5e-7f, 0.0f, 1.234e-5f};
    for (int i = 0; i < 5; ++i) l.m_pX[i] = x[i], l.m_pY[i] = y[i];
    const fs::path out = TempPath("cv.txt");
    l.m_strOutFile = out.string();
    ASSERT_EQ(l.WriteToFile(), 1);
    // Three parts, each closed by a blank line: header, parameters and column title. The rows come
    // last with no blank line after them. Parameters are printed in their shortest form, 1e-6, but
    // data values with three decimals, 1.000e-6.
    const std::string want = "July 5, 2018   09:03:07\r\n"
                             "Cyclic Voltammetry\r\n"
                             "File: /DATA/RUN1.BIN\r\n"
                             "Data Source:  Experiment\r\n"
                             "Instrument Model:  QRX" +
                             kWk60 +
                             "E\r\n"
                             "Header: run one\r\n"
                             "Note: \r\n"
                             "\r\n"
                             "Init E (V) = 0.2\r\n"
                             "High E (V) = 0.6\r\n"
                             "Low E (V) = 0.2\r\n"
                             "Init P/N = P\r\n"
                             "Scan Rate (V/s) = 0.1\r\n"
                             "Segment = 2\r\n"
                             "Sample Interval (V) = 0.001\r\n"
                             "Quiet Time (sec) = 2\r\n"
                             "Sensitivity (A/V) = 1e-6\r\n"
                             "\r\n"
                             "Potential/V, Current/A\r\n"
                             "\r\n"
                             "0.200, 1.000e-6\r\n"
                             "0.201, 2.000e-6\r\n"
                             "0.202, -3.500e-7\r\n"
                             "0.203, 0.000e+0\r\n"
                             "0.204, 1.234e-5\r\n";
    EXPECT_EQ(ReadBytes(out), want);
    fs::remove_all(out.parent_path());
}

// A four-point chronoamperogram with the charge column and the tab separator.
TEST(ListFiles, FourPointChronoamperogram)
{
    CListData l(64);
    l.m_iYear = 2021, l.m_iMonth = 9, l.m_iDay = 12, l.m_iHour = 14, l.m_iMinute = 30, l.m_iSecond = 0;
    l.m_iTechnique = 4;
    l.m_strDataFile = "/data/ca.bin";
    // No model suffix is set, so the number stands without a letter.
    l.m_iModel = kModelNumberWk60;
    l.m_bSrcExperiment = 1;
    l.m_strNote = "first try";
    l.m_bMemo = l.m_bParameters = l.m_bNumericData = 1;
    l.m_bCharge = 1;
    // The tab goes between the column names as well as between the values; the parameter lines
    // keep their " = ".
    l.m_iSeparator = 1;
    l.m_iPointCount = 4;
    ParamSet& d = l.m_set;
    d.m_fInitE = 0, d.m_fHighE = 0.5f, d.m_fLowE = 0, d.m_fInitPN = 1, d.m_fSegments = 1;
    d.m_fPulseWidth = 0.25f, d.m_fSampleInterval = 0.05f, d.m_fQuietTime = 2, d.m_fSensitivity = 1e-5f;
    const float x[] = {0.05f, 0.1f, 0.15f, 0.2f};
    const float y[] = {1e-4f, 5e-5f, 3.3e-5f, 2.5e-5f};
    for (int i = 0; i < 4; ++i) l.m_pX[i] = x[i], l.m_pY[i] = y[i];
    const fs::path out = TempPath("ca.txt");
    l.m_strOutFile = out.string();
    ASSERT_EQ(l.WriteToFile(), 1);
    // The charge column is the running sum of current times 0.05 s: 1e-4 A gives 5e-6 C, 5e-5 A
    // adds 2.5e-6 for 7.5e-6, 3.3e-5 A adds 1.65e-6 for 9.15e-6, and 2.5e-5 A adds 1.25e-6 for
    // 1.04e-5.
    const std::string want = "Sept. 12, 2021   14:30:00\r\n"
                             "Chronoamperometry\r\n"
                             "File: /DATA/CA.BIN\r\n"
                             "Data Source:  Experiment\r\n"
                             "Instrument Model:  QRX" +
                             kWk60 +
                             "\r\n"
                             "Header: \r\n"
                             "Note: first try\r\n"
                             "\r\n"
                             "Init E (V) = 0\r\n"
                             "High E (V) = 0.5\r\n"
                             "Low E (V) = 0\r\n"
                             "Init P/N = P\r\n"
                             "Step = 1\r\n"
                             "Pulse Width (sec) = 0.25\r\n"
                             "Sample Interval (s) = 0.05\r\n"
                             "Quiet Time (sec) = 2\r\n"
                             "Sensitivity (A/V) = 1e-5\r\n"
                             "\r\n"
                             "Time/sec\tCurrent/A\tCharge/C\r\n"
                             "\r\n"
                             "5.000e-2\t1.000e-4\t5.000e-6\r\n"
                             "1.000e-1\t5.000e-5\t7.500e-6\r\n"
                             "1.500e-1\t3.300e-5\t9.150e-6\r\n"
                             "2.000e-1\t2.500e-5\t1.040e-5\r\n";
    EXPECT_EQ(ReadBytes(out), want);
    fs::remove_all(out.parent_path());
}

// A three-point impedance spectrum from a simulation, smoothed, on a model other than Lx00.
TEST(ListFiles, ThreePointImpedance)
{
    CListData l(64);
    l.m_iYear = 2020, l.m_iMonth = 1, l.m_iDay = 1, l.m_iHour = 0, l.m_iMinute = 0, l.m_iSecond = 5;
    l.m_iTechnique = 14;
    l.m_strDataFile = "/data/imp.bin";
    l.m_iModel = kModelNumberWk60, l.m_iModelSuffix = 1;
    l.m_bSrcSimulation = 1;
    // The processing line goes between the instrument model and the header text.
    l.m_bProc[0] = 1;
    l.m_strHeader = "cell 2";
    l.m_bMemo = l.m_bParameters = l.m_bNumericData = 1;
    l.m_iPointCount = 3;
    ParamSet& d = l.m_set;
    // Mode 0 is listed as the bare line "Imp FT", without an equals sign or value.
    d.m_fInitE = 0, d.m_fHighFreq = 100000, d.m_fLowFreq = 1, d.m_nImpedanceMode = 0, d.m_fAmplitude = 0.005f;
    d.m_fQuietTime = 2;
    const float x[] = {100000, 1000, 1};
    const float zr[] = {3, 6, 100};
    const float zi[] = {-4, -8, -0.5f};
    // The imaginary part is the second curve and starts right after the three real values, at
    // index 3. The point count must be 3, or the rows would pair the wrong values.
    for (int i = 0; i < 3; ++i) l.m_pX[i] = x[i], l.m_pY[i] = zr[i], l.m_pY[3 + i] = zi[i];
    const fs::path out = TempPath("imp.txt");
    l.m_strOutFile = out.string();
    ASSERT_EQ(l.WriteToFile(), 1);
    // The second point has the modulus sqrt(36 + 64) = 10 and the same ratio as the first, hence
    // the same -53.1 degrees. In the third the small imaginary part vanishes in the modulus,
    // 1.000e+2, and shows only in the phase: atan(-0.005) is -0.3 degrees.
    const std::string want = "Jan. 1, 2020   00:00:05\r\n"
                             "A.C. Impedance\r\n"
                             "File: /DATA/IMP.BIN\r\n"
                             "Data Source:  Simulation\r\n"
                             "Instrument Model:  QRX" +
                             kWk60 +
                             "A\r\n"
                             "Data Proc:  Smoothing\r\n"
                             "Header: cell 2\r\n"
                             "Note: \r\n"
                             "\r\n"
                             "Init E (V) = 0\r\n"
                             "High Frequency (Hz) = 1e+5\r\n"
                             "Low Frequency (Hz) = 1\r\n"
                             "Imp FT\r\n"
                             "Amplitude (V) = 0.005\r\n"
                             "Quiet Time (sec) = 2\r\n"
                             "\r\n"
                             "Freq/Hz, Z'/ohm, Z\"/ohm, Z/ohm, Phase/deg\r\n"
                             "\r\n"
                             "1.000e+5, 3.000e+0, -4.000e+0, 5.000e+0, -53.1\r\n"
                             "1.000e+3, 6.000e+0, -8.000e+0, 1.000e+1, -53.1\r\n"
                             "1.000e+0, 1.000e+2, -5.000e-1, 1.000e+2, -0.3\r\n";
    EXPECT_EQ(ReadBytes(out), want);
    fs::remove_all(out.parent_path());
}

} // namespace
} // namespace qrx

namespace qrx {
namespace {

// The titles of every technique, plain, as the title tables state them.
TEST(ListColumns, PlainTitleOfEveryId)
{
    // The position in the array is the technique number, so an entry can't be moved or left out
    // without shifting the ones after it.
    const char* titles[45] = {
        "Potential/V, Current/A",                                    // 0
        "Potential/V, Current/A",                                    // 1
        "Potential/V, Current/A",                                    // 2
        "Potential/V, Current/A, log(i/A)",                          // 3
        "Time/sec, Current/A",                                       // 4
        "Time/sec, Charge/C",                                        // 5
        "Potential/V, Current/A",                                    // 6
        "Potential/V, Current/A",                                    // 7
        "Potential/V, Diff(i/A), For(i/A), Rev(i/A)",                // 8
        "Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A)", // 9
        "Potential/V, Total(i/A), In-phase(i/A), Out-of-phase(i/A)", // 10
        "Time/sec, Current/A",                                       // 11
        "Time/sec, Charge/C, Current/A",                             // 12
        "Potential/V, Current/A",                                    // 13
        "Freq/Hz, Z'/ohm, Z\"/ohm, Z/ohm, Phase/deg",                // 14
        "Time/sec, Potential/V",                                     // 15
        "Time/sec, Potential/V",                                     // 16
        "time/s, Z'/ohm, Z\"/ohm, Z/ohm, Phase/deg",                 // 17
        "Time/sec, Current/A",                                       // 18
        "Time/sec, Current/A",                                       // 19 (no increment)
        "Time/sec, Current/A",                                       // 20 (rows of two columns)
        "Time/sec, Potential/V",                                     // 21
        "Potential/V, Current/A",                                    // 22
        "Potential/V, Current/A",                                    // 23
        "Distance/um, Current/A",                                    // 24
        "Distance/um, Current/A",                                    // 25
        "Time/sec, Potential/V",                                     // 26
        "Potential/V, i/A__or__Time/sec, i/A",                       // 27
        "Potential/V, Z'/ohm, Z\"/ohm, Z/ohm, Phase/deg",            // 28
        "Time/sec, Current/A",                                       // 29
        "",                                                          // 30 (no QCM data)
        "Time/sec",                                                  // 31 (no sample widths)
        "Time/sec, Potential/V",                                     // 32
        "Time/sec, Current/A",                                       // 33
        "X/um, Y/um, On/Off",                                        // 34
        "Potential/V, Current/A",                                    // 35
        "Time/sec, Potential/V",                                     // 36
        "Time/sec, Current/A",                                       // 37
        "Time/sec, Current/A",                                       // 38
        "Potential/V, i/A",                                          // 39
        "Time/s, Distance/um, Voltage/V",                            // 40
        "Potential/V, Current/A",                                    // 41
        "Time/s, Distance/um, Current/V",                            // 42
        "Time/sec, Potential/V",                                     // 43
        "Time/sec, Current/A",                                       // 44
    };
    for (int id = 0; id <= 44; ++id) {
        // A new listing for each technique keeps options and sums from one case out of the next.
        DataListing l(id, {0.0f}, {0.0f});
        EXPECT_EQ(l.WriteDataColumns(), titles[id]) << id;
    }
    DataListing tpa(19, {0.0f}, {0.0f});
    // With a potential increment the first column is a potential; without one, as in the table, it
    // is time.
    tpa.m_set.m_fIncrE = 0.004f;
    EXPECT_EQ(tpa.WriteDataColumns(), "Potential/V, Current/A");
    DataListing steps(29, {0.0f}, {0.0f});
    steps.m_bProc[11] = 1;
    EXPECT_EQ(steps.WriteDataColumns(), "Time/sec, Current 1/A, Curren 2/A");
    // The flag is cleared so that the interval of 1234 is the sole reason for the same title
    // below.
    steps.m_bProc[11] = 0;
    steps.m_iTextInt = 1234;
    EXPECT_EQ(steps.WriteDataColumns(), "Time/sec, Current 1/A, Curren 2/A");
    DataListing battery(43, {0.0f}, {0.0f});
    // The battery flag replaces the two plain columns of technique 43 by ten.
    battery.m_bBatteryCp = 1;
    EXPECT_EQ(battery.WriteDataColumns(), "Time/sec, Potential/V, Step, Cycle, Current/A, ChargeCapacity(Ah), "
                                          "DischargeCapacity(Ah), ChargeEnergy(Wh), DischargeEnergy(Wh), dV/dt(V/s)");
}

// The title names as many columns as the row writes, for every technique and every
// combination of second channel, auxiliary signal, QCM frequency and resistance, charge and
// time that a data set can carry one at a time.
TEST(ListColumns, TitleFollowsTheRow)
{
    // Counts columns as tabs plus one, with 0 for an empty text. This works only because the
    // listings below use the tab separator, so the commas of the default form play no part.
    auto count = [](const std::string& text) {
        if (text.empty()) return 0;
        int n = 1;
        for (const char c : text) n += c == '\t';
        return n;
    };
    struct Flags {
        int second, aux, qcm, qcmRes, charge, time;
    };
    const Flags variants[] = {
        {0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0}, {0, 0, 1, 0, 0, 0}, {0, 0, 1, 1, 0, 0},
        {0, 0, 0, 0, 1, 0}, {0, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0}, {0, 1, 0, 0, 1, 0}, {0, 0, 1, 1, 1, 0},
    };
    for (int id = 0; id <= 44; ++id) {
        // Layouts of their own: the approach-curve literal, rows closed by a separator, the
        // image techniques, the sweep-step titles that name both readings, the battery test.
        if (id == 24 || id == 31 || id == 40 || id == 42 || id == 23 || id == 34 || id == 27) continue;
        for (const Flags& f : variants) {
            // With one point, the four values are the first points of four curves, so a second
            // channel, an auxiliary signal or QCM data find a value behind the current.
            DataListing l(id, {0.5f}, {1e-6f, 2e-6f, 3e-6f, 4e-6f});
            l.m_iPointCount = 1;
            l.m_iSeparator = 1;
            l.m_set.m_bSecondChannel = f.second, l.m_set.m_bAuxSignal = f.aux;
            l.m_set.m_bQcm = f.qcm, l.m_set.m_bQcmResistance = f.qcmRes;
            l.m_bCharge = f.charge, l.m_bTime = f.time;
            // Charge and time of a potential sweep come from the interval divided by the scan
            // rate, so the rate must not be zero here.
            l.m_set.m_fSampleInterval = 0.01f, l.m_set.m_fScanRate = 0.1f;
            const std::string title = l.WriteDataColumns();
            // An empty title means that this technique has no columns for the data, such as 30
            // without QCM, and there is no row to compare.
            if (title.empty()) continue;
            // The row is taken in its file form, because the screen form joins values with a comma
            // and blanks even when the separator is a tab.
            const std::string row = l.Row(0);
            EXPECT_EQ(count(title), count(row))
                << "id " << id << " second " << f.second << " aux " << f.aux << " qcm " << f.qcm << f.qcmRes
                << " charge " << f.charge << " time " << f.time << "\n  " << title << "\n  " << row;
        }
    }
}

// A two-segment voltammogram: the segment lines, and the segments outside From and To left out.
TEST(ListColumns, CyclicVoltammetrySegments)
{
    std::vector<float> x(10), y(10);
    // The potentials are 0, 1, 2, 3, 4, 3, 2, 1, 0 and -1 mV. With a high potential of 4 mV and 1
    // mV per point a segment is 4 points long, so points 0 to 3 are segment 1 and the turning
    // point, number 4, opens segment 2.
    for (int i = 0; i < 10; ++i) x[size_t(i)] = 0.001f * float(i < 4 ? i : 8 - i), y[size_t(i)] = 1e-6f * float(i + 1);
    auto listing = [&](int from, int to) {
        DataListing l(0, x, y);
        l.m_set.m_fInitE = 0, l.m_set.m_fHighE = 0.004f, l.m_set.m_fLowE = 0, l.m_set.m_fInitPN = 1;
        l.m_set.m_fSampleInterval = 0.001f, l.m_set.m_fScanRate = 0.1f;
        l.m_bMemo = 1;
        l.m_bSegmentSeparator = 1;
        l.m_iSegmentFrom = from, l.m_iSegmentTo = to;
        return l.Screen();
    };
    const std::vector<std::string> both = {
        "Potential/V, Current/A",
        "",
        "Segment 1:",
        "0.000,   1.000e-6",
        "0.001,   2.000e-6",
        "0.002,   3.000e-6",
        "0.003,   4.000e-6",
        "",
        "Segment 2:",
        "0.004,   5.000e-6",
        "0.003,   6.000e-6",
        "0.002,   7.000e-6",
        "0.001,   8.000e-6",
        "0.000,   9.000e-6",
        "-0.001,   1.000e-5",
    };
    EXPECT_EQ(listing(1, 2), both);
    // The blank line in front of a later segment is written even when the segment before it is
    // left out, so two blank lines follow the title.
    const std::vector<std::string> second = {
        "Potential/V, Current/A",
        "",
        "",
        "Segment 2:",
        "0.004,   5.000e-6",
        "0.003,   6.000e-6",
        "0.002,   7.000e-6",
        "0.001,   8.000e-6",
        "0.000,   9.000e-6",
        "-0.001,   1.000e-5",
    };
    EXPECT_EQ(listing(2, 2), second);
    // Title, blank line, heading and the four rows of segment 1. Nothing of segment 2 may follow,
    // not even its blank line.
    const std::vector<std::string> first(both.begin(), both.begin() + 7);
    EXPECT_EQ(listing(1, 1), first);
}

// A chronoamperometry file's step count becomes the step ends the listing marks: a count that
// is no number (or none) marks none, as one step does; a count beyond any run marks every step
// end in the data, as a run of more steps than the data hold does.
TEST(ListColumns, ChronoamperometryStepEndsOfAnyStepCount)
{
    auto listing = [](float segments) {
        DataListing l(TECH_CA, {0.01f, 0.02f, 0.03f, 0.04f, 0.05f, 0.06f}, {1e-6f, 2e-6f, 3e-6f, 4e-6f, 5e-6f, 6e-6f});
        l.m_set.m_fSampleInterval = 0.01f;
        // Six points in steps of three hold two steps, so the count of 3 used as the reference
        // below already exceeds the data.
        l.m_set.m_nPointsPerSegment = 3;
        l.m_set.m_fSegments = segments;
        l.m_bMemo = 1;
        l.m_bSegmentSeparator = 1;
        return l.Screen();
    };
    const std::vector<std::string> one = listing(1.0f), more = listing(3.0f);
    // The comparisons below mean something only if the two reference listings differ.
    ASSERT_NE(one, more);
    const float inf = std::numeric_limits<float>::infinity();
    for (float none : {std::numeric_limits<float>::quiet_NaN(), -inf, -0.0f, 0.0f, -3.7e28f})
        EXPECT_EQ(listing(none), one) << none;
    // Infinity, 3.4e38 and 2147483648 (2 to the power 31) are too large for a 32-bit int, so
    // converting them directly would be undefined. 1e9 does fit, but times 3 points per step it
    // makes 3e9, which does not.
    for (float every : {inf, 3.4e38f, 2147483648.0f, 1e9f}) EXPECT_EQ(listing(every), more) << every;
}

// Three-column impedance data in a file: no head, three columns.
TEST(ListColumns, ThreeColumnImpedanceFileHasNoHead)
{
    const fs::path out = TempPath("imp3.txt");
    DataListing l(14, {100.0f}, {3.0f, -4.0f});
    l.m_b3ColumnImpedance = 1;
    // Parameters are asked for, yet the expected file holds nothing but the row.
    l.m_bParameters = 1;
    l.m_bNumericData = 1;
    l.m_strOutFile = out.string();
    ASSERT_EQ(l.WriteToFile(), 1);
    EXPECT_EQ(ReadBytes(out), "1.000e+2, 3.000e+0, -4.000e+0\r\n");
    fs::remove_all(out.parent_path());
}

// Sweep-step functions with "Time" on and interval 2: the time grows by two sample periods of
// the segment from row to row; a step row shows the step potential.
TEST(ListColumns, SweepStepTimeColumn)
{
    DataListing l(27, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}, {1e-6f, 2e-6f, 3e-6f, 4e-6f, 5e-6f, 6e-6f});
    l.m_bTime = 1;
    l.m_iTextInt = 2;
    l.m_set.m_fSampleInterval = 0.001f;
    l.m_set.m_fRunTime = 0.5f;
    // In the sweep the time per point is 0.001 V over this rate of 0.1 V/s, or 0.01 s. At interval
    // 2 that makes 0.02 s for each listed row.
    l.m_fStepRate[0] = 0.1f;
    l.m_fStepE[0] = 0.7f;
    EXPECT_EQ(l.WriteDataColumns(), "Potential/V, Time/sec, i/A");
    // Points 1, 3 and 5 are the ones an interval of 2 lists. They must be formatted in this order,
    // since each row adds its time to the sum of the rows before it.
    EXPECT_EQ(l.Row(1), "2.000e-1, 2.000e-2, 2.000e-6");
    EXPECT_EQ(l.Row(3), "4.000e-1, 4.000e-2, 4.000e-6");
    // From here the row belongs to the first step. Its sample period is the 0.5 s of m_fRunTime,
    // so two periods add 1 s to the 0.04 s reached so far and give 1.04 s. The potential is the
    // step's 0.7 V and not the 0.6 stored for the point.
    l.m_iSsfSegment = 2;
    EXPECT_EQ(l.Row(5), "7.000e-1, 1.040e+0, 6.000e-6");
}

} // namespace
} // namespace qrx
