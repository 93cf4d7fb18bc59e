// flock for quellon-sim under node. emscripten's C library pretends that
// every flock succeeds, which lets two runs on one folder overwrite each
// other's record and take a live save's temporary file for a killed one's.
// Node has no flock of its own, but the lock belongs to the open file, which
// a child process shares: util-linux's flock(1) takes it on the inherited
// descriptor and it stays held after the child exits, until this program
// unlocks or closes the file, as the native store expects. The same lock as
// the desktop game's, so the two keep each other's record as well.
#include <emscripten.h>
#include <sys/file.h>

#include <cerrno>

namespace {

constexpr int kLocked = 0, kBadFd = 1, kWouldBlock = 2, kNoLocks = 3;

// The descriptor is emscripten's; the child gets node's own as its fd 3.
// spawnSync never takes long: a lock that is held is asked for with -n.
EM_JS(int, node_flock, (int fd, int operation), {
  var stream = FS.getStream(fd);
  if (!stream || typeof stream.nfd !== "number") return 1;
  var args = operation & 8 ? ["-u"] : [operation & 1 ? "-s" : "-x"];
  if (operation & 4) args.push("-n", "-E", "75");
  args.push("3");
  var result = require("child_process").spawnSync("flock", args, {stdio: ["ignore", "ignore", "ignore", stream.nfd]});
  if (result.error || result.status === null) return 3;
  return result.status === 0 ? 0 : result.status === 75 ? 2 : 3;
});

}  // namespace

extern "C" int flock(int fd, int operation) {
    const int kind = operation & ~LOCK_NB;
    if (kind != LOCK_SH && kind != LOCK_EX && kind != LOCK_UN) {
        errno = EINVAL;
        return -1;
    }
    static_assert(LOCK_SH == 1 && LOCK_EX == 2 && LOCK_NB == 4 && LOCK_UN == 8, "the bits node_flock reads");
    switch (node_flock(fd, operation)) {
    case kLocked:
        return 0;
    case kBadFd:
        errno = EBADF;
        return -1;
    case kWouldBlock:
        errno = EWOULDBLOCK;
        return -1;
    case kNoLocks:
    default:
        // No flock(1) here, or it failed: the store then saves unguarded,
        // as on a file system without locks.
        errno = ENOLCK;
        return -1;
    }
}
