// The amperometric i-t and open circuit potential - time dialogs of the other series against a
// second transcription (their tables typed a second time), and the family's own pins: ranges, the
// filter rows and their sensitivity lists, the All row, and the "Also apply to" channels.
#include <gtest/gtest.h>

#include <functional>

#include "platform/scripted/scripted_host.h"
#include "series/dialogs/series_dialog_catalogue.h"
#include "series/pulse_step_dialogs/it_multi_dialogs.h"
#include "series/pulse_step_dialogs/it_single_dialogs.h"
#include "series/pulse_step_dialogs/ocpt_dialogs.h"
#include "techniques/dialog_transcript.h"
#include "techniques/param_check_environment.h"

namespace qrx {
namespace {

using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using test::WideTranscript;

// Exchange order with ranges, then the members in template order (see WideTranscript).
const std::vector<WideTranscript>& Transcripts()
{
    // Built once on first use and shared by the tests that walk the family. Each row holds class
    // name, template id, caption, exchange string and field string. In the exchange string
    // "138:f[2e-05,50]" is control 138 taking a real number from 2e-05 to 50; i marks an integer,
    // l a list, c a check box, r a radio group. The field string ties a control to its member,
    // with a list's contents in angle brackets, and "-=" marks a member that has no control.
    static const std::vector<WideTranscript> t = {
        // ---- one working electrode, or one plus electrode 2
        {"CItPw", 460, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[2e-05,50] 321:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<Pw list>"},
        {"CItPwA", 599, "Amperometric i-t Curve Parameters",
         "321:l 377:l 134:f[-10,10] 139:f[0,100000] 138:f[5e-06,50] 158:f[0.001,500000] 1062:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<PwA list>; 1062=m_bAuxSignal"},
        {"CItHh", 484, "Amperometric i-t Curve Parameters",
         "134:f[-2,2] 139:f[0,100000] 138:f[5e-05,10] 158:f[0.01,1e+07] 321:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-009>"},
        {"CItHh02", 485, "Amperometric i-t Curve Parameters",
         "521:c 523:c 522:f[-2,2] 134:f[-2,2] 139:f[0,100000] 138:f[5e-05,10] 158:f[0.01,1e+07] 321:l 510:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-009>; 522=m_fE2; 510=m_nE2Sens<decades 1.e-003 to 1.e-009>; "
         "521=m_bE2On; 523=m_bI2On"},
        {"CItHh02A", 621, "Amperometric i-t Curve Parameters",
         "521:c 523:c 522:f[-2.4,2.4] 134:f[-2.4,2.4] 139:f[0,100000] 138:f[5e-05,10] 158:f[0.01,1e+07] 321:l 510:l "
         "377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-002 to 1.e-009>; 522=m_fE2; 510=m_nE2Sens<decades 1.e-002 to 1.e-009>; "
         "521=m_bE2On; 523=m_bI2On"},
        {"CItHhA", 620, "Amperometric i-t Curve Parameters",
         "134:f[-2.4,2.4] 139:f[0,100000] 138:f[5e-05,10] 158:f[0.01,1e+07] 321:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-002 to 1.e-010>"},
        {"CItQz", 364, "Amperometric i-t Curve Parameters",
         "321:l 377:l 134:f[-10,10] 139:f[0,100000] 138:f[5e-06,50] 158:f[0.001,500000] 1113:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-001 to 1.e-012>; 1113=m_bQcmOn"},
        {"CItQzA", 585, "Amperometric i-t Curve Parameters",
         "321:l 377:l 134:f[-10,10] 139:f[0,100000] 138:f[5e-06,50] 158:f[0.001,500000] 1062:c 1111:c 1113:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-001 to 1.e-012>; 1062=m_bAuxSignal; 1111=m_bHighResAdc; "
         "1113=m_bQcmOn"},
        {"CItQzB", 775, "Amperometric i-t Curve",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[1e-06,50] 1062:c 321:l 377:l 1113:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-001 to 1.e-012>; 1062=m_bAuxSignal; 1113=m_bQcmOn"},
        {"CItWk", 253, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 138:f[3e-06,50] 158:f[0.001,500000] 321:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-001 to 1.e-012>"},
        {"CItWkA", 335, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[2e-06,50] 1062:c 321:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-001 to 1.e-012>; 1062=m_bAuxSignal"},
        {"CItWkB", 519, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[4e-07,50] 1062:c 321:l 377:l 1111:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-001 to 1.e-012>; 1062=m_bAuxSignal; 1111=m_bHighResAdc"},
        {"CItBp", 201, "Amperometric i-t Curve Parameters",
         "521:c 523:c 522:f[-10,10] 134:f[-10,10] 139:f[0,100000] 138:f[3e-06,100] 158:f[0.001,500000] 321:l 510:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; "
         "321=m_nSensitivity<decades 1.e-001 to 1.e-012>; 522=m_fE2; 510=m_nE2Sens<decades 1.e-001 to 1.e-007>; "
         "521=m_bE2On; 523=m_bI2On"},
        {"CItBpA", 350, "Amperometric i-t Curve Parameters",
         "1062:c 521:c 523:c 321:l 510:l 522:f[-10,10] 134:f[-10,10] 139:f[0,100000] 138:f[2e-06,100] "
         "158:f[0.001,500000] 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-001 to 1.e-012>; 522=m_fE2; 521=m_bE2On; "
         "510=m_nE2Sens<1-5-2 ladder 1.e-001 to 1.e-010>; 523=m_bI2On; 1062=m_bAuxSignal"},
        {"CItBpB", 528, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[4e-07,50] 1062:c 321:l 377:l 1111:c 521:c 523:c "
         "510:l 522:f[-10,10]",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-001 to 1.e-012>; 522=m_fE2; "
         "510=m_nE2Sens<1-5-2 ladder 1.e-001 to 1.e-012>; 521=m_bE2On; 523=m_bI2On; 1062=m_bAuxSignal; "
         "1111=m_bHighResAdc"},
        {"CItDt00", 202, "Amperometric i-t Curve Parameters",
         "450:c 134:f[-2,2] 139:f[0,100000] 138:f[0.0025,100] 158:f[20,1e+07] 321:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-003 to 5.e-011>; 450=m_bExtTrigger"},
        {"CItDt02", 203, "Amperometric i-t Curve Parameters",
         "521:c 523:c 450:c 522:f[-2,2] 134:f[-2,2] 139:f[0,100000] 138:f[0.0025,100] 158:f[20,1e+07] 321:l 510:l "
         "377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<1-5-2 ladder 1.e-003 to 5.e-011>; 522=m_fE2; "
         "510=m_nE2Sens<1-5-2 ladder 1.e-003 to 5.e-011>; 521=m_bE2On; 523=m_bI2On; 450=m_bExtTrigger"},
        {"CITDt2C", 795, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[1e-06,50] 1062:c 321:l 377:l 521:c 523:c 510:l "
         "522:f[-10,10] 1637:l 1638:l 1639:i[3,49] 1640:i[3,49] 1641:f[0.0001,10000] 1642:f[0.0001,10000]",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<m_nSensList 0:decades 1.e-003 to 1.e-012, 1:decades 1.e-001 to 1.e-012, "
         "2:2.e-001 and decades 1.e-002 to 1.e-012, else:>; 522=m_fE2; "
         "510=m_nE2Sens<m_nSensList 0:decades 1.e-003 to 1.e-012, 1:decades 1.e-001 to 1.e-012, "
         "2:decades 1.e-001 to 1.e-012, else:>; 521=m_bE2On; 523=m_bI2On; 1062=m_bAuxSignal; "
         "1637=m_nFilter1Type<filter type>; 1641=m_fFilter1Cutoff disabled; 1639=m_nFilter1Points; "
         "1638=m_nFilter2Type<filter type>; 1642=m_fFilter2Cutoff disabled; 1640=m_nFilter2Points; -=m_nSensList"},
        {"CITDtC", 794, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[1e-06,50] 1062:c 321:l 377:l 1637:l 1638:l "
         "1639:i[3,49] 1640:i[3,49] 1641:f[0.0001,10000] 1642:f[0.0001,10000]",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<m_nSensList 0:decades 1.e-003 to 1.e-012, 1:decades 1.e-001 to 1.e-012, "
         "2:2.e-001 and decades 1.e-002 to 1.e-012, else:>; 1062=m_bAuxSignal; "
         "1637=m_nFilter1Type<filter type>; 1641=m_fFilter1Cutoff disabled; 1639=m_nFilter1Points; "
         "1638=m_nFilter2Type<filter type>; 1642=m_fFilter2Cutoff disabled; 1640=m_nFilter2Points; -=m_nSensList"},
        {"CItSm00", 313, "Amperometric i-t Curve Parameters",
         "450:c 134:f[-3.275,3.275] 139:f[0,100000] 138:f[0.0025,100] 158:f[20,1e+07] 321:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-012>; 450=m_bExtTrigger"},
        {"CItSm00B", 566, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[2e-05,50] 1062:c 321:l 377:l 450:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-012>; 1062=m_bAuxSignal; 450=m_bExtTrigger"},
        {"CItSm02", 314, "Amperometric i-t Curve Parameters",
         "521:c 523:c 450:c 522:f[-3.275,3.275] 134:f[-3.275,3.275] 139:f[0,100000] 138:f[0.0025,100] "
         "158:f[20,1e+07] 321:l 510:l 377:l",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-012>; 522=m_fE2; 510=m_nE2Sens<decades 1.e-003 to 1.e-012>; "
         "521=m_bE2On; 523=m_bI2On; 450=m_bExtTrigger"},
        {"CItSm02B", 567, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,500000] 138:f[2e-05,50] 1062:c 321:l 377:l 521:c 523:c 510:l "
         "522:f[-10,10] 450:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; 377=m_nScales<scales during run>; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-012>; 522=m_fE2; 510=m_nE2Sens<decades 1.e-003 to 1.e-012>; "
         "521=m_bE2On; 523=m_bI2On; 1062=m_bAuxSignal; 450=m_bExtTrigger"},

        // ---- multi-electrode and multi-channel
        {"CItMu", 427, "Amperometric i-t Curve Parameters",
         "521:c 524:c 525:c 526:c 527:c 528:c 530:c 377:l 321:l 510:l 511:l 512:l 513:l 514:l 515:l 516:l "
         "522:f[-2,2] 535:f[-2,2] 532:f[-2,2] 523:f[-2,2] 536:f[-2,2] 533:f[-2,2] 529:f[-2,2] "
         "134:f[-3.276,3.276] 139:f[0,100000] 138:f[0.0002,100] 158:f[10,1e+07] 1012:c 531:c 517:l 541:f[-2,2]",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-009>; 1012=m_bE1On; "
         "522=m_fElecE[0]; 510=m_nElecSens[0]<decades 1.e-003 to 1.e-009>; 521=m_bElecOn[0]; "
         "535=m_fElecE[1]; 511=m_nElecSens[1]<decades 1.e-003 to 1.e-009>; 524=m_bElecOn[1]; "
         "532=m_fElecE[2]; 512=m_nElecSens[2]<decades 1.e-003 to 1.e-009>; 525=m_bElecOn[2]; "
         "523=m_fElecE[3]; 513=m_nElecSens[3]<decades 1.e-003 to 1.e-009>; 526=m_bElecOn[3]; "
         "536=m_fElecE[4]; 514=m_nElecSens[4]<decades 1.e-003 to 1.e-009>; 527=m_bElecOn[4]; "
         "533=m_fElecE[5]; 515=m_nElecSens[5]<decades 1.e-003 to 1.e-009>; 528=m_bElecOn[5]; "
         "529=m_fElecE[6]; 516=m_nElecSens[6]<decades 1.e-003 to 1.e-009>; 530=m_bElecOn[6]; "
         "541=m_fAllE; 531=m_bAllOn; 517=m_nAllSens<decades 1.e-003 to 1.e-009>; 377=m_nScales<scales during run>"},
        {"CItMuA", 688, "Amperometric i-t Curve Parameters",
         "521:c 524:c 525:c 526:c 527:c 528:c 530:c 377:l 321:l 510:l 511:l 512:l 513:l 514:l 515:l 516:l "
         "522:f[-10,10] 535:f[-10,10] 532:f[-10,10] 523:f[-10,10] 536:f[-10,10] 533:f[-10,10] 529:f[-10,10] "
         "134:f[-10,10] 139:f[0,100000] 138:f[1e-06,100] 158:f[0.002,1e+07] 1012:c 201:r 1449:c 531:c 517:l "
         "541:f[-10,10]",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-009>; 1012=m_bE1On; 1449=m_bIndependentCell; 201=m_nScanMode; "
         "522=m_fElecE[0]; 510=m_nElecSens[0]<decades 1.e-003 to 1.e-009>; 521=m_bElecOn[0]; "
         "535=m_fElecE[1]; 511=m_nElecSens[1]<decades 1.e-003 to 1.e-009>; 524=m_bElecOn[1]; "
         "532=m_fElecE[2]; 512=m_nElecSens[2]<decades 1.e-003 to 1.e-009>; 525=m_bElecOn[2]; "
         "523=m_fElecE[3]; 513=m_nElecSens[3]<decades 1.e-003 to 1.e-009>; 526=m_bElecOn[3]; "
         "536=m_fElecE[4]; 514=m_nElecSens[4]<decades 1.e-003 to 1.e-009>; 527=m_bElecOn[4]; "
         "533=m_fElecE[5]; 515=m_nElecSens[5]<decades 1.e-003 to 1.e-009>; 528=m_bElecOn[5]; "
         "529=m_fElecE[6]; 516=m_nElecSens[6]<decades 1.e-003 to 1.e-009>; 530=m_bElecOn[6]; "
         "541=m_fAllE; 531=m_bAllOn; 517=m_nAllSens<decades 1.e-003 to 1.e-009>; 377=m_nScales<scales during run>"},
        {"CItFy", 839, "Amperometric i-t Curve Parameters",
         "521:c 524:c 525:c 526:c 527:c 528:c 530:c 377:l 321:l 510:l 511:l 512:l 522:f[-10,10] 535:f[-10,10] "
         "532:f[-10,10] 134:f[-10,10] 139:f[0,100000] 138:f[1e-06,100] 158:f[0.002,1e+07] 1012:c 201:r 1449:c "
         "1701:c 1697:c 1702:c 1698:c 1703:c 1699:c 1704:c 1700:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 139=m_fQuietTime; "
         "321=m_nSensitivity<decades 1.e-003 to 1.e-009>; 1012=m_bE1On; "
         "522=m_fElecE[0]; 510=m_nElecSens[0]<decades 1.e-003 to 1.e-009>; 521=m_bElecOn[0]; "
         "535=m_fElecE[1]; 511=m_nElecSens[1]<decades 1.e-003 to 1.e-009>; 524=m_bElecOn[1]; "
         "532=m_fElecE[2]; 512=m_nElecSens[2]<decades 1.e-003 to 1.e-009>; 525=m_bElecOn[2]; "
         "1701=m_bAcCoupling[0]; 1697=m_bGain10[0]; 526=m_bElecOn[3]; "
         "1702=m_bAcCoupling[1]; 1698=m_bGain10[1]; 527=m_bElecOn[4]; "
         "1703=m_bAcCoupling[2]; 1699=m_bGain10[2]; 528=m_bElecOn[5]; "
         "1704=m_bAcCoupling[3]; 1700=m_bGain10[3]; 530=m_bElecOn[6]; "
         "1449=m_bIndependentCell; 201=m_nScanMode; 377=m_nScales<scales during run>"},
        {"CItBt", 803, "Amperometric i-t Curve Parameters",
         "134:f[-5,5] 158:f[1,1e+07] 138:f[0.2,50] 321:l 1744:c 1745:c 1746:c 1747:c 1748:c 1749:c 1750:c 1751:c "
         "1752:c",
         "134=m_fInitE; 138=m_fSampleInterval; 158=m_fRunTime; 321=m_nSensitivity; 1744=m_bApplyCh[0] 3state; "
         "1745=m_bApplyCh[1] 3state; 1746=m_bApplyCh[2] program; 1747=m_bApplyCh[3] program; "
         "1748=m_bApplyCh[4] program; 1749=m_bApplyCh[5] program; 1750=m_bApplyCh[6] program; "
         "1751=m_bApplyCh[7] program; 1752=m_bApplyAll; -=m_nCurrentChannel"},

        // ---- open circuit potential - time
        {"COcptPw", 463, "Open Circuit Potential - Time Parameters",
         "149:f[-10,10] 150:f[-10,10] 138:f[0.002,50] 158:f[1,500000]",
         "158=m_fRunTime; 138=m_fSampleInterval; 149=m_fHighE; 150=m_fLowE"},
        {"COcptHh", 496, "Parameters for Open Circuit Potential - Time",
         "149:f[-5,5] 150:f[-2.4,2.4] 138:f[0.002,10] 158:f[1,500000]",
         "158=m_fRunTime; 138=m_fSampleInterval; 149=m_fHighE; 150=m_fLowE"},
        {"COcptFy", 849, "Open Circuit Potential - Time Parameters",
         "149:f[-10,10] 150:f[-10,10] 138:f[1e-06,50] 158:f[0.001,500000] 1701:c 1697:c 526:c 1702:c 1698:c 527:c "
         "1703:c 1699:c 528:c 1704:c 1700:c 530:c 1012:c",
         "158=m_fRunTime; 138=m_fSampleInterval; 149=m_fHighE; 150=m_fLowE; 1012=m_bE1On; "
         "1701=m_bAcCoupling[0]; 1697=m_bGain10[0]; 526=m_bElecOn5to8[0]; "
         "1702=m_bAcCoupling[1]; 1698=m_bGain10[1]; 527=m_bElecOn5to8[1]; "
         "1703=m_bAcCoupling[2]; 1699=m_bGain10[2]; 528=m_bElecOn5to8[2]; "
         "1704=m_bAcCoupling[3]; 1700=m_bGain10[3]; 530=m_bElecOn5to8[3]"},
        {"COcptBt", 856, "Open Circuit Potential Parameters",
         "149:f[-5,5] 150:f[-5,5] 138:f[0.2,20] 158:f[10,500000] 1744:c 1745:c 1746:c 1747:c 1748:c 1749:c 1750:c "
         "1751:c 1752:c",
         "158=m_fRunTime; 138=m_fSampleInterval; 149=m_fHighE; 150=m_fLowE; 1744=m_bApplyCh[0] 3state; "
         "1745=m_bApplyCh[1] 3state; 1746=m_bApplyCh[2] program; 1747=m_bApplyCh[3] program; "
         "1748=m_bApplyCh[4] program; 1749=m_bApplyCh[5] program; 1750=m_bApplyCh[6] program; "
         "1751=m_bApplyCh[7] program; 1752=m_bApplyAll; -=m_nCurrentChannel"},
        {"COcptQzA", 759, "Parameters for Open Circuit Potential vs Time",
         "149:f[-10,10] 150:f[-10,10] 138:f[0.0025,50] 158:f[1,500000] 1113:c",
         "158=m_fRunTime; 138=m_fSampleInterval; 149=m_fHighE; 150=m_fLowE; 1113=m_bQcmOn"},
        {"COcptQzb", 833, "Open Circuit Potential - Time Parameters",
         "149:f[-10,10] 150:f[-10,10] 138:f[1e-06,50] 158:f[0.001,500000] 1113:c",
         "158=m_fRunTime; 138=m_fSampleInterval; 149=m_fHighE; 150=m_fLowE; 1113=m_bQcmOn"},
        {"COcptWk", 341, "Open Circuit Potential - Time Parameters", "158:f[0.1,500000] 149:f[-10,10] 150:f[-10,10]",
         "158=m_fRunTime; 149=m_fHighE; 150=m_fLowE"},
        {"COcptWka", 446, "Parameters for Open Circuit Potential - Time",
         "149:f[-10,10] 150:f[-10,10] 138:f[0.0025,50] 158:f[1,500000]",
         "158=m_fRunTime; 138=m_fSampleInterval; 149=m_fHighE; 150=m_fLowE"},
    };
    return t;
}

// Works in both directions: each row is looked up in the catalogue and compared with the live
// dialog, then the catalogue is counted by name prefix. The first half catches a wrong or stale
// row, the second a class added to the catalogue without a row.
TEST(ItOcptFamily, EveryClassMatchesTheSecondTranscription)
{
    // The literal count guards against a row being dropped from the table together with its class,
    // which the comparison with the catalogue at the end would let through. Adding a dialog to the
    // family means raising it.
    EXPECT_EQ(Transcripts().size(), 35u);
    for (const WideTranscript& t : Transcripts()) {
        const TechniqueDialogEntry* e = FindSeriesDialog(t.className);
        // Must be the fatal form: the following lines dereference the entry, and a misspelled
        // class name gives a null pointer here.
        ASSERT_NE(e, nullptr) << t.className;
        auto d = e->make();
        // The id is held twice, in the catalogue entry and in the dialog itself. Other tests queue
        // their scripts under the entry's id and then run the dialog, so the two have to agree.
        EXPECT_EQ(e->templateId, t.templateId) << t.className;
        EXPECT_EQ(d->TemplateId(), t.templateId) << t.className;
        EXPECT_EQ(d->Template().caption, t.caption) << t.className;
        // Compares the whole string, so a changed range, a missing control and a different order
        // of exchange each fail. Order matters because it decides which of several bad fields is
        // reported first.
        EXPECT_EQ(test::Describe(*d), t.exchange) << t.className;
        EXPECT_EQ(test::DescribeFields(*d), t.fields) << t.className;
    }
    // Every i-t and OCPT class of the catalogue is transcribed here.
    size_t family = 0;
    for (const TechniqueDialogEntry& e : SeriesDialogCatalogue()) {
        const std::string name = e.className;
        // rfind with position 0 can match at index 0 alone, which makes it a prefix test. It is
        // case sensitive, so CITDt2C and CITDtC need the separate "CIT" prefix.
        if (name.rfind("CIt", 0) == 0 || name.rfind("CIT", 0) == 0 || name.rfind("COcpt", 0) == 0) ++family;
    }
    // Since each row was found in the catalogue above, equal counts mean no family member was left
    // out, provided that no class name stands in the table twice.
    EXPECT_EQ(family, Transcripts().size());
}

// Labels, option texts and group captions that users see, typed a second time.
TEST(ItOcptFamily, TemplatesCarryTheirLabelsAndOptionTexts)
{
    // One visible text to pin: the dialog, the control that is asked about, and the text expected
    // for it.
    struct Case {
        const char* className;
        int id;
        const char* caption; // of the control, or of the label just before it
    };
    // The dot leaders, ampersands and spacing are part of the compared text. Near-identical rows
    // are deliberate differences between dialogs: CItPw has 14 dots after "(sec)" where CItBp has
    // 15, and the auxiliary signal text varies between "> 0.005 s", ">= 0.005 s" and "> 0.01 s".
    const Case cases[] = {
        {"CItPw", 158, "Run &Time (sec) .............."},
        {"CItBp", 158, "Run &Time (sec) ..............."},
        {"CItBpA", 158, "Run &Time (sec) ..............."},
        {"CItHh", 158, "Running &Time (sec) ........"},
        {"CItDt00", 158, "Running &Time (sec) ........"},
        {"CItHh02A", 158, "Sampling &Time (sec) ......."},
        {"CItSm02", 158, "Sampling &Time (sec) ......."},
        {"CItMu", 158, "Sampling &Time (sec) ......."},
        {"CItPwA", 1062, "Auxiliary Signal Recording When SI > 0.005 s"},
        {"CItQzB", 1062, "Auxiliary Signal Recording When SI >= 0.005 s"},
        {"CITDtC", 1062, "Auxiliary Signal Recording When SI >= 0.005 s"},
        {"CItWkA", 1062, "Auxiliary Signal Recording When SI > 0.01 s"},
        {"CItBpA", 1062, "Auxiliary Signal Recording if Sample Interval >= 0.01 s"},
        {"CItWkB", 1111, "High Resolution ADC if SI >= 0.002s"},
        {"CItQz", 1113, "QCM On When SI >= 0.001 s"},
        {"CItQzA", 1113, "QCM On When SI >= 0.005 s"},
        {"COcptQzb", 1113, "QCM On When SI >= 0.005 s"},
        {"CItSm00B", 450, "&External Trigger Start"},
        {"CItBt", 134, "&Charge-Discharge E (V) ......"},
        {"CItMuA", 201, "Simultaneous"},
        {"CItMuA", 202, "Sequential"},
        {"CItMu", 1760, "^"},
        {"CItMu", 541, "E2-8 (V):"},
        {"CItFy", 1701, "AC Coupling"},
        {"CItFy", 1697, "Gain 10"},
        {"COcptFy", 1012, "E1 On"},
        {"COcptBt", 1744, "CH1"},
        {"COcptBt", 1752, "All"},
        {"COcptWk", 149, "&High E Limit (V) .............."},
    };
    for (const Case& c : cases) {
        auto d = FindSeriesDialog(c.className)->make();
        // A reference into the dialog's template, so the dialog has to stay alive for the rest of
        // the loop body.
        const auto& controls = d->Template().controls;
        std::string caption;
        // There is no early exit, so if an id occurred twice the later control would decide. An id
        // that is not found leaves the caption empty, which fails the comparison because none of
        // the expected texts is empty.
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].id == c.id) {
                // Edits and drop lists carry no visible text of their own; what the user reads is
                // the label placed directly before them in the template. Check boxes, radio
                // buttons and push buttons are read from their own caption.
                const bool labelled = controls[i].kind == platform::ControlKind::Edit ||
                                      controls[i].kind == platform::ControlKind::DropList;
                // For CItMu 541, an edit, this takes the control one place earlier and yields
                // "E2-8 (V):"; for CItMuA 202, a radio button, it takes the control itself and
                // yields "Sequential". The test on i keeps the index from going below zero when a
                // labelled kind stands first.
                caption = labelled && i > 0 ? controls[i - 1].caption : controls[i].caption;
            }
        EXPECT_EQ(caption, c.caption) << c.className << " " << c.id;
    }
    // Group boxes.
    auto groups = [](const char* className) {
        // Collects the group box captions in template order. Comparing whole vectors therefore
        // also pins the order of the boxes and the absence of further ones.
        std::vector<std::string> out;
        auto d = FindSeriesDialog(className)->make();
        for (const auto& c : d->Template().controls)
            if (c.kind == platform::ControlKind::GroupBox) out.push_back(c.caption);
        return out;
    };
    EXPECT_EQ(groups("CItSm02B"), std::vector<std::string>{"Electrode 2"});
    EXPECT_EQ(groups("CITDtC"), std::vector<std::string>{"Real-Time Filter"});
    EXPECT_EQ(groups("CItBt"), std::vector<std::string>{"Also apply to"});
    // The trailing space in "Channel 2-8 All " belongs to the caption and is compared. Seven
    // electrode boxes come first, then the box for the row that acts on all of them.
    EXPECT_EQ(groups("CItMu"),
              (std::vector<std::string>{"Electrode 2", "Electrode 3", "Electrode 4", "Electrode 5", "Electrode 6",
                                        "Electrode 7", "Electrode 8", "Channel 2-8 All "}));
    // The trigger box of the generation B microscope dialogs stands after the push buttons.
    for (const char* name : {"CItSm00B", "CItSm02B"}) {
        // Looks at the position in the template, not only at the presence of the control: back()
        // is the last control, so anything appended after the trigger box fails here.
        auto d = FindSeriesDialog(name)->make();
        EXPECT_EQ(d->Template().controls.back().id, 450) << name;
    }
}

// True when an expression t.m_nScales compiles for the type. It lets the test below state the
// absence of a member, which ordinary code could not do because naming a missing member is a
// compile error.
template <class T>
concept HasScales = requires(T t)
{
    t.m_nScales;
};

// Checks the same fact three ways, because they can drift apart: the C++ member by concept, the
// control 377 in the template, and the member name in the catalogue's member list. It ends by
// opening one dialog to see the list's contents.
TEST(ItOcptFamily, OnlyWkAndBpLackTheScalesList)
{
    // Settled while compiling, so adding m_nScales to CItWk or CItBp stops the build of this test
    // instead of failing a run.
    static_assert(!HasScales<CItWk> && !HasScales<CItBp>);
    static_assert(HasScales<CItPw> && HasScales<CITDtC> && HasScales<CItMu>);
    for (const WideTranscript& t : Transcripts()) {
        const std::string name = t.className;
        // These rows have no control 377 either, but for them that is expected throughout, so they
        // are left out of the comparison. Without the skip the expectation below would demand a
        // scales list from each of them.
        if (name.rfind("COcpt", 0) == 0 || name == "CItBt") continue;
        const bool none = name == "CItWk" || name == "CItBp";
        auto d = FindSeriesDialog(name)->make();
        // Control and member are required to be present or absent together; a list without a
        // member would lose the user's choice, and a member without a list could not be set from
        // the dialog.
        EXPECT_EQ(d->HasControl(377), !none) << name;
        bool member = false;
        // Ors the matches together, so one hit anywhere in the member list is enough and later
        // names do not reset it.
        for (const MemberInfo& m : SeriesDialogMembers(name)) member |= m.name == "m_nScales";
        EXPECT_EQ(member, !none) << name;
    }
    // The scales list keeps its order under the sort style.
    ScriptedHost host;
    // Install comes before any dialog is opened, because the queued scripts stand in for the user
    // while DoModal runs.
    host.Install();
    CItPw d;
    // Index 2 is the third row, so the script expects "3" at that row and the same index selected.
    // If sorting had moved the rows, the stored index would point at a different text.
    d.m_nScales = 2;
    // 460 is the template id of CItPw. The ASSERT inside leaves just the lambda when the count is
    // wrong, which still keeps the following row reads from going past the end; the Cancel
    // afterwards closes the dialog in either case.
    host.QueueDialog(DialogScript(460)
                         .Do([](Dialog& dd) {
                             ASSERT_EQ(dd.Item(377).GetCount(), 3);
                             EXPECT_EQ(dd.Item(377).GetItemText(0), "1");
                             EXPECT_EQ(dd.Item(377).GetItemText(2), "3");
                             EXPECT_EQ(dd.Item(377).GetCurSel(), 2);
                         })
                         .Cancel());
    d.DoModal();
}

// ---------------------------------------------------------------- ranges

// One field typed against the other fields' minimums; "" expected: accepted.
struct Typed {
    // A single boundary probe: the dialog, the control to type into, the text typed, and the
    // message that must follow. The text is kept as a string so that forms such as "4e-7" go
    // through the dialog's own number parsing.
    const char* className;
    int id;
    const char* text;
    const char* expected;
};

// Runs one dialog per case and reads the outcome from how it closed. A missing class ends the
// helper at once, so the cases after it are not run.
void ExpectTyped(const std::vector<Typed>& cases)
{
    ScriptedHost host;
    host.Install();
    for (const Typed& c : cases) {
        const TechniqueDialogEntry* e = FindSeriesDialog(c.className);
        ASSERT_NE(e, nullptr) << c.className;
        auto d = e->make();
        const std::string what = std::string(c.className) + " " + std::to_string(c.id) + "=" + c.text;
        // Drops messages recorded by earlier cases; otherwise a refusal that raised no message
        // could be matched by the text left over from the case before.
        host.ClearRecords();
        // The order carries the test. Minimums go in first so that the other fields pass, then the
        // probed text replaces its own minimum. If OK accepts, the dialog closes with IDOK; if it
        // refuses, the dialog stays open and the Cancel behind it closes it with IDCANCEL.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([](Dialog& dd) { test::TypeMinimums(dd); })
                             .SetText(c.id, c.text)
                             .Ok()
                             .Cancel());
        const int result = d->DoModal();
        // An empty expected string means acceptance. The last message is printed with a failure,
        // because it names the range that refused the text.
        if (*c.expected == 0) {
            EXPECT_EQ(result, platform::IDOK) << what << ": " << host.LastMessageText();
        } else {
            EXPECT_EQ(result, platform::IDCANCEL) << what;
            // The message carries the limits, so matching it shows that the probed field was
            // refused by its own range. For CItDt00, "0.002" in 138 must name 0.0025 and 100.
            EXPECT_EQ(host.LastMessageText(), c.expected) << what;
        }
    }
}

TEST(ItOcptFamily, ItFieldsAcceptAndRefuseAsTheirRangesSay)
{
    // Pairs sit on and just outside a limit: both limits are inclusive, so 3.275 passes in CItSm02
    // and 3.276 is refused, while CItMu takes 3.276 and refuses 3.277. Messages print exponents
    // with three digits, "1e+007", although the transcripts above write "1e+07".
    ExpectTyped({
        {"CItHh02A", 522, "-2.4", ""},
        {"CItHh02A", 522, "-2.41", "Enter a number between -2.4 and 2.4."},
        {"CItSm02", 134, "3.275", ""},
        {"CItSm02", 134, "3.276", "Enter a number between -3.275 and 3.275."},
        {"CItSm02", 522, "-3.275", ""},
        {"CItSm02", 522, "3.276", "Enter a number between -3.275 and 3.275."},
        {"CItDt00", 138, "0.002", "Enter a number between 0.0025 and 100."},
        {"CItDt00", 158, "19", "Enter a number between 20 and 1e+007."},
        {"CItDt00", 158, "10000000", ""},
        {"CItWkB", 138, "4e-7", ""},
        {"CItWkB", 138, "3e-7", "Enter a number between 4e-007 and 50."},
        {"CItMu", 134, "3.276", ""},
        {"CItMu", 134, "3.277", "Enter a number between -3.276 and 3.276."},
        {"CItMu", 522, "2.1", "Enter a number between -2 and 2."},
        {"CItMu", 541, "-2.1", "Enter a number between -2 and 2."},
        {"CItMuA", 541, "-10", ""},
        {"CItMuA", 158, "0.001", "Enter a number between 0.002 and 1e+007."},
        {"CItFy", 532, "10", ""},
        {"CItFy", 138, "1e-6", ""},
        {"CItBt", 134, "5.1", "Enter a number between -5 and 5."},
        {"CItBt", 138, "0.1", "Enter a number between 0.2 and 50."},
        {"CItBt", 158, "0.5", "Enter a number between 1 and 1e+007."},
        {"CITDtC", 1639, "50", "Enter an integer between 3 and 49."},
        {"CITDt2C", 1640, "2", "Enter an integer between 3 and 49."},
        {"CITDt2C", 1640, "49", ""},
    });
}

TEST(ItOcptFamily, OcptFieldsAcceptAndRefuseAsTheirRangesSay)
{
    // Filled from two tables plus some single probes and then run in one go, so that a limit
    // shared by several dialogs is written once per dialog and not once per probe.
    std::vector<Typed> cases;
    // Run time 0.5 is taken by Fy, Qzb and Wk only; 500000 by all.
    const std::pair<const char*, const char*> run[] = {
        {"COcptPw", "Enter a number between 1 and 500000."},
        {"COcptHh", "Enter a number between 1 and 500000."},
        {"COcptFy", ""},
        {"COcptBt", "Enter a number between 10 and 500000."},
        {"COcptQzA", "Enter a number between 1 and 500000."},
        {"COcptQzb", ""},
        {"COcptWk", ""},
        {"COcptWka", "Enter a number between 1 and 500000."},
    };
    // Each dialog gives two probes. For COcptBt, 0.5 must be refused with "between 10 and 500000"
    // while 500000, exactly the upper limit, must pass; the empty message of COcptFy turns its 0.5
    // into an acceptance.
    for (const auto& [name, message] : run) {
        cases.push_back({name, 158, "0.5", message});
        cases.push_back({name, 158, "500000", ""});
    }
    // Sample interval 0.001 is refused by Pw, Hh, QzA, Wka and Bt, taken by Fy and Qzb.
    const std::pair<const char*, const char*> si[] = {
        {"COcptPw", "Enter a number between 0.002 and 50."},
        {"COcptHh", "Enter a number between 0.002 and 10."},
        {"COcptQzA", "Enter a number between 0.0025 and 50."},
        {"COcptWka", "Enter a number between 0.0025 and 50."},
        {"COcptBt", "Enter a number between 0.2 and 20."},
        {"COcptFy", ""},
        {"COcptQzb", ""},
    };
    // COcptWk is missing from this table because its exchange has no control 138, so there is
    // nothing to type into.
    for (const auto& [name, message] : si) cases.push_back({name, 138, "0.001", message});
    // The two potential limits of COcptHh have different ranges, 149 from -5 to 5 and 150 from
    // -2.4 to 2.4. Probing 3 in the first and -3 in the second shows that neither has been given
    // the other's range.
    cases.insert(cases.end(), {
                                  {"COcptHh", 138, "20", "Enter a number between 0.002 and 10."},
                                  {"COcptHh", 149, "3", ""},
                                  {"COcptHh", 150, "-3", "Enter a number between -2.4 and 2.4."},
                                  {"COcptBt", 149, "-5", ""},
                                  {"COcptWk", 149, "10.1", "Enter a number between -10 and 10."},
                              });
    ExpectTyped(cases);
}

// ---------------------------------------------------------------- the real-time filter

TEST(ItOcptFamily, FilterPointsAndCutoffsAreCheckedEvenWhenTheCutoffIsDisabled)
{
    // Disabling a cutoff edit does not exempt its value from the range check. The three cases
    // isolate this: bad points with a good cutoff, good points with a bad cutoff, then both good,
    // where OK must go through.
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CITDt2C", "CITDtC"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        // One setting applied to both filters alike, and the message expected from OK; an empty
        // message means that OK closes the dialog.
        struct Case {
            int points;
            float cutoff;
            const char* message;
        };
        // Points left at the constructor's 0; then a cutoff out of range behind type "None".
        const Case cases[] = {{0, 1, "Enter an integer between 3 and 49."},
                              {5, 20000, "Enter a number between 0.0001 and 10000."},
                              {5, 1, ""}};
        for (const Case& c : cases) {
            auto d = e->make();
            // The two dialogs are distinct classes handled through a common base, so members are
            // found by name. The pointers in reals and ints lead to the dialog's own members, and
            // writing through them before DoModal sets what the dialog opens with.
            for (const DialogMember& m : d->Members()) {
                // The value 1 lies inside both ranges, 1e-06 to 50 for the interval and 0.001 to
                // 500000 for the run time, so a refusal can be put down to the filter rows.
                if (m.name == "m_fSampleInterval" || m.name == "m_fRunTime") *m.reals[0] = 1;
                // Points 0 is below the minimum of 3 and has to be refused even though the filter
                // type is 0; with 5 the check passes and the cutoff gets its turn. The points come
                // before the cutoffs in the exchange order.
                if (m.name == "m_nFilter1Points" || m.name == "m_nFilter2Points") *m.ints[0] = c.points;
                if (m.name == "m_fFilter1Cutoff" || m.name == "m_fFilter2Cutoff") *m.reals[0] = c.cutoff;
                if (m.name == "m_nFilter1Type" || m.name == "m_nFilter2Type") *m.ints[0] = 0;
            }
            // Starts at the value that would fail, so the expectation below also catches a script
            // step that did not run.
            bool cutoffEnabled = true;
            host.ClearRecords();
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([&](Dialog& dd) { cutoffEnabled = dd.Item(1641).IsEnabled(); })
                                 .Ok()
                                 .Cancel());
            const int result = d->DoModal();
            EXPECT_FALSE(cutoffEnabled) << name;
            if (*c.message == 0) EXPECT_EQ(result, platform::IDOK) << name << ": " << host.LastMessageText();
            else {
                // With points 5 and cutoff 20000 the value exceeds 10000, so OK must refuse and
                // leave the dialog to the queued Cancel, although the user cannot edit the field
                // while it is disabled.
                EXPECT_EQ(result, platform::IDCANCEL) << name << " " << c.points << " " << c.cutoff;
                EXPECT_EQ(host.LastMessageText(), c.message) << name;
            }
        }
    }
}

// Covers the rule at two moments: when the dialog opens with a stored type, and when the user
// changes the selection. Types 2 and 3 use a cutoff; no selection, 0 and 1 do not.
TEST(ItOcptFamily, FilterTypeEnablesTheCutoffForTheWindowedTypesOnly)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CITDt2C", "CITDtC"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        // Type at open -> cutoff enabled.
        for (const auto& [type, enabled] :
             std::vector<std::pair<int, bool>>{{-1, false}, {0, false}, {1, false}, {2, true}, {3, true}}) {
            // A new dialog for each type, so an enabled state left by the previous type cannot
            // carry over.
            auto d = e->make();
            for (const DialogMember& m : d->Members())
                if (m.name == "m_nFilter2Type") *m.ints[0] = type;
            // Only filter 2 is given a type here, so its cutoff 1642 must follow the type while
            // 1641 stays disabled. That shows the two rows do not share their state. The init
            // captures copy both halves of the pair into the lambda.
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([&, type = type, enabled = enabled](Dialog& dd) {
                                     EXPECT_EQ(dd.Item(1642).IsEnabled(), enabled) << name << " type " << type;
                                     EXPECT_FALSE(dd.Item(1641).IsEnabled()) << name;
                                 })
                                 .Cancel());
            d->DoModal();
        }
        // Selections: "Moving Avg" disables, "Blackman" enables; a bad unrelated field raises no
        // message and the type is stored at once.
        auto d = e->make();
        // Records the enabled state after each selection in script order, so the single comparison
        // at the end checks the sequence as well as the states.
        std::vector<bool> seen;
        host.ClearRecords();
        // The "x" in the potential field is no number. If a selection ran the full exchange over
        // all controls, it would raise a message for 134; the type handlers must get by with their
        // own row.
        host.QueueDialog(DialogScript(e->templateId)
                             .SetText(134, "x")
                             .Select(1637, 2)
                             .Do([&](Dialog& dd) { seen.push_back(dd.Item(1641).IsEnabled()); })
                             .Select(1637, 1)
                             .Do([&](Dialog& dd) { seen.push_back(dd.Item(1641).IsEnabled()); })
                             .Select(1638, 3)
                             .Do([&](Dialog& dd) { seen.push_back(dd.Item(1642).IsEnabled()); })
                             .Cancel());
        d->DoModal();
        // Traced: selecting 2 in the first type list enables 1641, selecting 1 disables it again,
        // and selecting 3 in the second list enables 1642.
        EXPECT_EQ(seen, (std::vector<bool>{true, false, true})) << name;
        EXPECT_TRUE(host.MessageBoxes().empty()) << name << ": " << host.LastMessageText();
        // The dialog was cancelled, yet the types are expected to be 1 and 3. They are written
        // when the selection changes and not at OK, so Cancel does not take them back.
        for (const DialogMember& m : d->Members()) {
            if (m.name == "m_nFilter1Type") { EXPECT_EQ(*m.ints[0], 1) << name; }
            if (m.name == "m_nFilter2Type") { EXPECT_EQ(*m.ints[0], 3) << name; }
        }
    }
}

