// Commands that change the point count carry every curve of the data set. Files of each
// layout (one curve with extra points behind it, a second curve with the extra points kept
// apart, QCM frequency and resistance, the fourth signal of technique 43, a cyclic
// voltammogram with its QCM curve) are opened; Data Point Removing or Interpolation runs with
// override; the data are saved and the stored values read from the file's bytes: every curve
// is the transformed original, the extra points keep all their values, the header counts
// what the file holds. A command whose result does not fit changes nothing and says why.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/bin_fixture.h"
#include "processing/commands/proc_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using test::ProcFixture;

// One stored value of a point: its array (X, Y, Z the third signal, W the fourth) and curve.
struct Slot {
    char array;
    int curve;
};

struct Layout {
    const char* name;
    int technique;
    std::vector<int> options;
    int extra;
    bool Has(int option) const { return std::find(options.begin(), options.end(), option) != options.end(); }
};

const Layout kLayouts[] = {
    {"t15 extra points behind the curve (55)", TECH_CP, {55}, 4},
    {"t15 second signal, extra points apart (36 + 55)", TECH_CP, {36, 55}, 4},
    {"t15 second signal (36)", TECH_CP, {36}, 0},
    {"t15 QCM frequency and resistance (55 + 57 + 58)", TECH_CP, {55, 57, 58}, 4},
    {"t43 fourth signal", TECH_ICHRG, {}, 0},
    {"t43 fourth signal, E 4", TECH_ICHRG, {}, 4},
    {"CV with QCM frequency (57)", TECH_CV, {57}, 0},
};

// The values stored for each point, as the format's point layout orders them: technique 43
// X0, Y0, W0; the others (XS+: X0, (S2: X1)), (YS: Y0, (S2: Y1), (Z: Z0), (technique 15 and
// Z: Z1)), S2 being option 36, 54 or 57 and Z option 58.
std::vector<Slot> PointValues(const Layout& l, bool xStored)
{
    if (l.technique == TECH_ICHRG) return {{'X', 0}, {'Y', 0}, {'W', 0}};
    const bool s2 = l.Has(36) || l.Has(54) || l.Has(57);
    const bool z = l.Has(58);
    std::vector<Slot> v;
    if (xStored) {
        v.push_back({'X', 0});
        if (s2) v.push_back({'X', 1});
    }
    v.push_back({'Y', 0});
    if (s2) v.push_back({'Y', 1});
    if (z) v.push_back({'Z', 0});
    if (z && l.technique == TECH_CP) v.push_back({'Z', 1});
    return v;
}

// The values stored for each extra point: technique 15 with option 55, Y; technique 43, X, Y
// and W.
std::vector<char> ExtraValues(const Layout& l)
{
    if (l.extra == 0) return {};
    if (l.technique == TECH_ICHRG) return {'X', 'Y', 'W'};
    if (l.technique == TECH_CP && l.Has(55)) return {'Y'};
    return {};
}

// The opened file's values: each curve its own range, each point its own value.
float Original(char array, int curve, int i)
{
    switch (array) {
    case 'Y': return 1000.25f * float(curve + 1) + float(i);
    case 'Z': return 5000.5f + 1000.0f * float(curve) + float(i);
    case 'W': return 9000.75f + float(i);
    default: return 0.1f * float(i + 1); // X: technique 43 stores it, the others compute it
    }
}
// The X a reader computes for a cyclic voltammogram from Init E 0 and the sample interval 0.1
// (the start value first), and for the time axes (the first step first).
float OriginalX(int technique, int i) { return technique == TECH_CV ? 0.1f * float(i) : 0.1f * float(i + 1); }
float OriginalExtra(char array, int j)
{
    switch (array) {
    case 'X': return 0.5f * float(j + 1);
    case 'Y': return 400.5f + float(j);
    default: return 2000.75f + float(j);
    }
}

std::string FileOf(const Layout& l, int points)
{
    test::OldVersionBin f;
    f.hdr[0] = l.technique;
    f.hdr[38] = points;
    f.hdr[39] = l.extra;
    f.opt[2] = 1;
    for (int o : l.options) f.opt[size_t(o)] = 1;
    f.par[12] = 0.1f;  // Sample Interval (the potential step of a sweep)
    f.par[13] = 0.5f;  // time step of the extra points
    f.par[4] = 100.0f; // High E, Low E and Init P/N of a sweep that does not turn
    f.par[5] = -100.0f;
    f.par[9] = 1.0f;
    f.par[10] = 1.0f;
    f.texts = {"X", "Layout"};
    for (int i = 0; i < points; ++i)
        for (const Slot& s : PointValues(l, l.technique == TECH_ICHRG))
            f.points.push_back(Original(s.array, s.curve, i));
    for (int j = 0; j < l.extra; ++j)
        for (char a : ExtraValues(l)) f.points.push_back(OriginalExtra(a, j));
    return f.Build();
}

