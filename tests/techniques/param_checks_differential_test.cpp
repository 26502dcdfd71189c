// The record in use's checks, made of the shared check families, against the reference that
// writes its passes out one by one (param_checks_frozen.h): 100000 random records (seeded, so a failure repeats) must leave
// bit-identical fields and the same message boxes in the same order.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "link/protocol_constants.h"
#include "param_checks_frozen.h"
#include "support/recording_message_box_host.h"
#include "techniques/param_sm_d.h"
#include "warning_texts.h"

namespace qrx {
namespace {

using testing_support::RecordingHost;
using testing_support::ShownBox;

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Values the rules compare against or land on, so that random records hit their equalities and
// boundaries often, beside edges and garbage.
constexpr std::array kPool{
    0.0f,     -0.0f,   1.0f,    -1.0f,   2.0f,       0.5f,    -0.5f,   0.2f,    -0.2f,   0.1f,     0.001f,  0.0005f,
    0.0001f,  0.0002f, 0.0003f, 0.0007f, 0.0025f,    0.0036f, 0.1234f, 1.2345f, 12.345f, 123.45f,  0.01f,   0.005f,
    0.009f,   0.0167f, 0.25f,   0.15f,   3.0f,       10.0f,   10.01f,  100.0f,  1000.0f, 1000.01f, 1500.0f, 512.0f,
    6.6f,     -6.6f,   4e-7f,   1e-6f,   0.0010001f, 5.0f,    50.0f,   400.0f,  1e5f,    1e6f,     1e7f,    3.4e38f,
    -3.4e38f, 1e-30f,  kNan,    kInf,    -kInf,      0.495f,  -0.495f, 0.8f,    99.95f,  6.25f,    7.0f,    20000.0f,
};

struct Rng {
    std::mt19937_64 engine;
    std::uint64_t Bits() { return engine(); }
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(Bits() % n); }
    bool Chance(std::uint32_t percent) { return Below(100) < percent; }

