// Linked into every test program: the program takes the user's locale from the environment before
// any test runs, as the Qt application object does in the real programs, so a run under
// LANG=de_DE.UTF-8 shows every number conversion that would follow the user's decimal comma.
#include <clocale>

namespace {
[[maybe_unused]] const bool g_userLocale = std::setlocale(LC_ALL, "") != nullptr;
}  // namespace
