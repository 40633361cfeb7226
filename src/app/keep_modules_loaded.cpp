// Linked into the sanitizer builds only. LeakSanitizer reports at exit, after the GL driver has
// unloaded its modules: memory they hold for the life of the process then looks leaked, from a
// stack it cannot name. Keeping every module loaded shows that memory for what it is, so each
// leak still reported is a real one.
extern "C" int dlclose(void*) { return 0; }
