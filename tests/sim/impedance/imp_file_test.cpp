/*
 * Pins down the binary circuit format from two sides: bytes assembled by hand in Bytes and Element
 * are compared with what SerializeImpFile produces, and serialized or hand-patched bytes go
 * through ParseImpFile. SmallCircuit supplies the common starting point, two terminals joined
 * through one resistor, built directly in the tables with Link. The ImpFileRead fixture then takes
 * the same circuit through real files with SaveImpFile and ReadImpFile, which take their path from
 * m_strFileName and report failure through message boxes captured by the recording host. Its tests
 * share one directory that is not emptied between runs, so they use different file names.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "sim/impedance/imp_file.h"
#include "sim/impedance/imp_sim.h"
#include "support/recording_message_box_host.h"

namespace qrx {
namespace {

namespace fs = std::filesystem;

// A little-endian writer for hand-made fixtures, independent of the code under test.
struct Bytes {
    std::string s;
    Bytes& I(int32_t v)
    {
        // The cast to unsigned keeps the shift free of sign extension, and the loop fixes the byte
        // order whatever the machine's own: 1003 is 0x3EB and comes out as EB 03 00 00.
        for (int k = 0; k < 4; ++k) s.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * k)));
        return *this;
    }
    Bytes& F(float v)
    {
        int32_t bits;
        // Copying the bit pattern makes the comparison exact, so a float such as 1e-20f must match
        // bit for bit and not merely after rounding.
        std::memcpy(&bits, &v, 4);
        return I(bits);
    }
    Bytes& Raw(const std::string& t, size_t width)
    {
        std::string padded = t;
        // resize pads short text with zeros but also cuts longer text to width. The 11-character
        // signature written with width 11 therefore has no terminating zero.
        padded.resize(width, '\0');
        s += padded;
        return *this;
    }
    Bytes& Zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
};

fs::path TempDir()
{
    const char* base = std::getenv("QRX_TEST_TMP");
    fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / "imp_file_test";
    // Succeeds quietly when the directory is already there, so each test can call this without
    // caring which ran first.
    fs::create_directories(dir);
    return dir;
}

void WriteBytes(const fs::path& p, const std::string& bytes)
{
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before the caller reads it.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Joins two element ends without the editor's checks. The sign picks the end: positive is an
// element's right end, negative its left. Link(sim, 1, -3) puts -3 in element 1's right list, 1 in
// element 3's left list, and adds the wire 1 to -3. Both lists and the wire table count from 1,
// which is why the counters are incremented before use. The wire's route is left for the caller to
// fill in.
void Link(CImpSim& sim, int a, int b)
{
    auto add = [&](int end, int other) {
        CImpElement& e = sim.m_elements[std::abs(end)];
        if (end > 0) e.m_nRight[++e.m_nRightCount] = other;
        else e.m_nLeft[++e.m_nLeftCount] = other;
    };
    add(a, b);
    add(b, a);
    CImpWire& w = sim.m_wires[++sim.m_nWires];
    w.m_nFrom = a;
    w.m_nTo = b;
}

// Left terminal - R 100 ohm at (1000, 5000) - right terminal.
std::unique_ptr<CImpSim> SmallCircuit()
{
    auto sim = std::make_unique<CImpSim>();
    // AddElement takes the type from the pending command; 6 gives the resistor. It becomes element
    // 3 because 1 and 2 are the terminals.
    sim->m_nPendingCommand = 6;
    sim->AddElement();
    CImpElement& r = sim->m_elements[3];
    r.m_nX = 1000;
    r.m_nY = 5000;
    r.m_fValue[0] = 100;
    ResetElementBounds(r);
    Link(*sim, 1, -3);
    Link(*sim, 3, -2);
    // With a point count of 1, slots 0 and 1 hold the route's points, while slot 20 holds the far
    // end, here the resistor's position. The second wire keeps an empty route, so the golden bytes
    // cover both cases.
    sim->m_wires[1].m_nPoints = 1;
    sim->m_wires[1].m_nPx = {700, 850};
    sim->m_wires[1].m_nPy = {5000, 5000};
    sim->m_wires[1].m_nPx[20] = 1000;
    sim->m_wires[1].m_nPy[20] = 5000;
    return sim;
}

// The element record as the layout table gives it.
void Element(Bytes& b, const std::string& name, int type, int x, int y, int params, std::array<float, 5> values,
             int free, std::array<uint8_t, 5> fixed, std::array<float, 5> lower, std::array<float, 5> upper,
             std::vector<int> left, std::vector<int> right)
{
    // One record takes 276 bytes: 28 up to here, 20 for the values, 4 for the free count, 8 for
    // the flags with their padding, 40 for the bounds, 8 for the two floats after them, and 84 for
    // each link list.
    b.Raw(name, 12).I(type).I(x).I(y).I(params);
    for (float v : values) b.F(v);
    b.I(free);
    for (uint8_t f : fixed) b.s.push_back(static_cast<char>(f));
    // The five one-byte flags are padded to eight so that the floats after them start on a
    // multiple of four.
    b.Zeros(3);
    for (float v : lower) b.F(v);
    for (float v : upper) b.F(v);
    b.F(0).F(0);
    // Slot 0 of a link list is written as zero, since links start at slot 1. All 19 usable slots
    // are always present, whatever the count, which keeps the record size constant.
    b.I(static_cast<int>(left.size())).I(0);
    for (int k = 1; k < 20; ++k) b.I(k <= static_cast<int>(left.size()) ? left[k - 1] : 0);
    b.I(static_cast<int>(right.size())).I(0);
    for (int k = 1; k < 20; ++k) b.I(k <= static_cast<int>(right.size()) ? right[k - 1] : 0);
}

TEST(ImpFile, SmallCircuitHasTheGoldenBytes)
{
    const auto sim = SmallCircuit();
    Bytes b;
    b.Raw("QRX_imp_sim", 11).I(2);
    b.I(1).I(-3).I(1).I(700).I(5000).I(850).I(5000);
    // Unused route slots 2 to 19 are written too, followed by slot 20 with the far end. A wire
    // thus always takes 12 + 21 * 8 = 180 bytes.
    for (int k = 2; k < 20; ++k) b.I(0).I(0);
    b.I(1000).I(5000);
    b.I(3).I(-2).I(0).Zeros(21 * 8);
    // The element word carries the format version and the count together: 1 * 1000 + 3 elements.
    b.I(1003);
    // Parameters a type does not use have a lower bound above the upper one, 1e20 against 1e-20.
    // The terminals show this in all five slots, the resistor in the last four.
    const std::array<float, 5> empty{1e20f, 1e20f, 1e20f, 1e20f, 1e20f};
    const std::array<float, 5> emptyUp{1e-20f, 1e-20f, 1e-20f, 1e-20f, 1e-20f};
    Element(b, "", 0, 300, 5000, 1, {0, 0.5f, 0, 0, 0}, 1, {}, empty, emptyUp, {}, {-3});
    Element(b, "", 0, 9600, 5000, 1, {0, 0.5f, 0, 0, 0}, 1, {}, empty, emptyUp, {3}, {});
    Element(b, "R", 1, 1000, 5000, 1, {100, 0, 0, 0, 0}, 1, {}, {0.001f, 1e20f, 1e20f, 1e20f, 1e20f},
            {1e12f, 1e-20f, 1e-20f, 1e-20f, 1e-20f}, {1}, {-2});
    ASSERT_EQ(b.s.size(), 19u + 2 * 180 + 3 * 276);
    EXPECT_EQ(SerializeImpFile(*sim), b.s);
}

TEST(ImpFile, BothVersionsRoundTrip)
{
    auto sim = SmallCircuit();
    // Nine commands on top of the three existing elements give elements 4 to 12, so the link to
    // -12 below reaches the last of them. Position and impedance are set to nonzero values so that
    // a dropped or swapped field shows up.
    for (int cmd : {7, 8, 9, 10, 31, 32, 33, 34, 35}) {
        sim->m_nPendingCommand = cmd;
        ASSERT_EQ(sim->AddElement(), 1);
        CImpElement& e = sim->m_elements[sim->m_nElements];
        e.m_nX = 100 * cmd;
        e.m_nY = 2000 + cmd;
        e.m_fZRe = 1.5f;
        e.m_fZIm = -2.5f;
    }
    Link(*sim, 4, -5);
    Link(*sim, 5, -12);

    // Version 1 keeps every field.
    ImpCircuit back;
    back.Clear();
    int version = -1;
    ASSERT_EQ(ParseImpFile(SerializeImpFile(*sim, 1), back, &version), ImpFileStatus::Ok);
    EXPECT_EQ(version, 1);
    EXPECT_TRUE(back == static_cast<const ImpCircuit&>(*sim));

    // Version 0 keeps the fields of its layout; the rest comes from the old-record rules.
    ASSERT_EQ(ParseImpFile(SerializeImpFile(*sim, 0), back, &version), ImpFileStatus::Ok);
    EXPECT_EQ(version, 0);
    EXPECT_EQ(back.m_nElements, sim->m_nElements);
    EXPECT_EQ(back.m_nWires, sim->m_nWires);
    // Wire records are the same in both layouts, so they are compared whole; elements need the
    // field-by-field check.
    for (int k = 1; k <= back.m_nWires; ++k) EXPECT_EQ(back.m_wires[k], sim->m_wires[k]);
    for (int k = 1; k <= back.m_nElements; ++k) {
        const CImpElement& a = back.m_elements[k];
        const CImpElement& want = sim->m_elements[k];
        EXPECT_EQ(a.Name(), want.Name());
        EXPECT_EQ(a.m_nType, want.m_nType);
        EXPECT_EQ(a.m_nX, want.m_nX);
        EXPECT_EQ(a.m_nY, want.m_nY);
        EXPECT_EQ(a.m_fValue[0], want.m_fValue[0]);
        EXPECT_EQ(a.m_fValue[1], want.m_fValue[1]);
        EXPECT_EQ(a.m_fZRe, want.m_fZRe);
        EXPECT_EQ(a.m_fLower[0], want.m_fLower[0]);
        EXPECT_EQ(a.m_fUpper[0], want.m_fUpper[0]);
        EXPECT_EQ(a.m_nLeft, want.m_nLeft);
        EXPECT_EQ(a.m_nRight, want.m_nRight);
        // The old layout has no words for the free count or the fixed flags. Without a mark in the
        // name, the first parameter reads back as free and the second as fixed, whatever the type.
        EXPECT_EQ(a.m_nFree, 1);
        EXPECT_EQ(a.m_bFixed[0], 0);
        EXPECT_EQ(a.m_bFixed[1], 1);
    }
    // The parameter count is not stored in the old record either, so it has to follow from the
    // type.
    EXPECT_EQ(back.m_elements[3].m_nParams, 1); // R
    EXPECT_EQ(back.m_elements[7].m_nParams, 2); // Q
    EXPECT_EQ(back.m_elements[8].m_nParams, 3); // CC
}

TEST(ImpFile, ElementWordSelectsTheVersion)
{
    const auto sim = SmallCircuit();
    std::string v1 = SerializeImpFile(*sim, 1);
    // Signature 11, wire count 4 and two wires of 180 bytes put the element word at offset 375.
    const size_t word = 15 + 180 * 2;
    struct Case {
        int32_t word;
        size_t recordBytes;
        ImpFileStatus status;
    };
    // The word splits into word / 1000 and word % 1000, both truncating toward zero: -1003 fails
    // on version -1, while -5 passes as version 0 and fails on its count. Counts must lie between
    // the 2 terminals and 20, so 1001 and 1021 are refused.
    const Case cases[] = {
        {1003, 276, ImpFileStatus::Ok},         {3, 216, ImpFileStatus::Ok},
        {2003, 276, ImpFileStatus::BadVersion}, {-1003, 276, ImpFileStatus::BadVersion},
        {1021, 276, ImpFileStatus::BadCounts},  {1001, 276, ImpFileStatus::BadCounts},
        {-5, 276, ImpFileStatus::BadCounts},
    };
    for (const Case& c : cases) {
        std::string bytes = v1.substr(0, word);
        Bytes w;
        w.I(c.word);
        bytes += w.s;
        // Zero-filled records of the right size are enough, because only the element word differs
        // between the cases.
        bytes += std::string(3 * c.recordBytes, '\0');
        ImpCircuit circuit;
        circuit.Clear();
        EXPECT_EQ(ParseImpFile(bytes, circuit), c.status) << c.word;
    }
}

TEST(ImpFile, OldRecordWithFixedMark)
{
    Bytes b;
    b.Raw("QRX_imp_sim", 11).I(0).I(3);
    for (int k = 1; k <= 3; ++k) {
        std::string name = k == 3 ? std::string("R") : std::string();
        name.resize(12, '\0');
        // A 'T' in byte 10 of the name marks the first parameter as fixed in the old layout.
        // Parsing turns it into the flag and clears the byte, so it never becomes part of the
        // name.
        if (k == 3) name[10] = 'T';
        b.Raw(name, 12).I(k == 3 ? 1 : 0).I(500).I(600).F(47).F(0.25f).F(0).F(0).F(1).F(2).I(0);
        b.Zeros(80).I(0).Zeros(80);
    }
    ImpCircuit c;
    c.Clear();
    ASSERT_EQ(ParseImpFile(b.s, c), ImpFileStatus::Ok);
    const CImpElement& r = c.m_elements[3];
    EXPECT_EQ(r.Name(), "R");
    EXPECT_EQ(r.m_szName[10], 0);
    EXPECT_EQ(r.m_bFixed[0], 1);
    EXPECT_EQ(r.m_nFree, 0);
    EXPECT_EQ(r.m_fValue[0], 47.0f);
    EXPECT_EQ(r.m_fValue[1], 0.25f);
    // ParseImpFile keeps the stored bounds 1 and 2 although the parameter is fixed at 47. Closing
    // the bounds on a fixed value is seen only through ReadImpFile, in the save and read test
    // below.
    EXPECT_EQ(r.m_fLower[0], 1.0f);
    EXPECT_EQ(r.m_fUpper[0], 2.0f);
}

class ImpFileRead : public ::testing::Test {
protected:
    testing_support::RecordingHost host;
    std::unique_ptr<CImpSim> sim = SmallCircuit();
    fs::path dir = TempDir();
};

TEST_F(ImpFileRead, SaveThenReadRestoresTheCircuitAndItsBounds)
{
    const fs::path path = dir / "small.imp";
    sim->m_strFileName = path.string();
    // A fixed value gets equal bounds on reading; free ones the type's bounds.
    sim->m_nPendingCommand = 9; // Warburg
    sim->AddElement();
    sim->m_elements[4].m_bFixed[0] = 1;
    sim->m_elements[4].m_nFree = 0;
    sim->m_elements[4].m_fValue[0] = 3e-4f;
    ASSERT_EQ(sim->SaveImpFile(), 1);
    EXPECT_EQ(ReadAll(path), SerializeImpFile(*sim));
    EXPECT_EQ(ReadAll(path).substr(0, 11), "QRX_imp_sim");

    auto other = std::make_unique<CImpSim>();
    other->m_strFileName = path.string();
    // A selection made in the previous circuit could point at a different element after loading,
    // so reading must reset it to 0.
    other->m_editor.selectedElement = 3;
    ASSERT_EQ(other->ReadImpFile(), 1);
    EXPECT_TRUE(host.shown.empty());
    EXPECT_EQ(other->m_nElements, 4);
    EXPECT_EQ(other->m_nWires, 2);
    EXPECT_EQ(other->m_elements[3].m_fValue[0], 100.0f);
    EXPECT_EQ(other->m_fSavedValue[3][0], 100.0f);
    EXPECT_EQ(other->m_elements[3].m_fLower[0], 0.001f);
    EXPECT_EQ(other->m_elements[4].m_fLower[0], 3e-4f);
    EXPECT_EQ(other->m_elements[4].m_fUpper[0], 3e-4f);
    EXPECT_EQ(other->m_editor.selectedElement, 0);
}

TEST_F(ImpFileRead, RefusedFilesLeaveTheCircuitUntouched)
{
    const std::string good = SerializeImpFile(*sim);
    // Overwrites one four-byte word of a valid file, leaving its length alone, so each patched
    // case is refused for that value and not for a wrong size.
    auto patched = [&](size_t offset, int32_t value) {
        std::string s = good;
        Bytes b;
        b.I(value);
        s.replace(offset, 4, b.s);
        return s;
    };
    // The extra 4 bytes over the element word's offset are the word itself. Within a record the
    // left count is at 108 and the first left link at 116; adding 276 aims both patches at element
    // 2, the right terminal.
    const size_t firstElement = 19 + 2 * 180;
    const std::pair<const char*, std::string> files[] = {
        {"bad signature", "QRX_imp_sjm" + good.substr(11)},
        {"empty", ""},
        {"signature only", good.substr(0, 11)},
        {"41 wires", patched(11, 41)},
        {"negative wires", patched(11, -1)},
        {"21 elements", patched(15 + 360, 1021)},
        {"version 2", patched(15 + 360, 2003)},
        {"short wires", good.substr(0, 15 + 200)},
        {"short elements", good.substr(0, good.size() - 1)},
        {"link count 20", patched(firstElement + 276 + 108, 20)},
        {"route points 25", patched(15 + 8, 25)},
        {"wire end 21", patched(15 + 4, -21)},
        {"link to element 99", patched(firstElement + 276 + 116, 99)},
    };
    // Copies only the ImpCircuit base part, so the comparison covers the circuit and not the file
    // name or editor state.
    const ImpCircuit before = *sim;
    sim->m_strFileName = (dir / "refused.imp").string();
    for (const auto& [what, bytes] : files) {
        WriteBytes(dir / "refused.imp", bytes);
        host.shown.clear();
        EXPECT_EQ(sim->ReadImpFile(), 0) << what;
        EXPECT_EQ(host.LastText(), "It is not ImpSim file!") << what;
        EXPECT_EQ(host.LastCaption(), "ERROR");
        EXPECT_TRUE(static_cast<const ImpCircuit&>(*sim) == before) << what;
    }
    sim->m_strFileName = (dir / "missing.imp").string();
    EXPECT_EQ(sim->ReadImpFile(), 0);
    EXPECT_EQ(host.LastText(), "This file is not exist!");
    EXPECT_TRUE(static_cast<const ImpCircuit&>(*sim) == before);
}

TEST_F(ImpFileRead, EmptyCircuitReadsBackWithBothTerminals)
{
    auto empty = std::make_unique<CImpSim>();
    empty->m_strFileName = (dir / "empty.imp").string();
    ASSERT_EQ(empty->SaveImpFile(), 1);
    // The target already holds three elements and two wires, so the counts below prove that
    // reading replaces the circuit and does not add to it.
    sim->m_strFileName = empty->m_strFileName;
    ASSERT_EQ(sim->ReadImpFile(), 1);
    EXPECT_EQ(sim->m_nElements, 2);
    EXPECT_EQ(sim->m_nWires, 0);
    EXPECT_EQ(sim->m_elements[1].m_nX, 300);
    EXPECT_EQ(sim->m_elements[2].m_nX, 9600);
}

TEST_F(ImpFileRead, FailedSaveKeepsTheOldFile)
{
    sim->m_strFileName = (dir / "no-such-folder" / "x.imp").string();
    EXPECT_EQ(sim->SaveImpFile(), 0);
    EXPECT_EQ(host.LastText(),
              "Can not open file for write.\nFile: " + sim->m_strFileName + "\nNo such file or directory");

    // A write that fails half-way, for every user (root too): the file size limit lets only
    // the first 16 bytes of the new file be written.
    const fs::path path = dir / "kept.imp";
    WriteBytes(path, "old");
    sim->m_strFileName = path.string();
    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    // Going over the file size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write fails with an error that SaveImpFile can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = before;
    // Only the soft limit is lowered; the untouched hard limit lets the process raise it again
    // without privileges.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The result is kept and checked only after the limit and the signal handler are back, so a
    // failed check cannot leave the other tests under the 16-byte limit.
    const int saved = sim->SaveImpFile();
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(host.LastText(), "Can not open file for write.\nFile: " + path.string() + "\nFile too large");
    EXPECT_EQ(ReadAll(path), "old");
    // No half-written temporary file is left beside it.
    int files = 0;
    // Matching on the prefix counts the kept file itself plus any leftover whose name extends it,
    // so exactly one is expected.
    for (const auto& entry : fs::directory_iterator(dir))
        files += entry.path().filename().string().starts_with("kept.imp") ? 1 : 0;
    EXPECT_EQ(files, 1);
}

} // namespace
} // namespace qrx
