// The amperometric, A.C., impedance and scanning-probe dialogs: exchange tables against a
// second transcription of their tables, ranges, lists, and the handlers that enable fields.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "platform/scripted/scripted_host.h"
#include "techniques/dialog_transcript.h"
#include "techniques/dialogs/ac_dialogs.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/dialog_catalogue.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/probe_dialogs.h"

namespace qrx {
namespace {

using test::TypeMinimums;

using platform::BindKind;
using platform::Dialog;
using platform::DialogScript;
using platform::ScriptedHost;
using test::Describe;
using test::Entry;
using test::MinText;
using test::Transcript;

const std::vector<Transcript>& Transcripts()
{
    static const std::vector<Transcript> t = {
        {"CItWkC", 644, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,1e+07] 138:f[1e-06,50] 1062:c 321:l 377:l"},
        {"CItBpC", 645, "Amperometric i-t Curve Parameters",
         "134:f[-10,10] 139:f[0,100000] 158:f[0.001,1e+07] 138:f[1e-06,50] 1062:c 321:l 377:l 521:c 523:c "
         "510:l 522:f[-10,10]"},
        {"CDpaWkC", 639, "Differential Pulse Amperometry",
         "450:c 128:i[10,100000] 531:f[-10,10] 522:f[-10,10] 535:f[-10,10] 134:f[-10,10] 139:f[0,100000] "
         "524:f[0,32] 525:f[0.01,32] 526:f[0.01,32] 321:l 377:l"},
        {"CDpaSmC", 762, "Differential Pulse Amperometry Parameters",
         "450:c 128:i[10,100000] 531:f[-10,10] 522:f[-10,10] 535:f[-10,10] 134:f[-10,10] 139:f[0,100000] "
         "524:f[0,32] 525:f[0.01,32] 526:f[0.01,32] 321:l 510:l 377:l 521:c 538:c 1416:f[-10,10]"},
        {"CDdpaWkC", 637, "Double Differential Pulse Amperometry",
         "450:c 452:c 128:i[10,100000] 531:f[-10,10] 522:f[-10,10] 535:f[-10,10] 532:f[-10,10] "
         "523:f[-10,10] 536:f[-10,10] 134:f[-10,10] 139:f[0,100000] 524:f[0,32] 525:f[0.01,32] "
         "526:f[0.01,32] 527:f[0,32] 528:f[0.01,32] 529:f[0.01,32] 321:l 377:l"},
        {"CTpaWkC", 655, "Triple Pulse Amperometry Parameters",
         "450:c 128:i[10,100000] 531:f[-10,10] 522:f[-10,10] 535:f[-10,10] 135:f[-10,10] 134:f[-10,10] "
         "153:f[0,0.02] 139:f[0,100000] 524:f[0,32] 525:f[0,32] 526:f[0.01,32] 321:l 377:l"},
        {"CTpaSm02B", 673, "Triple Pulse Amperometry Parameters",
         "450:c 128:i[10,100000] 531:f[-10,10] 522:f[-10,10] 535:f[-10,10] 135:f[-10,10] 134:f[-10,10] "
         "153:f[0,0.02] 139:f[0,100000] 524:f[0,32] 525:f[0,32] 526:f[0.01,32] 321:l 377:l 451:c 521:c "
         "538:c 1416:f[-10,10] 510:l"},
        {"CIpadWkC", 656, "Integrated Pulsed Amperometric Detection Parameters",
         "128:i[5,65535] 1076:f[-3.276,3.276] 1077:f[-3.276,3.276] 1080:f[-3.276,3.276] 1084:f[-3.276,3.276] "
         "1088:f[-3.276,3.276] 1092:f[-3.276,3.276] 1072:f[0.05,1] 1075:f[0.15,1] 1081:f[0.15,1] "
         "1085:f[0.05,1] 1089:f[0.05,1] 1093:f[0.05,1] 321:l 139:f[0,100000] 377:l"},
        {"CEcnWkC", 667, "Parameters for Electrochemical Noise Measurement",
         "201:r 138:f[0.01,10] 158:f[10,100000] 321:l 139:f[0,100000] 204:r"},
        {"CAcvWkC", 631, "AC Voltammetry Parameters",
         "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,10000] 153:f[0.001,0.05] "
         "139:f[0,100000] 321:l 156:f[0.1,50] 1338:l"},
        {"CShacvWkC", 650, "Second Harmonic A.C. Voltammetry Parameters",
         "523:c 154:f[0.001,0.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,5000] 153:f[0.001,0.05] "
         "139:f[0,100000] 321:l 156:f[1,50] 1338:l"},
        {"CFtAcv", 784, "FT AC Voltammetry Parameters",
         "1630:l 321:l 1629:l 154:f[0.001,0.5] 128:i[1,2] 135:f[-10,10] 134:f[-10,10] 157:f[0.1,50] "
         "139:f[0,100000]"},
        {"CActb", 888, "AC Amperometry Parameters",
         "154:f[0.001,0.7] 134:f[-10,10] 157:f[0.01,100000] 139:f[0,1e+06] 138:f[1e-06,1000] "
         "158:f[0.0001,1e+06] 321:l"},
        {"CHmvWkC", 641, "Hydrodynamic Modulation Voltammetry Parameters",
         "154:f[0,3600] 465:i[1,10] 135:f[-10,10] 134:f[-10,10] 153:f[0.001,0.02] 139:f[0,100000] "
         "155:f[0,10000] 157:i[1,5] 321:l"},
        {"CImpSmD", 826, "A.C. Impedance Parameters",
         "154:f[1e-05,0.7] 134:f[-10,10] 159:f[0.0001,1e+06] 469:f[1e-05,100000] 139:f[0,100000] "
         "466:i[1,25] 467:i[1,25] 468:i[1,25] 470:i[1,16] 471:i[1,4] 1338:l 1429:i[0,100] 1428:i[0,100] "
         "1427:i[0,100] 1426:i[0,100] 1425:i[0,100] 1424:i[0,100] 1423:i[0,100] 1420:i[0,1024] "
         "1421:i[0,100] 1422:i[0,100] 1419:i[0,1024] 1409:f[1,256] 279:f[0.1,4] 280:f[0.1,4] 281:f[1,256] "
         "283:f[0.1,4] 282:f[1,256] 201:r"},
        {"CImpSnsLxA", 674, "Manual Sensitivity Setting",
         "520:l 509:l 510:l 511:l 512:l 513:l 514:l 515:l 516:l 517:l 518:l"},
        {"CImpeWkC", 642, "Impedance - Potential Parameters",
         "154:f[0.001,1.5] 135:f[-10,10] 134:f[-10,10] 157:f[0.0001,100000] 153:f[0.001,0.25] "
         "139:f[0,100000] 321:l 465:i[1,100] 1338:l"},
        {"CImptWkC", 643, "Impedance - Time Parameters",
         "154:f[0.0001,1.5] 465:i[1,100] 134:f[-10,10] 157:f[0.0001,1e+06] 156:f[1,20000] 139:f[0,100000] "
         "158:f[1,500000] 321:l 1338:l"},
        {"CSecmSmC", 731, "Scanning Electrochemical Microscope Parameters",
         "1013:f[0.0001,100] 1014:f[0.002,60] 1006:f[-10,10] 1007:f[-10,10] 1010:f[-50000,2.55e+06] "
         "1011:f[-50000,50000] 521:c 139:f[1,100000] 1059:c 321:l 510:l 523:c 201:r 203:r 154:f[0.0001,0.7] "
         "157:f[1000,1e+06] 524:c 1549:c 1259:c 1008:f[-10,10] 1260:f[0,500] 1009:f[-10,10] 1262:f[0,500] "
         "1261:f[0.001,500]"},
        {"CSecmSm2C", 732, "Scanning Electrochemical Microscope Parameters",
         "1013:f[0.0001,100] 1014:f[0.002,60] 1006:f[-10,10] 1007:f[-10,10] 1010:f[-50000,2.55e+06] "
         "1011:f[-50000,50000] 521:c 139:f[1,100000] 1059:c 321:l 510:l 1109:f[0.01,5] 523:c 201:r 203:r "
         "1043:f[0.0001,10] 1110:f[5e-12,1e-06] 524:c 1549:c 154:f[0.0001,0.7] 157:f[1000,1e+06] 206:r 1259:c "
         "1008:f[-10,10] 1009:f[-10,10] 1260:f[0,500] 1262:f[0,500] 1261:f[0.001,500] 1710:f[-0.2,0.2] "
         "1711:f[-0.2,0.2]"},
        {"CSpcSmC", 740, "Surface Patterned Conditioning Parameters",
         "521:c 1059:c 321:l 510:l 1013:f[0.0001,100] 1007:f[-10,10] 1009:f[-10,10] 1010:f[-50000,50000] "
         "1011:f[-50000,50000] 1006:f[-10,10] 539:f[-10,10] 524:f[0,4000] 525:f[0,4000] 201:r 203:r"},
        {"CSisecm", 761, "Surface Interrogation SECM Parameters",
         "321:l 510:l 128:i[1,100] 135:f[-10,10] 1074:f[-10,10] 134:f[-10,10] 1073:f[-10,10] 139:f[0,50000] "
         "143:f[0,50000] 138:f[0.001,0.02] 1211:f[0.001,0.02] 137:f[1e-06,3] 141:f[1e-06,3] 129:i[1,100] "
         "152:f[0.01,1000] 540:f[0.01,1000] 1552:f[0.0005,10] 1212:f[0.0005,10] 1261:f[0,10000] "
         "1553:f[-10,10] 201:r 203:r 205:r"},
        {"CPacSmC", 735, "Probe Approach Curve Parameters",
         "521:c 477:f[1,1000] 1043:f[0.0001,10] 1006:f[-10,10] 1007:f[-10,10] 1259:c 1008:f[-10,10] "
         "1009:f[-10,10] 1260:f[0,10] 1262:f[0,10] 1261:f[0.001,50] 139:f[1,100000] 1056:f[0,10000] 523:c "
         "1061:f[0,0.01] 321:l 510:l 201:r 1014:f[0.001,0.2] 206:r"},
        {"CPacSm2C", 736, "Probe Approach Curve Parameters",
         "521:c 477:f[1,1000] 1043:f[0.0001,10] 1006:f[-10,10] 1007:f[-10,10] 1259:c 1008:f[-10,10] "
         "1009:f[-10,10] 1260:f[0,10] 1262:f[0,10] 1261:f[0.001,50] 139:f[1,100000] 1056:f[0,10000] 523:c "
         "1061:f[0,0.01] 321:l 510:l 201:r 1014:f[0.001,0.2] 206:r 204:r"},
        {"CPxcSmC", 733, "Probe Scan Curve Parameters",
         "1006:f[-10,10] 139:f[0,100000] 1007:f[-10,10] 521:c 1259:c 1008:f[-10,10] 1260:f[0,10] "
         "1009:f[-10,10] 1262:f[0,10] 1261:f[0.1,50] 1033:f[-50000,50000] 1014:f[0.002,60] 1013:f[0.001,100] "
         "523:c 1061:f[0,0.01] 1062:f[0,0.01] 321:l 510:l 204:r 201:r 207:r 524:c 157:f[1,1e+06] 1549:c "
         "154:f[0.0001,0.7]"},
        {"CPxcSm2C", 734, "Probe Scan Curve Parameters",
         "1006:f[-10,10] 139:f[0,100000] 1007:f[-10,10] 1259:c 1008:f[-10,10] 1009:f[-10,10] 1260:f[0,10] "
         "1262:f[0,10] 1261:f[0.1,50] 1033:f[-50000,50000] 1014:f[0.002,60] 1013:f[0.001,100] 1061:f[0,0.01] "
         "1062:f[0,0.01] 321:l 510:l 206:r 204:r 201:r 1109:f[0.01,5] 1043:f[0.0001,10] 1110:f[5e-12,1e-08] "
         "524:c 1549:c 154:f[1e-05,0.7] 157:f[1000,1e+06] 1636:f[1000,1e+06] 521:c 523:c 1654:r "
         "1710:f[-0.2,0.2] 1711:f[-0.2,0.2]"},
        {"CZcccSmC", 796, "Z Probe Constant Current Control Parameters",
         "1006:f[-10,10] 139:f[0,100000] 1007:f[-10,10] 521:c 321:l 510:l 1043:f[0.0001,10] "
         "1110:f[5e-12,1e-08] 138:f[0.016666,1] 158:f[5,5000] 201:r"},
    };
    return t;
}

std::vector<std::string> ListItems(Dialog& d, int id)
{
    std::vector<std::string> out;
    for (int k = 0; k < d.Item(id).GetCount(); ++k) out.push_back(d.Item(id).GetItemText(k));
    return out;
}

std::string Selected(Dialog& d, int id) { return d.Item(id).GetItemText(d.Item(id).GetCurSel()); }

TEST(TechniqueDialogFamilies, ExchangeTablesMatchTheSecondTranscription)
{
    test::ExpectTranscriptsMatch(Transcripts());
}

// Typed values against each dialog's own ranges.
TEST(TechniqueDialogFamilies, FieldsAcceptAndRefuseAsTheirRangesSay)
{
    struct Case {
        const char* className;
        int id;
        const char* typed;
        const char* expected; // "" accepted
    };
    const Case cases[] = {
        {"CItWkC", 138, "1e-6", ""},
        {"CItWkC", 138, "0", "Enter a number between 1e-006 and 50."},
        {"CItBpC", 158, "0.0005", "Enter a number between 0.001 and 1e+007."},
        {"CEcnWkC", 138, "0.005", "Enter a number between 0.01 and 10."},
        {"CEcnWkC", 158, "9", "Enter a number between 10 and 100000."},
        {"CTpaWkC", 524, "0", ""},
        {"CTpaWkC", 526, "0", "Enter a number between 0.01 and 32."},
        {"CDpaWkC", 524, "0", ""},
        {"CDpaWkC", 525, "0", "Enter a number between 0.01 and 32."},
        {"CDdpaWkC", 128, "9", "Enter an integer between 10 and 100000."},
        {"CIpadWkC", 1076, "3.3", "Enter a number between -3.276 and 3.276."},
        {"CIpadWkC", 128, "4", "Enter an integer between 5 and 65535."},
        {"CIpadWkC", 1075, "0.1", "Enter a number between 0.15 and 1."},
        {"CShacvWkC", 157, "10000", "Enter a number between 0.1 and 5000."},
        {"CAcvWkC", 157, "10000", ""},
        {"CShacvWkC", 156, "0.5", "Enter a number between 1 and 50."},
        {"CAcvWkC", 156, "0.5", ""},
        {"CFtAcv", 128, "3", "Enter an integer between 1 and 2."},
        {"CHmvWkC", 157, "2.5", ""},
        {"CHmvWkC", 157, "6", "Enter an integer between 1 and 5."},
        {"CHmvWkC", 153, "0.03", "Enter a number between 0.001 and 0.02."},
        {"CActb", 139, "500000", ""},
        {"CActb", 154, "0.75", "Enter a number between 0.001 and 0.7."},
        {"CImpSmD", 1419, "0", ""},
        {"CImpSmD", 1429, "0", ""},
        {"CImpSmD", 1419, "1025", "Enter an integer between 0 and 1024."},
        {"CImpSmD", 1421, "101", "Enter an integer between 0 and 100."},
        {"CImpSmD", 283, "0.1", ""},
        {"CImpSmD", 1409, "0.1", "Enter a number between 1 and 256."},
        {"CImpSmD", 466, "2.5", ""},
        {"CImpSmD", 471, "5", "Enter an integer between 1 and 4."},
        {"CImpSmD", 154, "0.000009", "Enter a number between 1e-005 and 0.7."},
        {"CImpeWkC", 154, "1.5", ""},
        {"CImpeWkC", 153, "0.3", "Enter a number between 0.001 and 0.25."},
        {"CImptWkC", 157, "1000000", ""},
        {"CImpeWkC", 157, "1000000", "Enter a number between 0.0001 and 100000."},
        {"CSecmSmC", 1010, "100000", ""},
        {"CSecmSm2C", 1010, "100000", ""},
        {"CSpcSmC", 1010, "100000", "Enter a number between -50000 and 50000."},
        {"CSecmSmC", 1011, "100000", "Enter a number between -50000 and 50000."},
        {"CSecmSm2C", 1011, "100000", "Enter a number between -50000 and 50000."},
        {"CSpcSmC", 1011, "100000", "Enter a number between -50000 and 50000."},
        {"CSecmSmC", 1010, "3e6", "Enter a number between -50000 and 2.55e+006."},
        {"CSecmSmC", 139, "0.5", "Enter a number between 1 and 100000."},
        {"CSecmSm2C", 1110, "1e-5", "Enter a number between 5e-012 and 1e-006."},
        {"CSisecm", 143, "20", ""},
        {"CSisecm", 143, "-1", "Enter a number between 0 and 50000."},
        {"CSisecm", 139, "-1", "Enter a number between 0 and 50000."},
        {"CPacSmC", 1014, "0.25", "Enter a number between 0.001 and 0.2."},
        {"CPxcSmC", 1014, "0.25", ""},
        {"CPacSm2C", 477, "0.5", "Enter a number between 1 and 1000."},
        {"CPacSmC", 477, "1000", ""},
        {"CPxcSmC", 1261, "0.05", "Enter a number between 0.1 and 50."},
        {"CPacSmC", 1261, "0.05", ""},
        {"CZcccSmC", 138, "0.0166", "Enter a number between 0.016666 and 1."},
        {"CZcccSmC", 138, "0.016666", ""},
        {"CZcccSmC", 158, "4", "Enter a number between 5 and 5000."},
        {"CPxcSmC", 157, "500", ""},
        {"CPxcSm2C", 157, "500", "Enter a number between 1000 and 1e+006."},
        {"CPxcSm2C", 1110, "1e-7", "Enter a number between 5e-012 and 1e-008."},
    };
    ScriptedHost host;
    host.Install();
    for (const Case& c : cases) {
        const TechniqueDialogEntry* e = Entry(c.className);
        ASSERT_NE(e, nullptr) << c.className;
        auto d = e->make();
        host.ClearRecords();
        host.QueueDialog(DialogScript(e->templateId).Do(TypeMinimums).SetText(c.id, c.typed).Ok().Cancel());
        const int result = d->DoModal();
        if (*c.expected == 0) {
            EXPECT_EQ(result, platform::IDOK)
                << c.className << " " << c.id << " " << c.typed << ": " << host.LastMessageText();
        } else {
            EXPECT_EQ(result, platform::IDCANCEL) << c.className << " " << c.id << " " << c.typed;
            EXPECT_EQ(host.LastMessageText(), c.expected) << c.className << " " << c.id << " " << c.typed;
        }
    }
}

TEST(TechniqueDialogFamilies, ModulationFrequencyIsReadAsAWholeNumber)
{
    ScriptedHost host;
    host.Install();
    CHmvWkC d;
    host.QueueDialog(DialogScript(641).Do(TypeMinimums).SetText(157, "2.5").Ok());
    ASSERT_EQ(d.DoModal(), platform::IDOK);
    EXPECT_EQ(d.m_nModulationFrequency, 2);
}

// A check box enables its field exactly while clear; a click inverts the member at once.
TEST(TechniqueDialogFamilies, OpenCircuitAndPulseBoxesEnableTheirFieldsWhileClear)
{
    struct Case {
        const char* className;
        int box;
        int field;
        std::vector<int> untouched; // fields the box leaves alone
    };
    const Case cases[] = {
        {"CDpaWkC", 450, 531, {522, 535}},
        {"CTpaWkC", 450, 531, {522, 535}},
        {"CDdpaWkC", 450, 531, {532}},
        {"CDdpaWkC", 452, 532, {531}},
        {"CTpaSm02B", 538, 1416, {531}},
        // Their twins' rules: the box of the one-channel dialog, the "Pulse" box of the other.
        {"CTpaSm02B", 450, 531, {1416}},
        {"CDpaSmC", 450, 531, {1416}},
        {"CDpaSmC", 538, 1416, {531}},
    };
    ScriptedHost host;
    host.Install();
    for (const Case& c : cases) {
        const TechniqueDialogEntry* e = Entry(c.className);
        ASSERT_NE(e, nullptr);
        // Opened with the box set: the field starts disabled, a click enables it.
        auto d = e->make();
        for (const platform::Binding& b : d->GetBindings().List())
            if (b.controlId == c.box) b.setInt(1);
        host.QueueDialog(DialogScript(e->templateId)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_FALSE(dd.Item(c.field).IsEnabled()) << c.className << " " << c.box;
                                 for (int other : c.untouched) EXPECT_TRUE(dd.Item(other).IsEnabled()) << c.className;
                             })
                             .Click(c.box)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_TRUE(dd.Item(c.field).IsEnabled()) << c.className << " " << c.box;
                                 EXPECT_EQ(dd.Item(c.box).GetCheck(), 0);
                             })
                             .Click(c.box)
                             .Do([&c](Dialog& dd) {
                                 EXPECT_FALSE(dd.Item(c.field).IsEnabled()) << c.className << " " << c.box;
                                 for (int other : c.untouched) EXPECT_TRUE(dd.Item(other).IsEnabled()) << c.className;
                             })
                             .Do(TypeMinimums)
                             .Click(c.box)
                             .Ok());
        ASSERT_EQ(d->DoModal(), platform::IDOK) << c.className << " " << host.LastMessageText();
        for (const platform::Binding& b : d->GetBindings().List())
            if (b.controlId == c.box) { EXPECT_EQ(b.getInt(), 0) << c.className << " " << c.box; }
    }

    // A disabled field is still validated.
    CDpaWkC dpa;
    dpa.m_bOpenCircuit = 1;
    host.ClearRecords();
    host.QueueDialog(DialogScript(639).Do(TypeMinimums).Do([](Dialog& d) { d.SetItemText(531, ""); }).Ok().Cancel());
    EXPECT_EQ(dpa.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host.LastMessageText(), "Enter a number.");
}

