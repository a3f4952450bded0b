// Leaks that are Netgen's own, made while its libraries load (type names
// demangled for its archive registry): not ours to fix, so LeakSanitizer is
// told to ignore them in every test program. Matching them needs full stacks
// of allocations, which the fast unwinder cannot give through libstdc++.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:ngcore::Demangle\n";
}
extern "C" const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}
