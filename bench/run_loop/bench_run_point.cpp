// The work of a DC loop per point against the time the point takes on the wire. A point is
// read from the port byte by byte through the engine's readers (a 2-byte conversion, or a
// 5-byte sum), converted, tested for overflow, stored, logged to the retrieve file, tested
// for a rescale, written on the status line and plotted wrapped into a 1280 x 800 image
// through the Qt painter, then the stop, pause, redraw and abort polls, with the program's
// event pump (Qt's processEvents on the offscreen platform) behind the waits and polls. At 115200 baud a
// byte takes 86.8 us, so the host must keep up with 173.6 us per 2-byte point and 434 us per
// 5-byte point; the `wire_ratio` counter is host time over wire time (the goal: at most 0.02
// for 2-byte values; the library prints it with an SI prefix, "3.9m" being 0.0039). The
// status text and the retrieve file go out at most every display interval while points come
// in a burst (BM_StatusText shows what one status line costs). The full redraw of 100,000
// points is what a rescale or a paint costs.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "document/app_settings.h"
#include "document/lb_doc.h"
#include "document/ui_mode_flags.h"
#include "link/serial_link.h"
#include "platform/clock/clock.h"
#include "platform/qt/qt_gfx_surface.h"
#include "platform/text/format.h"
#include "run/run_engine.h"
#include "techniques/technique_id.h"