TEST(TechniqueDialogFamilies, AmperometricListsAndTexts)
{
    ScriptedHost host;
    host.Install();
    CItWkC it;
    it.m_nScales = 2;
    it.m_nSens = 0;
    host.QueueDialog(DialogScript(644)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(ListItems(d, 377), (std::vector<std::string>{"1", "2", "3"}));
                             EXPECT_EQ(Selected(d, 377), "3");
                             EXPECT_EQ(Selected(d, 321), "1.e-001");
                             EXPECT_EQ(d.GetItemText(1062), "Auxiliary Signal Recording");
                         })
                         .Cancel());
    it.DoModal();

    CItBpC bp;
    bp.m_nSens2 = 11;
    host.QueueDialog(DialogScript(645)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.GetItemText(1062), "Auxiliary Signal Recording When SI >= 0.005 s");
                             EXPECT_EQ(Selected(d, 510), "1.e-012");
                         })
                         .Cancel());
    bp.DoModal();

    // The noise measurement's lists stop at 1e-9 A/V.
    EXPECT_EQ(NoiseSensitivityListItems(0),
              (std::vector<std::string>{"1.e-003", "1.e-004", "1.e-005", "1.e-006", "1.e-007", "1.e-008", "1.e-009"}));
    EXPECT_EQ(NoiseSensitivityListItems(2).front(), "2.e-001");
    EXPECT_EQ(NoiseSensitivityListItems(2).size(), 9u);
    EXPECT_TRUE(NoiseSensitivityListItems(3).empty());
    CEcnWkC ecn;
    ecn.m_nSens = 9;
    ecn.m_nGain = 3;
    ecn.m_nNoiseMode = 2;
    host.QueueDialog(DialogScript(667)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(321).GetCount(), 9);
                             EXPECT_EQ(d.Item(321).GetItemText(8), "1.e-009");
                             EXPECT_EQ(d.Item(321).GetCurSel(), -1);
                             EXPECT_EQ(d.Item(207).GetCheck(), 1); // gain 1000
                             EXPECT_EQ(d.Item(203).GetCheck(), 1); // both
                         })
                         .Do(TypeMinimums)
                         .Click(205)
                         .Click(201)
                         .Ok());
    ASSERT_EQ(ecn.DoModal(), platform::IDOK);
    EXPECT_EQ(ecn.m_nGain, 1);
    EXPECT_EQ(ecn.m_nNoiseMode, 0);
    EXPECT_EQ(ecn.m_nSens, -1);
}

