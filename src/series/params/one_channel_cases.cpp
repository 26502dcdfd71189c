/*
 * Builds, for a dialog class named by the caller, the technique cases that two record types share.
 * A case pairs dialog members with record fields, and some cases also pass derived fields, which
 * are copied from another field after an edit. The functions keep no state, so they can be called
 * in any order, and the caller's table decides which of them it uses.
 */
#include "series/params/one_channel_cases.h"

#include "series/params/table_makers.h"
#include "techniques/technique_id.h"

namespace qrx::one_channel_cases {

using namespace table_makers;

// Segments and polarity are floats in the record but whole numbers in the dialog, hence Whole. The
// dialog has no member for cycles, so that count is passed as a derived field.
TechniqueCase Cv(const char* className)
{
    return Case(TECH_CV, className,
                {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                 Same("m_fScanRate", "m_fScanRate"), Whole("m_nSegments", "m_fSegments"),
                 Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensIndex", "m_iSensIndex"), Whole("m_nPolarity", "m_fInitPolarity"),
                 Same("m_bCompleteCycles", "m_bCompleteCycles")},
                CyclesFromSegments());
}

TechniqueCase Lsv(const char* className)
{
    return Case(TECH_LSV, className,
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fScanRate", "m_fScanRate"),
                 Same("m_fSampleInterval", "m_fSampleInterval"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensIndex", "m_iSensIndex")});
}

// The dialog speaks of steps, the record of segments; both mean the same field, m_fSegments. The
// sensitivity member is m_nSensitivity here, where Cv and Lsv use m_nSensIndex.
TechniqueCase Ca(const char* className)
{
    return Case(TECH_CA, className,
                {Same("m_fInitE", "m_fInitE"), Same("m_fHighE", "m_fHighE"), Same("m_fLowE", "m_fLowE"),
                 Whole("m_nSteps", "m_fSegments"), Same("m_fSampleInterval", "m_fSampleInterval"),
                 Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensitivity", "m_iSensIndex"), Whole("m_nInitPolarity", "m_fInitPolarity")},
                CyclesFromSegments());
}

// No binding names m_fSampleWidth, so this dialog neither shows nor returns it.
TechniqueCase Dpv(const char* className)
{
    return Case(TECH_DPV, className,
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fAmplitude", "m_fAmplitude"), Same("m_fPulseWidth", "m_fPulseWidth"),
                 Same("m_fPulsePeriod", "m_fPulsePeriod"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensitivity", "m_iSensIndex")});
}

TechniqueCase Npv(const char* className)
{
    return Case(TECH_NPV, className,
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fPulseWidth", "m_fPulseWidth"), Same("m_fPulsePeriod", "m_fPulsePeriod"),
                 Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")});
}

// Timing is given by the frequency, so neither pulse width nor pulse period is bound.
TechniqueCase Swv(const char* className)
{
    return Case(TECH_SWV, className,
                {Same("m_fInitE", "m_fInitE"), Same("m_fFinalE", "m_fFinalE"), Same("m_fIncrE", "m_fIncrE"),
                 Same("m_fAmplitude", "m_fAmplitude"), Same("m_fFrequency", "m_fFrequency"),
                 Same("m_fQuietTime", "m_fQuietTime"), Same("m_nSensitivity", "m_iSensIndex")});
}

// The record keeps the number of scales as list index plus one, so a stored 1 shows as position 0.
// The sample interval is also copied to m_fItSampleInterval, which has no member of its own here.
TechniqueCase It(const char* className)
{
    return Case(TECH_IT, className,
                {Same("m_fInitE", "m_fInitE"), Same("m_fSampleInterval", "m_fSampleInterval"),
                 Same("m_fRunTime", "m_fRunTime"), Same("m_fQuietTime", "m_fQuietTime"),
                 Same("m_nSensitivity", "m_iSensIndex"), MinusOne("m_nScales", "m_iScalesDuringRun"),
                 Same("m_bExtTrigger", "m_bExtTrigger")},
                {{"m_fItSampleInterval", "m_fSampleInterval"}});
}

} // namespace qrx::one_channel_cases