    float Value()
    {
        switch (Below(10)) {
        case 0: return std::bit_cast<float>(static_cast<std::uint32_t>(Bits())); // any bits
        case 1:
        case 2: {
            // Log-uniform over 1e-8 .. 1e8, either sign.
            const double e = -8.0 + 16.0 * static_cast<double>(Bits() >> 11) / 9007199254740992.0;
            const float v = static_cast<float>(std::pow(10.0, e));
            return Chance(20) ? -v : v;
        }
        default: return kPool[Below(kPool.size())];
        }
    }
};

float ParamSmFields::*const kScalars[] = {
    &ParamSmFields::m_fInitE,        &ParamSmFields::m_fFinalE,         &ParamSmFields::m_fHighE,
    &ParamSmFields::m_fLowE,         &ParamSmFields::m_fDiffE,          &ParamSmFields::m_fScanRate,
    &ParamSmFields::m_fIncrE,        &ParamSmFields::m_fInitPolarity,   &ParamSmFields::m_fCycles,
    &ParamSmFields::m_fSegments,     &ParamSmFields::m_fTimeInterval,   &ParamSmFields::m_fSampleInterval,
    &ParamSmFields::m_fSensitivity,  &ParamSmFields::m_fQuietTime,      &ParamSmFields::m_fPulseWidth,
    &ParamSmFields::m_fPulseWidth2,  &ParamSmFields::m_fSampleWidth,    &ParamSmFields::m_fRunTime,
    &ParamSmFields::m_fPulsePeriod,  &ParamSmFields::m_fAmplitude,      &ParamSmFields::m_fFrequency,
    &ParamSmFields::m_fHoldTime,     &ParamSmFields::m_fLowFreq,        &ParamSmFields::m_fHighFreq,
    &ParamSmFields::m_fRotationRate, &ParamSmFields::m_fPulseDuration,  &ParamSmFields::m_fPulse2Duration,
    &ParamSmFields::m_fIncrDist,     &ParamSmFields::m_fIncrTime,       &ParamSmFields::m_fXDistance,
    &ParamSmFields::m_fYDistance,    &ParamSmFields::m_fDepositionTime, &ParamSmFields::m_fCurrent,
};
std::array<float, 6> ParamSmFields::*const kArrays6[] = {
    &ParamSmFields::m_fStepE,     &ParamSmFields::m_fStepTime,  &ParamSmFields::m_fStepE2,
    &ParamSmFields::m_fStepTime2, &ParamSmFields::m_fSweepRate,
};
int ParamSmFields::*const kFlags[] = {
    &ParamSmFields::m_bE2On,         &ParamSmFields::m_bI2On,         &ParamSmFields::m_bE2Scan,
    &ParamSmFields::m_bE2DiffScan,   &ParamSmFields::m_bAutoSens,     &ParamSmFields::m_bSwapElectrodes,
    &ParamSmFields::m_bEnableFinalE, &ParamSmFields::m_bAuxRecording,
};

CParamSmD RandomRecord(Rng& rng)
{
    CParamSmD p;
    // Any id, valid or not, and more often the ids with the most rules and warnings.
    static constexpr std::array<TechniqueId, 12> kRuleRich{TECH_CV,    TECH_LSV, TECH_CA,   TECH_STEP,
                                                           TECH_SECM,  TECH_PSC, TECH_IMPT, TECH_ACTB,
                                                           TECH_SSTEP, TECH_DPV, TECH_DNPV, TECH_IMP};
    p.m_nTechnique = rng.Chance(60) ? static_cast<TechniqueId>(static_cast<int>(rng.Below(48)) - 2)
                                    : kRuleRich[rng.Below(kRuleRich.size())];
    // Some fields keep their defaults, so that typical records come up as well as garbage.
    for (auto field : kScalars)
        if (rng.Chance(70)) p.*field = rng.Value();
    for (auto array : kArrays6) {
        const int mode = static_cast<int>(rng.Below(4));
        if (mode == 0) continue;
        if (mode == 1) (p.*array).fill(rng.Value());
        else
            for (float& v : p.*array) v = rng.Value();
    }
    if (rng.Chance(50))
        for (float& v : p.m_fAvrgCycles) v = rng.Value();
    for (auto flag : kFlags) p.*flag = rng.Chance(10) ? static_cast<int>(rng.Bits()) : static_cast<int>(rng.Below(2));
    p.m_nSecmMode = static_cast<int>(rng.Below(6)) - (rng.Chance(5) ? 3 : 0);
    p.m_nScanDirection = static_cast<int>(rng.Below(3));
    p.m_nImpMode = static_cast<int>(rng.Below(4));
    p.m_nModel = rng.Chance(50) ? kModelNumberSm20 : kModelNumberSm00;
    return p;
}

ParamCheckEnvironment RandomEnvironment(Rng& rng)
{
    ParamCheckEnvironment env;
    static constexpr std::array<int, 5> kLengths{kBaseDataLength, 4 * kBaseDataLength, 16 * kBaseDataLength, 16, 1};
    env.dataLength = kLengths[rng.Below(kLengths.size())];
    env.fastComPort = static_cast<int>(rng.Below(2));
    env.dataPointInterval = rng.Chance(10) ? kSparseStepRecordingDataPointInterval : 1;
    return env;
}

// The fields as bytes: every member of the record is a four-byte int or float, so the shared
// fields have no padding and compare bitwise (a NaN equals the same NaN, 0 and -0 differ).
static_assert(sizeof(ParamSmFields) % 4 == 0);

bool SameFields(const CParamSmD& a, const CParamSmD& b)
{
    return std::memcmp(static_cast<const ParamSmFields*>(&a), static_cast<const ParamSmFields*>(&b),
                       sizeof(ParamSmFields)) == 0 &&
           a.m_nSwitchPriority == b.m_nSwitchPriority;
}

std::string Describe(const CParamSmD& p)
{
    std::ostringstream out;
    out.precision(9);
    out << "technique " << p.m_nTechnique;
    for (auto field : kScalars) out << ' ' << p.*field;
    for (auto array : kArrays6)
        for (float v : p.*array) out << ' ' << v;
    return out.str();
}

TEST(CheckParametersDifferential, FamiliesMatchTheFrozenPasses)
{
    Rng rng{std::mt19937_64(0x119'2026'1215ULL)};
    int mismatches = 0;
    std::set<int> warningsSeen;
    for (int i = 0; i < 100000 && mismatches < 5; ++i) {
        const CParamSmD input = RandomRecord(rng);
        const ParamCheckEnvironment env = RandomEnvironment(rng);

        CParamSmD frozen = input;
        std::vector<ShownBox> frozenBoxes;
        {
            RecordingHost host;
            test::frozen::CheckParameters(frozen, env);
            frozenBoxes = host.Boxes();
        }
        CParamSmD lifted = input;
        std::vector<ShownBox> liftedBoxes;
        {
            RecordingHost host;
            lifted.CheckParameters(env);
            liftedBoxes = host.Boxes();
        }
        for (const ShownBox& b : frozenBoxes)
            for (std::size_t n = 1; n < test::kExpectedWarnings.size(); ++n)
                if (b.caption == "Warning" && b.text == test::kExpectedWarnings[n]) warningsSeen.insert(int(n));
        const bool same = SameFields(frozen, lifted) && frozenBoxes == liftedBoxes;
        if (!same) {
            ++mismatches;
            ADD_FAILURE() << "record " << i << ": " << Describe(input) << "\nfrozen: " << Describe(frozen)
                          << "\nlifted: " << Describe(lifted) << "\nboxes " << frozenBoxes.size() << " vs "
                          << liftedBoxes.size();
        }
    }
    // The random records reach every warning the checks can show, so every rule with a warning
    // was compared on records that trigger it.
    for (int n : {2, 3, 4, 8, 10, 11, 14, 15, 17, 18, 19, 20, 21, 22, 23, 24})
        EXPECT_TRUE(warningsSeen.count(n)) << "warning " << n << " never shown";
}

} // namespace
} // namespace qrx
