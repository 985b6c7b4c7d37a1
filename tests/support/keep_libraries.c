/* Preloaded into the sanitizer and memcheck runs: dlclose keeps every
 * library loaded. The program unloads the GL driver when it ends;
 * LeakSanitizer and memcheck look for leaks after that, and the driver's own
 * allocations would then be reported as lost, from an unknown module with no
 * name to suppress them by. With the driver still mapped, what it keeps for
 * the process stays reachable through its own globals. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
