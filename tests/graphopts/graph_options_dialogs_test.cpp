// The seven graph options dialogs: their fields against the tests' own transcription, the
// exchange order and messages, the lists per technique and the selections they keep.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "graphopts/dialogs/graph_options_dialogs.h"
#include "platform/scripted/exchange_probe.h"
#include "platform/scripted/scripted_host.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;

// One row per dialog. The name is the key that Expected() and Case() look up, so it must match in
// all three places, and the template id is also what the queued scripts are addressed to.
struct DialogCase {
    const char* name;
    int templateId;
    // A factory rather than an instance, because running a dialog changes its members and each
    // probe or message row has to start from a fresh one.
    std::function<std::unique_ptr<Dialog>()> make;
};

// Dialogs with the members the command would give them (scales within their range).
template <class T>
std::unique_ptr<Dialog> Made()
{
    // Values chosen so that pressing OK with nothing typed is accepted: 1 lies within 0.1 to 1 for
    // the axis scales, within 1 to 999 and 1 to 9999 for segments, and within 0.25 to 3 for the Z
    // scale. Otherwise an untouched field could be refused and hide the message of the field under
    // test.
    auto d = std::make_unique<T>();
    d->m_fXScale = d->m_fYScale = 1.0f;
    d->m_fElectrodeArea = 1.0f;
    // The requires test depends on T, so the assignment is discarded at compile time for dialogs
    // without segment members. One template can then serve dialogs with different fields.
    if constexpr (requires { d->m_nFirstSegment; }) d->m_nFirstSegment = d->m_nLastSegment = 1;
    if constexpr (requires { d->m_f3dZScale; }) d->m_f3dZScale = 1.0f;
    return d;
}

const std::vector<DialogCase>& Cases()
{
    // A function-local static is built once on first use, and the references that Case() hands out
    // stay valid for the whole run.
    static const std::vector<DialogCase> cases = {
        {"COptionAC", 174, Made<COptionAC>},     {"COptionCC", 175, Made<COptionCC>},
        {"COptionCV", 176, Made<COptionCV>},     {"COptCV2", 177, Made<COptCV2>},
        {"COptionGE", 178, Made<COptionGE>},     {"COptTafel", 179, Made<COptTafel>},
        {"COptionSECM", 326, Made<COptionSECM>},
    };
    return cases;
}

// The tests' own transcription of every dialog's exchange, typed a second time, apart from
// the dialog tables: first the check boxes (any order among them), then the other fields in
// exchange order as "id:kind[min,max]" (f number, i integer, t text with its most characters,
// l list, r radio group).
const std::set<int> kSharedChecks = {242, 241, 267, 243, 244, 247, 246, 268, 248, 249,
                                     245, 250, 251, 252, 253, 256, 259, 261, 530};

// What one dialog should exchange. The pointer in fields doesn't own its text, so it may only
// point at strings that live as long as the table in Expected().
struct Transcript {
    std::set<int> checks;
    const char* fields;
};

// Takes the set by value, so the additions go into a copy and the shared set stays as it was for
// the other dialogs.
std::set<int> With(std::set<int> s, std::initializer_list<int> more)
{
    s.insert(more);
    return s;
}

// Expected exchange by dialog name, assembled from pieces the dialogs share. The strings are
// static because the map keeps only their c_str() pointers; automatic strings would leave those
// dangling after the first call.
const std::map<std::string, Transcript>& Expected()
{
    // The X piece ends with a space and the Y piece doesn't, so that x + y joins with single
    // spaces and no trailing one. Describe() writes exactly that spacing and the comparison is by
    // whole string, so a stray space fails the test.
    static const std::string x = "255:f 254:f 263:f[0.1,1] 260:t60 498:t10 ";
    static const std::string y = "258:f 257:f 264:f[0.1,1] 262:t60 499:t10";
    static const std::string head = "269:t120 281:t256 ";
    static const std::string sweep = "520:f 273:i[1,9999] 274:i[1,9999] " + head + "484:t32 " + x + y;
    // Same fields and order as the sweep text, but the two segment fields stop at 999 rather than
    // 9999.
    static const std::string tafel = "520:f 273:i[1,999] 274:i[1,999] " + head + "484:t32 " + x + y;
    static const std::string cc = "520:f " + head + "484:t32 " + x + y + " 270:l 1627:r";
    // The Y group is spelled out instead of reusing y, because here the unit 499 comes before the
    // title 262. The ranged number 273 also stands directly after the note 281, where the other
    // dialogs with a 273 have it as an integer near the start.
    static const std::string ac =
        "520:f " + head + "273:f[-360,360] 484:t32 " + x + "258:f 257:f 264:f[0.1,1] 499:t10 262:t60 270:l";
    static const std::string ge = "520:f " + head + "484:t32 " + x + y;
    // Has no 484, since the probe dialog lacks the reference electrode, and for the same reason
    // its check boxes below start from the shared set rather than from plain.
    static const std::string secm = "520:f " + head + x + y + " 1052:f 1051:f 1611:f[0.25,3] 1261:f[0,100000] 1612:l";
    const std::set<int> plain = With(kSharedChecks, {1678, 483});
    static const std::map<std::string, Transcript> t = {
        {"COptionCV", {With(plain, {450, 1528}), sweep.c_str()}},
        {"COptCV2", {With(plain, {450, 1528}), sweep.c_str()}},
        {"COptTafel", {plain, tafel.c_str()}},
        {"COptionCC", {With(plain, {1626}), cc.c_str()}},
        {"COptionAC", {plain, ac.c_str()}},
        {"COptionGE", {plain, ge.c_str()}},
        {"COptionSECM", {With(kSharedChecks, {1050, 1064, 1605, 1606, 1607, 1608, 1609, 1610}), secm.c_str()}},
    };
    return t;
}

