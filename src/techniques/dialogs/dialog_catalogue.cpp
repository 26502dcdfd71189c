#include "techniques/dialogs/dialog_catalogue.h"

#include <algorithm>

#include "techniques/dialogs/ac_dialogs.h"
#include "techniques/dialogs/amperometric_dialogs.h"
#include "techniques/dialogs/galvanostatic_dialogs.h"
#include "techniques/dialogs/impedance_dialogs.h"
#include "techniques/dialogs/probe_dialogs.h"
#include "techniques/dialogs/pulse_dialogs.h"
#include "techniques/dialogs/step_dialogs.h"
#include "techniques/dialogs/sweep_dialogs.h"

namespace qrx {

namespace {

template <class D>
std::unique_ptr<CTechniqueDialog> Make()
{
    return std::make_unique<D>();
}

} // namespace

const std::vector<TechniqueDialogEntry>& TechniqueDialogCatalogue()
{
    static const std::vector<TechniqueDialogEntry> entries = [] {
        std::vector<TechniqueDialogEntry> e = {
            {820, "CCvSm00d", Make<CCvSm00d>},     {821, "CCvSm02D", Make<CCvSm02D>},
            {646, "CLsvWkC", Make<CLsvWkC>},       {720, "CLsvSm02C", Make<CLsvSm02C>},
            {649, "CScvWkC", Make<CScvWkC>},       {658, "CScvBpC", Make<CScvBpC>},
            {654, "CTafelWkC", Make<CTafelWkC>},   {640, "CDpvWkC", Make<CDpvWkC>},
            {659, "CDpvBpC", Make<CDpvBpC>},       {648, "CNpvWkC", Make<CNpvWkC>},
            {657, "CNpvBpC", Make<CNpvBpC>},       {652, "CSwvWkC", Make<CSwvWkC>},
            {653, "CSwvBpC", Make<CSwvBpC>},       {638, "CDnpvWkC", Make<CDnpvWkC>},
            {632, "CCaWkC", Make<CCaWkC>},         {634, "CCaBpC", Make<CCaBpC>},
            {633, "CCcWkC", Make<CCcWkC>},         {725, "CBeWkC", Make<CBeWkC>},
            {651, "CStepWkC", Make<CStepWkC>},     {343, "CSsf", Make<CSsf>},
            {713, "CCpSmC", Make<CCpSmC>},         {712, "CCpcrSmC", Make<CCpcrSmC>},
            {714, "CCpcsSmC", Make<CCpcsSmC>},     {517, "CPsaWkB", Make<CPsaWkB>},
            {832, "COcptWkD", Make<COcptWkD>},     {780, "CLvdt", Make<CLvdt>},
            {728, "CSmpl", Make<CSmpl>},           {644, "CItWkC", Make<CItWkC>},
            {645, "CItBpC", Make<CItBpC>},         {639, "CDpaWkC", Make<CDpaWkC>},
            {762, "CDpaSmC", Make<CDpaSmC>},       {637, "CDdpaWkC", Make<CDdpaWkC>},
            {655, "CTpaWkC", Make<CTpaWkC>},       {673, "CTpaSm02B", Make<CTpaSm02B>},
            {656, "CIpadWkC", Make<CIpadWkC>},     {667, "CEcnWkC", Make<CEcnWkC>},
            {631, "CAcvWkC", Make<CAcvWkC>},       {650, "CShacvWkC", Make<CShacvWkC>},
            {784, "CFtAcv", Make<CFtAcv>},         {888, "CActb", Make<CActb>},
            {641, "CHmvWkC", Make<CHmvWkC>},       {826, "CImpSmD", Make<CImpSmD>},
            {674, "CImpSnsLxA", Make<CImpSnsLxA>}, {642, "CImpeWkC", Make<CImpeWkC>},
            {643, "CImptWkC", Make<CImptWkC>},     {731, "CSecmSmC", Make<CSecmSmC>},
            {732, "CSecmSm2C", Make<CSecmSm2C>},   {740, "CSpcSmC", Make<CSpcSmC>},
            {761, "CSisecm", Make<CSisecm>},       {735, "CPacSmC", Make<CPacSmC>},
            {736, "CPacSm2C", Make<CPacSm2C>},     {733, "CPxcSmC", Make<CPxcSmC>},
            {734, "CPxcSm2C", Make<CPxcSm2C>},     {796, "CZcccSmC", Make<CZcccSmC>},
        };
        std::sort(e.begin(), e.end(), [](const TechniqueDialogEntry& a, const TechniqueDialogEntry& b) {
            return a.templateId < b.templateId;
        });
        return e;
    }();
    return entries;
}

} // namespace qrx