// The contents of the sensitivity lists depend on a member without a control, which has to be set
// before DoModal. CITDt2C shows both lists, 321 and 510; CITDtC repeats the check for 321 alone.
TEST(ItOcptFamily, SensitivityListSelectorChoosesTheLists)
{
    ScriptedHost host;
    host.Install();
    // The constructor's choice matters because a caller that does not set the selector gets the
    // twelve decades from 1.e-001 to 1.e-012.
    EXPECT_EQ(CITDt2C().m_nSensList, 1);
    EXPECT_EQ(CITDtC().m_nSensList, 1);
    // The expected shape of both lists for one selector value. Count, first and last text are
    // enough to tell the lists apart: selectors 1 and 2 both give 12 rows in 321 and differ in the
    // first.
    struct Case {
        int selector;
        int count321;
        const char* first321;
        const char* last321;
        int count510;
        const char* first510;
    };
    // Typed from the selector table: 0 low decades, 1 decade ladder, 2 the wide list in 321
    // and the decade ladder in 510, anything else nothing.
    const Case cases[] = {
        {0, 10, "1.e-003", "1.e-012", 10, "1.e-003"},
        {1, 12, "1.e-001", "1.e-012", 12, "1.e-001"},
        {2, 12, "2.e-001", "1.e-012", 12, "1.e-001"},
        {3, 0, "", "", 0, ""},
        {-1, 0, "", "", 0, ""},
    };
    for (const Case& c : cases) {
        // Both stored indexes are set to 0 so that a filled list must open with its first row
        // selected.
        CITDt2C two;
        two.m_nSensList = c.selector;
        two.m_nSensitivity = 0;
        two.m_nE2Sens = 0;
        host.QueueDialog(DialogScript(795)
                             .Do([&c](Dialog& dd) {
                                 // Counts follow from the exponents: 3 to 12 gives 10 rows, 1 to
                                 // 12 gives 12, and 2.e-001 followed by 2 to 12 gives 1 + 11 = 12.
                                 // They are fatal within the lambda because the reads below index
                                 // by the expected count.
                                 ASSERT_EQ(dd.Item(321).GetCount(), c.count321) << c.selector;
                                 ASSERT_EQ(dd.Item(510).GetCount(), c.count510) << c.selector;
                                 // An unknown selector leaves both lists empty, so there is no row
                                 // 0 to read and count - 1 would be -1.
                                 if (c.count321 == 0) return;
                                 EXPECT_EQ(dd.Item(321).GetItemText(0), c.first321) << c.selector;
                                 EXPECT_EQ(dd.Item(321).GetItemText(c.count321 - 1), c.last321) << c.selector;
                                 EXPECT_EQ(dd.Item(510).GetItemText(0), c.first510) << c.selector;
                                 EXPECT_EQ(dd.Item(321).GetCurSel(), 0);
                             })
                             .Cancel());
        two.DoModal();
        CITDtC one;
        one.m_nSensList = c.selector;
        host.QueueDialog(DialogScript(794)
                             .Do([&c](Dialog& dd) {
                                 ASSERT_EQ(dd.Item(321).GetCount(), c.count321) << c.selector;
                                 if (c.count321) { EXPECT_EQ(dd.Item(321).GetItemText(0), c.first321); }
                             })
                             .Cancel());
        one.DoModal();
    }
}

