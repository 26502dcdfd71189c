// The main of every benchmark program: the allocator is set up as the program sets it up when
// it starts (platform/memory/allocator.h), so that each benchmark measures what the program
// does, then Google Benchmark runs what the command line picks.
#include <benchmark/benchmark.h>

#include "platform/memory/allocator.h"

int main(int argc, char** argv)
{
    qrx::platform::SetUpAllocator();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
