// The engine of listed results (see result_engine.h): a processing engine behind a narrow face.
#include "document/result_engine.h"

#include <algorithm>
#include <new>

#include "processing/proc_engine.h"

namespace qrx {

static_assert(CResultEngine::kMaxPeaks == CProcEngine::kMaxPeaks);
static_assert(CResultEngine::kSpectrumPartsLimit == CProcEngine::kSpectrumPartsLimit);

namespace {

// Columns of the processing engine's peak table.
enum PeakColumn { kPeakX = 0, kPeakHeight = 1, kPeakHalfX = 2, kPeakWidth = 3, kPeakArea = 4 };

} // namespace

CResultEngine::CResultEngine(int dataLength) : m_engine(new (std::nothrow) CProcEngine(dataLength))
{
    if (m_engine && !m_engine->IsReady()) m_engine.reset();
}

CResultEngine::~CResultEngine() = default;

bool CResultEngine::IsReady() const { return m_engine != nullptr; }

int CResultEngine::DataLength() const { return m_engine ? m_engine->DataLength() : 0; }

float* CResultEngine::X() { return m_engine ? m_engine->m_pX : nullptr; }

float* CResultEngine::Y() { return m_engine ? m_engine->m_pY : nullptr; }

void CResultEngine::SetPeakOptions(const PeakOptions& o)
{
    if (!m_engine) return;
    CProcEngine& e = *m_engine;
    e.m_nTechnique = o.technique;
    e.m_nPolarity = o.polarity;
    e.m_nPeakMethod = o.method;
    e.m_nPeakPolarity = o.peakPolarity;
    e.m_fMinPeakWidth = o.minWidth;
    e.m_fMaxPeakWidth = o.maxWidth;
    e.m_fMinPeakHeight = o.minHeight;
    e.m_fScanDirection = o.scanDirection;
    e.m_fInterval = o.interval;
}

void CResultEngine::SetScanDirection(float direction)
{
    if (m_engine) m_engine->m_fScanDirection = direction;
}

void CResultEngine::SetPeakMethod(int method)
{
    if (m_engine) m_engine->m_nPeakMethod = method;
}

void CResultEngine::PeakSearch(int start, int end, bool timeBased)
{
    if (!m_engine) return;
    if (timeBased) m_engine->PeakSearchTimeBased(start, end);
    else m_engine->PeakSearch(start, end);
}

int CResultEngine::PeakCount() const { return m_engine ? std::clamp(m_engine->m_nPeakCount, 0, kMaxPeaks) : 0; }

CResultEngine::Peak CResultEngine::PeakAt(int k) const
{
    if (!m_engine || k < 0 || k >= kMaxPeaks) return {};
    const auto& t = m_engine->m_peakTable;
    return {t[kPeakX][k], t[kPeakHeight][k], t[kPeakHalfX][k], t[kPeakWidth][k], t[kPeakArea][k]};
}

CResultEngine::Line CResultEngine::LinearRegression(int start, int end)
{
    if (!m_engine) return {};
    m_engine->LinearRegression(start, end);
    return {m_engine->m_fSlope, m_engine->m_fIntercept, m_engine->m_fCorrelation};
}

void CResultEngine::Release(int start, int end)
{
    if (!m_engine) return;
    CProcEngine& e = *m_engine;
    const int from = std::clamp(start, 0, e.DataLength()), to = std::clamp(end, from, e.DataLength());
    // The transform arrays are at least as long as the data arrays.
    for (float* a : {e.m_pX, e.m_pY, e.m_pRe, e.m_pIm}) ZeroFloats(a + from, size_t(to - from));
}

void CResultEngine::BandFilter(int count, int bin)
{
    if (m_engine) m_engine->FftBandFilter(count, bin);
}

} // namespace qrx
