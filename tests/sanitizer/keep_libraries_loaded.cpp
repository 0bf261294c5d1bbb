// Preloaded into the sanitizer build's window runs (tests/test_xvfb_support.h,
// scripts/check-memory): dlclose does nothing, so every library stays mapped
// until the leak check at exit. SDL unloads the GL driver when it quits; what
// the driver still pointed to would then look leaked, and a real leak in it
// would be reported from "<unknown module>", which no suppression can name.
extern "C" int dlclose(void*) { return 0; }
