// Runs a check as a user that is not root. Root reads and writes whatever
// the modes say, so a test of a permission fault means nothing as root: CI
// runs as root, and the check then runs in a child that has dropped to
// nobody. Not root already: it runs in a child as the same user.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

namespace quellon::testing {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

// Gives a folder tree to the user the check will run as.
inline std::string handOver(const std::filesystem::path& root) {
    if (::geteuid() != 0) return {};
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(root, ec), end;
    if (::lchown(root.c_str(), kNobody, kNogroup) != 0) return "lchown: " + std::string(std::strerror(errno));
    for (; !ec && it != end; it.increment(ec)) {
        if (::lchown(it->path().c_str(), kNobody, kNogroup) != 0) {
            return "lchown " + it->path().string() + ": " + std::strerror(errno);
        }
    }
    return ec ? ec.message() : std::string();
}

// Drops to nobody when root. Returns an empty string or why it could not.
inline std::string dropPrivileges() {
    if (::geteuid() != 0) return {};
    if (::setgroups(0, nullptr) != 0) return "setgroups: " + std::string(std::strerror(errno));
    if (::setresgid(kNogroup, kNogroup, kNogroup) != 0) return "setresgid: " + std::string(std::strerror(errno));
    if (::setresuid(kNobody, kNobody, kNobody) != 0) return "setresuid: " + std::string(std::strerror(errno));
    if (::setuid(0) == 0) return "still able to become root";
    return {};
}

// Runs `check` in a child without privileges; it returns an empty string
// when all is well, else what went wrong. Returns the same.
inline std::string runUnprivileged(const std::function<std::string()>& check) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return "pipe: " + std::string(std::strerror(errno));
    const pid_t pid = ::fork();
    if (pid < 0) return "fork: " + std::string(std::strerror(errno));
    if (pid == 0) {
        ::close(pipeFds[0]);
        std::string problem = dropPrivileges();
        if (problem.empty()) problem = check();
        std::size_t done = 0;
        while (done < problem.size()) {
            const ssize_t n = ::write(pipeFds[1], problem.data() + done, problem.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::_exit(problem.empty() ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string problem;
    char buf[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        problem.append(buf, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status)) return "the unprivileged check died: " + problem;
    if (WEXITSTATUS(status) != 0 && problem.empty()) return "the unprivileged check failed";
    return problem;
}

// Empty when checks can run without privileges here, else why not (root in
// a container that may not change its user, say); the caller then skips.
inline std::string whyNoUnprivilegedUser() {
    static const std::string why = [] {
        const std::string problem = runUnprivileged([] { return std::string(); });
        return problem.empty() ? problem : "cannot drop root's privileges here: " + problem;
    }();
    return why;
}

}  // namespace quellon::testing
