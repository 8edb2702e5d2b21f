/*
 * Applies the rules for user names and passwords, both as a check of a finished text and as a
 * correction while the user types. Texts are split into UTF-8 characters first, so that limits and
 * caret positions count characters and a removal never cuts a sequence apart.
 */
#include "users/PasswordInput.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/MirexFile.h"
#include "platform/base/CodePage.h"

namespace app {

BOOL IsReservedFieldChar(char ch) { return ch == '^' || ch == '='; }

namespace {

// The characters of a UTF-8 text, each as its byte sequence.
std::vector<std::string_view> SplitCharacters(std::string_view text) {
    std::vector<std::string_view> chars;
    size_t i = 0;
    while (i < text.size()) {
        // Starting at one byte guarantees progress even on a stray continuation byte. The views
        // point into the caller's text, which must outlive them.
        size_t n = 1;
        while (i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) {
            ++n;
        }
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

}  // namespace

BOOL IsStorableName(const CString& name) {
    return CMirexFile::CanHoldKey(name.View()) && plat::FitsCp1252(name.View());
}

int FieldLength(const CString& text) { return int(SplitCharacters(text.View()).size()); }

BOOL IsValidFieldText(const CString& text) {
    const std::vector<std::string_view> chars = SplitCharacters(text.View());
    if (chars.empty() || int(chars.size()) > kMaxFieldLength) {
        return FALSE;
    }
    for (std::string_view ch : chars) {
        if (IsReservedFieldChar(ch.front())) {
            return FALSE;
        }
    }
    return TRUE;
}

CString ApplyFieldRules(const CString& text, int* caret) {
    std::vector<std::string_view> chars = SplitCharacters(text.View());
    const int count = int(chars.size());
    int pos = (caret && *caret >= 0 && *caret <= count) ? *caret : count;
    // Compared with the original caret, since pos moves during the loop: "ab=c" with the caret at
    // 3 becomes "abc" with the caret at 2.
    const int before = pos;
    std::vector<std::string_view> kept;
    for (int i = 0; i < count; ++i) {
        if (IsReservedFieldChar(chars[size_t(i)].front())) {
            if (i < before) {
                --pos;
            }
            continue;
        }
        kept.push_back(chars[size_t(i)]);
    }
    if (int(kept.size()) > kMaxFieldLength) {
        // Like a backspace at the caret: the characters just typed go again.
        const int excess = int(kept.size()) - kMaxFieldLength;
        // Three characters typed into a full field at position 5 give 18 with the caret at 8:
        // characters 5 to 7 go and the caret returns to 5. With fewer than excess characters
        // before the caret, the cut starts at 0 and also takes some after it.
        const int from = pos >= excess ? pos - excess : 0;
        kept.erase(kept.begin() + from, kept.begin() + from + excess);
        pos = from;
        PlayErrorBeep();
    }
    if (caret) {
        *caret = pos;
    }
    std::string out;
    for (std::string_view ch : kept) {
        out += ch;
    }
    return CString(std::move(out));
}

}  // namespace app