// ---------------------------------------------------------------- the All row

const int kOn[7] = {521, 524, 525, 526, 527, 528, 530};
// Position k in both arrays is the same electrode, k + 2 in the user's numbering, and matches
// index k of the member arrays. The ids are not in ascending order: the fourth electrode potential
// is 523, a number that the two-electrode dialogs use for a check box instead. Sorting them would
// break the pairing.
const int kE[7] = {522, 535, 532, 523, 536, 533, 529};

// Pins the constructor values in the members first, then opens CItMu to show what the stored index
// means to the user.
TEST(ItOcptFamily, MultiElectrodeDefaultsStartAllSensitivityAtOneMicroampPerVolt)
{
    // Each dialog is a temporary, and the casts copy just its field block. The copies remain valid
    // after the dialogs are gone, and both classes can go through one loop.
    for (const ItMuFields& f :
         {ItMuFields(static_cast<const ItMuFields&>(CItMu())), ItMuFields(static_cast<const ItMuFields&>(CItMuA()))}) {
        // The list starts at 1.e-003 and falls by one decade per row, so index 3 is 1.e-006. The
        // electrodes' own lists start at -1, nothing selected, so this default is not passed on to
        // them by the constructor.
        EXPECT_EQ(f.m_nAllSens, 3);
        EXPECT_EQ(f.m_bAllOn, 0);
        EXPECT_EQ(f.m_fAllE, 0);
        EXPECT_EQ(f.m_nScales, -1);
        EXPECT_EQ(f.m_nScanMode, -1);
        for (int s : f.m_nElecSens) EXPECT_EQ(s, -1);
        for (int on : f.m_bElecOn) EXPECT_EQ(on, 0);
    }
    ScriptedHost host;
    host.Install();
    CItMu d;
    host.QueueDialog(DialogScript(427)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(dd.Item(517).GetCurSel(), 3);
                             EXPECT_EQ(dd.Item(517).GetItemText(3), "1.e-006");
                         })
                         .Cancel());
    d.DoModal();
}

