#include "series/record_cli/record_cli.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "link/protocol_constants.h"
#include "platform/qt/qt_app_main.h"
#include "platform/text/format.h"
#include "platform/text/parse.h"
#include "platform/ui/command.h"
#include "platform/ui/message_box.h"
#include "series/params/series_records.h"
#include "series/params/technique_table.h"
#include "techniques/param_check_environment.h"
#include "techniques/param_edit_protocol.h"
#include "techniques/param_rules.h"

namespace qrx {

namespace {

std::string Number(double v) { return platform::Format("%.9g", v); }

std::string ValueText(const std::vector<double>& values)
{
    std::string s;
    for (double v : values) s += (s.empty() ? "" : " ") + Number(v);
    return s;
}

// The state of one run: where to print, and how the stand-in dialog ends.
struct CliRun {
    std::ostream* out = nullptr;
    int dialogResult = platform::IDOK;
    std::vector<std::pair<std::string, double>> dialogMembers;
    RecordDialogRunner realRunner = nullptr;
    bool show = false;
    std::string grab;
};

CliRun g_run;

// Prints the dialog's class and members, then runs the real dialog (--show) or ends as the
// command line says, with its members set.
int PrintingRunner(const std::string& className, MemberBag& bag, std::vector<std::string>& notes)
{
    std::ostream& out = *g_run.out;
    out << "class " << className << "\n";
    for (const auto& [name, value] : bag) out << "given " << name << " = " << ValueText(value) << "\n";
    int result = g_run.dialogResult;
    if (g_run.show) {
        if (!g_run.grab.empty())
            platform::GrabNextModalDialog(g_run.grab, [&out](bool saved) {
                out << (saved ? "grabbed the dialog\n" : "could not grab the dialog\n");
            });
        result = g_run.realRunner(className, bag, notes);
    } else if (result == platform::IDOK) {
        for (const auto& [name, value] : g_run.dialogMembers) {
            // "name[i]" answers element i of an array member.
            const std::size_t open = name.find('[');
            if (open == std::string::npos || name.back() != ']') {
                bag[name] = {value};
                continue;
            }
            const std::optional<int> i = platform::ParseInt(name.substr(open + 1, name.size() - open - 2));
            std::vector<double>& values = bag[name.substr(0, open)];
            if (i && *i >= 0 && *i < 1024) {
                if (values.size() <= std::size_t(*i)) values.resize(std::size_t(*i) + 1, 0.0);
                values[std::size_t(*i)] = value;
            }
        }
    }
    for (const std::string& n : notes) out << "note " << n << "\n";
    notes.clear();
    out << "dialog " << result << "\n";
    return result;
}

// Prints every box and beep instead of showing it.
class PrintingBoxes : public platform::MessageBoxHost {
public:
    explicit PrintingBoxes(std::ostream& out) : out_(out), previous_(platform::GetMessageBoxHost())
    {
        platform::SetMessageBoxHost(this);
    }
    ~PrintingBoxes() override { platform::SetMessageBoxHost(previous_); }
    platform::MbResult Show(const platform::MessageBoxRequest& r) override
    {
        out_ << "box " << r.caption << ": " << r.text << "\n";
        shown.push_back(r.text);
        return platform::MbResult::Ok;
    }
    std::vector<std::string> shown;
    void Beep() override { out_ << "beep\n"; }

private:
    std::ostream& out_;
    platform::MessageBoxHost* previous_;
};

// "name=number", or "name=<model name>" for the model's table number (m_iModel=Sm20).
bool SplitAssignment(const std::string& arg, std::string& name, double& value)
{
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos || eq == 0) return false;
    name = arg.substr(0, eq);
    const std::string text = arg.substr(eq + 1);
    if (const std::optional<double> v = platform::ParseDouble(text)) {
        value = *v;
        return true;
    }
    if (const InstrumentModel* model = FindModelByName(text)) {
        value = model->number;
        return true;
    }
    return false;
}

// The record's technique id (its field m_iTechnique); none for a record without one.
std::optional<int> TechniqueOf(const FieldList& fields)
{
    for (const FieldSlot& s : fields.Slots())
        if (s.name == "m_iTechnique") return s.whole ? *s.whole : TruncToInt(double(*s.real));
    return std::nullopt;
}

// Whether the record's edit refuses `technique` as an invalid technique id: a fresh record of
// the kind, set to that technique, is edited with every dialog cancelled and every box kept
// quiet, and says so or not. The check then refuses the same ids as the edit.
bool EditRefusesTechnique(const SeriesRecordKind& kind, int technique)
{
    std::unique_ptr<SeriesRecordHandle> trial = kind.make();
    trial->SetTechnique(technique);
    std::ostringstream unseen; // the trial's boxes and beeps are kept to itself
    PrintingBoxes boxes(unseen);
    const RecordDialogRunner runner = CurrentRecordDialogRunner();
    SetRecordDialogRunner([](const std::string&, MemberBag&, std::vector<std::string>&) { return platform::IDCANCEL; });
    trial->Edit();
    SetRecordDialogRunner(runner);
    const std::string invalid = InvalidTechniqueMessage(technique);
    return std::find(boxes.shown.begin(), boxes.shown.end(), invalid) != boxes.shown.end();
}

int Usage(std::ostream& err, const std::string& why)
{
    err << "qrx-record-cli: " << why << "\n"
        << "usage: qrx-record-cli <Record> check|edit|sens|sens2..sens8|store [field=value ...]\n"
        << "       [--env dataLength=N fastComPort=0|1 dataPointInterval=N busy=1..8]\n"
        << "       [--dialog ok|cancel|<result> [member=value ...]] [--show [--grab file.png]]\n"
        << "records:";
    for (const SeriesRecordKind& k : SeriesRecords()) err << " " << k.name;
    err << "\n";
    return 2;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.size() < 2) return Usage(err, "a record and an operation are needed");
    const SeriesRecordKind* kind = FindSeriesRecord(args[0]);
    if (!kind) return Usage(err, "no record named " + args[0]);
    std::unique_ptr<SeriesRecordHandle> record = kind->make();
    const std::string op = args[1];

