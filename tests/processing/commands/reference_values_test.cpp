// Every engine command on two fixture data sets against values computed outside the program
// (reference_values.py beside this file, NumPy from the textbook definitions; its output is
// pasted below).
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "processing/commands/proc_fixture.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

using platform::DialogScript;
using test::ProcFixture;

// Each command's result is sampled at these ten indices: the start, two interior points and four
// late ones. The largest, 47, is the last point of the 48-point fixture B, so a shorter fixture
// would need other indices and regenerated values.
constexpr int kIdx[10] = {0, 1, 2, 3, 10, 31, 44, 45, 46, 47};

// A row is found by name, and its values pair with kIdx by position: values[4] belongs to point
// 10. Reordering kIdx without reordering every row would compare the wrong points.
struct Reference {
    const char* name;
    std::vector<double> values; // at kIdx
};

// Output of reference_values.py.
const Reference kReference[] = {
    {"A smooth 7",
     {-0.00663401967, 0.255538157, 0.495836582, 0.714261254, 1.40868358, 1.4669667, 2.78452224, 2.66184019, 2.52273939,
      2.37475867}},
    {"A derivative 1st 7",
     {27.3109053, 25.1235301, 22.9361548, 20.7487796, -2.94077482, 24.0156838, -10.4770073, -12.3858844, -13.6016403,
      -14.0758089}},
    {"A derivative 2nd 9",
     {-271.55446, -271.55446, -271.55446, -271.55446, -344.213696, 31.4534794, -221.419804, -156.006978, -84.3747147,
      -9.37872635}},
    {"A integration",
     {0, 0.00124334663, 0.0049337849, 0.0109540889, 0.0955711591, 0.240422319, 0.574252596, 0.601487774, 0.627412816,
      0.651901142}},
    {"A semi-integral",
     {0, 0.0248669326, 0.0613752991, 0.105260263, 0.416775309, 0.543075146, 1.3678417, 1.39147533, 1.40736203,
      1.41636717}},
    {"A spectrum",
     {1.5753067, 0.497740227, 0.239261576, 0.193370551, 0.057057678, 0.0268623671, 0.0322780609, 0.0334162172,
      0.0347245766, 0.0362307618}},
    {"B derivative 1st 7",
     {0.0133173221, 0.0147623764, 0.0162074307, 0.017652485, 0.0947184645, -0.483873143, 0.00113813173, 0.00770872426,
      0.0142793168, 0.0208499093}},
    {"B integration",
     {0, -0.0296819195, -0.0587438568, -0.0871661782, -0.258425205, 1.78285842, 2.09556629, 2.0928144, 2.09040917,
      2.08846286}},
    {"B semi-integral",
     {-0.0670563723, -0.0992133933, -0.122272471, -0.140553691, -0.19417291, 1.24630765, 0.641080722, 0.620019568,
      0.601603296, 0.58544204}},
    {"B baseline degree 3",
     {-0.155101386, -0.149575289, -0.144108429, -0.138704114, -0.102899918, -0.0260723203, -0.0113990176, -0.0115795338,
      -0.0119634649, -0.0125540893}},
};

// The fixture makers are public because the table's lambdas call them through a ReferenceValues
// reference from the test's derived class, where protected members would not be accessible.
class ReferenceValues : public ProcFixture {
public:
    // Fixture A: 64 points of sin(0.2 i) + 0.05 i, 0.01 s apart (i-t data).
    void FixtureA()
    {
        // No interval is passed, so Fill takes the x step, 0.01, as the sample interval. Point 10
        // is sin(2) + 0.5, about 1.409.
        Fill(TECH_IT, 64, 1, 0.0f, 0.01f, [](int, int i) { return std::sin(0.2f * float(i)) + 0.05f * float(i); });
    }
    // Fixture B: a Gaussian on a line over 48 points from -0.5 V, 0.01 V apart, at 0.05 V/s.
    void FixtureB(int technique)
    {
        // The lambda recomputes x from the index, so its start and step must equal those passed to
        // Fill. The peak falls at point 25, x = -0.25, where y = 1 - 0.075 = 0.925.
        Fill(technique, 48, 1, -0.5f, 0.01f, [](int, int i) {
            const float x = -0.5f + 0.01f * float(i);
            return std::exp(-((x + 0.25f) / 0.08f) * ((x + 0.25f) / 0.08f)) + 0.3f * x;
        });
        // Fill sets 0.1 V/s and copies the parameters to the displayed ones, so both copies are
        // changed, and only after it. The rate matters to the references: 0.01 V at 0.05 V/s is
        // 0.2 s, and the first integration step is the mean of the first two currents, about
        // -0.1484, times 0.2, or -0.02968.
        doc_->m_presentParams.m_fScanRate = 0.05f;
        doc_->m_displayedParams.m_fScanRate = 0.05f;
    }
};