TEST(TechniqueDialogFamilies, AcListsHoldTheirItems)
{
    ScriptedHost host;
    host.Install();
    CFtAcv ft;
    ft.m_nPointsPerSine = 6;
    ft.m_nTotalPoints = 0;
    host.QueueDialog(
        DialogScript(784)
            .Do([](Dialog& d) {
                EXPECT_EQ(ListItems(d, 1630), (std::vector<std::string>{"4", "8", "16", "32", "64", "128", "256"}));
                EXPECT_EQ(ListItems(d, 1629), (std::vector<std::string>{"8192", "16384", "32768", "65536"}));
                EXPECT_EQ(Selected(d, 1630), "256");
                EXPECT_EQ(Selected(d, 1629), "8192");
                EXPECT_EQ(d.Item(321).GetCount(), 12);
            })
            .Cancel());
    ft.DoModal();

    CShacvWkC sh;
    sh.m_nBias = 4;
    host.QueueDialog(
        DialogScript(650)
            .Do([](Dialog& d) {
                EXPECT_EQ(ListItems(d, 1338), (std::vector<std::string>{"Off", "Below 1 Hz", "Below 100 Hz", "On"}));
                EXPECT_EQ(d.Item(1338).GetCurSel(), -1);
            })
            .Do(TypeMinimums)
            .Ok());
    ASSERT_EQ(sh.DoModal(), platform::IDOK);
    EXPECT_EQ(sh.m_nBias, -1);
}

