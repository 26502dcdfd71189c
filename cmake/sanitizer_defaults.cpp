// Linked into every program of the sanitizer build (the test programs, the program, the
// emulator, the fuzz drivers, the tools): the address sanitizer's start-up options.
// ASAN_OPTIONS still overrides them flag by flag.
//
// intercept_tls_get_addr=0: this compiler's runtime (clang 16 and older) takes a block of a
// thread's dynamic thread-local storage that happens to start 16 bytes into a page for one
// with an old C library's header, and reads the two words before it as the block's bounds.
// The leak check at the process's end then reads wild memory and dies ("Tracer caught signal
// 11", "LeakSanitizer has encountered a fatal error"): a program whose every test passed
// fails, at random, by where the block landed. Without the interception the leak check still
// scans each thread's static storage and descriptor, from which the dynamic blocks (heap
// blocks themselves) are reached.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
