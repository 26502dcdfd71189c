// The pulse and step dialogs of the other series against what their records bind: every member
// a record names, by its own name, by a control id or in words, resolves to a member or an
// exchanged control of the dialog of the right kind and length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>

#include "platform/ui/data_exchange.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/record_bindings.h"
#include "techniques/dialogs/technique_dialog.h"

namespace qrx {
namespace {

// The members the records of the other series name for each dialog, in the records' own
// notation (m_f a float, m_i a whole number, list or radio position, m_b a flag; a digit at the
// end the electrode; ":n" an array of n; "[k]" element k of a record array the dialog holds in
// a member of its own).
const std::vector<std::pair<const char*, const char*>>& RecordMembers()
{
    // The table is built on the first call and shared after that. Each row pairs a dialog's class
    // name with one string of names parted by white space, which the first test reads back one at
    // a time. Neighbouring literals are joined with nothing between them, so a wrapped row needs
    // the space before its closing quote: without it "m_iSensIndex " and "m_bAutoSens" would be
    // read as one name. The order of names within a row does not affect the result, and a class
    // listed twice would simply be checked twice.
    static const std::vector<std::pair<const char*, const char*>> m = {
        {"CBePw", "m_fInitE m_fSampleInterval m_fEndCurrentRatio m_fPreelecE m_fPreelecTime"},
        {"CBePwA", "m_fInitE m_fSampleInterval m_fEndCurrentRatio m_fPreelecE m_fPreelecTime m_iSensIndex "
                   "m_bAutoSens"},
        {"CBeQzA", "m_fInitE m_fSampleInterval m_fEndCurrentRatio m_fPreelecE m_fPreelecTime m_iSensIndex "
                   "m_bAutoSens"},
        {"CBeWk", "m_fInitE m_fSampleInterval m_fEndCurrentRatio m_fPreelecE m_fPreelecTime"},
        {"CCaFy", "m_iSegments m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime "
                  "m_iInitPolarity m_bElectrodeOn m_bIndependentCell m_iScanMode m_bElectrodeOn2 m_bElectrodeOn3 "
                  "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 "
                  "m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 "
                  "m_bGainTen6 m_bGainTen7 m_bGainTen8 m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex "
                  "m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CCaHh", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex "
                  "m_iInitPolarity"},
        {"CCaHh02", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex "
                    "m_iInitPolarity m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CCaHh02A", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex "
                     "m_iInitPolarity m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CCaHhA", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex "
                   "m_iInitPolarity"},
        {"CCaMu", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fQuietTime m_fPulseWidth m_iSegments "
                  "m_iInitPolarity m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 "
                  "m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 "
                  "m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 "
                  "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                  "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CCaMuA", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments "
                   "m_iInitPolarity m_bIndependentCell m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 "
                   "m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 "
                   "m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 "
                   "m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                   "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CCaPw", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex "
                  "m_iInitPolarity"},
        {"CCaPwA", "m_fInitE m_fHighE m_fLowE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex "
                   "m_iInitPolarity m_bAuxRecording"},
        {"CCaQz", "m_fInitE m_fHighE m_fLowE m_fPulseWidth m_fQuietTime m_fSampleInterval m_iSegments m_iSensIndex "
                  "m_iInitPolarity m_bQcmOn"},
        {"CCaQzA", "m_fInitE m_fHighE m_fLowE m_fPulseWidth m_fQuietTime m_fSampleInterval m_iSegments m_iSensIndex "
                   "m_iInitPolarity m_bQcmOn m_bAuxRecording"},
        {"CCaQzB", "m_fInitE m_fHighE m_fLowE m_fPulseWidth m_fSampleInterval m_fQuietTime m_iSegments "
                   "m_bAuxRecording m_bQcmOn m_iInitPolarity m_iSensIndex"},
        {"CCaWk", "m_iSegments m_fHighE m_fInitE m_fLowE m_fPulseWidth m_fQuietTime m_fSampleInterval m_iSensIndex "
                  "m_iInitPolarity"},
        {"CCaWkA", "m_bAuxRecording m_iSegments m_fHighE m_fInitE m_fLowE m_fPulseWidth m_fQuietTime "
                   "m_fSampleInterval m_iInitPolarity m_iSensIndex"},
        {"CCcFy", "m_iSegments m_fInitE m_fFinalE m_fSampleInterval m_fPulseWidth m_fQuietTime m_bElectrodeOn "
                  "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                  "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 "
                  "m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode "
                  "m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CCcHh", "m_fInitE m_fFinalE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex"},
        {"CCcHhA", "m_fInitE m_fFinalE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex"},
        {"CCcMu", "m_fInitE m_fFinalE m_fSampleInterval m_fQuietTime m_fPulseWidth m_iSegments m_iScanMode "
                  "m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 "
                  "m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                  "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                  "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 "
                  "m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CCcMuA", "m_fInitE m_fFinalE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_bIndependentCell "
                   "m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 "
                   "m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                   "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                   "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 "
                   "m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CCcPw", "m_fInitE m_fFinalE m_fSampleInterval m_fPulseWidth m_fQuietTime m_iSegments m_iSensIndex"},
        {"CCcWk", "m_iSegments m_fFinalE m_fInitE m_fPulseWidth m_fQuietTime m_fSampleInterval m_iSensIndex"},
        {"CCcWkA", "m_iSegments m_fFinalE m_fInitE m_fPulseWidth m_fQuietTime m_fSampleInterval m_iSensIndex"},
        {"CCpBt", "m_fChargingCurrent m_fDischargingCurrent m_fHighE m_fHighEHoldTime m_fLowE m_fLowEHoldTime "
                  "m_fSampleInterval m_fStepTime:2 m_iSegments m_iInitPolarity m_iCurrentSwitchingPriority "
                  "m_iActiveChannel m_bApplyToChannel:8 m_bApplyToAll"},
        {"CCpcrPw", "m_fCathodicCurrent m_fAnodicCurrent m_fHighE m_fLowE m_fScanRate m_fSampleInterval"},
        {"CCpcrWk", "m_fHighE m_fLowE m_fCathodicCurrent m_fAnodicCurrent m_fSampleInterval m_fScanRate"},
        {"CCpcs", "m_iCycles m_fStepE:6 m_fStepTime:6 m_fSampleInterval m_fHighE m_fLowE"},
        {"CCpcsBt", "m_fStepE:12 m_fStepTime:12 m_iSegments m_fSampleInterval m_fHighE m_fLowE m_iActiveChannel "
                    "m_bApplyToChannel:8 m_bApplyToAll"},
        {"CCpPw", "m_fCathodicCurrent m_fAnodicCurrent m_fHighE m_fLowE m_fStepTime:2 m_fSampleInterval m_iSegments "
                  "m_iInitPolarity m_iCurrentSwitchingPriority"},
        {"CCpQz", "m_fHighE m_fLowE m_fCathodicCurrent m_fAnodicCurrent m_fSampleInterval m_fCathodicTime "
                  "m_fAnodicTime m_iSegments m_iInitPolarity m_iCurrentSwitchingPriority m_bQcmOn"},
        {"CCpQzA", "m_fHighE m_fLowE m_fCathodicCurrent m_fAnodicCurrent m_fSampleInterval m_fCathodicTime "
                   "m_fAnodicTime m_iSegments m_iInitPolarity m_iCurrentSwitchingPriority m_bQcmOn m_bAuxRecording"},
        {"CCpQzB", "m_fCathodicCurrent m_fAnodicCurrent m_fHighE m_fLowE m_fSampleInterval m_fStepTime[0] "
                   "m_fStepTime[1] m_fStepTime[2] m_fStepTime[3] m_iSegments m_iInitPolarity "
                   "m_iCurrentSwitchingPriority m_bAuxRecording m_bQcmOn"},
        {"CCpWk", "m_iSegments m_fHighE m_fLowE m_fCathodicCurrent m_fAnodicCurrent m_fSampleInterval m_fStepTime:2 "
                  "m_iInitPolarity m_iCurrentSwitchingPriority"},
        {"CCpWka", "m_bAuxRecording m_iSegments m_fHighE m_fLowE m_fCathodicCurrent m_fAnodicCurrent "
                   "m_fSampleInterval m_fStepTime:2 m_iInitPolarity m_iCurrentSwitchingPriority"},
        {"CCpWkB", "m_fCathodicCurrent m_fAnodicCurrent m_fHighE m_fLowE m_fStepTime:2 m_fSampleInterval m_iSegments "
                   "m_bAuxRecording m_iInitPolarity m_iCurrentSwitchingPriority"},
        {"CCpWkC", "m_fCathodicCurrent m_fAnodicCurrent m_fHighE m_fLowE m_fSampleInterval m_fStepTime[0] "
                   "m_fStepTime[1] m_fStepTime[2] m_fStepTime[3] m_iSegments m_iInitPolarity "
                   "m_iCurrentSwitchingPriority m_bAuxRecording"},
        {"CCvBt", "m_iSegments m_fInitE m_fHighE m_fLowE m_fScanRate m_fSampleInterval m_iInitPolarity m_iSensIndex "
                  "m_iActiveChannel m_bApplyToChannel:8 m_bApplyToAll"},
        {"CDdpaHh", "m_fStepE:6 m_fStepTime:6 m_fInitE m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun"},
        {"CDdpaHhA", "m_fStepE:6 m_fStepTime:6 m_fInitE m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun"},
        {"CDdpaPw", "m_fStepE:6 m_fStepTime:6 m_fInitE m_fQuietTime m_iSegments m_iScalesDuringRun m_iSensIndex "
                    "m_bOpenCircuitCleaning m_bOpenCircuitCleaning2"},
        {"CDdpaWk", "m_bOpenCircuitCleaning m_bOpenCircuitCleaning2 m_iSegments m_fStepE:6 m_fInitE m_fQuietTime "
                    "m_fStepTime:6 m_iSensIndex m_iScalesDuringRun"},
        {"CDnpvHh", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fPulseWidth2 m_fSampleWidth "
                    "m_fPulsePeriod m_fQuietTime m_iSensIndex"},
        {"CDnpvHh02", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fPulseWidth2 m_fSampleWidth "
                      "m_fPulsePeriod m_fQuietTime m_iSensIndex m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CDnpvHh2A", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fPulseWidth2 m_fSampleWidth "
                      "m_fPulsePeriod m_fQuietTime m_iSensIndex m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CDnpvHhA", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fPulseWidth2 m_fSampleWidth "
                     "m_fPulsePeriod m_fQuietTime m_iSensIndex"},
        {"CDnpvPw", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fPulseWidth2 m_fSampleWidth "
                    "m_fPulsePeriod m_fQuietTime m_iSensIndex m_bOpenCircuitCleaning"},
        {"CDnpvWk", "m_bOpenCircuitCleaning m_fAmplitude m_fFinalE m_fInitE m_fIncrE m_fPulsePeriod m_fPulseWidth "
                    "m_fPulseWidth2 m_fQuietTime m_fSampleWidth m_iSensIndex"},
        {"CDpaFy", "m_fInitE m_fStepE:1 m_fHighE m_fLowE m_fStepTime:3 m_fRunTime m_fQuietTime m_iScalesDuringRun "
                   "m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                   "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 "
                   "m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell "
                   "m_iScanMode m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 "
                   "m_iSensIndex4"},
        {"CDpaHh", "m_fInitE m_fStepE:3 m_fStepTime:3 m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun"},
        {"CDpaHhA", "m_fInitE m_fStepE:3 m_fStepTime:3 m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun"},
        {"CDpaMu", "m_fInitE m_fHighE m_fLowE m_fRunTime m_fQuietTime m_fStepE[0] m_fStepTime[0] m_fStepTime[1] "
                   "m_fStepTime[2] m_iScalesDuringRun m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 "
                   "m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 "
                   "m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 "
                   "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                   "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CDpaMuA", "m_fInitE m_fHighE m_fLowE m_fRunTime m_fQuietTime m_fStepE[0] m_fStepTime[0] m_fStepTime[1] "
                    "m_fStepTime[2] m_iScalesDuringRun m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 "
                    "m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 "
                    "m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 "
                    "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                    "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8 "
                    "m_bIndependentCell m_iScanMode"},
        {"CDpaPw", "m_fInitE m_fStepE:3 m_fStepTime:3 m_fQuietTime m_iSegments m_iScalesDuringRun m_iSensIndex "
                   "m_bOpenCircuitCleaning"},
        {"CDpaWk", "m_bOpenCircuitCleaning m_iSegments m_fStepE:3 m_fInitE m_fQuietTime m_fStepTime:3 m_iSensIndex "
                   "m_iScalesDuringRun"},
        {"CDpvFy", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                   "m_fQuietTime m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 "
                   "m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 "
                   "m_bAcCoupling6 m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 "
                   "m_bIndependentCell m_iScanMode m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex "
                   "m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CDpvHh", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                   "m_fQuietTime m_iSensIndex"},
        {"CDpvHh02", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                     "m_fQuietTime m_iSensIndex m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CDpvHh02A", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                      "m_fQuietTime m_iSensIndex m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CDpvHhA", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                    "m_fQuietTime m_iSensIndex"},
        {"CDpvMu", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                   "m_fQuietTime m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 "
                   "m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                   "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                   "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 "
                   "m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CDpvMuA", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                    "m_fQuietTime m_bIndependentCell m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 "
                    "m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 "
                    "m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 "
                    "m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                    "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CDpvPw", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fPulseWidth m_fSampleWidth m_fPulsePeriod "
                   "m_fQuietTime m_iSensIndex"},
        {"CDpvWk", "m_fAmplitude m_fFinalE m_fInitE m_fIncrE m_fPulsePeriod m_fPulseWidth m_fQuietTime "
                   "m_fSampleWidth m_iSensIndex"},
        {"CIpad", "m_fStepE:6 m_fStepTime:6 m_iCycles m_fQuietTime m_iSensIndex"},
        {"CItBt", "m_fInitE m_fRunTime m_fSampleInterval m_iSensIndex m_iActiveChannel m_bApplyToChannel:8 "
                  "m_bApplyToAll"},
        {"CItFy", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iScalesDuringRun m_bElectrodeOn "
                  "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                  "m_bElectrodeOn8 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 "
                  "m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode m_fPotential2 m_fPotential3 "
                  "m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CItHh", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun"},
        {"CItHh02", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun m_fPotential2 "
                    "m_bElectrodeOn2 m_bI2On m_iSensIndex2"},
        {"CItHh02A", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun m_fPotential2 "
                     "m_bElectrodeOn2 m_bI2On m_iSensIndex2"},
        {"CItHhA", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun"},
        {"CItMu", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iScalesDuringRun m_bElectrodeOn "
                  "m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 "
                  "m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 "
                  "m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 "
                  "m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8"},
        {"CItMuA", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iScalesDuringRun m_bIndependentCell "
                   "m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 "
                   "m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                   "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                   "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8"},
        {"CItPw", "m_fInitE m_fRunTime m_fSampleInterval m_fQuietTime m_iScalesDuringRun m_iSensIndex"},
        {"CItPwA", "m_fInitE m_fRunTime m_fSampleInterval m_fQuietTime m_iScalesDuringRun m_iSensIndex "
                   "m_bAuxRecording"},
        {"CItQz", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun m_bQcmOn"},
        {"CItQzA", "m_fInitE m_fSampleInterval m_fRunTime m_fQuietTime m_iSensIndex m_iScalesDuringRun m_bQcmOn "
                   "m_bAuxRecording m_bHighResolutionAdc"},
        {"CItQzB", "m_fInitE m_fRunTime m_fSampleInterval m_fQuietTime m_bAuxRecording m_bQcmOn m_iSensIndex "
                   "m_iScalesDuringRun"},
        {"CItWk", "m_fInitE m_fQuietTime m_fRunTime m_fSampleInterval m_iSensIndex"},
        {"CItWkA", "m_fInitE m_fQuietTime m_fRunTime m_fSampleInterval m_bAuxRecording m_iSensIndex "
                   "m_iScalesDuringRun"},
        {"CLsvBt", "m_fInitE m_fFinalE m_fScanRate m_fSampleInterval m_iSensIndex m_iActiveChannel "
                   "m_bApplyToChannel:8 m_bApplyToAll"},
        {"CMps", "m_iCycles m_fInitE m_fQuietTime m_fSampleInterval m_fStepE:6 m_fStepTime:6 m_iSensIndex"},
        {"CMpsPw", "m_fStepE:6 m_fStepTime:6 m_fInitE m_fSampleInterval m_fQuietTime m_iCycles m_iSensIndex"},
        {"CNpvFy", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                   "m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                   "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 "
                   "m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell "
                   "m_iScanMode m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 "
                   "m_iSensIndex4"},
        {"CNpvHh", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                   "m_iSensIndex"},
        {"CNpvHh02", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                     "m_iSensIndex m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CNpvHh02A", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                      "m_iSensIndex m_fPotential2 m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CNpvHhA", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                    "m_iSensIndex"},
        {"CNpvMu", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                   "m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 "
                   "m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                   "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                   "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 "
                   "m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CNpvMuA", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                    "m_bIndependentCell m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 "
                    "m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 "
                    "m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 "
                    "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                    "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CNpvPw", "m_fInitE m_fFinalE m_fIncrE m_fPulseWidth m_fSampleWidth m_fPulsePeriod m_fQuietTime "
                   "m_iSensIndex"},
        {"CNpvWk", "m_fFinalE m_fInitE m_fIncrE m_fPulsePeriod m_fPulseWidth m_fQuietTime m_fSampleWidth "
                   "m_iSensIndex"},
        {"COcptBt", "m_fRunTime m_fSampleInterval m_fHighE m_fLowE m_iActiveChannel m_bApplyToChannel:8 m_bApplyToAll"},
        {"COcptFy", "m_fRunTime m_fSampleInterval m_fHighE m_fLowE m_bElectrodeOn"},
        {"COcptHh", "m_fRunTime m_fSampleInterval m_fHighE m_fLowE"},
        {"COcptPw", "m_fRunTime m_fSampleInterval m_fHighE m_fLowE"},
        {"COcptQzA", "m_fHighE m_fLowE m_fSampleInterval m_fRunTime m_bQcmOn"},
        {"COcptQzb", "m_fHighE m_fLowE m_fSampleInterval m_fRunTime m_bQcmOn"},
        {"COcptWk", "m_fRunTime m_fHighE m_fLowE"},
        {"COcptWka", "m_fRunTime m_fSampleInterval m_fHighE m_fLowE"},
        {"CPsaPw", "m_fDepositE m_fFinalE m_fDepositTime m_fCathodicCurrent m_fSampleInterval m_fQuietTime"},
        {"CPsaWk", "m_fCathodicCurrent m_fDepositE m_fDepositTime m_fFinalE m_fQuietTime"},
        {"CSstep", "m_fStepE:6 m_fStepTime:6 m_fSweepScanRate[1] m_fSweepScanRate[3] m_fSweepScanRate[5] m_fInitE "
                   "m_fQuietTime m_iCycles m_iSensIndex"},
        {"CStepBt", "m_fStepE:12 m_fStepTime:12 m_iSegments m_fSampleInterval m_iSensIndex m_iActiveChannel "
                    "m_bApplyToChannel:8 m_bApplyToAll"},
        {"CStepFy", "m_fStepE:12 m_fStepTime:12 m_fInitE m_fSampleInterval m_fQuietTime m_iCycles m_bElectrodeOn "
                    "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                    "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 "
                    "m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode "
                    "m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CStepHhA", "m_fStepE:12 m_fStepTime:12 m_fInitE m_fSampleInterval m_fQuietTime m_iCycles m_iSensIndex"},
        {"CStepMu", "m_fStepE:6 m_fStepTime:6 m_fInitE m_fStepSampleInterval m_fQuietTime m_iCycles m_bElectrodeOn "
                    "m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 "
                    "m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 "
                    "m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 "
                    "m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 "
                    "m_bScan7 m_bScan8"},
        {"CStepMuA", "m_fStepE:12 m_fStepTime:12 m_fInitE m_fSampleInterval m_fQuietTime m_iCycles m_bIndependentCell "
                     "m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 "
                     "m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                     "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                     "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 "
                     "m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CStepWkB", "m_fStepE:12 m_fStepTime:12 m_fInitE m_fSampleInterval m_fQuietTime m_iCycles m_iSensIndex"},
        {"CSwvFy", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_bElectrodeOn "
                   "m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 "
                   "m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 "
                   "m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 m_bGainTen8 m_bIndependentCell m_iScanMode "
                   "m_fPotential2 m_fPotential3 m_fPotential4 m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CSwvHh", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_iSensIndex"},
        {"CSwvHh02", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_iSensIndex m_fPotential2 "
                     "m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CSwvHh02A", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_iSensIndex m_fPotential2 "
                      "m_bElectrodeOn2 m_bScan2 m_iSensIndex2"},
        {"CSwvHhA", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_iSensIndex"},
        {"CSwvMu", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_iScanMode m_bElectrodeOn "
                   "m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 "
                   "m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 "
                   "m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 "
                   "m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 "
                   "m_bScan7 m_bScan8"},
        {"CSwvMuA", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_bIndependentCell "
                    "m_iScanMode m_bElectrodeOn m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 "
                    "m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 m_fPotential2 m_fPotential3 m_fPotential4 "
                    "m_fPotential5 m_fPotential6 m_fPotential7 m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 "
                    "m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 "
                    "m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CSwvPw", "m_fInitE m_fFinalE m_fIncrE m_fAmplitude m_fFrequency m_fQuietTime m_iSensIndex"},
        {"CSwvWk", "m_fAmplitude m_fFinalE m_fInitE m_fFrequency m_fIncrE m_fQuietTime m_iSensIndex"},
        {"CTpaFy", "m_fStepE:1 m_fHighE m_fLowE m_fStepTime:3 m_fIncrE m_fInitE m_fFinalE m_fQuietTime m_iSegments "
                   "m_iScalesDuringRun m_bElectrodeOn m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 "
                   "m_bElectrodeOn5 m_bElectrodeOn6 m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 "
                   "m_bAcCoupling5 m_bAcCoupling6 m_bAcCoupling7 m_bAcCoupling8 m_bGainTen5 m_bGainTen6 m_bGainTen7 "
                   "m_bGainTen8 m_bIndependentCell m_iScanMode m_fPotential2 m_fPotential3 m_fPotential4 "
                   "m_iSensIndex m_iSensIndex2 m_iSensIndex3 m_iSensIndex4"},
        {"CTpaHh", "m_fStepE:3 m_fStepTime:3 m_fIncrE m_fInitE m_fFinalE m_fRunTime m_fQuietTime m_iSensIndex "
                   "m_iScalesDuringRun"},
        {"CTpaHhA", "m_fStepE:3 m_fStepTime:3 m_fIncrE m_fInitE m_fFinalE m_fRunTime m_fQuietTime m_iSensIndex "
                    "m_iScalesDuringRun"},
        {"CTpaMu", "m_fStepE[0] m_fHighE m_fLowE m_fStepTime[0] m_fStepTime[1] m_fStepTime[2] m_fIncrE m_fInitE "
                   "m_fFinalE m_fQuietTime m_iSegments m_iScalesDuringRun m_bElectrodeOn m_iSensIndex m_iSensIndex2 "
                   "m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 "
                   "m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 "
                   "m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                   "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8"},
        {"CTpaMuA", "m_fStepE[0] m_fHighE m_fLowE m_fStepTime[0] m_fStepTime[1] m_fStepTime[2] m_fIncrE m_fInitE "
                    "m_fFinalE m_fQuietTime m_iSegments m_iScalesDuringRun m_bElectrodeOn m_iSensIndex m_iSensIndex2 "
                    "m_iSensIndex3 m_iSensIndex4 m_iSensIndex5 m_iSensIndex6 m_iSensIndex7 m_iSensIndex8 "
                    "m_fPotential2 m_fPotential3 m_fPotential4 m_fPotential5 m_fPotential6 m_fPotential7 "
                    "m_fPotential8 m_bElectrodeOn2 m_bElectrodeOn3 m_bElectrodeOn4 m_bElectrodeOn5 m_bElectrodeOn6 "
                    "m_bElectrodeOn7 m_bElectrodeOn8 m_bScan2 m_bScan3 m_bScan4 m_bScan5 m_bScan6 m_bScan7 m_bScan8 "
                    "m_bIndependentCell m_iScanMode"},
        {"CTpaPw", "m_fStepE:3 m_fStepTime:3 m_fIncrE m_fInitE m_fFinalE m_fQuietTime m_iSegments m_iScalesDuringRun "
                   "m_iSensIndex m_bOpenCircuitCleaning"},
        {"CTpaWk", "m_bOpenCircuitCleaning m_iSegments m_fStepE:3 m_fFinalE m_fInitE m_fIncrE m_fQuietTime "
                   "m_fStepTime:3 m_iSensIndex m_iScalesDuringRun"},
    };
    // The static local outlives the call, so the test loop can bind its references straight into
    // the table. A local that is not static could not be returned by reference like this.
    return m;
}

// Record name -> the dialog member names it may stand for, tried in order; "name[k]" is element
// k of an array member, "a+b+c" a record array the dialog holds in one member per element.
std::vector<std::string> Aliases(const std::string& r, int length)
{
    // Keys come in three forms: a plain name, a name with "[k]" for a single element, and a name
    // with ":n" for a whole array of that length. The names in a value are tried in the order
    // written, so dialogs of different techniques can share an entry: m_fStepTime[2] is m_fPulseT2
    // beside a cleaning step, m_fPotT3 in a triple pulse and m_fHighEHoldTime in a
    // chronopotentiometry. The sweep scan rates sit at the odd elements 1, 3 and 5 of the record
    // and are packed into elements 0, 1 and 2 of the dialog's array.
    static const std::map<std::string, std::vector<std::string>> fixed = {
        {"m_bElectrodeOn", {"m_bE1On"}},
        {"m_iInitPolarity", {"m_nPolarity"}},
        {"m_iSensIndex", {"m_nSensitivity"}},
        {"m_iSegments", {"m_nSteps", "m_nCycles"}},
        {"m_iScalesDuringRun", {"m_nScales"}},
        {"m_iScanMode", {"m_nStepMode"}},
        {"m_iCurrentSwitchingPriority", {"m_nSwitchPriority"}},
        {"m_iActiveChannel", {"m_nCurrentChannel", "m_nCurChannel"}},
        {"m_bApplyToChannel", {"m_bApplyCh"}},
        {"m_bApplyToAll", {"m_bApplyAll"}},
        {"m_bAuxRecording", {"m_bAuxSignal"}},
        {"m_bHighResolutionAdc", {"m_bHighResAdc"}},
        {"m_bOpenCircuitCleaning", {"m_bOpenCircuitClean", "m_bOpenCircuit", "m_bOpenCircuitInitE"}},
        {"m_bOpenCircuitCleaning2", {"m_bOpenCircuitClean2"}},
        {"m_fInitE", {"m_fElectrolysisE"}},
        {"m_fPulseWidth", {"m_fPulseWidth1"}},
        {"m_fDepositE", {"m_fDepositionE"}},
        {"m_fDepositTime", {"m_fDepositionTime"}},
        {"m_fCathodicCurrent", {"m_fStripCurrent", "m_fInitCurrent"}},
        {"m_fAnodicCurrent", {"m_fFinalCurrent"}},
        {"m_fScanRate", {"m_fCurrentScanRate"}},
        {"m_fStepSampleInterval", {"m_fSampleInterval"}},
        // The pulse potentials the series Fy and Mu dialogs exchange with the record's limits.
        {"m_fHighE", {"m_fPulseE1", "m_fPotE2"}},
        {"m_fLowE", {"m_fPulseE2", "m_fPotE3"}},
        // Record arrays element by element: cleaning and pulse steps, the three potentials of a
        // triple pulse, the phases of a chronopotentiometry.
        {"m_fStepE[0]", {"m_fCleaningE", "m_fPotE1"}},
        {"m_fStepTime[0]", {"m_fCleaningTime", "m_fPotT1", "m_fCathodicTime"}},
        {"m_fStepTime[1]", {"m_fPulseT1", "m_fPotT2", "m_fAnodicTime"}},
        {"m_fStepTime[2]", {"m_fPulseT2", "m_fPotT3", "m_fHighEHoldTime"}},
        {"m_fStepTime[3]", {"m_fLowEHoldTime"}},
        {"m_fSweepScanRate[1]", {"m_fStepSampleWidth[0]"}},
        {"m_fSweepScanRate[3]", {"m_fStepSampleWidth[1]"}},
        {"m_fSweepScanRate[5]", {"m_fStepSampleWidth[2]"}},
        {"m_fStepE:1", {"m_fCleaningE", "m_fPotE1"}},
        {"m_fStepE:3", {"m_fCleaningE+m_fPulseE1+m_fPulseE2", "m_fPotE1+m_fPotE2+m_fPotE3"}},
        {"m_fStepTime:3", {"m_fCleaningTime+m_fPulseT1+m_fPulseT2", "m_fPotT1+m_fPotT2+m_fPotT3"}},
        {"m_fStepE:6",
         {"m_fCleaningE+m_fPulseE1+m_fPulseE2+m_fCleaningE2+m_fPulseE3+m_fPulseE4",
          // Six record steps into the first six of twelve current steps.
          "m_fStepCurrent[0]+m_fStepCurrent[1]+m_fStepCurrent[2]+m_fStepCurrent[3]+m_fStepCurrent[4]+m_fStepCurrent["
          "5]"}},
        {"m_fStepTime:6",
         {"m_fCleaningTime+m_fPulseT1+m_fPulseT2+m_fCleaningTime2+m_fPulseT3+m_fPulseT4",
          "m_fStepTime[0]+m_fStepTime[1]+m_fStepTime[2]+m_fStepTime[3]+m_fStepTime[4]+m_fStepTime[5]"}},
        {"m_fStepE:12", {"m_fStepCurrent"}},
        {"m_fStepTime:2", {"m_fCathodicTime+m_fAnodicTime", "m_fChargeTime+m_fDischargeTime"}},
    };
    // Candidates are gathered from the most specific to the most general: the fixed table by name,
    // the fixed table by name and length, the electrode rules, the record's own name and last its
    // m_n spelling. The caller stops at the first that fits, so this order decides when a dialog
    // has more than one of them. For m_iSegments the list is m_nSteps, m_nCycles, m_iSegments,
    // m_nSegments, and a dialog with both m_nCycles and m_nSegments, but no m_nSteps, resolves to
    // m_nCycles.
    std::vector<std::string> out;
    // This lookup takes the name as the caller passes it, without ":n" but with any "[k]" kept, so
    // it serves plain names such as m_fInitE and single elements such as m_fStepTime[0]. The list
    // is copied into out because the steps below append to it, while the shared table has to stay
    // as it is for later calls.
    if (auto it = fixed.find(r); it != fixed.end()) out = it->second;
    // The length is put back on the name to find aliases that hold for one array size only. With
    // length 3, m_fStepE looks up "m_fStepE:3" and gets two groups of three potentials; with
    // length 12 it gets the single array m_fStepCurrent. A name without a count arrives with
    // length 1, so a bare m_fStepE would be treated just like m_fStepE:1. The results go behind
    // those of the first lookup and do not replace them.
    if (auto it = fixed.find(r + ":" + std::to_string(length)); it != fixed.end())
        out.insert(out.end(), it->second.begin(), it->second.end());
    // An electrode's member: the Electrode 2 group's own, or element k - 2 of the electrodes'.
    size_t digits = r.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(r[digits - 1]))) --digits;
    // By now digits is the position of the first trailing digit, or r.size() if there is none: for
    // m_iSensIndex3, 13 characters long, it is 12. A name that ends in "]" has no trailing digit,
    // so elements such as m_fStepE[0] stay out of this block. A trailing digit alone does not make
    // an electrode's member: m_fPulseWidth2 and m_bOpenCircuitCleaning2 come in here too, match no
    // stem below and leave with nothing added.
    if (digits < r.size() && r.find('[') == std::string::npos) {
        const std::string stem = r.substr(0, digits);
        // The condition above leaves at least one digit, so stoi has a number to read. In the
        // records' notation the first electrode carries no digit, and m_bElectrodeOn and
        // m_iSensIndex are served by the fixed table, so the electrode numbers seen here start at
        // 2. The subtraction of 2 further down depends on that.
        const int k = std::stoi(r.substr(digits));
        // For each stem the first list has the names used when electrode 2 has members of its own,
        // the second the names of arrays whose first element is electrode 2. They are kept apart
        // because the first may be offered for electrode 2 alone, while the second takes an index
        // worked out from k. The scan flag has two spellings in each list, one with Scan and one
        // with Step, tried in the order written.
        static const std::map<std::string, std::pair<std::vector<std::string>, std::vector<std::string>>> electrode = {
            {"m_fPotential", {{"m_fE2"}, {"m_fElecE"}}},
            {"m_bElectrodeOn", {{"m_bE2On"}, {"m_bElecOn"}}},
            {"m_bScan", {{"m_bE2Scan", "m_bE2Step"}, {"m_bElecStep", "m_bElecScan"}}},
            {"m_iSensIndex", {{"m_nE2Sens"}, {"m_nElecSens"}}},
        };
        if (auto it = electrode.find(stem); it != electrode.end()) {
            // Electrode 2's own member goes ahead of the array element, so m_fPotential2 offers
            // m_fE2 first and m_fElecE[0] after it. Without the test on k, m_fPotential3 would be
            // accepted on the strength of electrode 2's member.
            if (k == 2) out.insert(out.end(), it->second.first.begin(), it->second.first.end());
            // The arrays begin at electrode 2, so m_iSensIndex2 gives m_nElecSens[0] and
            // m_iSensIndex8 gives m_nElecSens[6], which needs an array of at least seven. Whether
            // the element exists is not decided here: the test compares the index with the length
            // the dialog reports and moves on to the next candidate if it is too large.
            for (const std::string& array : it->second.second) out.push_back(array + "[" + std::to_string(k - 2) + "]");
        }
        // Electrodes 5 to 8, the ones with coupling and gain boxes.
        if (k >= 5) {
            // The arrays named below count from electrode 5, so electrodes 5 to 8 become elements
            // 0 to 3. There is no upper bound on k here; a 9 would give element 4 and be left to
            // the caller's check against the array's length.
            const std::string n = std::to_string(k - 5);
            // For m_bElectrodeOn5 the list already holds m_bElecOn[3] from the electrode table. If
            // a dialog's m_bElecOn covers just electrodes 2 to 4, its length is 3, element 3 is
            // refused by the caller and m_bElecOn5to8[0] is tried next. If m_bElecOn is long
            // enough it wins, because it comes first.
            if (stem == "m_bElectrodeOn") out.push_back("m_bElecOn5to8[" + n + "]");
            // The coupling and gain stems have no entry in the electrode table, so this line and
            // the next are their only way to an array element: m_bAcCoupling6 becomes
            // m_bAcCoupling[1] and m_bGainTen8 becomes m_bGain10[3]. Without them only the
            // record's own spelling, digit included, would be tried.
            if (stem == "m_bAcCoupling") out.push_back("m_bAcCoupling[" + n + "]");
            if (stem == "m_bGainTen") out.push_back("m_bGain10[" + n + "]");
        }
    }
    // The record's own name is added whatever came before, so the result is never empty, and for a
    // name with no alias, such as m_fFinalE, it is the only candidate. It stands behind the
    // aliases on purpose of order: in a dialog that has both m_fPulseE1 and m_fHighE, the record's
    // m_fHighE resolves to m_fPulseE1.
    out.push_back(r);
    // Searching backwards from position 0 can only match at the front, so this asks whether the
    // name starts with m_i. The records write whole numbers with m_i where the dialogs mostly have
    // m_n, so m_iCycles also offers m_nCycles; substr(3) drops the old prefix before the new one
    // goes on. Floats and flags carry the same prefix on both sides and need no second spelling.
    if (r.rfind("m_i", 0) == 0) out.push_back("m_n" + r.substr(3));
    return out;
}

// Puts what SeriesDialogMembers reports for a class into a map keyed by member name, so that each
// part of an alias can be looked up directly. Each entry is copied into the map, and if a name
// came up twice the later entry would replace the earlier one. Because the map is sorted by name,
// the member list in a failure message comes out in order as well.
std::map<std::string, MemberInfo> MembersOf(const char* className)
{
    std::map<std::string, MemberInfo> members;
    for (MemberInfo& m : SeriesDialogMembers(className)) members[m.name] = m;
    return members;
}

// For each name in a row, Aliases lists the dialog names it may stand for, and the loop takes the
// first whose parts are all in the dialog, are of the record's kind and together have the record's
// length. What finds no such alias is gathered and reported once per dialog. The names are matched
// independently of each other: nothing marks a member as taken, so two record names may resolve to
// the same one.
TEST(PulseStepBindings, EveryMemberTheRecordsNameResolvesToAMemberOfItsKind)
{
    for (const auto& [className, names] : RecordMembers()) {
        // The assertions below are the same for each row and would not say which dialog they
        // failed for. The trace adds the class name to their messages and is dropped at the end of
        // the iteration.
        SCOPED_TRACE(className);
        const std::map<std::string, MemberInfo> members = MembersOf(className);
        // With no members at all, each name in the row would be reported for the same one reason,
        // so the check stops here. ASSERT returns from the whole test body and not just from this
        // iteration, so the rows after this one are not checked in that run. The EXPECT at the end
        // of the loop lets the remaining dialogs go on.
        ASSERT_FALSE(members.empty());
        std::istringstream in(names);
        // Filled over the whole row, so that a dialog with several unresolved names gives one
        // failure listing them together instead of one failure for each name.
        std::string missing;
        // Extraction skips any run of white space and fails at the end of the row, which ends the
        // loop. Double or trailing spaces in the table therefore do no harm, and an empty row
        // would pass with nothing checked.
        for (std::string r; in >> r;) {
            // Just two kinds are told apart: m_f needs a member whose real is true, and m_i and
            // m_b alike need one whose real is false. A flag and a list position are therefore
            // interchangeable to this test. The prefix is read from the record's name, since that
            // states the kind the record expects.
            const bool real = r.rfind("m_f", 0) == 0;
            const size_t colon = r.find(':');
            // A name without ":n" counts as one value. In m_fStepE:6 the colon is at position 8,
            // so substr(9) is "6" and the length is 6. A colon must be followed by a number, or
            // stoi throws and the test ends with an exception.
            const int length = colon == std::string::npos ? 1 : std::stoi(r.substr(colon + 1));
            // Without a colon the position is npos and substr(0, npos) gives the whole name, so no
            // branch is needed. The count has to come off before Aliases is called:
            // m_bApplyToChannel:8 would miss its table entry, which has no length in its key.
            // Where a length matters to the table, Aliases puts it back from its second argument.
            const std::string record = r.substr(0, colon);
            std::string resolved;
            // The vector of candidates is a temporary that the range loop keeps alive until it
            // ends, so alias can be a reference. It is gone after the loop, which is why the alias
            // that fits is copied into resolved.
            for (const std::string& alias : Aliases(record, length)) {
                // A group: one plain member per element of the record's array.
                int covered = 0;
                // Starts true so that the walk is entered. The first part that is missing, of the
                // wrong kind or indexed past its array turns it false and ends the walk, so a
                // group is refused as a whole and never resolves in part.
                bool fits = true;
                // Walks the parts between plus signs. In m_fCathodicTime+m_fAnodicTime, 29
                // characters long, the first part runs from 0 up to the plus at 15 and from
                // becomes 16; the second runs to the end at 29 and from becomes 30, which is past
                // the size and ends the loop. An alias without a plus is a single part and goes
                // round once.
                for (size_t from = 0; fits && from <= alias.size();) {
                    // After the last plus, find returns npos, the largest size_t, and min turns
                    // that into the end of the string, so the last part needs no case of its own.
                    // It also keeps the plus + 1 below from wrapping round to 0, which would start
                    // the walk over from the front.
                    const size_t plus = std::min(alias.find('+', from), alias.size());
                    const std::string part = alias.substr(from, plus - from);
                    from = plus + 1;
                    const size_t bracket = part.find('[');
                    // Just the text before a bracket is a member's name, so m_fElecE[0] looks up
                    // m_fElecE. Without a bracket the position is npos and the whole part is
                    // looked up.
                    auto it = members.find(part.substr(0, bracket));
                    // The comparison with end() has to stand first: when the dialog has no such
                    // member there is no entry whose kind could be read.
                    fits = it != members.end() && it->second.real == real;
                    // Leaves before the length is used. After a failed lookup the iterator may be
                    // members.end(), and both branches below dereference it.
                    if (!fits) break;
                    if (bracket != std::string::npos) {
                        // stoi reads the digits and stops at the closing bracket, so "6]" gives 6.
                        // The index counts from 0 and must stay below the member's length:
                        // m_nElecSens[6] fits an array of seven but not one of six.
                        fits = std::stoi(part.substr(bracket + 1)) < it->second.length;
                        // An indexed part stands for one value however long its array is. The six
                        // parts m_fStepCurrent[0] to m_fStepCurrent[5] thus cover 6 of an array of
                        // twelve and can match m_fStepE:6, where the bare name would cover 12. The
                        // count also goes up for an index that is out of range, which does not
                        // matter because fits is then false and the alias is refused.
                        covered += 1;
                    } else {
                        // A part without an index counts with its member's full length. One array
                        // of twelve can therefore satisfy m_fStepE:12 by itself, while a group of
                        // single-valued members adds one for each part.
                        covered += it->second.length;
                    }
                }
                // The count must match exactly, so m_bApplyToChannel:8 refuses an array of seven
                // and one of sixteen alike, and a single-valued record name refuses an array named
                // without an index. Accepting a longer member would hide a difference between
                // record and dialog. A record name with its own "[k]" skips the count: for
                // m_fStepTime[0] only the alias's existence, kind and index are checked. After a
                // refusal the next candidate is tried, with covered starting again from 0.
                if (!fits || (record.find('[') == std::string::npos && covered != length)) continue;
                // Later code asks only whether resolved is empty. No candidate is an empty string,
                // since the names come from the tables or from a non-empty record name, so a fit
                // can be told from no fit.
                resolved = alias;
                // The first fit settles the name. Going on would let a later and more general
                // candidate overwrite the one that the order of Aliases prefers.
                break;
            }
            // The name is reported as the row writes it, count included, so that m_fStepE:6 and
            // m_fStepE:12 can be told apart in the message and found in the table by a text
            // search.
            if (resolved.empty()) missing += " " + r;
        }
        std::string have;
        // Lists what the dialog does have, so an unresolved name can be compared with the real
        // members straight from the failure text. Lengths above 1 are shown in the rows' own ":n"
        // notation, because a member of the right name but the wrong length is refused too and
        // would otherwise look like a match.
        for (const auto& [name, m] : members) have += " " + name + (m.length > 1 ? ":" + std::to_string(m.length) : "");
        // Comparing the string with "", instead of testing whether it is empty, makes a failure
        // print the unresolved names themselves.
        EXPECT_EQ(missing, "") << "the dialog has:" << have;
    }
}

// The controls the records name with their ids: "f134" a number edit of a float, "i128" of a
// whole number, "l321" a list, "c450" a check box, "r201" a radio group by its first button.
const std::vector<std::pair<const char*, const char*>>& RecordControls()
{
    // Arrays appear here element by element, one edit for each. For CMps the two tables agree: six
    // potentials, six times and three single floats make 15 "f" entries, and with one "i" and one
    // "l" the row has 17. CCpcs has 24 step edits here although its row in RecordMembers names
    // just six potentials and six times; that goes with the alias that puts six record steps into
    // the first six of twelve currents. As in that table, a wrapped row needs the space before its
    // closing quote to keep two ids apart.
    static const std::vector<std::pair<const char*, const char*>> m = {
        {"CCcWkB", "f134 f135 f138 f152 f139 i128 l321"},
        {"CDnpvWk", "f134 f135 f153 f154 f157 f540 f155 f156 f139 l321 c450"},
        {"CDpaWk", "f134 f531 f522 f535 f524 f525 f526 i128 f139 l377 l321 c450"},
        {"CDdpaWk", "f531 f522 f535 f532 f523 f536 f524 f527 f525 f526 f528 f529 f134 i128 f139 l377 l321 c450 c452"},
        {"CTpaWk", "f531 f522 f535 f524 f525 f526 f153 f134 f135 f139 i128 l377 l321 c450"},
        {"CIpad", "f1076 f1077 f1080 f1084 f1088 f1092 f1072 f1075 f1081 f1085 f1089 f1093 f139 i128 l321"},
        {"CBeWk", "f134 f138 f477 f503 f504"},
        {"CStepWkB", "f1076 f1077 f1080 f1084 f1088 f1092 f1094 f1097 f1099 f1101 f1103 f1105 f1072 f1075 f1081 f1085 "
                     "f1089 f1093 f1096 f1098 f1100 f1102 f1104 f1106 f134 f1095 f139 i128 l321"},
        {"CSstep", "f1076 f1077 f1080 f1084 f1088 f1092 f1072 f1075 f1081 f1085 f1089 f1093 f1211 f1212 f1213 f134 "
                   "f139 i128 l321"},
        {"CCpWkB", "f449 f450 f149 f150 f524 f525 f138 i128 l377 c1062 r201"},
        {"CCpcrWk", "f449 f450 f149 f150 f137 f138"},
        {"CCpcs", "f1076 f1077 f1080 f1084 f1088 f1092 f1094 f1097 f1099 f1101 f1103 f1105 f1072 f1075 f1081 f1085 "
                  "f1089 f1093 f1096 f1098 f1100 f1102 f1104 f1106 f1095 f149 f150 i128"},
        {"COcptWka", "f158 f138 f149 f150"},
        {"CCpWkC", "f449 f450 f149 f150 f524 f525 f138 i128 l377 c1062 r201"},
        {"CCaBp", "f134 f149 f150 i128 f138 f152 f139 l321 l510 l436 c521 f522"},
        {"CCcBp", "f134 f135 i128 f138 f152 f139 l321"},
        {"CDpvBp", "f134 f135 f153 f154 f152 f155 f156 f139 l321"},
        {"CNpvBp", "f134 f135 f153 f152 f155 f156 f139 l321"},
        {"CSwvBp", "f134 f135 f153 f154 f157 f139 l321"},
        {"CItBp", "f134 f138 f158 f139 l321 l510 c521 c523 f522"},
        {"CMps", "f1076 f1077 f1080 f1084 f1088 f1092 f1072 f1075 f1081 f1085 f1089 f1093 f134 i128 f1095 f139 "
                 "l321"},
        {"CPsaBp", "f456 f135 f457 f139"},
        {"COcptWk", "f158 f149 f150"},
        {"CCaBpA", "f134 f149 f150 i128 f138 f152 f139 l321 l510 l436 c521 f522 c1062"},
        {"CCcBpA", "f134 f135 i128 f138 f152 f139 l321"},
        {"CItBpA", "f134 f138 f158 f139 l321 l510 c521 c523 f522 l377 c1062"},
        {"CStepBpA", "f1076 f1077 f1080 f1084 f1088 f1092 f1072 f1075 f1081 f1085 f1089 f1093 f134 i128 f1095 f139 "
                     "l321 l510 c521 f522"},
        {"CCpWka", "f449 f450 f149 f150 f524 f525 l377 i128 f138 c1062 r201"},
        {"CPsaWk", "f456 f135 f457 f458 f139"},
        {"CCaDt", "f134 f149 f150 i128 f138 f152 f139 l321 l436"},
        {"CCaDt02", "f134 f149 f150 i128 f138 f152 f139 l436 l321 l510 c521 f522"},
        {"CCcDt", "f134 f135 i128 f138 f152 f139 l321"},
        {"CDpvDt00", "f134 f135 f153 f154 f152 f156 f139 l321"},
        {"CDpvDt02", "f134 f135 f153 f154 f152 f156 f139 l321 l510 c521 c538 f522"},
        {"CNpvDt00", "f134 f135 f153 f152 f156 f139 l321"},
        {"CNpvDt02", "f134 f135 f153 f152 f156 f139 l321 l510 c521 c538 f522"},
        {"CSwvDt00", "f134 f135 f153 f154 f157 f139 l321"},
        {"CSwvDt02", "f134 f135 f153 f154 f157 f139 l321 l510 c521 c538 f522"},
        {"CItDt00", "f134 f138 f158 f139 l321 l377 c450"},
        {"CItDt02", "f134 f138 f158 f139 l321 l510 c521 c523 f522 l377 c450"},
        {"CDpaDt", "f134 f531 f522 f535 f524 f525 f526 f158 f139 l321 l377 c450"},
        {"CDdpaDt", "f531 f522 f535 f532 f523 f536 f524 f527 f525 f526 f528 f529 f134 f158 f139 l321 l377 c450"},
        {"CTpaDt", "f531 f522 f535 f524 f525 f526 f153 f134 f135 f158 f139 l321 l377 c450"},
        {"CBeDt", "f134 f138 f477 f503 f504"},
        {"CPsaDt", "f456 f135 f457 f138 f139"},
        {"CCaBpB", "f134 f149 f150 f138 f152 f139 f522 i128 l321 l436 l510 c1062 c521 c538"},
        {"CDpvBpB", "f134 f135 f153 f154 f152 f155 f156 f139 f522 l321 l510 c521 c538"},
        {"CNpvBpB", "f134 f135 f153 f152 f155 f156 f139 f522 l321 l510 c521 c538"},
        {"CSwvBpB", "f134 f135 f153 f154 f157 f139 f522 l321 l510 c521 c538"},
        {"CItBpB", "f134 f158 f138 f139 f522 l377 l321 l510 c1062 c1111 c521 c523"},
    };
    return m;
}

// Checks by control id what the first test checks by name. This reaches dialogs with no row in
// RecordMembers, such as CCcWkB, and looks at others from both sides: CDnpvWk has eleven names
// there and eleven controls here, nine of them float edits, one a list and one a check box. A row
// in one table does not stand in for a row in the other, so a dialog that gains a parameter may
// need both extended.
TEST(PulseStepBindings, EveryControlTheRecordsNameIsExchangedAsItsKind)
{
    // The comparison is left to the shared helper, and this test supplies just the rows. To cover
    // another dialog, add a row to RecordControls with the right kind letter before each id, since
    // the letter is what states the expected kind.
    test::ExpectControlsExchangedAsTheirKinds(RecordControls());
}

// The members the records name in words, per dialog, and the one table that turns those words
// into the dialogs' member names (m_f a float, m_n or m_b a whole number; ":n" an array of n;
// "a|b" the first of the two the dialog has: the sonication dialog's amplitude is its intensity).
const std::map<std::string, std::vector<std::string>>& WordAliases()
{
    // The map compares keys character by character, so "Run Time" and "run time" need entries of
    // their own, and so do longer phrases that add a remark in brackets. If a key is written twice
    // in the list, the map keeps the first and drops the second without a word, so change the
    // existing entry instead of adding another. Words that look alike can lead to different
    // members: "E2" is m_fPotE2, "electrode 2 potential" is m_fE2 and "E2 On" is m_bE2On.
    static const std::map<std::string, std::vector<std::string>> m = {
        {"Init E", {"m_fInitE"}},
        {"High E", {"m_fHighE"}},
        {"Low E", {"m_fLowE"}},
        {"Final E", {"m_fFinalE"}},
        {"Incr E", {"m_fIncrE"}},
        {"Amplitude", {"m_fAmplitude|m_fSonicIntensity"}},
        {"Frequency", {"m_fFrequency"}},
        {"Segments", {"m_nSteps"}},
        {"number of steps (as an integer)", {"m_nSteps"}},
        {"Sample Interval", {"m_fSampleInterval"}},
        {"sample interval", {"m_fSampleInterval"}},
        // The i-t records take the one sample interval into both of their fields.
        {"Sample Interval 2", {"m_fSampleInterval"}},
        {"Pulse Width", {"m_fPulseWidth"}},
        {"Sample Width", {"m_fSampleWidth"}},
        {"Sampling Width", {"m_fSampleWidth"}},
        {"Pulse Period", {"m_fPulsePeriod"}},
        {"Quiet Time", {"m_fQuietTime"}},
        {"Run Time", {"m_fRunTime"}},
        {"run time", {"m_fRunTime"}},
        {"running time", {"m_fRunTime"}},
        {"Scales during Run", {"m_nScales"}},
        {"scales during run (list index)", {"m_nScales"}},
        {"scales during run (list index, the record's value minus 1)", {"m_nScales"}},
        {"Sensitivity Index", {"m_nSensitivity"}},
        {"sensitivity index", {"m_nSensitivity"}},
        {"sensitivity index (a 14-entry list: ten A/V scales, then four C/V scales)", {"m_nSensitivity"}},
        {"sensitivity index (the dialog's own list-selection handler keeps it, not data exchange)", {"m_nSensitivity"}},
        {"Init P/N", {"m_nInitPolarity"}},
        {"initial step polarity (as an integer list index)", {"m_nInitPolarity"}},
        {"Aux Recording", {"m_bAuxSignal"}},
        {"Aux Recording flag", {"m_bAuxSignal"}},
        {"Auxiliary Signal Recording flag", {"m_bAuxSignal"}},
        {"High Resolution ADC flag", {"m_bHighResAdc"}},
        {"External Trigger Start flag", {"m_bExtTrigger"}},
        {"E2 On", {"m_bE2On"}},
        {"E2 On flag", {"m_bE2On"}},
        {"i2 On", {"m_bI2On"}},
        {"i2 On flag", {"m_bI2On"}},
        {"Step E[1]", {"m_fE2"}},
        {"Sensitivity Index 2", {"m_nE2Sens"}},
        {"electrode 2 On flag", {"m_bE2On"}},
        {"electrode 2 Step flag", {"m_bE2Step"}},
        {"electrode 2 Scan flag", {"m_bE2Scan"}},
        {"electrode 2 potential", {"m_fE2"}},
        {"channel-2 sensitivity index", {"m_nE2Sens"}},
        {"Filter 1 Type", {"m_nFilter1Type"}},
        {"Filter 2 Type", {"m_nFilter2Type"}},
        {"Filter 1 Points", {"m_nFilter1Points"}},
        {"Filter 2 Points", {"m_nFilter2Points"}},
        {"Filter 1 Cutoff", {"m_fFilter1Cutoff"}},
        {"Filter 2 Cutoff", {"m_fFilter2Cutoff"}},
        // Sonication: the on, off and sonication timers, the current, the cycles and the
        // "Sonication On When" choice the record keeps in its bias field.
        {"Step Time", {"m_fOnTime", "m_fOffTime", "m_fSonicTime"}},
        {"Current 1", {"m_fCurrent"}},
        {"Cycles", {"m_nCycles"}},
        {"Bias DC Current", {"m_nSonicOnWhen"}},
        // Bulk electrolysis and stripping.
        {"electrolysis E", {"m_fElectrolysisE"}},
        {"data storage interval", {"m_fSampleInterval"}},
        {"end current ratio (%)", {"m_fEndCurrentRatio"}},
        {"preelectrolysis E", {"m_fPreelecE"}},
        {"preelectrolysis time", {"m_fPreelecTime"}},
        {"deposition E", {"m_fDepositionE"}},
        {"deposition time", {"m_fDepositionTime"}},
        {"stripping current", {"m_fStripCurrent"}},
        // Pulse amperometry.
        {"cleaning E", {"m_fCleaningE"}},
        {"pulse E1", {"m_fPulseE1"}},
        {"pulse E2", {"m_fPulseE2"}},
        {"cleaning time", {"m_fCleaningTime"}},
        {"pulse T1", {"m_fPulseT1"}},
        {"pulse T2", {"m_fPulseT2"}},
        {"cleaning E1", {"m_fCleaningE"}},
        {"cleaning E2", {"m_fCleaningE2"}},
        {"pulse E3", {"m_fPulseE3"}},
        {"pulse E4", {"m_fPulseE4"}},
        {"the six matching times",
         {"m_fCleaningTime", "m_fPulseT1", "m_fPulseT2", "m_fCleaningTime2", "m_fPulseT3", "m_fPulseT4"}},
        {"the six potentials and six times of the two DPA sequences",
         {"m_fCleaningE", "m_fPulseE1", "m_fPulseE2", "m_fCleaningE2", "m_fPulseE3", "m_fPulseE4", "m_fCleaningTime",
          "m_fPulseT1", "m_fPulseT2", "m_fCleaningTime2", "m_fPulseT3", "m_fPulseT4"}},
        {"E1", {"m_fPotE1"}},
        {"E2", {"m_fPotE2"}},
        {"E3", {"m_fPotE3"}},
        {"durations 1 to 3", {"m_fPotT1", "m_fPotT2", "m_fPotT3"}},
        {"number of cycles (as an integer)", {"m_nCycles"}},
        {"Open Circuit during Cleaning flag", {"m_bOpenCircuitClean"}},
        {"the two Open Circuit during Cleaning flags", {"m_bOpenCircuitClean", "m_bOpenCircuitClean2"}},
        {"Open Circuit flag", {"m_bOpenCircuit"}},
        // Chronopotentiometry and steps.
        {"cathodic current", {"m_fCathodicCurrent"}},
        {"anodic current", {"m_fAnodicCurrent"}},
        {"High E limit", {"m_fHighE"}},
        {"Low E limit", {"m_fLowE"}},
        {"cathodic time", {"m_fCathodicTime"}},
        {"anodic time", {"m_fAnodicTime"}},
        {"initial polarity (as an integer list index)", {"m_nInitPolarity"}},
        {"number of segments (as an integer)", {"m_nSegments"}},
        {"current switching priority (radio: 0 potential, 1 time)", {"m_nSwitchPriority"}},
        {"initial current", {"m_fInitCurrent"}},
        {"final current", {"m_fFinalCurrent"}},
        {"current scan rate (A/s)", {"m_fCurrentScanRate"}},
        {"twelve step currents", {"m_fStepCurrent:12"}},
        {"twelve step times", {"m_fStepTime:12"}},
        {"twelve step potentials", {"m_fStepE:12"}},
    };
    return m;
}

// Covers the dialogs whose records describe their members in words. Each row has a class name and
// a list of phrases, and WordAliases gives the member names behind each phrase: one for "Init E",
// three for "durations 1 to 3", twelve for "the six potentials and six times of the two DPA
// sequences". The phrases are parted by semicolons because some contain commas, as in "scales
// during run (list index, the record's value minus 1)". A new phrase must therefore have no
// semicolon in it and needs its own key in WordAliases.
TEST(PulseStepBindings, EveryMemberTheRecordsNameInWordsResolves)
{
    // This and the next strings are shared between rows, so a change to one reaches each dialog
    // built from it. The 13 phrases here are the whole row of CITDtC, and CITDt2C adds four for
    // the second electrode to make 17. A shared base ends without a semicolon so that it can stand
    // alone as a row; what is appended to it brings its own.
    const std::string itDtC = "Init E; Run Time; Sample Interval; Quiet Time; Scales during Run; Sensitivity Index; "
                              "Aux Recording; Filter 1 Type; Filter 2 Type; Filter 1 Points; Filter 2 Points; "
                              "Filter 1 Cutoff; Filter 2 Cutoff";
    // Serves four rows: alone for CCaSm, with step for CCaSm02, with the auxiliary signal phrase
    // for CCaSm00B and with both for CCaSm02B, where its 9 phrases become 9 + 1 + 4 = 14. The
    // lower-case "sensitivity index" is a different key from the "Sensitivity Index" of itDtC,
    // though both lead to m_nSensitivity.
    const std::string caSm = "Init E; High E; Low E; number of steps (as an integer); Sample Interval; Pulse Width; "
                             "Quiet Time; sensitivity index; initial step polarity (as an integer list index)";
    // Has Final E where caSm has High E and Low E, and no polarity, which leaves 7 phrases. CCcSm
    // alone uses it: CCcSmB writes its row out in full because its sensitivity phrase carries a
    // remark and so has a key of its own.
    const std::string ccSm = "Init E; Final E; number of steps (as an integer); Sample Interval; Pulse Width; Quiet "
                             "Time; sensitivity index";
    // Names no sample width, unlike dpvSm00B, so CDpvSm00 and CDpvSm02 are not asked for
    // m_fSampleWidth. A phrase added here would be asked of both, since the second is this string
    // with scan appended.
    const std::string dpvSm00 =
        "Init E; Final E; Incr E; Amplitude; Pulse Width; Pulse Period; Quiet Time; sensitivity index";
    // This is dpvSm00 without Amplitude, 7 phrases against 8, so its two dialogs are not asked for
    // m_fAmplitude. With the four phrases of scan, CNpvSm02 comes to 11.
    const std::string npvSm00 = "Init E; Final E; Incr E; Pulse Width; Pulse Period; Quiet Time; sensitivity index";
    // Used by four rows, CSwvSm00 and CSwvSm02 and their counterparts ending in B, which name the
    // same members. That is why there is no separate B string as there is for dpv, npv and it. If
    // the B dialogs ever need a phrase of their own, the string has to be split first, or the
    // other two will be asked for it as well.
    const std::string swvSm00 = "Init E; Final E; Incr E; Amplitude; Frequency; Quiet Time; sensitivity index";
    // The scales phrase here mentions the record's value minus 1, and the one in itSm00B does not,
    // but both keys lead to m_nScales. The remark describes how the record keeps the value and
    // does not alter which member is looked for. In the same way "running time" here and "run
    // time" there both lead to m_fRunTime.
    const std::string itSm00 = "Init E; Sample Interval; running time; Quiet Time; sensitivity index; scales during "
                               "run (list index, the record's value minus 1); External Trigger Start flag";
    // The phrases of dpvSm00 with Sampling Width added, 9 in all. That phrase leads to
    // m_fSampleWidth, the same member that the CDpvWk row reaches with "Sample Width".
    const std::string dpvSm00B = "Init E; Final E; Incr E; Amplitude; Pulse Width; Sampling Width; Pulse Period; "
                                 "Quiet Time; sensitivity index";
    // Differs from dpvSm00B just by leaving out Amplitude, which gives 8 phrases for CNpvSm00B
    // and, with scan appended, 12 for CNpvSm02B.
    const std::string npvSm00B =
        "Init E; Final E; Incr E; Pulse Width; Sampling Width; Pulse Period; Quiet Time; sensitivity index";
    // Asks for one member more than itSm00, the auxiliary signal flag m_bAuxSignal, so it has 8
    // phrases where the other has 7. CItSm02B appends itTwo and comes to 12.
    const std::string itSm00B = "Init E; run time; Sample Interval; Quiet Time; scales during run (list index); "
                                "sensitivity index; Auxiliary Signal Recording flag; External Trigger Start flag";
    // Begins with a semicolon so that it can follow a row that ends in a phrase. Without it the
    // row's last phrase and "electrode 2 On flag" would run together into text that matches no
    // key. Its four phrases lead to m_bE2On, m_bE2Step, m_fE2 and m_nE2Sens.
    const std::string step = "; electrode 2 On flag; electrode 2 Step flag; electrode 2 potential; channel-2 "
                             "sensitivity index";
    // Differs from step in one phrase, which leads to m_bE2Scan instead of m_bE2Step. The strings
    // are separate because these two flags are different members: the rows built on caSm append
    // step, while the dpv, npv and swv rows append scan. Swapping them would look for a flag under
    // the other name.
    const std::string scan = "; electrode 2 On flag; electrode 2 Scan flag; electrode 2 potential; channel-2 "
                             "sensitivity index";
    // Here i2 On takes the place of the step or scan flag and leads to m_bI2On, the same name that
    // the CItHh02 row in RecordMembers uses. CITDt2C does not use this string because its record
    // words the rest differently: it has "Step E[1]" for the potential and "Sensitivity Index 2"
    // for the sensitivity, which still lead to m_fE2 and m_nE2Sens.
    const std::string itTwo = "; E2 On flag; i2 On flag; electrode 2 potential; channel-2 sensitivity index";
    // The pairs hold std::string, not const char* as in the other tables, because many rows are
    // joined at run time and a pointer into a joined temporary would dangle. Two rows need care.
    // CItWkB names Sample Interval and Sample Interval 2, and both lead to the one
    // m_fSampleInterval. In CSonicWkB, Step Time stands for three timers, and Amplitude leads to
    // m_fSonicIntensity if the dialog has no m_fAmplitude.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"CCaWkB", "Init E; High E; Low E; Segments; Sample Interval; Pulse Width; Quiet Time; Sensitivity Index; "
                   "Init P/N; Aux Recording flag"},
        {"CDpvWk", "Init E; Final E; Incr E; Amplitude; Pulse Width; Sample Width; Pulse Period; Quiet Time; "
                   "Sensitivity Index"},
        {"CNpvWk", "Init E; Final E; Incr E; Pulse Width; Sample Width; Pulse Period; Quiet Time; Sensitivity Index"},
        {"CSwvWk", "Init E; Final E; Incr E; Amplitude; Frequency; Quiet Time; Sensitivity Index"},
        {"CItWkB", "Init E; Run Time; Sample Interval; Quiet Time; Scales during Run; Sensitivity Index; Aux "
                   "Recording flag; High Resolution ADC flag; Sample Interval 2"},
        {"CSonicWkB", "Step Time; Current 1; Sample Interval; Amplitude; Cycles; Bias DC Current"},
        {"CITDtC", itDtC},
        {"CITDt2C", itDtC + "; E2 On; i2 On; Step E[1]; Sensitivity Index 2"},
        {"CCaSm", caSm},
        {"CCaSm02", caSm + step},
        {"CCcSm", ccSm},
        {"CDpvSm00", dpvSm00},
        {"CDpvSm02", dpvSm00 + scan},
        {"CNpvSm00", npvSm00},
        {"CNpvSm02", npvSm00 + scan},
        {"CSwvSm00", swvSm00},
        {"CSwvSm02", swvSm00 + scan},
        {"CItSm00", itSm00},
        {"CItSm02", itSm00 + itTwo},
        {"CBeSm", "electrolysis E; data storage interval; end current ratio (%); preelectrolysis E; preelectrolysis "
                  "time; sensitivity index (the dialog's own list-selection handler keeps it, not data exchange)"},
        {"CPsaSm", "deposition E; Final E; deposition time; Sample Interval; Quiet Time"},
        {"CDpaSm", "Init E; cleaning E; pulse E1; pulse E2; cleaning time; pulse T1; pulse T2; running time; Quiet "
                   "Time; sensitivity index; scales during run (list index); External Trigger Start flag"},
        {"CTpaSm", "E1; E2; E3; durations 1 to 3; Incr E; Init E; Final E; running time; Quiet Time; sensitivity "
                   "index; scales during run (list index); External Trigger Start flag"},
        {"CDdpaSm", "cleaning E1; pulse E1; pulse E2; cleaning E2; pulse E3; pulse E4; the six matching times; Init "
                    "E; running time; Quiet Time; sensitivity index; scales during run (list index); External "
                    "Trigger Start flag"},
        {"CCaSm00B", caSm + "; Auxiliary Signal Recording flag"},
        {"CCaSm02B", caSm + "; Auxiliary Signal Recording flag" + step},
        {"CCcSmB", "Init E; Final E; number of steps (as an integer); Sample Interval; Pulse Width; Quiet Time; "
                   "sensitivity index (a 14-entry list: ten A/V scales, then four C/V scales)"},
        {"CDpvSm00B", dpvSm00B},
        {"CDpvSm02B", dpvSm00B + scan},
        {"CNpvSm00B", npvSm00B},
        {"CNpvSm02B", npvSm00B + scan},
        {"CSwvSm00B", swvSm00},
        {"CSwvSm02B", swvSm00 + scan},
        {"CItSm00B", itSm00B},
        {"CItSm02B", itSm00B + itTwo},
        {"CBeSmB", "electrolysis E; data storage interval; end current ratio (%); preelectrolysis E; preelectrolysis "
                   "time; sensitivity index"},
        {"CCpSmB", "cathodic current; anodic current; High E limit; Low E limit; cathodic time; anodic time; initial "
                   "polarity (as an integer list index); number of segments (as an integer); data storage "
                   "interval; current switching priority (radio: 0 potential, 1 time); Auxiliary Signal Recording "
                   "flag"},
        {"CCpcrSmB", "initial current; final current; High E limit; Low E limit; current scan rate (A/s); data "
                     "storage interval"},
        {"CCpcsSmB", "twelve step currents; twelve step times; number of cycles (as an integer); sample interval; "
                     "High E limit; Low E limit"},
        {"CStepSmB", "twelve step potentials; twelve step times; Init E; number of cycles (as an integer); sample "
                     "interval; Quiet Time; sensitivity index"},
        {"CPsaSmB", "deposition E; Final E; deposition time; stripping current; Quiet Time; Sample Interval"},
        {"CDpaSmB", "Init E; cleaning E; pulse E1; pulse E2; cleaning time; pulse T1; pulse T2; number of cycles (as "
                    "an integer); Quiet Time; scales during run (list index); sensitivity index; Open Circuit during "
                    "Cleaning flag; External Trigger Start flag"},
        {"CTpaSmB", "E1; E2; E3; durations 1 to 3; Incr E; Init E; Final E; number of cycles (as an integer); Quiet "
                    "Time; scales during run (list index); sensitivity index; Open Circuit flag; External Trigger "
                    "Start flag"},
        {"CDdpaSmB", "the six potentials and six times of the two DPA sequences; Init E; number of cycles (as an "
                     "integer); Quiet Time; scales during run (list index); sensitivity index; the two Open Circuit "
                     "during Cleaning flags; External Trigger Start flag"},
    };
    // The word table is handed over together with the rows, so the wording of these records stays
    // in this file and the shared helper does not depend on it.
    test::ExpectWordsResolve(cases, WordAliases());
}

} // namespace
} // namespace qrx
