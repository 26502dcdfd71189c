// Every cell and run-setting dialog, its variants and the prompts with a checked exchange:
// their ranged fields against the tests' own transcription of the dialog tables, and each
// of them accepting its bounds and refusing what lies beyond, with the usual messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "cell/cell_dialogs.h"
#include "cell/countdown_prompts.h"
#include "cell/run_setting_dialogs.h"
#include "cell/step_dialog.h"
#include "platform/scripted/exchange_probe.h"

namespace qrx {
namespace {

// One ranged field: control, kind ('i' whole number, 'f' single-precision real), bounds.
struct Field {
    int id;
    char kind;
    double min, max;
};

struct DialogCase {
    std::string name;
    int templateId;
    std::function<std::unique_ptr<platform::Dialog>()> make;
    std::vector<Field> fields; // the ranged fields, by control id
};

// A cell dialog with the values Control > Cell would hand in.
template <typename D>
std::unique_ptr<platform::Dialog> MakeCell()
{
    auto d = std::make_unique<D>();
    d->m_nDropCount = 50;
    d->m_fDropInterval = 1.0f;
    d->m_fCrystalFrequency = 5000000.0f;
    return d;
}

template <typename D>
std::unique_ptr<platform::Dialog> Make()
{
    return std::make_unique<D>();
}

std::unique_ptr<platform::Dialog> MakeStep()
{
    auto d = std::make_unique<CStep>();
    d->m_fTime1 = d->m_fTime2 = 0.1f;
    d->m_nSegments = 2;
    return d;
}

// The cell dialog's times and counts: cell-on time, drops, SMDE drops, purge and stir times,
// drop interval. Every cell dialog but the small one has them; the potentials differ.
std::vector<Field> CellFields(std::vector<Field> potentials)
{
    std::vector<Field> f = {{351, 'i', 0, 32767}, {335, 'i', 1, 1000},  {334, 'i', 0, 20},
                            {324, 'i', 0, 32767}, {327, 'i', 0, 32767}, {278, 'f', 0.5, 10}};
    f.insert(f.end(), potentials.begin(), potentials.end());
    return f;
}

// The tests' own transcription of the dialogs' ranged fields, written from the dialog tables.
const std::vector<DialogCase>& Cases()
{
    static const std::vector<DialogCase> cases = {
        {"CCell", 131, MakeCell<CCell>, CellFields({{326, 'f', -10, 10}})},
        {"CCellHh", 503, MakeCell<CCellHh>, {{326, 'f', -2, 2}, {351, 'i', 0, 32767}}},
        {"CCellQz", 432, MakeCell<CCellQz>, CellFields({{326, 'f', -10, 10}, {157, 'f', 1000000, 10000000}})},
        {"CCellBp", 431, MakeCell<CCellBp>, CellFields({{326, 'f', -10, 10}, {522, 'f', -10, 10}})},
        {"CCellDt", 140, MakeCell<CCellDt>, CellFields({{326, 'f', -2, 2}})},
        {"CCellSm", 300, MakeCell<CCellSm>, CellFields({{326, 'f', -3.276, 3.276}, {330, 'f', -3.276, 3.276}})},
        {"CCellSmB", 578, MakeCell<CCellSmB>, CellFields({{326, 'f', -10, 10}, {330, 'f', -10, 10}})},
        {"CStep",
         246,
         MakeStep,
         {{535, 'f', -10, 10},
          {531, 'f', -10, 10},
          {522, 'f', -10, 10},
          {536, 'f', 0, 100000},
          {524, 'f', 0.0001, 100000},
          {525, 'f', 0.0001, 100000},
          {465, 'i', 1, 2147483647}}},
        {"CPreCond",
         224,
         Make<CPreCond>,
         {{485, 'f', -10, 10},
          {486, 'f', -10, 10},
          {488, 'f', -10, 10},
          {487, 'f', 0, 6400},
          {351, 'f', 0, 6400},
          {352, 'f', 0, 6400}}},
        {"CPreconHh",
         819,
         Make<CPreconHh>,
         {{485, 'f', -2.4, 2.4},
          {486, 'f', -2.4, 2.4},
          {488, 'f', -2.4, 2.4},
          {487, 'f', 0, 6400},
          {351, 'f', 0, 6400},
          {352, 'f', 0, 6400}}},
        {"CRde", 227, Make<CRde>, {{451, 'f', 0, 10000}}},
        {"CStrip", 249, Make<CStrip>, {{341, 'f', -10, 10}, {342, 'f', 0, 100000}, {1191, 'f', -10, 10}}},
        {"CStripHh", 505, Make<CStripHh>, {{341, 'f', -10, 10}, {342, 'f', 0, 100000}, {1191, 'f', -2.4, 2.4}}},
        {"COther", 739, Make<COther>, {}},
        {"CCleanPrm", 132, Make<CCleanPrm>, {{349, 'i', 0, 32767}, {350, 'i', 0, 32767}}},
        {"CPurgePrm", 226, Make<CPurgePrm>, {{349, 'i', 0, 32767}, {350, 'i', 0, 32767}}},
    };
    return cases;
}

// "id:kind[min,max]" of each ranged field, by control id; a real field's bounds as floats.
std::string Describe(std::vector<Field> fields)
{
    std::sort(fields.begin(), fields.end(), [](const Field& a, const Field& b) { return a.id < b.id; });
    std::ostringstream s;
    s.precision(9);
    for (const Field& f : fields) {
        s << f.id << ':' << f.kind << '[';
        if (f.kind == 'i') s << (long long)f.min << ',' << (long long)f.max;
        else s << float(f.min) << ',' << float(f.max);
        s << "] ";
    }
    return s.str();
}

// The ranged fields of the dialog's exchange whose control its template holds (the cell
// dialogs share one exchange over all their variants' fields; a field without its control is
// never exchanged).
std::vector<Field> RangedFields(const platform::Dialog& d)
{
    std::vector<Field> out;
    for (const platform::Binding& b : d.GetBindings().List()) {
        if (!b.HasRange() || !d.Template().Find(b.controlId)) continue;
        const char kind = b.kind == platform::BindKind::Int ? 'i' : b.kind == platform::BindKind::Float ? 'f' : '?';
        out.push_back({b.controlId, kind, *b.min, *b.max});
    }
    return out;
}

TEST(CellDialogs, RangedFieldsMatchTheTestsOwnTranscription)
{
    for (const DialogCase& c : Cases()) {
        const auto d = c.make();
        EXPECT_EQ(d->TemplateId(), c.templateId) << c.name;
        EXPECT_EQ(Describe(RangedFields(*d)), Describe(c.fields)) << c.name;
    }
}

TEST(CellDialogs, RangedFieldsAcceptTheirBoundsAndRefuseBeyond)
{
    platform::ScriptedHost host;
    host.Install();
    for (const DialogCase& c : Cases())
        for (const auto& m : platform::ProbeExchangeTable(c.make, host))
            ADD_FAILURE() << c.name << " control " << m.controlId << " typed " << m.typed << ": expected " << m.expected
                          << ", got " << m.got;
}

} // namespace
} // namespace qrx
