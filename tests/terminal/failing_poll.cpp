// Preloaded into quellon-terminal: once the file that QUELLON_POLL_FAILS
// names exists, every poll fails with ENOMEM, as when the kernel has no
// memory for the wait.
#include <dlfcn.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

extern "C" int poll(pollfd* fds, nfds_t count, int timeout) {
    using Poll = int (*)(pollfd*, nfds_t, int);
    static const Poll real = reinterpret_cast<Poll>(dlsym(RTLD_NEXT, "poll"));
    const char* failing = std::getenv("QUELLON_POLL_FAILS");
    if (real == nullptr || (failing != nullptr && access(failing, F_OK) == 0)) {
        errno = ENOMEM;
        return -1;
    }
    return real(fds, count, timeout);
}
