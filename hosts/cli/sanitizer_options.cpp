// Linked into each of the command's executables (not into the library, where nothing
// would pull it in).
#if defined(__SANITIZE_ADDRESS__)
// Sanitized builds: fontconfig (under Qt's text drawing) keeps its configuration and
// pattern caches for the life of the process; they are not leaks of ours.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif
