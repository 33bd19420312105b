// fontconfig keeps its configuration in memory it frees only in FcFini,
// which a library must not call while others in the process may use
// fontconfig; the leak checker is told so for the test programs.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
