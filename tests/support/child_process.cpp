/*
 * Runs a function in a forked child and brings its text back through a pipe. The child applies the
 * requested limits and user, calls the body, writes its text and ends with status 0, or with 99
 * and an error text when a setup step failed. The parent reads the pipe to its end before it
 * collects the exit status. If the pipe or the fork fails, the caller gets the default result,
 * with exited false and status -1.
 */
#include "tests/support/child_process.h"

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace test_support {

namespace {

[[noreturn]] void ChildMain(const ChildOptions& options, const std::function<std::string()>& body, int out) {
    std::string result;
    bool ready = true;
    if (options.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        // Only the soft limit changes; the hard limit read above is passed back as it was.
        limit.rlim_cur = *options.fileSizeLimit;
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            result = std::string("setrlimit(RLIMIT_FSIZE): ") + std::strerror(errno);
            ready = false;
        }
    }
    if (ready && options.addressSpaceLimit) {
        rlimit limit{*options.addressSpaceLimit, *options.addressSpaceLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) {
            result = std::string("setrlimit(RLIMIT_AS): ") + std::strerror(errno);
            ready = false;
        }
    }
    if (ready && options.asNobody) {
        // The user goes last: once root is given up, the process may no longer change its groups.
        if (::setgroups(0, nullptr) != 0 || ::setgid(NobodyGid()) != 0 || ::setuid(NobodyUid()) != 0) {
            result = std::string("cannot become nobody: ") + std::strerror(errno);
            ready = false;
        }
    }
    if (ready) result = body();
    std::size_t done = 0;
    while (done < result.size()) {
        // A pipe may take only part of the text, so the next write starts after the bytes already
        // taken.
        const ssize_t n = ::write(out, result.data() + done, result.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(out);
    // _exit does not flush stdio, so anything the body printed would be lost without this.
    std::fflush(nullptr);
    ::_exit(ready ? 0 : 99);
}

}  // namespace

ChildResult RunInChild(const ChildOptions& options, const std::function<std::string()>& body) {
    ChildResult result;
    int fds[2];
    if (::pipe(fds) != 0) return result;
    // Text still buffered here would be copied by the fork and printed twice.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return result;
    }
    if (pid == 0) {
        ::close(fds[0]);
        ChildMain(options, body, fds[1]);
    }
    ::close(fds[1]);
    char buf[4096];
    for (;;) {
        // Waiting for the child first could hang: a child with more text than the pipe holds
        // blocks until someone reads. The end comes once the write ends are closed, the parent's
        // own included.
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.exited = WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return result;
}

bool CanRunAsNobody() { return ::geteuid() == 0 && ::getpwnam("nobody") != nullptr; }

uid_t NobodyUid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_uid : 65534;
}

gid_t NobodyGid() {
    const passwd* pw = ::getpwnam("nobody");
    return pw ? pw->pw_gid : 65534;
}

// GCC announces the sanitizer with a macro, Clang through __has_feature, so both are asked.
bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

}  // namespace test_support