class PointCount : public ProcFixture {
protected:
    void Open(const Layout& l, int points)
    {
        const std::string path = (dir_ / "opened.bin").string();
        std::ofstream(path, std::ios::binary) << FileOf(l, points);
        const int32_t model = doc_->m_nModel;
        doc_->m_nModel = 0; // opened as by a program set up for any technique
        ASSERT_TRUE(doc_->OnOpenDocument(path)) << LastMessage();
        doc_->m_nModel = model;
        ASSERT_EQ(doc_->m_presentParams.m_nPointCount, points);
        host_.ClearRecords();
    }
    // The file saved from the present data: the header words the reader takes, and the
    // stored values at the end of the file (`values` of them), straight from its bytes.
    struct Saved {
        int32_t points = -1, extra = -1;
        std::array<int32_t, kDataOptCount> opt{};
        std::vector<float> tail;
        bool ok = false;
    };
    Saved Save(size_t values)
    {
        Saved out;
        const std::string path = (dir_ / "saved.bin").string();
        const std::string bytes = SavedBytes(*doc_, path);
        CDataFileRec back;
        back.m_bLoading = 1;
        back.m_hdr[4] = DATA_FILE_ID;
        back.m_strPath = path;
        if (back.OpenByName() != 1 || bytes.size() < values * 4) return out;
        out.points = back.m_hdr[38];
        out.extra = back.m_hdr[39];
        out.opt = back.m_opt;
        out.tail.resize(values);
        std::memcpy(out.tail.data(), bytes.data() + bytes.size() - values * 4, values * 4);
        out.ok = true;
        return out;
    }
    // The present data of layout `l` saved with `slots` stored for each of `m` points: the
    // header counts m points and the layout's extra points, its option words stand, and the
    // extra points follow the points with every value they had.
    Saved SaveLayout(const Layout& l, const std::vector<Slot>& slots, int m)
    {
        const std::vector<char> extras = ExtraValues(l);
        Saved s = Save(slots.size() * size_t(m) + extras.size() * size_t(l.extra));
        EXPECT_TRUE(s.ok) << LastMessage();
        if (!s.ok) return s;
        EXPECT_EQ(s.points, m);
        EXPECT_EQ(s.extra, l.extra);
        for (int o : l.options) EXPECT_EQ(s.opt[size_t(o)], 1) << o;
        size_t k = slots.size() * size_t(m);
        for (int j = 0; j < l.extra; ++j)
            for (char a : extras) EXPECT_EQ(s.tail[k++], OriginalExtra(a, j)) << a << " of extra point " << j;
        return s;
    }
};

// Data Point Removing with override: b points off the beginning and e off the end of every
// curve, the third and fourth signals with them; the extra points after the new end.
TEST_F(PointCount, RemovingCarriesEveryCurveAndTheExtraPoints)
{
    const int n = 40;
    const struct {
        const char* name;
        int begin, end;
    } removals[] = {{"at the start", 10, 0}, {"at the end", 0, 5}, {"both", 3, 4}};
    for (const Layout& l : kLayouts)
        for (const auto& r : removals) {
            SCOPED_TRACE(std::string(l.name) + ", " + r.name);
            // Cyclic voltammetry offers only the ending points.
            const int begin = l.technique == TECH_CV ? 0 : r.begin;
            if (begin == 0 && r.end == 0) continue;
            Open(l, n);
            host_.QueueDialog(DialogScript(kRemoveDialogId)
                                  .SetText(kIdRemoveBegin, std::to_string(r.begin))
                                  .SetText(kIdRemoveEnd, std::to_string(r.end))
                                  .Check(kIdProcOverride, 1)
                                  .Ok());
            doc_->OnDataPointRemoving();
            const int m = n - begin - r.end;
            ASSERT_EQ(doc_->m_presentParams.m_nPointCount, m);
            // The removal marks the X values changed: a file stores them from now on.
            const std::vector<Slot> slots = PointValues(l, true);
            const Saved s = SaveLayout(l, slots, m);
            if (!s.ok) continue;
            size_t k = 0;
            for (int i = 0; i < m; ++i)
                for (const Slot& slot : slots) {
                    const float want = slot.array == 'X' && l.technique != TECH_ICHRG
                                           ? OriginalX(l.technique, i + begin)
                                           : Original(slot.array, slot.curve, i + begin);
                    // Computed X values are sums of the step, a little off its multiples.
                    EXPECT_NEAR(s.tail[k++], want, slot.array == 'X' ? 1e-4 : 0.0)
                        << slot.array << slot.curve << " at " << i;
                }
        }
}