// Turns a dialog's live bindings into the notation of the transcript. Check boxes go into a set,
// so their order is ignored, while the other fields are appended in binding order, so two swapped
// fields give a different string.
void Describe(const Dialog& d, std::set<int>& checks, std::string& fields)
{
    std::ostringstream s;
    bool first = true;
    // Set by the first field that isn't a check box and never cleared, so a check box bound after
    // it is reported even when later fields follow.
    bool pastChecks = false;
    for (const platform::Binding& b : d.GetBindings().List()) {
        if (b.kind == platform::BindKind::Check) {
            // Every check box comes before any other field.
            EXPECT_FALSE(pastChecks) << "check box " << b.controlId << " after the fields";
            checks.insert(b.controlId);
            continue;
        }
        pastChecks = true;
        if (!first) s << ' ';
        first = false;
        s << b.controlId << ':';
        switch (b.kind) {
        case platform::BindKind::Float: s << 'f'; break;
        case platform::BindKind::Int: s << 'i'; break;
        case platform::BindKind::Text: s << 't' << b.maxChars; break;
        case platform::BindKind::ComboIndex: s << 'l'; break;
        case platform::BindKind::Radio: s << 'r'; break;
        // No transcript contains a question mark, so a binding of an unlisted kind makes the
        // comparison fail instead of passing unnoticed.
        default: s << '?'; break;
        }
        // Default stream formatting gives six significant digits, so 0.1 prints as 0.1 and 100000
        // prints in full. A bound of 1000000 would print as 1e+06 and the transcript would need
        // that spelling.
        if (b.HasRange()) s << '[' << *b.min << ',' << *b.max << ']';
    }
    fields = s.str();
}

TEST(GraphOptionsDialogs, ExchangeMatchesTheTestsOwnTranscription)
{
    for (const DialogCase& c : Cases()) {
        auto d = c.make();
        std::set<int> checks;
        std::string fields;
        Describe(*d, checks, fields);
        // at() throws for a name without a transcript, so a dialog added to Cases() but not to
        // Expected() fails here rather than being compared with an empty entry.
        const Transcript& want = Expected().at(c.name);
        EXPECT_EQ(checks, want.checks) << c.name;
        EXPECT_EQ(fields, want.fields) << c.name;
        EXPECT_EQ(d->TemplateId(), c.templateId) << c.name;
        EXPECT_EQ(d->Template().caption, "Graph Options") << c.name;
        d->ResetControls();
        EXPECT_TRUE(platform::UnboundControlIds(*d, d->GetBindings()).empty()) << c.name;
        // 1 and 2 are the standard Windows ids of the OK and Cancel buttons.
        for (int id : {1, 2, 57670}) EXPECT_TRUE(d->HasControl(id)) << c.name << " " << id;
        const bool probe = c.templateId == 326;
        // The probe dialog has neither the cursor group, the reference electrode nor the Y freeze
        // during run; its 201 and 202 are the Z data buttons.
        EXPECT_EQ(d->HasControl(1678), !probe) << c.name;
        EXPECT_EQ(d->HasControl(484), !probe) << c.name;
        // Fatal on purpose, because the next lines dereference the result of Find(). It ends the
        // whole test, so later dialogs aren't checked once it fails.
        ASSERT_NE(d->Template().Find(201), nullptr);
        EXPECT_EQ(d->Template().Find(201)->caption, probe ? "Current" : "Lock") << c.name;
        EXPECT_EQ(d->Template().Find(202)->caption, probe ? "Distance" : "Free") << c.name;
    }
}

TEST(GraphOptionsDialogs, RangedFieldsAcceptTheirBoundsAndRefuseBeyond)
{
    ScriptedHost host;
    host.Install();
    // The probe gets the factory, not a dialog, and returns the mismatches it found. Each becomes
    // a non-fatal failure, so one run lists the bad bounds of all the dialogs together.
    for (const DialogCase& c : Cases())
        for (const auto& m : platform::ProbeExchangeTable(c.make, host))
            ADD_FAILURE() << c.name << " control " << m.controlId << " typed " << m.typed << ": expected " << m.expected
                          << ", got " << m.got;
}