// Each block opens a new dialog and tests one duty of the All row: reflecting the electrodes,
// switching them, passing on a sensitivity, and copying a potential. The same steps run on both
// classes, which differ in their ranges.
TEST(ItOcptFamily, AllRowOfBothGenerations)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CItMu", "CItMuA"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        // Makes a dialog whose OK can succeed. The run time of 20 is chosen for CItMu, whose
        // minimum is 10, and also fits CItMuA, which starts at 0.002.
        auto fresh = [&](bool allOn) {
            auto d = e->make();
            // The cast to a reference throws if the class behind the catalogue entry is not built
            // on ItMuFields, so a change of base shows up here instead of as a bad access.
            auto& f = dynamic_cast<CTableDialog<ItMuFields>&>(*d);
            f.m_fSampleInterval = 1;
            f.m_fRunTime = 20;
            f.m_fInitE = 0.1f;
            for (int& on : f.m_bElecOn) on = allOn ? 1 : 0;
            return d;
        };
        // Takes the pointer by reference, so ownership stays with the caller, and returns a
        // reference into the dialog that holds as long as the caller keeps it.
        auto fields = [](std::unique_ptr<CTechniqueDialog>& d) -> ItMuFields& {
            return dynamic_cast<CTableDialog<ItMuFields>&>(*d);
        };

        // All seven On at open check the All box; one off leaves it clear.
        for (bool allOn : {true, false}) {
            auto d = fresh(allOn);
            // A single cleared electrode, the fourth, is enough to leave All clear; the box means
            // all seven and not some of them.
            if (!allOn) fields(d).m_bElecOn = {1, 1, 1, 0, 1, 1, 1};
            int shown = -1;
            host.QueueDialog(
                DialogScript(e->templateId).Do([&](Dialog& dd) { shown = dd.Item(531).GetCheck(); }).Cancel());
            d->DoModal();
            EXPECT_EQ(shown, allOn ? 1 : 0) << name;
            // The script cancels, so the member can have its value only from the opening of the
            // dialog. It is derived from the electrodes there and does not wait for OK.
            EXPECT_EQ(fields(d).m_bAllOn, allOn ? 1 : 0) << name;
        }

        // A typed Init E survives All On; All On then clears every electrode.
        {
            // Opens with All checked because every electrode is on, so the one click on 531
            // switches it off and has to clear the seven boxes.
            auto d = fresh(true);
            host.ClearRecords();
            host.QueueDialog(DialogScript(e->templateId)
                                 .SetText(134, "0.7")
                                 .Click(531)
                                 .Do([&](Dialog& dd) {
                                     // The 0.7 has been typed but not stored when the box is
                                     // clicked, while the member still holds 0.1. A handler that
                                     // redrew the whole dialog from its members without reading
                                     // the edits first would bring back 0.1 and lose the user's
                                     // entry.
                                     EXPECT_EQ(dd.GetItemText(134), "0.7") << name;
                                     for (int id : kOn) EXPECT_EQ(dd.Item(id).GetCheck(), 0) << name << " " << id;
                                 })
                                 .Ok());
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
            EXPECT_FLOAT_EQ(fields(d).m_fInitE, 0.7f) << name;
            for (int on : fields(d).m_bElecOn) EXPECT_EQ(on, 0) << name;
            EXPECT_EQ(fields(d).m_bAllOn, 0) << name;
        }

        // "1.e-005" (row 2) in the All list moves all seven lists.
        {
            // Row 2 follows from the decade list: 1.e-003, 1.e-004, 1.e-005. The seven electrode
            // lists have consecutive ids from 510 to 516, so plain counting works here, unlike for
            // the boxes and potentials.
            auto d = fresh(false);
            host.QueueDialog(DialogScript(e->templateId)
                                 .Select(517, 2)
                                 .Do([&](Dialog& dd) {
                                     for (int k = 0; k < 7; ++k) {
                                         EXPECT_EQ(dd.Item(510 + k).GetCurSel(), 2) << name << " " << 510 + k;
                                         EXPECT_EQ(dd.Item(510 + k).GetItemText(2), "1.e-005");
                                     }
                                 })
                                 .Ok());
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
            // The copied selections must also reach the members at OK. A handler that changed the
            // lists on screen without their being read back would pass the check inside the script
            // and fail here.
            for (int s : fields(d).m_nElecSens) EXPECT_EQ(s, 2) << name;
            EXPECT_EQ(fields(d).m_nAllSens, 2) << name;
        }

        // "^": an All potential out of range gives the range message with the focus on it and
        // copies nothing; one in range goes into all seven.
        {
            // The All potential has the same range as the electrode potentials of its class, -2 to
            // 2 for CItMu and -10 to 10 for CItMuA. The refused text is put half a unit outside.
            const double bound = std::string(name) == "CItMu" ? 2 : 10;
            const std::string outside = bound == 2 ? "2.5" : "10.5";
            const std::string message =
                bound == 2 ? "Enter a number between -2 and 2." : "Enter a number between -10 and 10.";
            auto d = fresh(false);
            // Seven different values, so that a copy into even one electrode, or a mix-up between
            // two of them, changes the list that is compared.
            fields(d).m_fElecE = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f};
            int focus = 0;
            std::vector<std::string> shown;
            host.ClearRecords();
            // The click on 1760 checks the potential at once, before OK. The second text, 1.5, is
            // inside both classes' ranges, so the same script continues to a successful copy and
            // closes with OK.
            host.QueueDialog(DialogScript(e->templateId)
                                 .SetText(541, outside)
                                 .Click(1760)
                                 .Do([&](Dialog& dd) {
                                     focus = dd.FocusedId();
                                     for (int id : kE) shown.push_back(dd.GetItemText(id));
                                 })
                                 .SetText(541, "1.5")
                                 .Click(1760)
                                 .Ok());
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
            // Exactly one box is expected: the refused click raises it, and neither the second
            // click nor OK may add another.
            ASSERT_EQ(host.MessageBoxes().size(), 1u) << name;
            EXPECT_EQ(host.LastMessageText(), message) << name;
            EXPECT_EQ(focus, 541) << name;
            // Read after the refused click and before the good one, so it shows that the range is
            // checked ahead of the first write and no electrode is left half updated.
            EXPECT_EQ(shown, (std::vector<std::string>{"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7"})) << name;
            for (float v : fields(d).m_fElecE) EXPECT_FLOAT_EQ(v, 1.5f) << name;
        }
    }
}