// Interpolation with override by 2 and by 4: every curve, the third and fourth signals too,
// passes through its old values at every F-th point, where a reader's axis puts them (a time
// axis steps first: old point j at new point j·F + F − 1; a sweep starts with its first value:
// at j·F); the extra points stay behind the new end.
TEST_F(PointCount, InterpolationCarriesEveryCurveAndTheExtraPoints)
{
    const int n = 40;
    for (const Layout& l : kLayouts)
        for (int select : {0, 1}) {
            const int F = 2 << select;
            SCOPED_TRACE(std::string(l.name) + ", x" + std::to_string(F));
            Open(l, n);
            host_.QueueDialog(
                DialogScript(kInsertDialogId).Select(kIdInsertDensity, select).Check(kIdProcOverride, 1).Ok());
            doc_->OnInterpolation();
            const int m = n * F;
            ASSERT_EQ(doc_->m_presentParams.m_nPointCount, m) << LastMessage();
            const std::vector<Slot> slots = PointValues(l, l.technique == TECH_ICHRG);
            const Saved s = SaveLayout(l, slots, m);
            if (!s.ok) continue;
            const int shift = l.technique == TECH_CV ? 0 : F - 1;
            size_t k = 0;
            for (int i = 0; i < m; ++i)
                for (const Slot& slot : slots) {
                    const float got = s.tail[k++];
                    if (slot.array == 'X') {
                        // Technique 43 stores the axis a reader computes: (i + 1)·0.1/F.
                        EXPECT_NEAR(got, 0.1f * float(i + 1) / float(F), 1e-5) << "X at " << i;
                    } else if (i % F == shift) {
                        EXPECT_NEAR(got, Original(slot.array, slot.curve, i / F), 0.02)
                            << slot.array << slot.curve << " at " << i;
                    } else {
                        // Between the old points: a value of this curve, not another's or 0.
                        EXPECT_NEAR(got, Original(slot.array, slot.curve, i / F), 40.0)
                            << slot.array << slot.curve << " at " << i;
                    }
                }
        }
}

// At the data length's edge: a file keeps N times its curves per array, and N + E, within the
// data length. A result that fits is saved; one that does not is refused before anything
// changes, with the command's message.
TEST_F(PointCount, InterpolationAtTheDataLengthsEdge)
{
    const Layout& behind = kLayouts[0]; // two curves' room in a file: N x 2 within 4,096
    const Layout& second = kLayouts[2];
    const struct {
        const Layout* layout;
        int points;
        bool fits;
    } cases[] = {{&behind, 1024, true}, {&behind, 1025, false}, {&second, 1024, true}, {&second, 1025, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.layout->name) + ", N " + std::to_string(c.points));
        Open(*c.layout, c.points);
        const std::vector<float> x(doc_->m_pXRaw.begin(), doc_->m_pXRaw.end());
        const std::vector<float> y(doc_->m_pYRaw.begin(), doc_->m_pYRaw.end());
        host_.QueueDialog(DialogScript(kInsertDialogId).Select(kIdInsertDensity, 0).Check(kIdProcOverride, 1).Ok());
        doc_->OnInterpolation();
        if (c.fits) {
            ASSERT_EQ(doc_->m_presentParams.m_nPointCount, 2 * c.points);
            const size_t values = PointValues(*c.layout, false).size() * size_t(2 * c.points) +
                                  ExtraValues(*c.layout).size() * size_t(c.layout->extra);
            const Saved s = Save(values);
            ASSERT_TRUE(s.ok) << LastMessage();
            EXPECT_EQ(s.points, 2 * c.points);
            EXPECT_EQ(s.extra, c.layout->extra);
            continue;
        }
        EXPECT_EQ(LastMessage(), "Too many data points for interpolation.");
        EXPECT_EQ(doc_->m_presentParams.m_nPointCount, c.points);
        EXPECT_EQ(doc_->m_presentParams.m_bProcessed[9], 0);
        EXPECT_TRUE(std::equal(x.begin(), x.end(), doc_->m_pXRaw.begin()));
        EXPECT_TRUE(std::equal(y.begin(), y.end(), doc_->m_pYRaw.begin()));
    }
}

