// What the data length costs. A document made at 16384K (16 Mi points an array) against one
// made at 256K: the document's own resident memory (what the process holds with the document
// made, less what it held before), as a ratio (goal: at most 1.5). The makings run in a child
// process (MakeBothInChild says why); the ratio is printed only when the 256K document adds
// resident memory at all. The
// times of the makings are given with their spread (the fastest, the median and the slowest
// of seven in one process), but no time ratio: making a document is a short step whose time
// in one process moves with what ran before it, so a ratio of two such times says nothing
// about the data length.
//
// Then a data file of 16 Mi points (two curves of 8 Mi points, X and Y stored, 128 MiB of
// values) opened into the 16384K document (LoadDataFile), drawn by the plot view and listed as
// text: for each step the peak resident memory above the document before the open, as a
// multiple of the file's size (`*_peak_x_file`). The open makes both of the document's arrays
// of the file's points, the present ones and the displayed ones, so it holds the file's values
// twice: the price of the two arrays, not a limit of the reading (the bare record, read alone,
// has the goal of 1.5 times the file: bench/bin_file). Each step's own cost,
// its peak above what was resident before it, is reported beside (`*_step_x_file`).
//
// The allocator is the program's own, set up as the program sets it up (bench/bench_main.cpp;
// platform/memory/allocator.h): blocks up to 32 MiB come from the heap, larger ones are mapped
// apart. Every measured step begins by giving what the heap holds free back to the system
// (BeginStep), so that its figure is the pages it touches; the open, draw and list, and the
// Data List below, each run in a child process of their own (RunInChild). Both keep each
// figure the same whether the benchmark runs alone or after the other benchmarks of this
// program.
//
// The same file's "Data List" (BM_DataListOfLargeFile) against writing its listing to a file,
// in alternating pairings: the fill's time over the file write's as the least, median and
// largest ratio of the pairings, and no verdict: the ratio of one pairing moves widely with
// the machine's load. Memory goals: filling the dialog within 1.5x the text above the
// listing itself; a whole copy, or its refusal, within 2x the text and a few seconds of CPU;
// clipboard requests that grow nothing.
//
// "Making a document" is the data part of the document's construction: the arrays at the
// data length, a new experiment's values, the commit to the displayed set and the display.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMimeData>
#include <QTimer>

#include <malloc.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "files/data_file_doc.h"
#include "files/data_file_rec.h"
#include "files/text/list_data.h"
#include "platform/qt/qt_gfx_surface.h"
#include "platform/qt/qt_ui_dialog.h"
#include "platform/qt/qt_ui_host.h"
#include "platform/ui/message_box.h"
#include "view/plot/lb_view.h"

namespace qrx {
namespace {

constexpr size_t kSmall = size_t(256) << 10;  // 256K
constexpr size_t kLarge = size_t(16) << 20;   // 16384K
constexpr int kCurvePoints = int(kLarge / 2); // two curves fill the arrays

// One value of /proc/self/status in bytes ("VmRSS", "VmHWM").
size_t StatusBytes(const char* key)
{
    size_t kb = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const size_t n = std::strlen(key);
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, key, n) == 0 && line[n] == ':') kb = std::strtoull(line + n + 1, nullptr, 10);
        std::fclose(f);
    }
    return kb << 10;
}
size_t Resident() { return StatusBytes("VmRSS"); }
size_t Peak() { return StatusBytes("VmHWM"); }
// Starts a new peak at the present resident memory.
void ResetPeak()
{
    if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", f);
        std::fclose(f);
    }
}

// The start of a measured step: what the heap holds free goes back to the system first
// (malloc_trim, which changes no setting of the allocator), so that memory the step takes
// from blocks freed before it costs resident pages as new memory does, however much earlier
// steps or benchmarks of this process left free in the heap; then a new peak. The resident
// memory at the start.
double BeginStep()
{
    malloc_trim(0);
    ResetPeak();
    return double(Resident());
}