// Check members of 5 open clear and come back 0, lists past their end open empty and come back
// -1, a two-state box given 2 comes back 1; the All box follows its electrodes.
TEST(ItOcptFamily, MultiElectrodeOutOfRangeMembers)
{
    // Members can hold values that no control can show, so opening and accepting a dialog has to
    // bring them into range. The test goes through the bindings and not through named fields, so
    // each bound list and check box of both classes is covered.
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CItMu", "CItMuA"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        for (int checkValue : {5, 2}) {
            auto d = e->make();
            // The bindings belong to the dialog and are used again after DoModal to read the
            // results; the dialog must therefore stay alive to the end of the loop body.
            const auto& table = d->GetBindings().List();
            for (const platform::Binding& b : table) {
                // 99 is past the end of each list, whose decades from 1.e-003 to 1.e-009 make 7
                // rows. The setter writes the bound member directly, before any control exists.
                if (b.kind == platform::BindKind::ComboIndex) b.setInt(99);
                if (b.kind == platform::BindKind::Check) b.setInt(checkValue);
            }
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([&](Dialog& dd) {
                                     for (const platform::Binding& b : table) {
                                         if (b.kind == platform::BindKind::ComboIndex) {
                                             EXPECT_EQ(dd.Item(b.controlId).GetCurSel(), -1) << name << b.controlId;
                                         }
                                         // The All box 531 is left out because its state is
                                         // computed from the electrodes, so the value planted in
                                         // its member does not decide what it shows.
                                         if (b.kind == platform::BindKind::Check && b.controlId != 531) {
                                             EXPECT_EQ(dd.Item(b.controlId).GetCheck(), checkValue == 5 ? 0 : 1)
                                                 << name << " " << b.controlId;
                                         }
                                     }
                                     // Done after the states have been read. It gives the number
                                     // fields values within their ranges, so that OK succeeds and
                                     // the lists and boxes are written back.
                                     test::TypeMinimums(dd);
                                 })
                                 .Ok());
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
            // What was shown is what must be stored: an empty list gives -1, a planted 5 gives 0
            // and a planted 2 gives 1.
            for (const platform::Binding& b : table) {
                if (b.kind == platform::BindKind::ComboIndex) { EXPECT_EQ(b.getInt(), -1) << name << b.controlId; }
                if (b.kind == platform::BindKind::Check && b.controlId != 531) {
                    EXPECT_EQ(b.getInt(), checkValue == 5 ? 0 : 1) << name << " " << b.controlId;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- "Also apply to"

struct BusyChannels {
    // Marks channels as busy for the lifetime of the object by replacing the shared check
    // environment. Only channelBusy is changed; the rest is carried over from the saved copy.
    explicit BusyChannels(std::array<int, 8> busy)
    {
        ParamCheckEnvironment env = saved;
        env.channelBusy = busy;
        SetParamCheckEnvironment(env);
    }
    // Puts the former environment back on every way out of the scope, including the early return
    // of a failed ASSERT, so that busy channels do not leak into later tests.
    ~BusyChannels() { SetParamCheckEnvironment(saved); }
    // Initialised before the constructor body runs, which is why the body can already start from
    // it. Taking it any later would save the changed environment.
    ParamCheckEnvironment saved = CurrentParamCheckEnvironment();
};

// The eight channel boxes have consecutive ids from 1744 to 1751, so index k is the box labelled
// CH k + 1. Values are 0 clear, 1 checked and 2 indeterminate; the All box 1752 is not included.
std::vector<int> Checks(Dialog& d)
{
    std::vector<int> v;
    for (int k = 0; k < 8; ++k) v.push_back(d.Item(1744 + k).GetCheck());
    return v;
}

// The channel members of a Bt dialog, whichever class.
struct ChannelMembers {
    // Pointers into the dialog, found by name because CItBt and COcptBt are reached through their
    // common base. They stay null, and the vector empty, if a name is not found, and they are
    // valid for as long as the dialog lives, even after this helper is gone.
    int* current = nullptr;
    int* all = nullptr;
    std::vector<int*> channels;
    explicit ChannelMembers(CTechniqueDialog& d)
    {
        for (const DialogMember& m : d.Members()) {
            if (m.name == "m_nCurrentChannel") current = m.ints[0];
            if (m.name == "m_bApplyAll") all = m.ints[0];
            if (m.name == "m_bApplyCh") channels = m.ints;
        }
    }
};

// Valid numbers for both battery-tester dialogs.
void FillBt(CTechniqueDialog& d)
{
    // One pair of values has to satisfy both ranges: interval 1 lies in 0.2 to 50 and in 0.2 to
    // 20, and run time 100 is above the minimums of 1 and 10.
    for (const DialogMember& m : d.Members()) {
        if (m.name == "m_fSampleInterval") *m.reals[0] = 1;
        if (m.name == "m_fRunTime") *m.reals[0] = 100;
    }
}

// A single script plays a whole session for channel index 2. The dialog's own channel stays
// checked whatever is clicked, and the All member follows the boxes while the dialog is still
// open.
TEST(ItOcptFamily, ChannelGroupPinsTheCurrentChannelAndKeepsAllInStep)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CItBt", "COcptBt"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        FillBt(*d);
        ChannelMembers m(*d);
        // Stops before the pointers are used if one of the names was not found or the channel
        // array is not eight long.
        ASSERT_TRUE(m.current && m.all && m.channels.size() == 8) << name;
        EXPECT_EQ(*m.current, 0) << name; // the constructor's channel
        *m.current = 2;
        DialogScript script(e->templateId);
        // The members of all channels were left clear, so the check at index 2 comes from the
        // current channel alone.
        script.Do([&](Dialog& dd) { EXPECT_EQ(Checks(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0})) << name; });
        // A click would normally toggle the box to 0; on the current channel it has to end at 1
        // again.
        script.Click(1746).Do([&](Dialog& dd) { EXPECT_EQ(dd.Item(1746).GetCheck(), 1) << name; });
        // Skips index 2, which is already on, so after the seventh click all eight are checked and
        // All has to switch on without being clicked itself.
        for (int k : {0, 1, 3, 4, 5, 6, 7}) script.Click(1744 + k);
        script.Do([&](Dialog& dd) {
            EXPECT_EQ(Checks(dd), std::vector<int>(8, 1)) << name;
            EXPECT_EQ(*m.all, 1) << name;
            EXPECT_EQ(dd.Item(1752).GetCheck(), 1) << name; // the box shows the member
        });
        // Switching All off clears the others but not the pinned channel, so the result is the
        // same pattern as at opening.
        script.Click(1752).Do([&](Dialog& dd) {
            EXPECT_EQ(Checks(dd), (std::vector<int>{0, 0, 1, 0, 0, 0, 0, 0})) << name;
            EXPECT_EQ(dd.Item(1752).GetCheck(), 0) << name;
        });
        script.Ok();
        host.ClearRecords();
        // The script is moved into the host and not used again here. Its lambdas hold references
        // to locals of this iteration, which is why DoModal has to run before the iteration ends.
        host.QueueDialog(std::move(script));
        ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
        EXPECT_EQ(*m.all, 0) << name;
        // The pinned channel is also stored as 1, so a caller reading the array after OK finds its
        // own channel included.
        for (int k = 0; k < 8; ++k) EXPECT_EQ(*m.channels[size_t(k)], k == 2 ? 1 : 0) << name << " " << k;
    }
}

