#include "run/run_engine.h"

#include <algorithm>
#include <new>

#include "document/lb_doc.h"
#include "link/calibration_values.h"

namespace qrx {

float g_fPiezoRange[3] = {10000.0f, 10000.0f, 10000.0f};
int32_t g_bClosedLoopPiezo = 0;

namespace {

size_t g_runBufferLimitBytes = 0;

constexpr size_t kImageFloats = 512 * 512;
constexpr size_t kWorkFloats = 65536;
constexpr size_t kFtTableFloats = 108;

} // namespace

void SetRunBufferMemoryLimit(size_t bytes) { g_runBufferLimitBytes = bytes; }

CRunEngine::CRunEngine()
{
    m_nMaxPoints = g_nDataLength;
    m_nPotentialGainIndex = m_nSensIndex2;
    SetBlockDefaults();
    AllocateBuffers();
}

CRunEngine::~CRunEngine()
{
    // The buffers go first, in handle order; the embedded objects follow in reverse order of
    // construction (the retrieve file closes itself if the run left it open, then the link).
    for (int k = 0; k < kRunBufferCount; ++k) {
        ZeroedFloatArray().swap(m_buffers[k]);
        m_bufferSizes[k] = 0;
    }
}

void CRunEngine::SetBlockDefaults()
{
    ParamBlock& b = m_block;
    b.Clear(); // every step value, table, counter and switch word starts at 0

    const float abortLevels[] = {2.0f, 0.0f, 100000.0f, 0.0f, 10.0f};
    for (int k = 0; k < 5; ++k) b.F(62 + k) = abortLevels[k];
    b.F(69) = 1.0f;
    b.F(70) = 1.0f;
    b.F(73) = 2e-6f;
    b.F(76) = 1.0f;
    b.F(77) = 1.0f;
    b.F(78) = DacConversionFactor();
    b.F(102) = 0.0001f;
    b.F(103) = b.F(102) * 32767.0f;
    b.F(104) = 6.50001f;
    b.F(105) = 6.552f;
    b.F(106) = 10.0f;
    b.F(107) = 10.0f;
    b.F(108) = 9.8f;
    b.F(109) = 9.8f;
    for (int k = 0; k < 3; ++k) b.F(120 + k) = g_fPiezoRange[k];
    b.I(148) = 1;
    b.I(178) = 1;
    b.I(179) = 1;
    b.I(182) = 10000;
    b.I(238) = 10;
    b.I(239) = 1;
    b.I(247) = 1;
    b.I(249) = 1;
    b.I(250) = 1;
    b.I(270) = 1;
    b.I(288) = 1;
    b.I(290) = 1;
    b.I(292) = 1;
    b.I(293) = 1;
    b.I(294) = 1;
    b.I(297) = 1;
    b.I(302) = 2;
    b.I(303) = 2;
    b.F(463) = -9.0f;
    b.F(464) = -9.0f;
    b.F(466) = 0.0006f;
    b.F(467) = 0.5001f;
    b.F(468) = 0.0019999f;
    b.F(469) = 500.0f;
}

void CRunEngine::AllocateBuffers()
{
    const size_t dataFloats = m_nMaxPoints > 0 ? static_cast<size_t>(m_nMaxPoints) : 0;
    struct Plan {
        int buffer;
        size_t floats;
    };
    // The two small FT tables first, then X, Y, the images and the work arrays; every buffer
    // reads zeros until the run writes it.
    const Plan plans[] = {
        {kBufFtTable1, kFtTableFloats}, {kBufFtTable2, kFtTableFloats}, {kBufX, dataFloats},
        {kBufY, dataFloats},            {kBufImage1, kImageFloats},     {kBufImage2, kImageFloats},
        {kBufWork1, kWorkFloats},       {kBufWork2, kWorkFloats},       {kBufWork3, kWorkFloats},
        {kBufSpare, kWorkFloats},
    };
    size_t usedBytes = 0;
    for (const Plan& p : plans) {
        m_block.I(151 + p.buffer) = 0;
        if (p.floats == 0) continue; // no data length: the run is refused for lack of memory
        const size_t bytes = p.floats * sizeof(float);
        if (g_runBufferLimitBytes != 0 && bytes > g_runBufferLimitBytes - std::min(usedBytes, g_runBufferLimitBytes))
            continue;
        try {
            m_buffers[p.buffer] = ZeroedFloatArray(p.floats); // zeros without writing a page
        } catch (const std::bad_alloc&) {
            continue;
        }
        m_bufferSizes[p.buffer] = p.floats;
        m_block.I(151 + p.buffer) = p.buffer + 1; // a nonzero handle
        usedBytes += bytes;
    }
}

} // namespace qrx