// Types `text` into `id` of a fresh dialog, presses OK and returns the message shown ("" none).
std::string MessageFor(ScriptedHost& host, const DialogCase& c, std::vector<std::pair<int, std::string>> typed)
{
    auto d = c.make();
    DialogScript script(c.templateId);
    for (auto& [id, text] : typed) script.SetText(id, text);
    // A refused OK leaves the dialog open, and Cancel then closes it so that DoModal() returns.
    // With valid input the OK already ends the dialog.
    script.Ok().Cancel();
    // The host is shared by all rows of the caller, so the records are cleared first; otherwise
    // front() below could return the message of an earlier row.
    host.ClearRecords();
    host.QueueDialog(script);
    d->DoModal();
    return host.MessageBoxes().empty() ? "" : host.MessageBoxes().front().request.text;
}

const DialogCase& Case(const char* name)
{
    for (const DialogCase& c : Cases())
        if (std::string(c.name) == name) return c;
    // Throwing on an unknown name turns a typing mistake in a row into a visible test error, and
    // leaves no path that returns without a reference.
    throw std::runtime_error(name);
}

TEST(GraphOptionsDialogs, MessagesAndTheFirstBadFieldWins)
{
    ScriptedHost host;
    host.Install();
    // An empty message means that OK was accepted without a message box.
    struct Row {
        const char* dialog;
        std::vector<std::pair<int, std::string>> typed;
        const char* message;
    };
    // Rows with two entries often list the later field first, to show that exchange order decides
    // and not typing order. In the COptionGE row 263 holds 5, outside 0.1 to 1, but 255 is
    // exchanged earlier and holds x, so the message is the plain "Enter a number."
    const std::vector<Row> rows = {
        {"COptionCV", {{263, "0.05"}}, "Enter a number between 0.1 and 1."},
        {"COptionCV", {{263, "1"}}, ""},
        {"COptionCV", {{273, "0"}}, "Enter an integer between 1 and 9999."},
        {"COptTafel", {{273, "1000"}}, "Enter an integer between 1 and 999."},
        {"COptTafel", {{273, "999"}}, ""},
        {"COptionAC", {{273, "361"}}, "Enter a number between -360 and 360."},
        {"COptionSECM", {{1611, "0.2"}}, "Enter a number between 0.25 and 3."},
        {"COptionSECM", {{1261, "100001"}}, "Enter a number between 0 and 100000."},
        // A bad X freeze to comes before a bad X scale, the area before the segments.
        {"COptionGE", {{263, "5"}, {255, "x"}}, "Enter a number."},
        {"COptionCV", {{273, "0"}, {520, "x"}}, "Enter a number."},
        {"COptionCV", {{274, "0"}, {269, "ok"}}, "Enter an integer between 1 and 9999."},
        // The phase right after the note, before the reference electrode and the X group.
        {"COptionAC", {{263, "0"}, {273, "400"}}, "Enter a number between -360 and 360."},
        {"COptionSECM", {{1261, "-1"}, {1611, "9"}}, "Enter a number between 0.25 and 3."},
        {"COptionSECM", {{1052, "z"}, {264, "2"}}, "Enter a number between 0.1 and 1."},
    };
    // MessageFor() returns a std::string, so the comparison with the literal is by content and not
    // by pointer.
    for (const Row& r : rows) EXPECT_EQ(MessageFor(host, Case(r.dialog), r.typed), r.message) << r.dialog;
}

TEST(GraphOptionsDialogs, TextsStopAtTheirLimitAndLongerTextsAreRefused)
{
    ScriptedHost host;
    host.Install();
    // Built directly instead of through its case, because the test reads the concrete members
    // after the dialog closes.
    COptionGE dlg;
    dlg.m_fXScale = dlg.m_fYScale = 1.0f;
    dlg.m_strHeader = std::string(121, 'h'); // set by the program: refused on OK
    // The typed title is cut at 60 characters, so it can't cause a refusal. The first OK fails
    // only on the 121-character header, the step after it replaces the header with H while the
    // dialog is still open, and the second OK succeeds.
    host.QueueDialog(DialogScript(178)
                         .SetText(260, std::string(61, 'x'))
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.GetItemText(260), std::string(60, 'x')); // no 61st character
                             EXPECT_EQ(d.Item(499).GetLimitText(), 10u);
                         })
                         .Ok()
                         .Do([](Dialog& d) { d.SetItemText(269, "H"); })
                         .Ok());
    ASSERT_EQ(dlg.DoModal(), platform::IDOK);
    // at(0) throws when no message was recorded, so a first OK that was wrongly accepted fails
    // here as well.
    EXPECT_EQ(host.MessageBoxes().at(0).request.text, "Enter no more than 120 characters.");
    EXPECT_EQ(dlg.m_strXTitle, std::string(60, 'x'));
    EXPECT_EQ(dlg.m_strHeader, "H");
}

