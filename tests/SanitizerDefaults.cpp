// Leaks that are Netgen's own, made while its libraries load (type names
// demangled for its archive registry): not ours to fix, so LeakSanitizer is
// told to ignore them in every test program. Matching them needs full stacks
// of allocations, which the fast unwinder cannot give through libstdc++.
//
// The same goes for PLplot's loaded device drivers and for the font caches
// that fontconfig and Pango fill when its cairo driver draws text, all kept
// for the life of the process, and for what Open MPI, its runtime and its
// libevent keep from MPI_Init to the end of a study's rank.
//
// And the sanitizer's own: starting a thread, AddressSanitizer asks glibc for
// the thread's stack through pthread_getattr_np, whose buffer it never frees;
// under load this shows now and then as a 32-byte leak of any program whose
// libraries start threads (OpenBLAS starts its workers as it loads), and
// fails a test that passed.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ngcore::Demangle\n"
           "leak:libltdl.so\n"
           "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:pthread_getattr_np\n"
           "leak:libmpi.so\n"
           "leak:libopen-pal.so\n"
           "leak:libopen-rte.so\n"
           "leak:libevent\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
// Without the list of suppressions used, printed at exit: the program's own
// standard error stays what its tests expect.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
