// Preloaded into quellon-sim: no character converter can be opened, as when
// the process has no file descriptor left for iconv's modules.
#include <iconv.h>

#include <cerrno>

extern "C" iconv_t iconv_open(const char*, const char*) {
    errno = EMFILE;
    return reinterpret_cast<iconv_t>(-1);
}