namespace qrx {
namespace {

constexpr int kWidth = 1280, kHeight = 800;
constexpr double kByteSeconds = 10.0 / 115200.0; // start, 8 data bits, stop
constexpr int kRedrawPoints = 100000;

// An instrument that always has the next byte of its pattern ready.
class EndlessPort final : public platform::SerialDevice {
public:
    explicit EndlessPort(std::vector<uint8_t> pattern) : pattern_(std::move(pattern)) {}
    bool Open(const std::string&) override { return true; }
    bool Configure(int) override { return true; }
    bool SetBaud(int) override { return true; }
    bool Purge() override { return true; }
    int BytesQueued() override { return 1; }
    platform::ReadResult ReadByte(uint8_t& byte, uint32_t) override
    {
        byte = pattern_[next_];
        if (++next_ == pattern_.size()) next_ = 0;
        return platform::ReadResult::Ok;
    }
    platform::ReadResult Read(uint8_t* buffer, size_t capacity, size_t& count, uint32_t timeout_ms) override
    {
        count = 0;
        if (capacity == 0) return platform::ReadResult::Ok;
        ReadByte(buffer[0], timeout_ms);
        count = 1;
        return platform::ReadResult::Ok;
    }
    bool Write(const uint8_t*, size_t size, uint32_t, size_t* written) override
    {
        if (written) *written = size;
        return true;
    }
    void Close() override {}
    bool IsOpen() const override { return true; }
    int Baud() const override { return 115200; }
    const std::string& LastError() const override { return error_; }

private:
    std::vector<uint8_t> pattern_;
    size_t next_ = 0;
    std::string error_;
};

void EnsureApp()
{
    static int argc = 1;
    static char name[] = "bench_run_point";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (QApplication::instance() == nullptr) new QApplication(argc, argv);
    // The program's pump: the run's waits and polls dispatch the pending events through it.
    platform::SetEventPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
}

// The retrieve file goes to a scratch program base.
void UseScratchHome()
{
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "qrx-bench-run-point";
    std::filesystem::create_directories(home);
    setenv("QRX_HOME", home.c_str(), 1);
}

// An engine with its live plot prepared on `dc` for an i-t run over `points` points.
std::unique_ptr<CRunEngine> MakeEngine(platform::DeviceContext* dc, int points)
{
    g_nDataLength = 2 * kRedrawPoints;
    g_nPlotWidth = kWidth;
    g_nPlotHeight = kHeight;
    auto e = std::make_unique<CRunEngine>();
    e->m_nTechnique = TECH_IT;
    e->m_nClientWidth = kWidth;
    e->m_nClientHeight = kHeight;
    e->m_fLowE = 0.0f;
    e->m_fHighE = 0.1f * static_cast<float>(points);
    e->m_fSens = 1e-5f;
    e->m_block.F(473) = 1e-6f;
    e->m_block.I(180) = 9600;
    e->m_block.I(181) = 9300;
    e->m_bCathodicPositive = 1;
    e->m_fRunTime = 1e9f; // the remaining time is shown as in a run
    e->PrepareLivePlot(dc);
    return e;
}

// One point of `width` bytes per iteration; wire time width x 86.8 us.
void PointPath(benchmark::State& state, int width, std::vector<uint8_t> pattern, float n)
{
    EnsureApp();
    UseScratchHome();
    g_appSettings.g_bSaveRetrieveData = 1;
    g_hComPort = std::make_unique<EndlessPort>(std::move(pattern));
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        platform::QtPaintDeviceContext dc(&image, false);
        const int points = 4096;
        auto e = MakeEngine(&dc, points);
        e->m_block.I(292) = 1 << 30; // the run goes on
        e->OpenRetrieveFile();
        e->ExpectDataEvery(0.001f);
        int k = 0;
        for (auto _ : state) {
            const float x = 0.1f * static_cast<float>(k + 1);
            const float s = e->ReadValue(&dc, width);
            const float v = e->ValueToVolts(s, 1, n);
            e->CheckOverflow(&dc, v, 1);
            const float y = e->CurrentOfVolts(v, 1);
            const std::string status =
                platform::Format("t = %.1fs  i = %+.3eA ", static_cast<double>(x), static_cast<double>(y));
            if (e->FinishPoint(&dc, k, x, y, status)) {
                state.SkipWithError("the loop ended");
                break;
            }
            if (++k == points) k = 0;
        }
        e->CloseRetrieveFile();
        dc.End();
    }
    g_hComPort.reset();
    const double wire = static_cast<double>(state.iterations()) * width * kByteSeconds;
    state.counters["wire_ratio"] = benchmark::Counter(wire, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(state.iterations());
}

// A conversion of 1.5 V below mid-scale with a small ripple in the low byte.
void BM_PointPath2ByteValue(benchmark::State& state)
{
    PointPath(state, 2, {0x33, 0x6d, 0x40, 0x6d, 0x2a, 0x6d}, 1.0f);
}
BENCHMARK(BM_PointPath2ByteValue)->Unit(benchmark::kMicrosecond);

// Sums of 100,000 conversions at mid-scale (3,276,800,000 = 0x00C3500000) and just above.
void BM_PointPath5ByteSum(benchmark::State& state)
{
    PointPath(state, 5, {0x00, 0x00, 0x50, 0xC3, 0x00, 0x00, 0x10, 0x50, 0xC3, 0x00}, 100000.0f);
}
BENCHMARK(BM_PointPath5ByteSum)->Unit(benchmark::kMicrosecond);

// The status line alone, as every point writes it.
void BM_StatusText(benchmark::State& state)
{
    EnsureApp();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    platform::QtPaintDeviceContext dc(&image, false);
    auto e = MakeEngine(&dc, 4096);
    int k = 0;
    for (auto _ : state) {
        const float x = 0.1f * static_cast<float>(++k);
        e->StatusText(&dc, platform::Format("t = %.1fs  i = %+.3eA ", static_cast<double>(x), -1.5e-6 - 1e-9 * k));
    }
    dc.End();
}
BENCHMARK(BM_StatusText)->Unit(benchmark::kMicrosecond);

// The whole live plot again from 100,000 stored points.
void BM_FullRedraw100kPoints(benchmark::State& state)
{
    EnsureApp();
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    platform::QtPaintDeviceContext dc(&image, false);
    auto e = MakeEngine(&dc, kRedrawPoints);
    for (int k = 0; k < kRedrawPoints; ++k) {
        const float t = 0.1f * static_cast<float>(k + 1);
        e->XBuffer()[k] = t;
        e->YBuffer()[k] = 8e-6f * std::exp(-t / 2000.0f) * (1.0f + 0.1f * std::sin(t));
    }
    e->m_nPointCount = kRedrawPoints;
    for (auto _ : state) e->RedrawLivePlot(&dc);
    dc.End();
    state.SetItemsProcessed(state.iterations() * kRedrawPoints);
}
BENCHMARK(BM_FullRedraw100kPoints)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace qrx
