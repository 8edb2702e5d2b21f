#pragma once
// The lines a label's text takes when it wraps at word boundaries, measured in the device
// context's font: whether a person sees the whole text of a control.

#include <string>

#include "platform/gdi/Dc.h"

namespace qz::testing {

// The lines the text takes when wrapped at blanks into `width` pixels (a CR before a line feed
// is not drawn); a word wider than the width counts as never fitting (a large number).
inline int LinesNeeded(const CDC& dc, const std::string& text, int width) {
    int lines = 0;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!paragraph.empty() && paragraph.back() == '\r') paragraph.pop_back();
        std::string line;
        ++lines;
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t next = paragraph.find(' ', at);
            if (next == std::string::npos) next = paragraph.size();
            const std::string word = paragraph.substr(at, next - at);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (dc.GetTextExtent(std::string_view(joined)).cx <= width) {
                line = joined;
            } else {
                if (dc.GetTextExtent(std::string_view(word)).cx > width) return 1000;
                ++lines;
                line = word;
            }
            at = next + 1;
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

}  // namespace qz::testing
