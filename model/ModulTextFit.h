#pragma once
// Shortening of texts that do not fit their place (module TAGs on the face and in the lists).

#include <functional>

#include "platform/base/CString.h"

namespace model {

// Shortens text until fits() accepts it: each step keeps two characters fewer of the text's
// head and appends "..", followed by the last keepLast characters of the text when keepLast is
// not 0 (the first step then cuts the head to the length minus keepLast + 4, so that every step
// saves two characters). It stops when the head is used up or a step would make the text longer
// than it was, so it always ends; the result may then still be too wide.
CString ShortenToFit(const CString& text, const std::function<bool(const CString&)>& fits,
                     int keepLast = 0);

}  // namespace model
