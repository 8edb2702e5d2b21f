/*
 * Reads the lock-key indicators through X library functions looked up by name at run time. Each
 * read takes the X display from Qt and asks for the three indicators by name. When the display,
 * the library or either function is missing, the result is empty, which callers can tell apart
 * from all keys being off.
 */
#include "platform/ui/LockKeys.h"

#include <dlfcn.h>

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

namespace plat {
namespace {

// The few calls of the X library that read a named keyboard indicator, resolved at run time so
// the program needs the library only on an X11 display.
struct XIndicators {
    using InternAtom = unsigned long (*)(void* display, const char* name, int onlyIfExists);
    using GetNamedIndicator = int (*)(void* display, unsigned long name, int* index, int* state, void* map, int* real);
    InternAtom internAtom = nullptr;
    GetNamedIndicator getNamedIndicator = nullptr;

    XIndicators() {
        // The library is never closed, because the function pointers stay in use. A failed load
        // leaves both null.
        void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr) return;
        internAtom = reinterpret_cast<InternAtom>(::dlsym(library, "XInternAtom"));
        getNamedIndicator = reinterpret_cast<GetNamedIndicator>(::dlsym(library, "XkbGetNamedIndicator"));
    }
    bool Usable() const { return internAtom != nullptr && getNamedIndicator != nullptr; }
    bool IsOn(void* display, const char* name) const {
        // With onlyIfExists set, a name the server does not know gives atom 0, which reads as off.
        const unsigned long atom = internAtom(display, name, 1);
        int state = 0;
        return atom != 0 && getNamedIndicator(display, atom, nullptr, &state, nullptr, nullptr) != 0 && state != 0;
    }
};

class DisplayLockKeys : public ILockKeys {
public:
    std::optional<LockKeyState> Read() override {
#if QT_CONFIG(xcb)
        auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
        auto* x11 = app != nullptr ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        void* display = x11 != nullptr ? static_cast<void*>(x11->display()) : nullptr;
        // Built at the first call and kept, so a failed load is not retried.
        static const XIndicators indicators;
        if (display == nullptr || !indicators.Usable()) return std::nullopt;
        return LockKeyState{indicators.IsOn(display, "Caps Lock"), indicators.IsOn(display, "Num Lock"),
                            indicators.IsOn(display, "Scroll Lock")};
#else
        return std::nullopt;
#endif
    }
};

ILockKeys& TheDisplayLockKeys() {
    static DisplayLockKeys keys;
    return keys;
}

}  // namespace

// Holds only a function's address, so it needs no run-time initialisation; the reader is built on
// first use.
constinit Seam<ILockKeys> g_lockKeys{&TheDisplayLockKeys};

}  // namespace plat
