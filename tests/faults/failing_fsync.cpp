// Preloaded into quellon-sim: every fsync fails, as on a disk that reports
// an error when it writes back.
#include <cerrno>

extern "C" int fsync(int) {
    errno = EIO;
    return -1;
}

extern "C" int fdatasync(int) {
    errno = EIO;
    return -1;
}
