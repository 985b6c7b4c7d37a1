/* Preloaded into the sanitizer runs: dlclose keeps every library loaded.
 * The program unloads the GL driver when it ends; LeakSanitizer checks for
 * leaks after that, and the driver's own allocations would then be reported
 * from an unknown module, with no name to suppress them by. With the driver
 * still mapped they carry its name, and lsan.supp suppresses them. */
int dlclose(void* handle) {
    (void)handle;
    return 0;
}