TEST(ItOcptFamily, ChannelOutsideZeroToSevenPinsNoneAndBusyStaysIndeterminate)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CItBt", "COcptBt"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        // Opened for channel 4 (index 3): only CH4.
        {
            // The member holds a zero-based index while the boxes are numbered from one: 3 pins
            // the box CH4. The temporary helper may vanish at once, as the pointer it handed out
            // leads into the dialog.
            auto d = e->make();
            FillBt(*d);
            *ChannelMembers(*d).current = 3;
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([&](Dialog& dd) {
                                     EXPECT_EQ(Checks(dd), (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0})) << name;
                                 })
                                 .Cancel());
            d->DoModal();
        }
        // 8 is one past the last channel and -1 one before the first. Neither may pin a box or
        // touch anything outside the array.
        for (int current : {8, -1}) {
            auto d = e->make();
            FillBt(*d);
            *ChannelMembers(*d).current = current;
            // Two clicks on All switch everything on and off again. Ending with eight clear boxes
            // shows that no channel is held, whereas a valid index would leave one checked.
            host.QueueDialog(DialogScript(e->templateId)
                                 .Do([&](Dialog& dd) { EXPECT_EQ(Checks(dd), std::vector<int>(8, 0)) << name; })
                                 .Click(1752)
                                 .Click(1752)
                                 .Do([&](Dialog& dd) { EXPECT_EQ(Checks(dd), std::vector<int>(8, 0)) << name; })
                                 .Ok());
            ASSERT_EQ(d->DoModal(), platform::IDOK) << name << " " << current;
        }
        // Set up before the dialog is made, so the dialog meets the busy channel from the start.
        // It goes out of scope at the end of each pass, and the next class begins with the former
        // environment.
        BusyChannels busy({0, 0, 0, 0, 1, 0, 0, 0});
        auto d = e->make();
        FillBt(*d);
        ChannelMembers m(*d);
        *m.current = 4; // busy: not pinned either
        *m.channels[4] = 1;
        // Channel index 4 is at once busy, current and stored as 1, and busy wins: box 1748 shows
        // 2. Clicking it changes nothing, and All sets the other seven while leaving the 2 in
        // place.
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&](Dialog& dd) { EXPECT_EQ(dd.Item(1748).GetCheck(), 2) << name; })
                             .Click(1748)
                             .Click(1752)
                             .Do([&](Dialog& dd) {
                                 EXPECT_EQ(Checks(dd), (std::vector<int>{1, 1, 1, 1, 2, 1, 1, 1})) << name;
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << name;
        EXPECT_EQ(*m.channels[4], 2) << name;
        // All counts as on although one channel is at 2; a busy channel does not keep it from
        // being set.
        EXPECT_EQ(*m.all, 1) << name;
    }
}

