// The acquisition loops this program has, each under its dispatch id. A technique's loop is
// added here when it is written: RegisterRunLoop(RunLoop::Cv, [](CRunEngine& e,
// platform::DeviceContext* dc) { e.RunCv(dc); }); a technique whose loop is missing is
// refused plainly by the run entry.
#include "run/ac/ac_impedance_galvanostatic.h"
#include "run/ac/ac_voltammetry.h"
#include "run/run_dispatch.h"
#include "run/run_engine.h"

namespace qrx {

// Fills the run dispatch table: each RunLoop id is paired with a small lambda that starts one
// acquisition loop. Nothing is measured here. When a run is dispatched, the lambda stored under
// its id is called with the engine and the drawing context of that run, and hands both on
// unchanged. The lambdas capture nothing, so a registration is tied to no engine or document and
// outlives both. Each id appears once, so the lines can be reordered freely, but the function has
// to run before the first experiment is dispatched.
void RegisterBuiltInRunLoops()
{
    // The drawing context may be null, because ExecuteRun accepts a run without a plot. No lambda
    // here tests it, so a loop has to check it before it draws. All the lambdas have the same
    // signature, so an id paired with the wrong loop still compiles and shows up only as the wrong
    // experiment running.
    RegisterRunLoop(RunLoop::Impedance, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunImpedance(dc); });
    RegisterRunLoop(RunLoop::ImpedanceAscending,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunImpedanceAscending(dc); });
    RegisterRunLoop(RunLoop::ImpedanceFt, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunImpedanceFt(dc); });
    RegisterRunLoop(RunLoop::ImpedanceTimeOrPotential,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunImpedanceTimeOrPotential(dc); });
    // This loop is a free function from run/ac, not a member of CRunEngine, so the engine goes in
    // as an argument. The lambda gives it the same shape as the member loops, and the dispatcher
    // need not tell the two kinds apart.
    RegisterRunLoop(RunLoop::ImpedanceGalvanostatic,
                    [](CRunEngine& e, platform::DeviceContext* dc) { RunImpedanceGalvanostatic(e, dc); });
    RegisterRunLoop(RunLoop::Ca, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCa(dc); });
    // A dual loop has an id of its own. The lambda makes no test for it, so the choice between Ca
    // and CaDual must already be made when the id is picked. The other Dual ids below follow the
    // same rule.
    RegisterRunLoop(RunLoop::CaDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCaDual(dc); });
    RegisterRunLoop(RunLoop::Cc, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCc(dc); });
    RegisterRunLoop(RunLoop::Amperometry, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunAmperometry(dc); });
    RegisterRunLoop(RunLoop::AmperometryDual,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunAmperometryDual(dc); });
    // Not every technique has a Dual partner: Actb and Ocpt, for example, are registered with a
    // single loop each. A new dual variant needs both its own id and its own line here, as nothing
    // falls back from a Dual id to the plain one.
    RegisterRunLoop(RunLoop::Actb, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunActb(dc); });
    RegisterRunLoop(RunLoop::Ocpt, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunOcpt(dc); });
    RegisterRunLoop(RunLoop::Cv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCv(dc); });
    RegisterRunLoop(RunLoop::CvDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCvDual(dc); });
    RegisterRunLoop(RunLoop::Dpa, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunDpa(dc); });
    RegisterRunLoop(RunLoop::DpaDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunDpaDual(dc); });
    RegisterRunLoop(RunLoop::Ddpa, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunDdpa(dc); });
    RegisterRunLoop(RunLoop::Tpa, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunTpa(dc); });
    RegisterRunLoop(RunLoop::TpaDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunTpaDual(dc); });
    RegisterRunLoop(RunLoop::Ipad, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunIpad(dc); });
    RegisterRunLoop(RunLoop::Tafel, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunTafel(dc); });
    RegisterRunLoop(RunLoop::Pulse, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunPulse(dc); });
    RegisterRunLoop(RunLoop::PulseDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunPulseDual(dc); });
    RegisterRunLoop(RunLoop::Dnpv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunDnpv(dc); });
    RegisterRunLoop(RunLoop::Scv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunScv(dc); });
    RegisterRunLoop(RunLoop::ScvDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunScvDual(dc); });
    RegisterRunLoop(RunLoop::Swv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSwv(dc); });
    RegisterRunLoop(RunLoop::SwvDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSwvDual(dc); });
    // A third id beside Cv and CvDual, with its own loop. The swap is not passed on as a flag, so
    // a change made in RunCvDual does not reach this loop unless the two share the code.
    RegisterRunLoop(RunLoop::CvDualSwapped, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCvDualSwapped(dc); });
    // SecmImaging and ProbeScanCurve each come in four forms, registered separately: plain,
    // Impedance, ConstantCurrent and ConstantImpedance. The form is settled by the id alone, and
    // the lambda passes no mode to the loop.
    RegisterRunLoop(RunLoop::SecmImaging, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSecmImaging(dc); });
    RegisterRunLoop(RunLoop::ProbeScanCurve,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunProbeScanCurve(dc); });
    RegisterRunLoop(RunLoop::ProbeApproachCurve,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunProbeApproachCurve(dc); });
    RegisterRunLoop(RunLoop::ProbeScanCurveImpedance,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunProbeScanCurveImpedance(dc); });
    RegisterRunLoop(RunLoop::SecmImagingConstantCurrent,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSecmImagingConstantCurrent(dc); });
    RegisterRunLoop(RunLoop::ProbeScanCurveConstantCurrent,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunProbeScanCurveConstantCurrent(dc); });
    // The constant current loop for the Z probe has its own id and does not go through
    // ProbeScanCurveConstantCurrent.
    RegisterRunLoop(RunLoop::ZProbeConstantCurrent,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunZProbeConstantCurrent(dc); });
    RegisterRunLoop(RunLoop::SecmImagingImpedance,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSecmImagingImpedance(dc); });
    RegisterRunLoop(RunLoop::SecmImagingConstantImpedance,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSecmImagingConstantImpedance(dc); });
    RegisterRunLoop(RunLoop::ProbeScanCurveConstantImpedance,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunProbeScanCurveConstantImpedance(dc); });
    RegisterRunLoop(RunLoop::SurfacePatternedConditioning,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSurfacePatternedConditioning(dc); });
    RegisterRunLoop(RunLoop::Cp, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCp(dc); });
    RegisterRunLoop(RunLoop::CpDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCpDual(dc); });
    RegisterRunLoop(RunLoop::Psa, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunPsa(dc); });
    RegisterRunLoop(RunLoop::Sisecm, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSisecm(dc); });
    RegisterRunLoop(RunLoop::Lvdt, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunLvdt(dc); });
    RegisterRunLoop(RunLoop::Smpl, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSmpl(dc); });
    // Registered apart from Smpl, so the diagnostic loop is reached only by dispatching its own
    // id, never from a test inside this lambda.
    RegisterRunLoop(RunLoop::SmplDiagnostic,
                    [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSmplDiagnostic(dc); });
    RegisterRunLoop(RunLoop::Swg, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSwg(dc); });
    RegisterRunLoop(RunLoop::Sstep, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSstep(dc); });
    RegisterRunLoop(RunLoop::Ssf, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSsf(dc); });
    RegisterRunLoop(RunLoop::SsfDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunSsfDual(dc); });
    RegisterRunLoop(RunLoop::Step, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunStep(dc); });
    RegisterRunLoop(RunLoop::Istep, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunIstep(dc); });
    RegisterRunLoop(RunLoop::Cpcr, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCpcr(dc); });
    // Acv and Ftacv are free functions as well, so here too the engine is the first argument and
    // not the object of the call.
    RegisterRunLoop(RunLoop::Acv, [](CRunEngine& e, platform::DeviceContext* dc) { RunAcv(e, dc); });
    RegisterRunLoop(RunLoop::Ftacv, [](CRunEngine& e, platform::DeviceContext* dc) { RunFtacv(e, dc); });
    RegisterRunLoop(RunLoop::Ecn, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunEcn(dc); });
    RegisterRunLoop(RunLoop::EcnDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunEcnDual(dc); });
    RegisterRunLoop(RunLoop::Be, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunBe(dc); });
    RegisterRunLoop(RunLoop::Hmv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunHmv(dc); });
}

} // namespace qrx