TEST(GraphOptionsDialogs, TheACDialogChecksTheYUnitBeforeTheYTitle)
{
    ScriptedHost host;
    host.Install();
    COptionAC dlg;
    dlg.m_fXScale = dlg.m_fYScale = 1.0f;
    // Texts the program put there, both too long: the unit is named first.
    host.QueueDialog(DialogScript(174)
                         .Do([](Dialog& d) {
                             // SetItemText() isn't held to the typing limit, unlike SetText() in a
                             // script, which is how a 61st character gets into the field at all.
                             d.SetItemText(262, std::string(61, 'y'));
                             d.SetItemText(499, std::string(11, 'u'));
                         })
                         .Ok()
                         .Cancel());
    EXPECT_EQ(dlg.DoModal(), platform::IDCANCEL);
    // Both texts are one character too long, and the limit named in the message tells which field
    // was checked first: 10 belongs to the unit 499, 60 to the title 262.
    EXPECT_EQ(host.MessageBoxes().at(0).request.text, "Enter no more than 10 characters.");
    // The counterpart with identical texts. This dialog exchanges 262 before 499, so the same
    // input gives the message with 60, which shows that the difference lies in the order and not
    // in the limits.
    COptionGE ge;
    ge.m_fXScale = ge.m_fYScale = 1.0f;
    // Drops the message of the AC dialog, so that at(0) below is the one from this run.
    host.ClearRecords();
    host.QueueDialog(DialogScript(178)
                         .Do([](Dialog& d) {
                             d.SetItemText(262, std::string(61, 'y'));
                             d.SetItemText(499, std::string(11, 'u'));
                         })
                         .Ok()
                         .Cancel());
    EXPECT_EQ(ge.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host.MessageBoxes().at(0).request.text, "Enter no more than 60 characters.");
}

TEST(GraphOptionsDialogs, LockAndFreeFollowTheMemberAndTheClicks)
{
    ScriptedHost host;
    host.Install();
    COptionGE dlg;
    dlg.m_fXScale = dlg.m_fYScale = 1.0f;
    // The member runs opposite to the button index: 1 selects button 201 at index 0, and clicking
    // 202 at index 1 stores 0. Copying the index straight into the member would invert the lock.
    dlg.m_bCursorLock = 1;
    host.QueueDialog(DialogScript(178).Do([](Dialog& d) { EXPECT_EQ(d.GetRadioIndex(201), 0); }).Click(202).Ok());
    ASSERT_EQ(dlg.DoModal(), platform::IDOK);
    EXPECT_EQ(dlg.m_bCursorLock, 0);
}

// ---------------------------------------------------------------- lists

std::vector<std::string> ListOf(Dialog& d, int id)
{
    // Reads the entries in display order. Order matters to the callers, because the dialogs store
    // a selection as a position and not as text.
    std::vector<std::string> out;
    for (int i = 0; i < d.Item(id).GetCount(); ++i) out.push_back(d.Item(id).GetItemText(i));
    return out;
}

TEST(GraphOptionsDialogs, CV2ListsChannelsSignalsAndQcmGroups)
{
    ScriptedHost host;
    host.Install();
    COptCV2 dlg;
    dlg.m_fXScale = dlg.m_fYScale = 1.0f;
    dlg.m_nFirstSegment = dlg.m_nLastSegment = 1;
    // With all three switches on, the groups are appended one after another: three voltage
    // entries, eight QCM entries and two for resistance, 13 in all.
    dlg.m_bVoltageChannel = dlg.m_bQcmData = dlg.m_bQcmResistance = 1;
    // Filled inside the script, while the dialog is open and its list exists, and compared after
    // DoModal() has returned.
    std::vector<std::string> items;
    host.QueueDialog(DialogScript(177).Do([&](Dialog& d) { items = ListOf(d, 266); }).Ok());
    dlg.DoModal();
    // "Current - E" stands at positions 0 and 3, once from each group. The duplicate is expected,
    // and merging the two would shift the position of each later entry.
    const std::vector<std::string> want = {
        "Current - E",       "Voltage - E", "Current & Voltage - E", "Current - E",       "Charge - E",
        "Freq - E",          "Mass - E",    "Current & Freq - E",    "Charge & Freq - E", "Current & Mass - E",
        "Charge & Mass - E", "Res - E",     "Freq & Res - E"};
    EXPECT_EQ(items, want);

    // A selection beyond a three-entry list shows none and is kept on OK.
    COptCV2 two;
    two.m_fXScale = two.m_fYScale = 1.0f;
    two.m_nFirstSegment = two.m_nLastSegment = 1;
    // The list has positions 0 to 2, so 5 can't be shown. The missing selection must not be
    // written back as -1, or opening the dialog and pressing OK would lose the stored value.
    two.m_nChannelSel = 5;
    host.QueueDialog(
        DialogScript(177)
            .Do([&](Dialog& d) {
                EXPECT_EQ(ListOf(d, 266), (std::vector<std::string>{"Current 1", "Current 2", "Current 1 & 2"}));
                EXPECT_EQ(d.Item(266).GetCurSel(), -1);
            })
            .Ok());
    ASSERT_EQ(two.DoModal(), platform::IDOK);
    EXPECT_EQ(two.m_nChannelSel, 5);

    // The list builders are plain functions, so these combinations are checked without opening a
    // dialog.
    EXPECT_EQ(OptCV2DataList(true, false, false, false),
              (std::vector<std::string>{"Current - E", "Linear Pol Res", "Solar Plot", "Power - E"}));
    EXPECT_EQ(OptTafelDataList(), (std::vector<std::string>{"Log i - E", "E - log i", "i - E"}));
}