// ---------------------------------------------------------------- impedance

// Every band list of the manual sensitivity dialog, band 0 first.
constexpr int kBandLists[11] = {520, 509, 510, 511, 512, 513, 514, 515, 516, 517, 518};

std::vector<int> BandSelections(Dialog& d)
{
    std::vector<int> out;
    for (int id : kBandLists) out.push_back(d.Item(id).GetCurSel());
    return out;
}

const std::vector<int> kAllAutomatic(11, 0);

TEST(TechniqueDialogFamilies, ImpedanceDialogStartsWithItsOwnDefaults)
{
    CImpSmD d;
    EXPECT_EQ(d.m_nBias, 0);
    EXPECT_EQ(d.m_nImpMode, -1);
    EXPECT_EQ(d.m_bAutoSensScale, 1);
    for (float v : d.m_fBandAvrg) EXPECT_EQ(v, 1.0f);
    for (int v : d.m_nBandCycles) EXPECT_EQ(v, 1);
    for (int v : d.m_nPointsPerDecade) EXPECT_EQ(v, 10);
    for (int v : d.m_nBandSens) EXPECT_EQ(v, 0);
    CImpSnsLxA s;
    for (int v : s.m_nBandSens) EXPECT_EQ(v, -1);
    EXPECT_EQ(s.m_bAutoSensScale, 1);
}

