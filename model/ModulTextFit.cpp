#include "model/ModulTextFit.h"

#include <algorithm>
#include <vector>

namespace model {
namespace {

// Byte offsets of the character starts of UTF-8 text, plus its end: counting and cutting
// by characters keeps a cut text valid UTF-8.
std::vector<int> CharStarts(const CString& text) {
    std::vector<int> starts;
    const std::string& s = text.Str();
    for (size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(int(i));
    }
    starts.push_back(int(s.size()));
    return starts;
}

}  // namespace

CString ShortenToFit(const CString& text, const std::function<bool(const CString&)>& fits,
                     int keepLast) {
    const std::vector<int> starts = CharStarts(text);
    const int length = int(starts.size()) - 1;  // characters
    const int last = std::clamp(keepLast, 0, length);
    const CString tail = CString("..") + text.Mid(starts[size_t(length - last)]);
    // Head length before the first step: the first step then leaves head - 2 characters.
    int head = last > 0 ? length - last - 2 : length;
    CString current = text;
    while (!fits(current) && head > 0) {
        head = std::max(0, head - 2);
        const int shorterLength = head + 2 + last;
        if (shorterLength > length) break;
        current = text.Left(starts[size_t(head)]) + tail;
    }
    return current;
}

}  // namespace model