// COptionCC's Data list per technique and switches, transcribed from the table of the dialog.
TEST(GraphOptionsDialogs, OptionCCDataListEveryRow)
{
    using V = std::vector<std::string>;
    const V two = {"Current 1", "Current 2", "Current 1 & 2"};
    const V six = {"Potential - time",          "dE/dt - time",         "dt/dE - potential", "Potential - capacity",
                   "Potential - capacity_zero", "Potential - time_zero"};
    const V three = {"Potential - time", "dE/dt - time", "dt/dE - potential"};
    // Both lists are taken by value, so the shared base lists survive being extended. The second
    // list always goes behind the first, which keeps the positions of the base entries unchanged.
    auto plus = [](V a, V b) {
        for (auto& s : b) a.push_back(s);
        return a;
    };
    // Inputs of one call to OptionCCDataList() and its expected result. The rows fill the members
    // by position, so a member inserted in the middle shifts the values after it. A noise of -1
    // and zero points are the neutral values for techniques that don't look at them.
    struct Row {
        int t;
        int two = 0, volt = 0, qcm = 0, res = 0, app = 0, probe = 0, noise = -1, points = 0;
        V want;
        // Expected clampAbove2 of the result. Rows that leave it out expect false.
        bool clamp = false;
    };
    const V ca = {"Current - time", "Current - 1/sqrt(time)"};
    const V itQcm = {"Current - time",        "Charge - time",        "Freq - time",           "Mass - time",
                     "Current & Freq - time", "Charge & Freq - time", "Current & Mass - time", "Charge & Mass - time"};
    // Entries are compared exactly, case included: the combined entries here end in "Time" with a
    // capital, while those for technique 11 end in "time".
    const V caQcm = plus(ca, {"Freq - time", "Mass - time", "Current & Freq - Time", "Current & Mass - Time"});
    const V cpQcm = plus(six, {"Freq - time", "Mass - time", "Potential & Freq - time", "Potential & Mass - time"});
    const V ocpQcm = plus(three, {"Freq - time", "Mass - time", "Potential & Freq - time", "Potential & Mass - time"});
    const V res = {"Res - time", "Freq & Res - time"};
    // Several rows for one technique show which switch picks the list. Technique 15 with QCM and
    // resistance gives 6 + 4 + 2 = 12 entries. Technique 37 depends on the noise value and has no
    // list for 3, and technique 43 gains "Current - time" at 2 points but not at 1. The rows for 5
    // and 33 turn switches on to show that they change nothing there.
    std::vector<Row> rows = {
        {4, 0, 1, 0, 0, 0, 0, -1, 0, plus(ca, {"Voltage - time", "Current & Voltage - time"})},
        {4, 0, 0, 1, 0, 0, 0, -1, 0, caQcm},
        {4, 0, 0, 1, 1, 0, 0, -1, 0, plus(caQcm, res)},
        {4, 1, 0, 0, 0, 0, 0, -1, 0, two},
        {4, 0, 0, 0, 0, 0, 0, -1, 0, plus(ca, {"Log Current - time"})},
        {5, 1, 1, 1, 0, 0, 0, -1, 0, {"Charge - time", "Charge - sqrt(time)"}},
        {6, 0, 0, 0, 0, 0, 0, -1, 0, two},
        {7, 0, 0, 0, 0, 0, 0, -1, 0, two},
        {19, 0, 0, 0, 0, 0, 0, -1, 0, two},
        {22, 0, 0, 0, 0, 0, 0, -1, 0, two},
        {24, 0, 0, 0, 0, 0, 0, -1, 0, two},
        {29, 0, 0, 0, 0, 0, 0, -1, 0, two},
        {8, 1, 0, 0, 0, 0, 0, -1, 0, two},
        {8,
         0,
         0,
         0,
         0,
         0,
         0,
         -1,
         0,
         {"Difference", "Summation", "Forward", "Reverse", "Forward & Reverse", "For, Rev & Diff", "For, Rev & Sum"}},
        {11, 0, 1, 0, 0, 0, 0, -1, 0, {"Current - time", "Voltage - time", "Current & Voltage - time"}},
        {11, 0, 0, 1, 0, 0, 0, -1, 0, itQcm},
        {11, 0, 0, 1, 1, 0, 0, -1, 0, plus(itQcm, res)},
        {11, 1, 0, 0, 0, 0, 0, -1, 0, two},
        {11, 0, 0, 0, 0, 0, 0, -1, 0, {"Current - time", "Charge - time"}},
        {12, 0, 0, 0, 0, 0, 0, -1, 0, {"Charge - time", "Current - time", "log(current) - time"}},
        {15, 1, 0, 0, 0, 0, 0, -1, 0, plus(six, {"Current - time", "Potential & Current - time"})},
        {15, 0, 1, 0, 0, 0, 0, -1, 0, plus(six, {"Voltage - time", "Potential & Voltage - time"})},
        {15, 0, 0, 0, 0, 1, 0, -1, 0, plus(six, {"Current - time"})},
        {15, 0, 0, 1, 0, 0, 0, -1, 0, cpQcm},
        {15, 0, 0, 1, 1, 0, 0, -1, 0, plus(cpQcm, res)},
        {15, 0, 0, 0, 0, 0, 0, -1, 0, six},
        {16, 1, 0, 0, 0, 0, 0, -1, 0, three},
        {18, 1, 0, 0, 0, 0, 0, -1, 0, two},
        {18, 0, 0, 0, 0, 0, 0, -1, 0, {"Difference", "Forward", "Reverse", "Forward & Reverse"}},
        {20,
         1,
         0,
         0,
         0,
         0,
         0,
         -1,
         0,
         {"Difference 1", "Difference 2", "Difference 1 & 2", "Forward 1", "Reverse 1", "Forward and Reverse 1",
          "Forward 2", "Reverse 2", "Forward and Reverse 2", "Forward and Reverse 1 & 2"}},
        {21, 0, 0, 0, 0, 0, 0, -1, 0, plus(three, {"Potential - Current", "Power - Current"})},
        {25,
         1,
         0,
         0,
         0,
         0,
         3,
         -1,
         0,
         {"log Z  -  dist", "phase  -  dist", "Z  -  dist", "Z'  -  dist", "Z\"  -  dist", "Z\" & Z'  -  dist",
          "log (Z\" & Z')  -  dist"}},
        {25, 1, 0, 0, 0, 0, 4, -1, 0, {"Height - dist", "Current  -  dist"}},
        {25, 1, 0, 0, 0, 0, 0, -1, 0, two, true},
        {25, 0, 0, 0, 0, 0, 0, -1, 0, {}},
        {26, 0, 0, 1, 0, 0, 0, -1, 0, ocpQcm},
        {26, 0, 0, 1, 1, 0, 0, -1, 0, plus(ocpQcm, res)},
        {26, 0, 0, 0, 0, 0, 0, -1, 0, three},
        {27, 1, 0, 0, 0, 0, 0, -1, 0, two, true},
        {30, 0, 0, 0, 1, 0, 0, -1, 0, {"Freq  -  time", "Mass  -  time", "Res - time", "Freq & Res - time"}},
        {30, 0, 0, 0, 0, 0, 0, -1, 0, {"Freq  -  time", "Mass  -  time"}},
        {31, 0, 0, 0, 0, 0, 0, -1, 0, {"Current 1", "Current 2", "Current 3", "All Current"}},
        {32, 0, 0, 0, 0, 0, 0, -1, 0, plus(three, {"Potential - Time"})},
        {37, 0, 0, 0, 0, 0, 0, 0, 0, {"Current - time", "Current Spectrum"}},
        {37, 0, 0, 0, 0, 0, 0, 1, 0, {"Potential - time", "Potential Spectrum"}},
        {37,
         0,
         0,
         0,
         0,
         0,
         0,
         2,
         0,
         {"Current - time", "Potential - time", "Current & Voltage - time", "Current Spectrum", "Potential Spectrum",
          "Impedance Spectrum"}},
        {37, 0, 0, 0, 0, 0, 0, 3, 0, {}},
        {39, 0, 0, 0, 0, 0, 0, -1, 0, {"First Run", "Second Run"}, true},
        {40, 0, 0, 0, 0, 0, 0, -1, 0, {"Distance", "Voltage"}},
        {42, 0, 0, 0, 0, 0, 0, -1, 0, {"Current", "Distance"}},
        {43, 0, 0, 0, 0, 0, 0, -1, 2, plus(six, {"Current - time"})},
        {43, 0, 0, 0, 0, 0, 0, -1, 1, six},
        {33, 1, 1, 1, 1, 1, 0, -1, 0, {}},
        {44, 0, 0, 0, 0, 0, 0, -1, 0, {}},
        {45, 0, 0, 0, 0, 0, 0, -1, 0, {}},
    };
    for (const Row& r : rows) {
        const CcDataList got = OptionCCDataList(r.t, r.two, r.volt, r.qcm, r.res, r.app, r.probe, r.noise, r.points);
        // The technique and two of the switches go into the failure text, since many rows share a
        // technique and the lists alone wouldn't tell them apart.
        EXPECT_EQ(got.entries, r.want) << "technique " << r.t << " two " << r.two << " volt " << r.volt;
        EXPECT_EQ(got.clampAbove2, r.clamp) << "technique " << r.t;
    }
    // The long lists: their length, first and last entries.
    struct Long {
        // Only the ends and the length are pinned here, so a change in the middle of a long list
        // that keeps its length passes this loop.
        int t;
        size_t count;
        const char* first;
        const char* last;
    };
    // Technique 27 is here as well as in the rows above: without the second channel it gives 15
    // segment entries, with it the three current entries.
    for (const Long& l : std::vector<Long>{{14, 15, "Nyquist:   Z\"  -  Z'", "Interactive 3D Graphics"},
                                           {17, 17, "log Z  -  t", "Cp  -  t"},
                                           {27, 15, "Segment 1:  Sweep", "All Segments"},
                                           {28, 19, "log Z  -  E", "1/(Cp*Cp)  -  E     Mott-Schottky"},
                                           {41, 16, "Original", "Spectrum"}}) {
        const V got = OptionCCDataList(l.t, false, false, false, false, false, 0, -1, 0).entries;
        // Fatal, because front() and back() on an empty vector are undefined behaviour.
        ASSERT_EQ(got.size(), l.count) << l.t;
        EXPECT_EQ(got.front(), l.first);
        EXPECT_EQ(got.back(), l.last);
    }
    EXPECT_EQ(OptionCCDataList(14, false, false, false, false, false, 0, -1, 0).entries[4],
              "Interactive 3D Plot - log freq");
    // A second list needs both technique 27 and the switch; the next two calls each drop one of
    // the conditions and get an empty list.
    EXPECT_EQ(OptionCCData2List(27, true), (V{"Current", "voltage"}));
    EXPECT_TRUE(OptionCCData2List(27, false).empty());
    EXPECT_TRUE(OptionCCData2List(11, true).empty());
}

