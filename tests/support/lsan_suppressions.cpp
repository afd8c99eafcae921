// Leaks of third-party libraries that LeakSanitizer would report in the sanitizer build, built
// into the test binary so every way of running it uses them. Nothing of ours belongs here.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() {
    // libdbus keeps its shared session connection until dbus_shutdown, which SDL 2.26 never calls.
    return "leak:libdbus-1.so\n";
}
#endif
