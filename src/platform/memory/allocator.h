// How the program's allocator keeps the memory it is given back, set once when the program
// starts (and by the benchmarks that measure the program, in the same way).
#pragma once

namespace qrx::platform {

// Blocks up to 32 MiB come from the heap and up to 64 MiB of freed heap stays with the
// process, from the start. A data file opened after another one then reads into the pages the
// last open used instead of having each page faulted in again (a fault costs about 10 us on a
// virtual machine: 6 to 11 ms for a 2 MB file whose raw read takes 0.1 ms); blocks above
// 32 MiB are mapped apart and handed back when freed. The data-length arrays are not the C
// library's: ZeroedAllocator maps each large one itself (zeroed_array.h), so they cost memory
// only where a value is written, whatever these limits are.
// The C library would otherwise move its own limits as blocks are freed, so that what a
// command costs would depend on what ran before it. Does nothing where the C library has no
// such settings.
void SetUpAllocator();

} // namespace qrx::platform
