#pragma once
// A process-wide service slot: the one way a layer reaches a service that a layer above it (or a
// test) provides. Every slot of the program is a Seam<I> object next to its interface I, and
// works alike:
//
//   slot.Get()           the installed service, else the slot's default (slots with a default)
//   slot.Installed()     the installed service, nullptr when none is
//   slot.Default()       the default service (slots with a default)
//   slot.Install(p)      installs p (nullptr: none, so the default serves again) and answers the
//                        service it replaces (nullptr when none was installed)
//   ScopedInstall s{slot, service}   installs the service for the lifetime of s and then puts
//                        back what was installed before
//
// The slot holds a pointer, read and written atomically; the installer owns the service and
// keeps it alive while it is installed. The README lists the slots and who fills them.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

namespace plat {

template <class I>
class Seam {
public:
    using DefaultFunction = I& (*)();

    // A slot without a default: callers ask Installed() and handle "none".
    constexpr Seam() = default;
    // A slot whose default service the function answers (made on first use).
    constexpr explicit Seam(DefaultFunction fallback) : m_default(fallback) {}
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    I* Installed() const { return m_installed.load(); }
    bool HasDefault() const { return m_default != nullptr; }
    I& Default() const {
        if (m_default == nullptr) {
            std::fputs("plat::Seam: a slot without a default was asked for its service\n", stderr);
            std::abort();
        }
        return m_default();
    }
    I& Get() const {
        I* installed = m_installed.load();
        return installed != nullptr ? *installed : Default();
    }
    I* Install(I* service) { return m_installed.exchange(service); }

private:
    std::atomic<I*> m_installed{nullptr};
    DefaultFunction m_default = nullptr;
};

// Installs a service (or nullptr: none) while it lives, then restores the previous one.
template <class I>
class [[nodiscard]] ScopedInstall {
public:
    ScopedInstall(Seam<I>& seam, std::type_identity_t<I>* service) : m_seam(seam), m_previous(seam.Install(service)) {}
    ScopedInstall(Seam<I>& seam, std::type_identity_t<I>& service) : ScopedInstall(seam, &service) {}
    ~ScopedInstall() { m_seam.Install(m_previous); }
    ScopedInstall(const ScopedInstall&) = delete;
    ScopedInstall& operator=(const ScopedInstall&) = delete;

    I* Previous() const { return m_previous; }

private:
    Seam<I>& m_seam;
    I* m_previous;
};

}  // namespace plat
