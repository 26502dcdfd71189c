// The acquisition loops this program has, each under its dispatch id. A technique's loop is
// added here when it is written: RegisterRunLoop(RunLoop::Cv, [](CRunEngine& e,
// platform::DeviceContext* dc) { e.RunCv(dc); }); a technique whose loop is missing is
// refused plainly by the run entry.
#include "run/run_dispatch.h"
#include "run/run_engine.h"

namespace qrx {

void RegisterBuiltInRunLoops()
{
    RegisterRunLoop(RunLoop::Cv, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCv(dc); });
    RegisterRunLoop(RunLoop::CvDual, [](CRunEngine& e, platform::DeviceContext* dc) { e.RunCvDual(dc); });
}

} // namespace qrx
