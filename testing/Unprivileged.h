// Test support: file permissions as an ordinary user meets them. The tests may run as the
// superuser, whom a file's mode does not bind; inside the scope the process's effective user and
// group are "nobody" (65534), and the scope's end restores them. A process that already runs as
// an ordinary user is left as it is.
#pragma once

#include <unistd.h>

namespace qz::testing {

class ScopedUnprivileged {
public:
    ScopedUnprivileged() {
        if (::geteuid() != 0) return;
        m_dropped = ::setegid(kNobody) == 0 && ::seteuid(kNobody) == 0;
    }
    ~ScopedUnprivileged() {
        if (!m_dropped) return;
        if (::seteuid(0) != 0 || ::setegid(0) != 0) _exit(99);  // a test must not go on as nobody
    }
    ScopedUnprivileged(const ScopedUnprivileged&) = delete;
    ScopedUnprivileged& operator=(const ScopedUnprivileged&) = delete;

    // False when the superuser could not give up the rights (the test then proves nothing).
    bool Ok() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    bool m_dropped = false;
};

}  // namespace qz::testing