// A data set that outgrew what a file holds at the data length is not saved, and the message
// says why and what to do.
TEST_F(PointCount, ASaveThatDoesNotFitSaysWhy)
{
    Open(kLayouts[0], 40);
    doc_->m_presentParams.m_nPointCount = 2049; // 2,049 x 2 > 4,096
    CDataFileRec rec;
    FillRecordFromDocument(rec, *doc_, "Ag/AgCl", doc_->m_nModel);
    EXPECT_EQ(rec.SaveByName((dir_ / "too_long.bin").string()), 0);
    const std::string message = LastMessage();
    EXPECT_NE(message.find("2049 points in each of 2 curves and 4 extra points"), std::string::npos) << message;
    EXPECT_NE(message.find("4K"), std::string::npos) << message;
    EXPECT_NE(message.find("Setup > System"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(dir_ / "too_long.bin"));
}

// A spectrum taken with override replaces the data set: the file stores its X and Y alone,
// and its header names no second curve, third signal or extra points of the data before.
TEST_F(PointCount, ASpectrumWithOverrideKeepsNothingOfTheCurvesBefore)
{
    for (const Layout& l : {kLayouts[1], kLayouts[3], kLayouts[5]}) {
        SCOPED_TRACE(l.name);
        Open(l, 40);
        host_.QueueDialog(DialogScript(kFtDialogId).Check(kIdFtMagnitude).Check(kIdProcOverride, 1).Ok());
        doc_->OnFourierSpectrum();
        const int L = doc_->m_presentParams.m_nPointCount;
        ASSERT_EQ(L, 64); // 40 points padded to a power of two
        const Saved s = Save(size_t(2 * L));
        ASSERT_TRUE(s.ok) << LastMessage();
        EXPECT_EQ(s.points, L);
        EXPECT_EQ(s.extra, 0);
        EXPECT_EQ(s.opt[23], 1);
        for (int o : {36, 54, 55, 57, 58}) EXPECT_EQ(s.opt[size_t(o)], 0) << o;
        for (int i = 0; i < L; ++i) {
            EXPECT_EQ(s.tail[size_t(2 * i)], doc_->m_pXRaw[size_t(i)]) << i;
            EXPECT_EQ(s.tail[size_t(2 * i + 1)], doc_->m_pYRaw[size_t(i)]) << i;
        }
        EXPECT_TRUE(doc_->m_pWRaw.empty());
    }
}

// The words that index points follow them: the segment ends of a sweep-step function, the
// points of each step of a chronoamperogram.
TEST_F(PointCount, WordsThatIndexPointsFollowThem)
{
    const DialogScript interpolateX2 =
        DialogScript(kInsertDialogId).Select(kIdInsertDensity, 0).Check(kIdProcOverride, 1).Ok();
    const DialogScript removeThreeAndTwo = DialogScript(kRemoveDialogId)
                                               .SetText(kIdRemoveBegin, "3")
                                               .SetText(kIdRemoveEnd, "2")
                                               .Check(kIdProcOverride, 1)
                                               .Ok();
    const struct {
        const char* name;
        int technique;
        DialogScript script;
        void (CLbDoc::*command)();
        std::vector<int32_t> partEnds; // after the command, from 10, 20, 40
        int32_t stepPoints;            // after the command, from 20
    } cases[] = {
        {"sweep-step, interpolation", TECH_SSF, interpolateX2, &CLbDoc::OnInterpolation, {20, 40, 80}, 20},
        {"sweep-step, removing", TECH_SSF, removeThreeAndTwo, &CLbDoc::OnDataPointRemoving, {7, 17, 35}, 20},
        {"chronoamperometry, interpolation", TECH_CA, interpolateX2, &CLbDoc::OnInterpolation, {10, 20, 40}, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fill(c.technique, 40, 1, 0.0f, 0.01f, [](int, int i) { return float(i % 7); });
        ParamSet& p = doc_->m_presentParams;
        p.m_nPartEnd[0] = 10;
        p.m_nPartEnd[1] = 20;
        p.m_nPartEnd[2] = 40;
        p.m_nPointsPerSegment = 20;
        doc_->m_displayedParams = p;
        host_.QueueDialog(c.script);
        (doc_.get()->*c.command)();
        EXPECT_EQ(std::vector<int32_t>(p.m_nPartEnd, p.m_nPartEnd + 3), c.partEnds);
        EXPECT_EQ(p.m_nPointsPerSegment, c.stepPoints);
    }
}

} // namespace
} // namespace qrx
