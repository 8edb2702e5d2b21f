#include "platform/ui/OpenWindows.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace plat {
namespace {

struct Entry {
    int id;
    std::function<void()> close;
    OpenWindow::Kind kind;
};

std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}

int g_nextId = 0;
int g_workEnded = 0;
int g_endAsked = 0;  // NoBoxWaits and WorkEnded alive

}  // namespace

OpenWindow::OpenWindow(std::function<void()> close, Kind kind) : m_id(++g_nextId) {
    Entries().push_back({m_id, std::move(close), kind});
    if (g_workEnded > 0) {
        const std::function<void()> closeNow = Entries().back().close;
        closeNow();
    }
}

OpenWindow::~OpenWindow() {
    std::erase_if(Entries(), [this](const Entry& e) { return e.id == m_id; });
}

namespace {

// Closes the windows registered now that `which` selects, the newest first.
template <class Which>
void CloseWindows(Which which) {
    // A close may open or close windows itself: take the newest still registered each time, and
    // each one once.
    std::vector<int> closed;
    for (;;) {
        const std::vector<Entry>& entries = Entries();
        auto it = entries.rbegin();
        while (it != entries.rend() &&
               (!which(*it) || std::find(closed.begin(), closed.end(), it->id) != closed.end()))
            ++it;
        if (it == entries.rend()) return;
        closed.push_back(it->id);
        const std::function<void()> close = it->close;
        close();
    }
}

}  // namespace

void CloseOpenWindows() {
    CloseWindows([](const Entry&) { return true; });
}

int OpenWindowCount() { return int(Entries().size()); }

WorkEnded::WorkEnded() {
    ++g_workEnded;
    ++g_endAsked;
    CloseOpenWindows();
}

WorkEnded::~WorkEnded() {
    --g_workEnded;
    --g_endAsked;
}

NoBoxWaits::NoBoxWaits() {
    ++g_endAsked;
    CloseWindows([](const Entry& e) { return e.kind == OpenWindow::Kind::MessageBox; });
}

NoBoxWaits::~NoBoxWaits() { --g_endAsked; }

bool WorkEndAsked() { return g_endAsked > 0; }

}  // namespace plat