TEST_F(ReferenceValues, CommandsMatchTheOutsideComputation)
{
    // Fixture and script are stored as functions so that each case builds its own data and dialog
    // answers when its turn comes. The name must match a kReference row exactly.
    struct Case {
        const char* name;
        std::function<void(ReferenceValues&)> fixture;
        int dialogId;
        std::function<void(DialogScript&)> script;
        void (CLbDoc::*command)();
    };
    auto a = [](ReferenceValues& t) { t.FixtureA(); };
    auto b = [](ReferenceValues& t) { t.FixtureB(TECH_LSV); };
    auto none = [](DialogScript&) {};
    const Case cases[] = {
        {"A smooth 7", a, kSmoothDialogId,
         [](DialogScript& s) { s.Check(kIdSmoothLeastSquares).Select(kIdLeastSquarePoints, 1); }, &CLbDoc::OnSmooth},
        {"A derivative 1st 7", a, kDerivDialogId,
         [](DialogScript& s) { s.Select(kIdDerivOrder, 0).Select(kIdLeastSquarePoints, 1); }, &CLbDoc::OnDerivatives},
        {"A derivative 2nd 9", a, kDerivDialogId,
         [](DialogScript& s) { s.Select(kIdDerivOrder, 1).Select(kIdLeastSquarePoints, 2); }, &CLbDoc::OnDerivatives},
        {"A integration", a, kIntegDialogId, none, &CLbDoc::OnIntegration},
        {"A semi-integral", a, kConvoDialogId, [](DialogScript& s) { s.Check(kIdSemiIntegral); },
         &CLbDoc::OnSemiintegSemideriv},
        {"A spectrum", a, kFtDialogId, [](DialogScript& s) { s.Check(kIdFtLinear).Check(kIdFtMagnitude); },
         &CLbDoc::OnFourierSpectrum},
        {"B derivative 1st 7", b, kDerivDialogId,
         [](DialogScript& s) { s.Select(kIdDerivOrder, 0).Select(kIdLeastSquarePoints, 1); }, &CLbDoc::OnDerivatives},
        {"B integration", b, kIntegDialogId, none, &CLbDoc::OnIntegration},
        {"B semi-integral", b, kConvoDialogId, [](DialogScript& s) { s.Check(kIdSemiIntegral); },
         &CLbDoc::OnSemiintegSemideriv},
        {"B baseline degree 3", [](ReferenceValues& t) { t.FixtureB(TECH_IT); }, kBaseCorrDialogId,
         [](DialogScript& s) {
             // All five ranges are zeroed first so that no starting value of the dialog remains.
             // The first is then set to -0.4 .. -0.1, which spans points 10 to 40 of fixture B.
             for (int k = 0; k < 5; ++k) s.SetText(kIdBaseFrom[k], "0").SetText(kIdBaseTo[k], "0");
             s.SetText(kIdBaseFrom[0], "-0.4").SetText(kIdBaseTo[0], "-0.1").SetText(kIdBaseOrder, "3");
             s.Check(kIdBaseOrthogonal).Check(kIdBaseNoAction + 2); // OK replaces the data by the baseline
         },
         &CLbDoc::OnBaselineFitting},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fixture(*this);
        host_.ClearRecords();
        DialogScript s(c.dialogId);
        c.script(s);
        // Override is switched off because the results are read from the display arrays below. The
        // baseline dialog is left out, since its script already chooses what OK does.
        if (c.dialogId != kBaseCorrDialogId) s.Check(kIdProcOverride, 0);
        // The answer must be queued before the command runs, because the command opens the dialog
        // itself.
        host_.QueueDialog(s.Ok());
        (doc_.get()->*c.command)();
        EXPECT_TRUE(host_.MessageBoxes().empty()) << LastMessage();
        const Reference* ref = nullptr;
        for (const Reference& r : kReference)
            if (std::string(r.name) == c.name) ref = &r;
        // Stops the test on a name without a row, as ref is dereferenced next.
        ASSERT_NE(ref, nullptr);
        // The tolerance follows the largest of the ten magnitudes, not each value's own, so
        // entries at or near zero keep some room. For "B integration" the largest is 2.0956,
        // giving about 4.2e-5 at every point; the 1e-7 keeps it above zero for very small data.
        double scale = 0;
        for (double v : ref->values) scale = std::max(scale, std::fabs(v));
        for (int k = 0; k < 10; ++k)
            EXPECT_NEAR(doc_->m_pYDisp[size_t(kIdx[k])], ref->values[size_t(k)], 2e-5 * scale + 1e-7) << kIdx[k];
    }
}

} // namespace
} // namespace qrx