// A dialog ready for OK: only the axis scales need a value within range, since this dialog has no
// segment fields.
std::unique_ptr<COptionCC> MakeCC(int technique)
{
    auto d = std::make_unique<COptionCC>();
    d->m_fXScale = d->m_fYScale = 1.0f;
    d->m_nTechnique = technique;
    return d;
}

// Technique 15 has six fixed entries at positions 0 to 5, and the second signal adds two at 6 and
// 7. Those two are stored as 10 and 11, so a stored 11 must show position 7, and picking position
// 6 must store 10.
TEST(GraphOptionsDialogs, OptionCCSecondSignalEntriesStandForTenAndEleven)
{
    ScriptedHost host;
    host.Install();
    auto cc = MakeCC(15);
    cc->m_bTwoChannels = 1;
    cc->m_nSel = 11;
    host.QueueDialog(DialogScript(175)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(266).GetCurSel(), 7);
                             EXPECT_EQ(d.Item(266).GetItemText(7), "Potential & Current - time");
                         })
                         .SelectText(266, "Current - time")
                         .Ok());
    ASSERT_EQ(cc->DoModal(), platform::IDOK);
    EXPECT_EQ(cc->m_nSel, 10);

    // The last position before the translated ones: 5 is stored as it is, so the shift must start
    // at 6 and not earlier.
    auto five = MakeCC(15);
    five->m_bTwoChannels = 1;
    five->m_nSel = 5;
    host.QueueDialog(
        DialogScript(175)
            .Do([](Dialog& d) { EXPECT_EQ(d.Item(266).GetItemText(d.Item(266).GetCurSel()), "Potential - time_zero"); })
            .Ok());
    ASSERT_EQ(five->DoModal(), platform::IDOK);
    EXPECT_EQ(five->m_nSel, 5);
}

