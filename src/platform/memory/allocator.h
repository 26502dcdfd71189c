// How the program's allocator keeps the memory it is given back, set once when the program
// starts (and by the benchmarks that measure the program, in the same way).
#pragma once

namespace qrx::platform {

// Blocks up to 32 MiB come from the heap and up to 64 MiB of freed heap stays with the
// process, from the start, so that what a command costs does not depend on what ran before
// it: the C library would otherwise move its own limits as blocks are freed. Freed heap
// memory is used again by the next blocks: the file window of a data file opened after
// another reads into the pages the last open used. The data-length arrays are not the C
// library's: ZeroedAllocator maps each large one itself (zeroed_array.h), so they cost memory
// only where a value is written, whatever these limits are; a file opened after another
// decodes into the arrays of the record the last open read into, which the data file record
// keeps for the next one of the same length (files/data_file_rec.h). Does nothing where the
// C library has no such settings.
void SetUpAllocator();

// How many times SetUpAllocator has run in this process (the program's start runs it once).
int AllocatorSetUps();

} // namespace qrx::platform