TEST(TechniqueDialogFamilies, AutomaticBoxOnlyEverSetsEveryBandToAutomatic)
{
    ScriptedHost host;
    host.Install();
    // All bands automatic: the box opens checked and a click changes nothing.
    CImpSmD all;
    host.QueueDialog(DialogScript(826)
                         .Do([](Dialog& d) { EXPECT_EQ(d.Item(508).GetCheck(), 1); })
                         .Click(508)
                         .Do([](Dialog& d) { EXPECT_EQ(d.Item(508).GetCheck(), 1); })
                         .Cancel());
    all.DoModal();
    EXPECT_EQ(all.m_bAutoSensScale, 1);

    // Band 3 fixed: the box opens clear; a click checks it and makes every band automatic,
    // which "Manual" then shows.
    CImpSmD fixed;
    fixed.m_nBandSens[3] = 5;
    host.QueueDialog(DialogScript(826)
                         .Do([](Dialog& d) { EXPECT_EQ(d.Item(508).GetCheck(), 0); })
                         .Click(508)
                         .Do([](Dialog& d) { EXPECT_EQ(d.Item(508).GetCheck(), 1); })
                         .Click(507)
                         .Cancel());
    host.QueueDialog(DialogScript(674)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(BandSelections(d), kAllAutomatic);
                             EXPECT_EQ(d.Item(511).GetItemText(5), "1.e-004");
                         })
                         .Cancel());
    fixed.DoModal();
    EXPECT_EQ(std::vector<int>(fixed.m_nBandSens.begin(), fixed.m_nBandSens.end()), kAllAutomatic);
}

