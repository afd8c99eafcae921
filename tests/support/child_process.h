// Runs part of a test in a forked child, for what must not touch the test process: a lower file
// size limit (a full disk for any user), another user (what a player without root meets), a
// smaller address space.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>

namespace test_support {

struct ChildOptions {
    // RLIMIT_FSIZE, with SIGXFSZ ignored: writes past it fail with EFBIG, as on a full disk.
    std::optional<rlim_t> fileSizeLimit;
    // RLIMIT_AS, in bytes.
    std::optional<rlim_t> addressSpaceLimit;
    // Run as the user nobody (only possible for root; see RunsAsAnotherUser).
    bool asNobody = false;
};

struct ChildResult {
    bool exited = false;  // ended through exit, not a signal
    int status = -1;      // its exit status, or the signal
    std::string output;   // what the body returned
};

// Runs `body` in a child; its result comes back through a pipe. The child never returns into
// the test framework.
ChildResult RunInChild(const ChildOptions& options, const std::function<std::string()>& body);

// Whether this process may switch to the user nobody (it runs as root), and that user's ids.
bool CanRunAsNobody();
uid_t NobodyUid();
gid_t NobodyGid();

// The address sanitizer reserves more address space than any limit leaves room for.
bool UnderAddressSanitizer();

}  // namespace test_support
