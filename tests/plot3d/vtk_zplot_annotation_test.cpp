// The panel text of the interactive impedance plot and the scale that draws its box as a cube.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/lb_doc.h"
#include "link/protocol_constants.h"
#include "plot3d/vtk_pipeline_zplot.h"
#include "plot3d/vtk_zplot_annotation.h"

namespace qrx {
namespace {

// A sweep from 100 kHz down to 0.05 Hz measured on 5 Jan 2024 at 09:07:03.
ZplotAnnotationInput Sweep()
{
    ZplotAnnotationInput a;
    a.year = 2024;
    a.month = 1;
    a.day = 5;
    a.hour = 9;
    a.minute = 7;
    a.second = 3;
    a.techText = "IMP";
    a.fileName = "cell.bin";
    a.initE = 0.25f;
    a.highFreq = 100000;
    a.lowFreq = 0.05f;
    a.amplitude = 0.005f;
    a.quietTime = 2;
    a.measTime = 0.4f;
    // The five counts all differ, so a count printed beside the wrong band shows up. Index 0
    // belongs to 1-10 Hz, and each further index to the decade below, down to .0001-.001 Hz at
    // index 4.
    a.cycles[0] = 3;
    a.cycles[1] = 4;
    a.cycles[2] = 5;
    a.cycles[3] = 6;
    a.cycles[4] = 7;
    return a;
}

// A plain substring search: it also matches inside a longer line, so callers put "\n" around the
// text where the line's ends matter.
bool Has(const std::string& text, const std::string& line) { return text.find(line) != std::string::npos; }

TEST(ZplotAnnotation, AWholeTextLineByLine)
{
    // The whole text is compared, so order, zero padding of the time and the absence of a final
    // newline all count. With a low end of 0.05 Hz the cycle lines stop at the .01-.1 band, and
    // the 1-10 Hz band is left out although the sweep crosses it.
    const std::string expected = "Jan. 5, 2024   09:07:03\n"
                                 "Tech: IMP\n"
                                 "File: cell.bin\n"
                                 "Init E (V) = 0.25\n"
                                 "High Freq (Hz) = 100000\n"
                                 "Low Freq (Hz) = 0.05\n"
                                 "Imp FT\n"
                                 "Amplitude (V) = 0.005\n"
                                 "Quiet Time (s) = 2\n"
                                 "Cycles (.1-1Hz) = 4\n"
                                 "Cycles (.01-.1Hz) = 5";
    EXPECT_EQ(ZplotAnnotationText(Sweep()), expected);

    // The instrument that measures by time: no mode line, the measuring time, and the cycles
    // of the 1-10 Hz band as well.
    ZplotAnnotationInput lx = Sweep();
    lx.modelLx00 = true;
    const std::string expectedLx = "Jan. 5, 2024   09:07:03\n"
                                   "Tech: IMP\n"
                                   "File: cell.bin\n"
                                   "Init E (V) = 0.25\n"
                                   "High Freq (Hz) = 100000\n"
                                   "Low Freq (Hz) = 0.05\n"
                                   "Amplitude (V) = 0.005\n"
                                   "Quiet Time (s) = 2\n"
                                   "Meas Time (sec) = 0.4\n"
                                   "Cycles (1-10Hz) = 3\n"
                                   "Cycles (.1-1Hz) = 4\n"
                                   "Cycles (.01-.1Hz) = 5";
    EXPECT_EQ(ZplotAnnotationText(lx), expectedLx);
}

// Each row changes one aspect of a fresh Sweep, then names a piece of text that must appear and
// one that must not.
TEST(ZplotAnnotation, DatesModesAndOptionalLines)
{
    struct Case {
        const char* what;
        // The lambdas in the table capture nothing, so they convert to this plain function
        // pointer.
        void (*change)(ZplotAnnotationInput&);
        const char* present;
        const char* absent;
    };
    // Where `present` runs across line ends it also fixes the order of neighbouring lines, as with
    // the RDE rate between amplitude and quiet time. The "~" row has nothing particular to
    // exclude. The cycle rows show that the bands follow the sweep: down to 0.0005 Hz brings in
    // counts 6 and 7, while 0.5 to 0.2 Hz leaves only the .1-1 Hz line after the quiet time.
    const Case cases[] = {
        {"month 13", [](ZplotAnnotationInput& a) { a.month = 13; }, "month? 5, 2024   09:07:03", "Jan."},
        {"month 0", [](ZplotAnnotationInput& a) { a.month = 0; }, "month? 5", "Jan."},
        {"December", [](ZplotAnnotationInput& a) { a.month = 12; }, "Dec. 5, 2024", "month?"},
        {"September", [](ZplotAnnotationInput& a) { a.month = 9; }, "Sept. 5", "month?"},
        {"mode SF", [](ZplotAnnotationInput& a) { a.impMode = 1; }, "\nImp SF\n", "Imp FT"},
        {"mode GS", [](ZplotAnnotationInput& a) { a.impMode = 2; }, "\nImp GS\n", "Imp FT"},
        {"other mode, FT",
         [](ZplotAnnotationInput& a) {
             // For a mode outside the named ones, ftFlag picks the line: 7 with the flag set gives
             // FT, and -1 in the next row, with the flag left alone, gives SF.
             a.impMode = 7;
             a.ftFlag = 1;
         },
         "\nImp FT\n", "Imp SF"},
        {"other mode, no FT", [](ZplotAnnotationInput& a) { a.impMode = -1; }, "\nImp SF\n", "Imp FT"},
        {"rotating at 500", [](ZplotAnnotationInput& a) { a.rdeOn = 1, a.rdeRate = 500; },
         "Amplitude (V) = 0.005\nRDE Rate (rpm) = 500\nQuiet", "~"},
        {"rotating slower than 10", [](ZplotAnnotationInput& a) { a.rdeOn = 1, a.rdeRate = 9; }, "Quiet", "RDE"},
        {"rate without control", [](ZplotAnnotationInput& a) { a.rdeRate = 500; }, "Quiet", "RDE"},
        {"Ru", [](ZplotAnnotationInput& a) { a.ruCorr = 12.5f; }, "\nRu Corr (ohm) = 12.5\nQuiet", "Cd Corr"},
        {"Cd", [](ZplotAnnotationInput& a) { a.cdCorr = 1e-6f; }, "\nCd Corr (ohm) = 1e-006\nQuiet", "Ru Corr"},
        {"no Lx00, high above 10", [](ZplotAnnotationInput&) {}, "Quiet", "Meas Time"},
        {"down to 0.0005 Hz", [](ZplotAnnotationInput& a) { a.lowFreq = 0.0005f; },
         "\nCycles (.001-.01Hz) = 6\nCycles (.0001-.001Hz) = 7", "1-10Hz"},
        {"0.5 to 0.2 Hz", [](ZplotAnnotationInput& a) { a.highFreq = 0.5f, a.lowFreq = 0.2f; },
         "Quiet Time (s) = 2\nCycles (.1-1Hz) = 4", "Cycles (.01"},
    };
    for (const Case& c : cases) {
        // A new Sweep for every row keeps one row's change from reaching the next.
        ZplotAnnotationInput a = Sweep();
        c.change(a);
        const std::string text = ZplotAnnotationText(a);
        EXPECT_TRUE(Has(text, c.present)) << c.what << ":\n" << text;
        EXPECT_FALSE(Has(text, c.absent)) << c.what << ":\n" << text;
    }
    // The date line starts the text.
    ZplotAnnotationInput a = Sweep();
    // rfind with position 0 can match only at the very start, so a result of 0 means the text
    // begins with "month?".
    a.month = 13;
    EXPECT_EQ(ZplotAnnotationText(a).rfind("month?", 0), 0u);
}

// Long names must not be cut or run into their neighbours, so each search includes the start of
// the following line, and the last cycle line must still be there.
TEST(ZplotAnnotation, LongTextsArriveWhole)
{
    ZplotAnnotationInput a = Sweep();
    a.fileName = std::string(1000, 'f');
    a.techText = std::string(300, 't');
    const std::string text = ZplotAnnotationText(a);
    EXPECT_TRUE(Has(text, "\nFile: " + a.fileName + "\nInit E"));
    EXPECT_TRUE(Has(text, "\nTech: " + a.techText + "\nFile"));
    EXPECT_TRUE(Has(text, "Cycles (.01-.1Hz) = 5"));
}

// The present and displayed sets are given different values, so each check tells which one was
// read. The numbers come from the displayed set, but outside printing the technique text comes
// from the present set and the file name from the document's title.
TEST(ZplotAnnotation, TheDocumentGivesTheDisplayedValuesAndItsTexts)
{
    CLbDoc doc;
    doc.SetTitle("present.bin");
    ParamSet& d = doc.m_displayedParams;
    doc.m_presentParams.m_strTechAbbrev = "IMP";
    d.m_strTechAbbrev = "IMPT";
    d.m_nRunYear = 2023;
    d.m_nRunMonth = 6;
    d.m_fInitE = 0.1f;
    d.m_fHighFreq = 1000;
    d.m_fLowFreq = 1;
    // The document's cycle slots 5 and 9 are checked against entries 0 and 4 of the annotation,
    // the two ends of its five bands.
    d.m_fCycles[5] = 11;
    d.m_fCycles[9] = 15;
    d.m_bRotateDuringRun = 1;
    d.m_fRdeRate = 400;
    d.m_nImpedanceMode = 2;
    doc.m_presentParams.m_fInitE = 9; // the present set is not what is shown
    doc.m_nModel = kModelNumberLx00;
    // Set before the first reading, to show that the print name is ignored until m_bPrintingFiles
    // is on.
    doc.m_strPrintFileName = "printed";

    ZplotAnnotationInput a = ZplotAnnotationOf(doc);
    EXPECT_EQ(a.year, 2023);
    EXPECT_EQ(a.month, 6);
    EXPECT_EQ(a.initE, 0.1f);
    EXPECT_EQ(a.highFreq, 1000);
    EXPECT_EQ(a.cycles[0], 11);
    EXPECT_EQ(a.cycles[4], 15);
    EXPECT_EQ(a.rdeOn, 1);
    EXPECT_EQ(a.rdeRate, 400);
    EXPECT_EQ(a.impMode, 2);
    EXPECT_TRUE(a.modelLx00);
    EXPECT_EQ(a.techText, "IMP");
    EXPECT_EQ(a.fileName, "present.bin");

    // During Print Multiple Files the texts are those of the file being printed.
    doc.m_bPrintingFiles = 1;
    // The annotation is a snapshot held by value, so it has to be taken again after the document
    // changes. Now the technique comes from the displayed set and the file name from the print
    // name.
    a = ZplotAnnotationOf(doc);
    EXPECT_EQ(a.techText, "IMPT");
    EXPECT_EQ(a.fileName, "printed");
    doc.m_nModel = kModelNumberWk60;
    EXPECT_FALSE(ZplotAnnotationOf(doc).modelLx00);
}

TEST(ZplotBoxScale, TheBoxBecomesACubeAndAFlatSideStaysUnscaled)
{
    struct Case {
        // `b` holds the low and high end of each axis in turn, and `s` the expected factor for
        // each axis.
        double b[6];
        double s[3];
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Each factor is the first axis's length divided by the axis's own. In the first row the sides
    // are 10, 2 and 5, giving 1, 5 and 2. A side of zero length gets 1 instead of a division by
    // zero, and if the first side is flat, all three stay 1. An infinite side also gets 1, where
    // plain division would give 10 / inf = 0 and collapse the axis.
    const Case cases[] = {
        {{0, 10, 1, 3, -1, 4}, {1, 5, 2}}, {{-5, 5, 0, 100, 0, 0.5}, {1, 0.1, 20}}, {{0, 10, 3, 3, -1, 4}, {1, 1, 2}},
        {{0, 10, 1, 3, 2, 2}, {1, 5, 1}},  {{0, 0, 1, 3, 2, 4}, {1, 1, 1}},         {{0, 10, 0, inf, 0, 5}, {1, 1, 2}},
    };
    for (const Case& c : cases) {
        double s[3];
        ZplotBoxScale(c.b, s);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so a factor such as 0.1, which
        // has no exact binary form, need not match bit for bit.
        for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(s[k], c.s[k]) << c.b[0] << ".." << c.b[1] << " axis " << k;
    }
}

} // namespace
} // namespace qrx