// The process's CPU time in ms.
double CpuMs()
{
    timespec t {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double MsSince(std::chrono::steady_clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// Makes a document at `length` points; the time it took in ms.
double MakeDocument(CLbDoc& doc, size_t length)
{
    const auto t0 = std::chrono::steady_clock::now();
    doc.AllocateDataArraysWithFallback(length);
    doc.ResetData();
    doc.CommitSetupToData();
    doc.PrepareDisplayData();
    benchmark::DoNotOptimize(doc.m_pXDisp.data());
    return MsSince(t0);
}

struct Made {
    double fastestMs = 0, medianMs = 0, slowestMs = 0;
    double ownBytes = 0; // the median of the document's own resident memory
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// Seven makings at `length`: their times, and the resident memory each document added to the
// process (measured with the document made, against the process before it was constructed).
Made MakeAt(size_t length)
{
    std::vector<double> ms, own;
    for (int k = 0; k < 7; ++k) {
        const double before = BeginStep();
        auto doc = std::make_unique<CLbDoc>();
        ms.push_back(MakeDocument(*doc, length));
        own.push_back(double(Resident()) - before);
    }
    Made made;
    made.fastestMs = *std::min_element(ms.begin(), ms.end());
    made.slowestMs = *std::max_element(ms.begin(), ms.end());
    made.medianMs = Median(ms);
    made.ownBytes = Median(own);
    return made;
}

// The makings at both lengths, in a child process, so that Qt and the blocks this process
// made and freed before stay out of them. The 256K document's 1 MB arrays come from the heap
// (the program's allocator keeps blocks up to 32 MiB there), where calloc writes the zeros of
// memory that was used before; the 16384K document's 64 MiB arrays are mapped apart, zero
// pages that cost nothing until written. Each making begins with BeginStep: the child
// inherits whatever this process's heap holds free, and each making after the first would
// otherwise reuse, resident already, what the one before it freed. False when the child did
// not report.
bool MakeBothInChild(Made& small, Made& large)
{
    int fds[2];
    if (::pipe(fds) != 0) return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        const Made both[2] = {MakeAt(kSmall), MakeAt(kLarge)};
        const bool sent = ::write(fds[1], both, sizeof both) == ssize_t(sizeof both);
        ::_exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Made both[2];
    const bool got = ::read(fds[0], both, sizeof both) == ssize_t(sizeof both);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    small = both[0];
    large = both[1];
    return true;
}

void BM_DocumentAtDataLength(benchmark::State& state)
{
    Made small, large;
    for (auto _ : state) {
        if (!MakeBothInChild(small, large)) {
            state.SkipWithError("the makings in a child process did not report");
            return;
        }
    }
    for (const auto& [name, m] : {std::pair{"256K", small}, std::pair{"16384K", large}}) {
        const std::string n = name;
        state.counters["ms_fastest_" + n] = m.fastestMs;
        state.counters["ms_median_" + n] = m.medianMs;
        state.counters["ms_slowest_" + n] = m.slowestMs;
        state.counters["own_MB_" + n] = m.ownBytes / 1e6;
    }
    // A 256K document that adds no resident memory gives no ratio, rather than a 0 that reads
    // as a pass.
    if (small.ownBytes >= 4096) state.counters["own_memory_ratio"] = large.ownBytes / small.ownBytes;
}
BENCHMARK(BM_DocumentAtDataLength)->Unit(benchmark::kMillisecond)->Iterations(1);

std::string TempPath(const char* name)
{
    const char* root = std::getenv("TMPDIR");
    return std::string(root && *root ? root : "/tmp") + "/" + name;
}

// A simulated CV of two curves of 8 Mi points each, X and Y stored: 128 MiB of values.
bool WriteLargeFile(const std::string& path)
{
    auto doc = std::make_unique<CLbDoc>();
    if (!doc->AllocateDataArrays(kLarge)) return false;
    ParamSet& p = doc->m_presentParams;
    p.m_nTechnique = 0;
    p.m_strTechAbbrev = "CV";
    p.m_strTechName = "Cyclic Voltammetry";
    p.m_bSourceSimulation = 1;
    p.m_bElectrodeOn[0] = 1;
    p.m_bSecondChannel = 1; // a second current: X1 and Y1
    p.m_bUnsegmented = 1;   // X values stored
    p.m_nPointCount = kCurvePoints;
    p.m_fInitE = -0.2f;
    p.m_fHighE = 0.8f;
    p.m_fLowE = -0.2f;
    p.m_fInitPN = 1;
    p.m_fScanRate = 0.1f;
    p.m_fSampleInterval = 2.0f / float(kCurvePoints);
    p.m_fSegments = 2;
    p.m_nFirstSegment = 1;
    p.m_nLastSegment = 2;
    for (int i = 0; i < kCurvePoints; ++i) {
        const float phase = 2.0f * float(i) / float(kCurvePoints);
        const float e = phase < 1 ? -0.2f + phase : 1.8f - phase;
        doc->m_pXRaw[size_t(i)] = doc->m_pXRaw[size_t(kCurvePoints + i)] = e;
        doc->m_pYRaw[size_t(i)] = 1e-6f * (e - 0.3f) * (phase < 1 ? 1.0f : -1.0f);
        doc->m_pYRaw[size_t(kCurvePoints + i)] = 0.5e-6f * (e - 0.2f);
    }
    auto rec = std::make_unique<CDataFileRec>(int32_t(kLarge));
    FillRecordFromDocument(*rec, *doc, "", 0);
    doc.reset();
    return rec->SaveByName(path) == 1;
}

// What a benchmark run in a child process found: its counters, or the error that ended it.
struct ChildReport {
    std::map<std::string, double> counters;
    std::string error;
    void SkipWithError(const char* why)
    {
        if (error.empty()) error = why;
    }
};

// Runs `work` in a child process and gives its counters to `state`, or its error. Qt is
// started in the child only (SetUpLargeRun), so this process stays single-threaded for the
// fork. The child's allocator is this process's, the program's own (no setting is changed);
// what the heap holds free is given back to the system before the work, so each figure is the
// same alone and after the other benchmarks.
template <typename Work>
void RunInChild(benchmark::State& state, Work work)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        state.SkipWithError("no pipe to a child process");
        return;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        state.SkipWithError("no child process");
        return;
    }
    if (pid == 0) {
        ::close(fds[0]);
        // The blocks this process freed before stay in the heap the child inherits, and the
        // heap hands them out before it maps anything: their pages go back to the system, so
        // a block taken from them before a step (the plot's image) costs the step its pages as
        // a newly mapped block does.
        malloc_trim(0);
        ChildReport report;
        work(report);
        // One line a counter, "name value", then "error text" when the work failed.
        std::string out;
        char value[64];
        for (const auto& [name, v] : report.counters) {
            std::snprintf(value, sizeof value, " %.17g\n", v);
            out += name + value;
        }
        if (!report.error.empty()) out += "error " + report.error + "\n";
        size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
            if (n <= 0) break;
            done += size_t(n);
        }
        ::_exit(done == out.size() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string in;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) in.append(buffer, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        state.SkipWithError("the child process failed");
        return;
    }
    std::string error;
    for (size_t at = 0; at < in.size();) {
        const size_t end = std::min(in.find('\n', at), in.size());
        const std::string line = in.substr(at, end - at);
        at = end + 1;
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string name = line.substr(0, space);
        if (name == "error")
            error = line.substr(space + 1);
        else
            state.counters[name] = std::strtod(line.c_str() + space + 1, nullptr);
    }
    if (!error.empty()) state.SkipWithError(error.c_str());
}

// Offscreen Qt and the settings of a document at 16384K.
void SetUpLargeRun()
{
    static int argc = 1;
    static char name[] = "bench_document";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    g_appSettings = CAppSettings();
    g_appSettings.g_bOverrideWarning = 0;
    g_nDataLength = int32_t(kLarge);
    g_nPlotWidth = 1280;
    g_nPlotHeight = 960;
}

void OpenDrawListLargeFile(ChildReport& state)
{
    SetUpLargeRun();
    const std::string path = TempPath("qrx_bench_data_length.bin");
    const std::string listing = TempPath("qrx_bench_data_length.txt");
    if (!WriteLargeFile(path)) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    const double file = double(std::filesystem::file_size(path));
    {
        CLbDoc doc;
        MakeDocument(doc, kLarge);
        CLbView view(doc);
        QImage image(1280, 960, QImage::Format_RGB32);
        const double base = BeginStep();

        double before = base;
        const auto stepCost = [&] { return (double(Peak()) - before) / file; };

        auto t0 = std::chrono::steady_clock::now();
        g_strCurrentDataFile = path;
        if (!doc.LoadDataFile()) {
            state.SkipWithError("the data file did not open");
            std::remove(path.c_str());
            return;
        }
        state.counters["open_ms"] = MsSince(t0);
        state.counters["open_peak_x_file"] = (double(Peak()) - base) / file;
        state.counters["open_step_x_file"] = stepCost();
        state.counters["held_after_open_x_file"] = (double(Resident()) - base) / file;

        before = BeginStep();
        t0 = std::chrono::steady_clock::now();
        for (int paint = 0; paint < 2; ++paint) { // the first paint takes over the technique
            platform::QtPaintDeviceContext dc(&image, false);
            view.OnDraw(dc);
            dc.End();
        }
        state.counters["draw_ms"] = MsSince(t0);
        state.counters["drawn_points"] = view.m_lastPaint.curvePoints;
        state.counters["draw_peak_x_file"] = (double(Peak()) - base) / file;
        state.counters["draw_step_x_file"] = stepCost();

        before = BeginStep();
        t0 = std::chrono::steady_clock::now();
        doc.m_strListingPath = listing;
        if (doc.WriteDataListing(1) != 1) state.SkipWithError("the listing was not written");
        state.counters["list_ms"] = MsSince(t0);
        state.counters["list_peak_x_file"] = (double(Peak()) - base) / file;
        state.counters["list_step_x_file"] = stepCost();
        state.counters["held_x_file"] = (double(Resident()) - base) / file;
    }
    state.counters["file_MB"] = file / 1e6;
    std::remove(path.c_str());
    std::remove(listing.c_str());
}
void BM_OpenDrawListLargeFile(benchmark::State& state)
{
    for (auto _ : state) RunInChild(state, OpenDrawListLargeFile);
}
BENCHMARK(BM_OpenDrawListLargeFile)->Unit(benchmark::kMillisecond)->Iterations(1);

double CpuMsSince(double cpu0) { return CpuMs() - cpu0; }

// Counts the boxes shown instead of showing them.
class CountedBoxes : public platform::MessageBoxHost {
public:
    platform::MbResult Show(const platform::MessageBoxRequest& request) override
    {
        ++shown;
        return platform::DefaultMessageBoxAnswer(request);
    }
    void Beep() override {}
    int shown = 0;
};

void CopyKey(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier);
    QApplication::sendEvent(w, &press);
}

// The Data List of the same file, against writing that listing to a file, in kListPairings
// alternating pairings (the file write, then the dialog). Each step's time (`*_ms`, and the
// process's CPU time `*_cpu_ms`) and its peak resident memory above what was resident before
// it (`*_peak_x_text`, of the first pairing), as ratios to the file write and to the size of
// the listing's text:
// - `file`: the listing written to a text file;
// - `fill`: the "Data List" dialog made, filled and painted once (offscreen); its memory is
//   counted above the listing itself (`fill_above_text_x_text`), which the dialog keeps; its
//   time over the file write's of the same pairing, the least, median and largest of the
//   pairings (`fill_x_file_time_min`, `_median`, `_max`), with the median times of both;
// - `copy_all`: Select All and Copy (the whole listing: beyond what the clipboard takes, so
//   the copy is refused with a box, `copy_all_refused`);
// - `copy_100k`: Copy of a selection of 100,000 lines, its peak as a multiple of the copied
//   text (`copy_100k_peak_x_copy`);
// - `requests`: the copied text asked of the clipboard's data 20 times in this process
//   (QMimeData::data, the call that answers each request), its growth as a multiple of the
//   copied text (`requests_peak_x_copy`). Another program's requests come through the X
//   server: tests/platform/qt/qt_clipboard_xvfb_test.cpp checks that such a program gets the
//   whole text each time it asks; what those requests cost in memory is measured nowhere.
// The copies run in the first pairing.
constexpr int kListPairings = 5;

void DataListOfLargeFile(ChildReport& state)
{
    SetUpLargeRun();
    const std::string path = TempPath("qrx_bench_data_list.bin");
    const std::string listing = TempPath("qrx_bench_data_list.txt");
    if (!WriteLargeFile(path)) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    platform::QtUiHost host;
    host.Install();
    CountedBoxes boxes;
    platform::SetMessageBoxHost(&boxes);
    do {
        CLbDoc doc;
        MakeDocument(doc, kLarge);
        g_strCurrentDataFile = path;
        if (!doc.LoadDataFile()) {
            state.SkipWithError("the data file did not open");
            break;
        }
        std::vector<double> fileMsAll, fillMsAll, ratios;
        for (int pairing = 0; pairing < kListPairings; ++pairing) {
            const bool first = pairing == 0;
            double before = BeginStep();
            auto t0 = std::chrono::steady_clock::now();
            double cpu0 = CpuMs();
            doc.m_strListingPath = listing;
            if (doc.WriteDataListing(1) != 1) state.SkipWithError("the listing was not written");
            const double fileMs = MsSince(t0), fileCpuMs = CpuMsSince(cpu0);
            const double filePeak = double(Peak()) - before;
            std::remove(listing.c_str());

            bool shown = false;
            double text = 0, fillMs = 0, fillCpuMs = 0, fillPeak = 0;
            before = BeginStep();
            t0 = std::chrono::steady_clock::now();
            cpu0 = CpuMs();
            QTimer::singleShot(0, [&] {
                auto* w = qobject_cast<platform::QtUiDialog*>(QApplication::activeModalWidget());
                if (!w) return;
                w->grab(); // the first paint, with the layout of the lines
                fillMs = MsSince(t0);
                fillCpuMs = CpuMsSince(cpu0);
                fillPeak = double(Peak()) - before;
                const platform::ControlState* list = w->ShownDialog().FindState(kIdDataListText);
                text = list ? double(list->text.size()) : 0.0;
                auto* view = w->ControlWidget(kIdDataListText)->findChild<QListView*>("text-lines");
                shown = view != nullptr;
                if (view && first) {
                    const int boxesBefore = boxes.shown;
                    double stepBefore = BeginStep();
                    auto s0 = std::chrono::steady_clock::now();
                    double c0 = CpuMs();
                    view->selectAll();
                    CopyKey(view);
                    state.counters["copy_all_ms"] = MsSince(s0);
                    state.counters["copy_all_cpu_ms"] = CpuMsSince(c0);
                    state.counters["copy_all_peak_x_text"] = (double(Peak()) - stepBefore) / text;
                    state.counters["copy_all_refused"] = boxes.shown - boxesBefore;

                    view->clearSelection();
                    QAbstractItemModel* m = view->model();
                    const int from = m->rowCount() / 2;
                    stepBefore = BeginStep();
                    s0 = std::chrono::steady_clock::now();
                    c0 = CpuMs();
                    view->selectionModel()->select(QItemSelection(m->index(from, 0), m->index(from + 99999, 0)),
                                                   QItemSelectionModel::Select);
                    CopyKey(view);
                    state.counters["copy_100k_ms"] = MsSince(s0);
                    state.counters["copy_100k_cpu_ms"] = CpuMsSince(c0);
                    const double copyPeak = double(Peak()) - stepBefore;
                    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
                    const double copy = copied ? double(copied->data("text/plain").size()) : 0.0;
                    state.counters["copy_100k_MB"] = copy / 1e6;
                    if (copy > 0) state.counters["copy_100k_peak_x_copy"] = copyPeak / copy;

                    stepBefore = BeginStep();
                    for (int ask = 0; ask < 20 && copied; ++ask)
                        benchmark::DoNotOptimize(copied->data("text/plain").constData());
                    if (copy > 0) state.counters["requests_peak_x_copy"] = (double(Peak()) - stepBefore) / copy;
                }
                w->ShownDialog().EndDialog(platform::IDOK);
            });
            doc.WriteDataListing(0);
            if (!shown) {
                state.SkipWithError("the Data List was not shown a line at a time");
                break;
            }
            fileMsAll.push_back(fileMs);
            fillMsAll.push_back(fillMs);
            ratios.push_back(fillMs / fileMs);
            if (first) {
                state.counters["file_cpu_ms"] = fileCpuMs;
                state.counters["file_peak_x_text"] = filePeak / text;
                state.counters["fill_cpu_ms"] = fillCpuMs;
                state.counters["fill_peak_x_text"] = fillPeak / text;
                state.counters["fill_above_text_x_text"] = (fillPeak - text) / text;
                state.counters["text_MB"] = text / 1e6;
            }
        }
        if (ratios.empty()) break;
        state.counters["file_ms_median"] = Median(fileMsAll);
        state.counters["fill_ms_median"] = Median(fillMsAll);
        state.counters["fill_x_file_time_min"] = *std::min_element(ratios.begin(), ratios.end());
        state.counters["fill_x_file_time_median"] = Median(ratios);
        state.counters["fill_x_file_time_max"] = *std::max_element(ratios.begin(), ratios.end());
        state.counters["pairings"] = double(ratios.size());
    } while (false);
    platform::SetMessageBoxHost(nullptr);
    std::remove(path.c_str());
}
void BM_DataListOfLargeFile(benchmark::State& state)
{
    for (auto _ : state) RunInChild(state, DataListOfLargeFile);
}
BENCHMARK(BM_DataListOfLargeFile)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace qrx
