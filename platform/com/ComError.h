// The throwing side of interface calls: every interface offers raw_ methods that return the
// HRESULT, and wrappers that turn a failed HRESULT into a _com_error carrying it.
#pragma once

#include <exception>
#include <string>

#include "platform/com/ComTypes.h"

class _com_error : public std::exception {
public:
    explicit _com_error(HRESULT hr) : m_hr(hr), m_text(plat::com::HResultText(hr)) {}
    HRESULT Error() const noexcept { return m_hr; }
    const char* ErrorMessage() const noexcept { return m_text.c_str(); }
    const char* what() const noexcept override { return m_text.c_str(); }

private:
    HRESULT m_hr;
    std::string m_text;
};

[[noreturn]] inline void _com_issue_error(HRESULT hr) { throw _com_error(hr); }

namespace plat::com {
// Returns hr when it is a success code (S_FALSE and other success codes included), throws otherwise.
inline HRESULT Check(HRESULT hr) {
    if (FAILED(hr)) _com_issue_error(hr);
    return hr;
}
}  // namespace plat::com