    g_run = CliRun{};
    g_run.out = &out;
    ParamCheckEnvironment env = CurrentParamCheckEnvironment();
    enum class Part { Fields, Env, Dialog } part = Part::Fields;
    const FieldList fields = record->Fields();
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--env") part = Part::Env;
        else if (a == "--dialog") {
            part = Part::Dialog;
            if (i + 1 >= args.size()) return Usage(err, "--dialog needs ok, cancel or a result");
            const std::string how = args[++i];
            if (how == "ok") g_run.dialogResult = platform::IDOK;
            else if (how == "cancel") g_run.dialogResult = platform::IDCANCEL;
            else if (std::optional<int> r = platform::ParseInt(how)) g_run.dialogResult = *r;
            else return Usage(err, "--dialog needs ok, cancel or a result, not " + how);
        } else if (a == "--show") g_run.show = true;
        else if (a == "--grab") {
            if (i + 1 >= args.size()) return Usage(err, "--grab needs a file");
            g_run.grab = args[++i];
        } else {
            std::string name;
            double value = 0;
            if (!SplitAssignment(a, name, value)) return Usage(err, "not name=number: " + a);
            if (part == Part::Fields) {
                if (!fields.Set(name, value)) return Usage(err, "no field " + name + " in " + args[0]);
            } else if (part == Part::Env) {
                const int v = TruncToInt(value);
                if (name == "dataLength") env.dataLength = v;
                else if (name == "fastComPort") env.fastComPort = v;
                else if (name == "dataPointInterval") env.dataPointInterval = v;
                else if (name == "busy" && v >= 1 && v <= 8) env.channelBusy[std::size_t(v - 1)] = 1;
                else return Usage(err, "no setting " + name);
            } else {
                g_run.dialogMembers.emplace_back(name, value);
            }
        }
    }
    SetParamCheckEnvironment(env);

    // A command-line run never waits on a box, also with the real dialog shown: every box is
    // printed and answered OK.
    PrintingBoxes boxes(out);
    g_run.realRunner = CurrentRecordDialogRunner();
    SetRecordDialogRunner(PrintingRunner);
    struct Restore {
        RecordDialogRunner runner;
        ~Restore() { SetRecordDialogRunner(runner == PrintingRunner ? nullptr : runner); }
    } restore{g_run.realRunner};

    if (op == "check") {
        // The record's check itself has no word for a technique it has no case for; the
        // edit's refusal is shown first, as the edit shows it.
        const std::optional<int> technique = TechniqueOf(fields);
        if (technique && EditRefusesTechnique(*kind, *technique))
            platform::MessageBox(InvalidTechniqueMessage(*technique), "", platform::MbButtons::Ok);
        record->Check();
    } else if (op == "edit") {
        const int result = record->Edit();
        out << "result " << result << "\n";
    } else if (op.rfind("sens", 0) == 0) {
        const std::string n = op.substr(4);
        const int channel = n.empty() ? 1 : (n.size() == 1 && n[0] >= '2' && n[0] <= '8' ? n[0] - '0' : 0);
        if (channel == 0) return Usage(err, "no operation " + op);
        if (!record->SetSensitivityIndex(channel)) {
            err << "qrx-record-cli: " << args[0] << " has no sensitivity channel " << channel << "\n";
            return 2;
        }
    } else if (op == "store") {
        if (!record->Store()) {
            err << "qrx-record-cli: " << args[0] << " stores into no channel slots\n";
            return 2;
        }
    } else return Usage(err, "no operation " + op);

    for (const FieldSlot& s : fields.Slots())
        out << s.name << " = " << (s.real ? Number(static_cast<double>(*s.real)) : std::to_string(*s.whole)) << "\n";
    for (const auto& [name, text] : record->Texts()) out << name << " = \"" << text << "\"\n";
    // The record said that it has no case for its technique: the operation failed.
    const std::optional<int> technique = TechniqueOf(fields);
    if (!technique) return 0;
    const std::string invalid = InvalidTechniqueMessage(*technique);
    return std::find(boxes.shown.begin(), boxes.shown.end(), invalid) != boxes.shown.end() ? 1 : 0;
}

} // namespace

bool RecordCliWantsShow(const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (a == "--show") return true;
    return false;
}

int RunRecordCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const int code = Run(args, out, err);
    out.flush();
    err.flush();
    return code;
}

} // namespace qrx