// Out-of-range members of the battery-tester dialogs: checks of 5 open clear (the pinned
// channel aside), a list past its end opens empty; all come back in range.
TEST(ItOcptFamily, ChannelDialogsOutOfRangeMembers)
{
    ScriptedHost host;
    host.Install();
    for (const char* name : {"CItBt", "COcptBt"}) {
        const TechniqueDialogEntry* e = FindSeriesDialog(name);
        auto d = e->make();
        FillBt(*d);
        ChannelMembers m(*d);
        *m.current = 1;
        // A 5 is neither 0, 1 nor 2. It must open as clear and not be taken for checked, even in
        // the boxes that can show the third state.
        for (int* c : m.channels) *c = 5;
        *m.all = 5;
        for (const DialogMember& member : d->Members())
            if (member.name == "m_nSensitivity") *member.ints[0] = 99;
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&](Dialog& dd) {
                                 // Index 1 is checked because it is the current channel, not
                                 // because of the 5 planted in it; the other seven show what the 5
                                 // itself turns into.
                                 EXPECT_EQ(Checks(dd), (std::vector<int>{0, 1, 0, 0, 0, 0, 0, 0})) << name;
                                 EXPECT_EQ(dd.Item(1752).GetCheck(), 0) << name;
                                 // COcptBt has no sensitivity list, so the list is checked just
                                 // where the control exists.
                                 if (dd.HasControl(321)) { EXPECT_EQ(dd.Item(321).GetCurSel(), -1) << name; }
                             })
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << name << ": " << host.LastMessageText();
        for (int k = 0; k < 8; ++k) EXPECT_EQ(*m.channels[size_t(k)], k == 1 ? 1 : 0) << name << " " << k;
        EXPECT_EQ(*m.all, 0) << name;
    }
}