TEST(TechniqueDialogFamilies, ManualSensitivityGoesBackOnOkOnly)
{
    ScriptedHost host;
    host.Install();
    auto opened = [] {
        auto d = std::make_unique<CImpSmD>();
        d->m_nBandSens = {3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13};
        return d;
    };
    // "&Automatic" shows automatic in every band without closing; OK returns eleven zeros.
    auto d = opened();
    host.QueueDialog(
        DialogScript(826).Click(507).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(508).GetCheck(), 1); }).Cancel());
    host.QueueDialog(DialogScript(674)
                         .Do([](Dialog& dd) {
                             EXPECT_EQ(BandSelections(dd), (std::vector<int>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 13}));
                             EXPECT_EQ(dd.Item(520).GetCount(), 14);
                         })
                         .Click(519)
                         .Do([](Dialog& dd) {
                             EXPECT_TRUE(dd.IsOpen());
                             EXPECT_EQ(BandSelections(dd), kAllAutomatic);
                         })
                         .Ok());
    d->DoModal();
    EXPECT_EQ(std::vector<int>(d->m_nBandSens.begin(), d->m_nBandSens.end()), kAllAutomatic);

    // Cancel in the sub-dialog: nothing changes.
    d = opened();
    host.QueueDialog(
        DialogScript(826).Click(507).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(508).GetCheck(), 0); }).Cancel());
    host.QueueDialog(DialogScript(674).Click(519).Cancel());
    d->DoModal();
    EXPECT_EQ(d->m_nBandSens[0], 3);
    EXPECT_EQ(d->m_nBandSens[10], 13);
    EXPECT_EQ(d->m_bAutoSensScale, 0);

    // Band 0 at 1 A/V, the others automatic: the box is clear, whatever flag came back.
    CImpSmD one;
    host.QueueDialog(
        DialogScript(826).Click(507).Do([](Dialog& dd) { EXPECT_EQ(dd.Item(508).GetCheck(), 0); }).Cancel());
    host.QueueDialog(DialogScript(674)
                         .Do([](Dialog& dd) { EXPECT_EQ(dd.Item(520).GetItemText(1), "1.e-000"); })
                         .Select(520, 1)
                         .Ok());
    one.DoModal();
    EXPECT_EQ(one.m_nBandSens[0], 1);
    EXPECT_EQ(one.m_bAutoSensScale, 0);
}