TEST(GraphOptionsDialogs, OptionCCSelectionsAboveTwoBecomeZeroAndEmptyListsStoreMinusOne)
{
    ScriptedHost host;
    host.Install();
    auto ssf = MakeCC(27);
    ssf->m_bTwoChannels = 1;
    // This list is one of those with clampAbove2 set, so 7 is shown as 0 and OK stores that 0. The
    // CV2 dialog differs: there a selection beyond the list is kept.
    ssf->m_nSel = 7;
    host.QueueDialog(DialogScript(175).Do([](Dialog& d) { EXPECT_EQ(d.Item(266).GetCurSel(), 0); }).Ok());
    ASSERT_EQ(ssf->DoModal(), platform::IDOK);
    EXPECT_EQ(ssf->m_nSel, 0);

    // Both lists are empty for these techniques, yet the members end up differently. List 270 is
    // part of the exchange transcript and writes back its missing selection as -1, while 266 isn't
    // in it and leaves m_nSel at 3.
    for (int t : {33, 44}) {
        auto cc = MakeCC(t);
        cc->m_nSel = 3;
        cc->m_nDataSel2 = 1;
        host.QueueDialog(DialogScript(175)
                             .Do([](Dialog& d) {
                                 EXPECT_EQ(d.Item(266).GetCount(), 0);
                                 EXPECT_EQ(d.Item(270).GetCount(), 0);
                             })
                             .Ok());
        ASSERT_EQ(cc->DoModal(), platform::IDOK);
        EXPECT_EQ(cc->m_nSel, 3) << t;
        EXPECT_EQ(cc->m_nDataSel2, -1) << t;
    }
    // The 3-D type of the impedance plot is read on OK.
    auto imp = MakeCC(14);
    // Starts at 1 so that the click is a real change: 1627 is the first button of its group, and
    // choosing it must store 0.
    imp->m_nZplotType = 1;
    host.QueueDialog(
        DialogScript(175).Do([](Dialog& d) { EXPECT_EQ(d.GetRadioIndex(1627), 1); }).Click(1627).Check(1626).Ok());
    ASSERT_EQ(imp->DoModal(), platform::IDOK);
    EXPECT_EQ(imp->m_nZplotType, 0);
    EXPECT_EQ(imp->m_bProjectionsOnly, 1);
}