// Unlike the other i-t dialogs, CItBt has rows of the form "1.0e-9", and its transcript names no
// list for 321, so the contents are pinned here through an opened dialog.
TEST(ItOcptFamily, BatteryTesterSensitivityListComesWithTheTemplate)
{
    ScriptedHost host;
    host.Install();
    CItBt d;
    // The last row of the list: one row for 1.0e+1, one for 1.0e-0 and nine down to 1.0e-9 make
    // 11, so the highest index is 10.
    d.m_nSensitivity = 10;
    d.m_fSampleInterval = 1;
    d.m_fRunTime = 100;
    host.QueueDialog(DialogScript(803)
                         .Do([](Dialog& dd) {
                             ASSERT_EQ(dd.Item(321).GetCount(), 11);
                             EXPECT_EQ(dd.Item(321).GetItemText(0), "1.0e+1");
                             EXPECT_EQ(dd.Item(321).GetItemText(1), "1.0e-0");
                             EXPECT_EQ(dd.Item(321).GetItemText(10), "1.0e-9");
                             EXPECT_EQ(dd.Item(321).GetCurSel(), 10);
                             // Quiet time and the scales list are absent from this dialog, which
                             // is why its checks and the scales test treat it apart from the other
                             // i-t dialogs.
                             EXPECT_FALSE(dd.HasControl(139));
                             EXPECT_FALSE(dd.HasControl(377));
                         })
                         .Select(321, 1)
                         .Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(d.m_nSensitivity, 1);
}

} // namespace
} // namespace qrx