TEST(TechniqueDialogFamilies, BandListsOutsideTheirItemsSelectNothing)
{
    ScriptedHost host;
    host.Install();
    CImpSnsLxA s;
    s.m_nBandSens = {-1, 14, 20, 0, 1, 2, 3, 4, 5, 6, 13};
    host.QueueDialog(DialogScript(674)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(BandSelections(d), (std::vector<int>{-1, -1, -1, 0, 1, 2, 3, 4, 5, 6, 13}));
                         })
                         .Select(510, 7)
                         .Ok());
    ASSERT_EQ(s.DoModal(), platform::IDOK);
    EXPECT_EQ(std::vector<int>(s.m_nBandSens.begin(), s.m_nBandSens.end()),
              (std::vector<int>{-1, -1, 7, 0, 1, 2, 3, 4, 5, 6, 13}));

    // List 520 is at the top but last of the lists in tab order.
    std::vector<int> lists;
    for (const platform::ControlTemplate& c : s.Template().controls)
        if (c.kind == platform::ControlKind::DropList) lists.push_back(c.id);
    EXPECT_EQ(lists, (std::vector<int>{509, 510, 511, 512, 513, 514, 515, 516, 517, 518, 520}));
    const platform::ControlTemplate* top = s.Template().Find(520);
    const platform::ControlTemplate* next = s.Template().Find(509);
    ASSERT_TRUE(top && next);
    EXPECT_LT(top->rect.y, next->rect.y);
}

TEST(TechniqueDialogFamilies, ImpedanceListsHoldTheirItems)
{
    ScriptedHost host;
    host.Install();
    for (int position : {0, 12}) {
        CImptWkC t;
        t.m_nSens = position;
        t.m_nBias = 1;
        host.QueueDialog(
            DialogScript(643)
                .Do([position](Dialog& d) {
                    EXPECT_EQ(d.Item(321).GetCount(), 13);
                    EXPECT_EQ(Selected(d, 321), position == 0 ? "Automatic" : "1.e-012");
                    EXPECT_EQ(ListItems(d, 1338),
                              (std::vector<std::string>{"Off", "Below 0.01 Hz", "Below 1 Hz", "Below 100 Hz", "On"}));
                    EXPECT_EQ(Selected(d, 1338), "Below 0.01 Hz");
                })
                .Cancel());
        t.DoModal();
    }
    CImpeWkC e;
    e.m_nSens = 1;
    host.QueueDialog(DialogScript(642).Do([](Dialog& d) { EXPECT_EQ(Selected(d, 321), "1.e-001"); }).Cancel());
    e.DoModal();

    CImpSmD imp;
    imp.m_fAmplitude = 1e-5f;
    imp.m_nImpMode = 2;
    host.QueueDialog(DialogScript(826)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.GetItemText(154), "1e-005");
                             EXPECT_EQ(d.Item(203).GetCheck(), 1);
                             EXPECT_EQ(Selected(d, 1338), "Off");
                         })
                         .Cancel());
    imp.DoModal();
}

