// Leaks the leak checker should not report in these tests: fontconfig keeps its
// configuration and pattern caches for the life of the process.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