TEST(GraphOptionsDialogs, OptionACListsAndAnEmptyChannelListStoresMinusOne)
{
    ScriptedHost host;
    host.Install();
    COptionAC ac;
    ac.m_fXScale = ac.m_fYScale = 1.0f;
    // Technique 9 with two channels fills both lists, and the QCM switch adds the last three
    // entries of the data list. Both selections are then read back independently.
    ac.m_nTechnique = 9;
    ac.m_bTwoChannels = 1;
    ac.m_bQcmData = 1;
    ac.m_nChannelSel = 2;
    host.QueueDialog(
        DialogScript(174)
            .Do([](Dialog& d) {
                EXPECT_EQ(ListOf(d, 266),
                          (std::vector<std::string>{"Absolute Current", "Phase Selective", "Phase -  E", "Capacitance",
                                                    "Resistance", "QCM Freq", "QCM Resistance", "Abs i and QCM F"}));
                EXPECT_EQ(ListOf(d, 270), (std::vector<std::string>{"Channel 1", "Channel 2", "Channel 1 & 2"}));
                EXPECT_EQ(d.Item(270).GetCurSel(), 2);
            })
            .Select(266, 3)
            .Ok());
    ASSERT_EQ(ac.DoModal(), platform::IDOK);
    EXPECT_EQ(ac.m_nDataSel, 3);
    EXPECT_EQ(ac.m_nChannelSel, 2);

    // With technique 10 the channel list stays empty even though two channels are on, so OK stores
    // -1. Code that uses m_nChannelSel afterwards has to expect that value.
    COptionAC shacv;
    shacv.m_fXScale = shacv.m_fYScale = 1.0f;
    shacv.m_nTechnique = 10;
    shacv.m_bTwoChannels = 1;
    host.QueueDialog(DialogScript(174).Do([](Dialog& d) { EXPECT_EQ(d.Item(266).GetCount(), 3); }).Ok());
    ASSERT_EQ(shacv.DoModal(), platform::IDOK);
    EXPECT_EQ(shacv.m_nChannelSel, -1);
}

TEST(GraphOptionsDialogs, OptionSECMListsByProbeDataKindAndItsZData)
{
    EXPECT_EQ(OptionSECMDataList(3, false), (std::vector<std::string>{"log Z", "phase", "Z", "Z'", "Z\""}));
    EXPECT_TRUE(OptionSECMDataList(5, true).empty());
    EXPECT_EQ(OptionSECMDataList(0, false), (std::vector<std::string>{"Current 1"}));
    EXPECT_EQ(OptionSECMDataList(2, true).size(), 3u);

    ScriptedHost host;
    host.Install();
    COptionSECM secm;
    secm.m_fXScale = secm.m_fYScale = 1.0f;
    // The Z scale needs a value in range too, or the OK at the end would be refused.
    secm.m_f3dZScale = 1.0f;
    // -1 stands for no choice yet: the axes list must open with nothing selected, and picking
    // position 4, "All", stores 4.
    secm.m_n3dAxes = -1;
    // Here the member equals the button index, unlike the cursor lock that uses the same ids 201
    // and 202 in the other dialogs: 1 shows the second button, and clicking 201 stores 0.
    secm.m_nZData = 1;
    // The last of nine positions, so it shows that a high selection is neither clamped nor dropped
    // when the dialog opens.
    secm.m_nDataSel = 8;
    host.QueueDialog(DialogScript(326)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(266).GetCount(), 9);
                             EXPECT_EQ(d.Item(266).GetItemText(8), "Interactive 3D Graphics 2");
                             EXPECT_EQ(d.Item(266).GetCurSel(), 8);
                             EXPECT_EQ(ListOf(d, 1612), (std::vector<std::string>{"Outer", "Closest", "Furthest",
                                                                                  "Static", "All", "None"}));
                             EXPECT_EQ(d.Item(1612).GetCurSel(), -1);
                             EXPECT_EQ(d.GetRadioIndex(201), 1);
                         })
                         .Click(201)
                         .Select(1612, 4)
                         .Select(266, 2)
                         .Ok());
    ASSERT_EQ(secm.DoModal(), platform::IDOK);
    EXPECT_EQ(secm.m_nZData, 0);
    EXPECT_EQ(secm.m_n3dAxes, 4);
    EXPECT_EQ(secm.m_nDataSel, 2);
}

} // namespace
} // namespace qrx