// ---------------------------------------------------------------- scanning probe

TEST(TechniqueDialogFamilies, RadioIdsMakeTheGroupsTheirOwnTemplateGivesThem)
{
    auto group = [](const char* className, int id) {
        auto d = Entry(className)->make();
        d->ResetControls();
        return d->RadioGroup(id);
    };
    using V = std::vector<int>;
    EXPECT_EQ(group("CSecmSmC", 204), (V{203, 204, 205}));       // mode
    EXPECT_EQ(group("CSecmSm2C", 204), (V{203, 204, 205}));      // motor
    EXPECT_EQ(group("CSecmSm2C", 208), (V{206, 207, 208, 209})); // mode
    EXPECT_EQ(group("CPacSmC", 207), (V{206, 207}));             // approach speed
    EXPECT_EQ(group("CPacSm2C", 205), (V{204, 205}));            // motor
    EXPECT_EQ(group("CPxcSmC", 208), (V{207, 208, 209}));        // mode
    EXPECT_EQ(group("CPxcSm2C", 207), (V{206, 207, 208}));       // motor
    EXPECT_EQ(group("CPxcSm2C", 1225), (V{1654, 1222, 1223, 1224, 1225}));
    // Edit fields inside a group are no positions.
    EXPECT_EQ(group("CSisecm", 207), (V{205, 206, 207}));
    EXPECT_EQ(group("CPacSmC", 202), (V{201, 202}));
    EXPECT_EQ(group("CPxcSmC", 205), (V{204, 205}));
}

TEST(TechniqueDialogFamilies, ProbeRadioGroupsShowAndReturnTheirPositions)
{
    ScriptedHost host;
    host.Install();
    CSisecm si;
    si.m_nAction = 2;
    host.QueueDialog(DialogScript(761)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(207).GetCheck(), 1); // "OCP"
                             EXPECT_EQ(d.Item(321).GetCount(), 12);
                             EXPECT_EQ(d.Item(510).GetItemText(0), "1.e-001");
                         })
                         .Do(TypeMinimums)
                         .Click(206)
                         .Ok());
    ASSERT_EQ(si.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(si.m_nAction, 1);

    CPxcSm2C psc;
    psc.m_nMode = 4;
    host.QueueDialog(DialogScript(734).Do([](Dialog& d) { EXPECT_EQ(d.Item(1225).GetCheck(), 1); }).Cancel());
    psc.DoModal();

    CPacSmC pac;
    pac.m_nStopMode = 1;
    pac.m_nApproachSpeed = -1;
    host.QueueDialog(DialogScript(735)
                         .Do([](Dialog& d) {
                             EXPECT_EQ(d.Item(202).GetCheck(), 1);
                             EXPECT_EQ(d.GetRadioIndex(206), -1);
                         })
                         .Do(TypeMinimums)
                         .Click(201)
                         .Ok());
    ASSERT_EQ(pac.DoModal(), platform::IDOK) << host.LastMessageText();
    EXPECT_EQ(pac.m_nStopMode, 0);
    EXPECT_EQ(pac.m_nApproachSpeed, -1);
}

TEST(TechniqueDialogFamilies, CreateNewPatternClosesAsOkDoes)
{
    ScriptedHost host;
    host.Install();
    CSpcSmC ok;
    host.QueueDialog(DialogScript(740).Do(TypeMinimums).SetText(1010, "250").Click(1335));
    EXPECT_EQ(ok.DoModal(), platform::IDOK);
    EXPECT_FLOAT_EQ(ok.m_fXDistance, 250.0f);

    CSpcSmC empty;
    host.ClearRecords();
    host.QueueDialog(DialogScript(740)
                         .Do(TypeMinimums)
                         .SetText(1013, "")
                         .Click(1335)
                         .Do([](Dialog& d) {
                             EXPECT_TRUE(d.IsOpen());
                             EXPECT_EQ(d.FocusedId(), 1013);
                         })
                         .Cancel());
    EXPECT_EQ(empty.DoModal(), platform::IDCANCEL);
    EXPECT_EQ(host.LastMessageText(), "Enter a number.");
}

} // namespace
} // namespace qrx
