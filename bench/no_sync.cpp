// Preloaded into pithmerg (LD_PRELOAD) to time it without its fsyncs: each
// one succeeds at once. What the fsyncs cost is the difference.
extern "C" int fsync(int) { return 0; }
extern "C" int fdatasync(int) { return 0; }
