#pragma once
// The standard dialogs: the message box service with Qt message boxes, and the file dialog.
//
// QtMessageBoxService shows AfxMessageBox/MessageBox requests as Qt message boxes: the buttons
// of the MB_ type in the platform's order, its icon, its default button, Escape for Cancel (or
// for OK in a box with only OK). The box runs a modal loop of the layer, so posted messages and
// timers go on meanwhile. When a test driver is installed it is handed the box (TestDriver.h).
// Offscreen without a test driver nobody could press a button: the text goes to stderr and the
// box answers its default button.
//
// CFileDialog takes filters in the platform's form "Text files (*.txt)|*.txt|All files|*.*||"
// (several patterns of one filter separated by ';'). The answer gets the default extension when
// the chosen name has none. A test driver answers it instead of a person when installed.

#include <vector>

#include "platform/base/MessageBox.h"
#include "platform/ui/Wnd.h"

namespace plat {

class QtMessageBoxService : public IMessageBoxService {
public:
    int Show(const MessageBoxRequest& request) override;
};

struct FileFilter {
    CString name;                   // as shown, e.g. "Text files (*.txt)"
    std::vector<CString> patterns;  // e.g. "*.txt"
};

// Parses "name|patterns|name|patterns||"; a name without patterns is dropped.
std::vector<FileFilter> ParseFileFilter(const char* filter);

}  // namespace plat

// Flags of the file dialog.
constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;

struct OPENFILENAME {
    DWORD Flags = 0;
    LPCTSTR lpstrFilter = nullptr;
    DWORD nFilterIndex = 1;  // 1-based; after DoModal the filter chosen
    LPCTSTR lpstrInitialDir = nullptr;
    LPCTSTR lpstrTitle = nullptr;
    LPCTSTR lpstrDefExt = nullptr;
    LPCTSTR lpstrFile = nullptr;  // the initial file name
};

class CFileDialog : public CCmdTarget {
public:
    CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                CWnd* pParentWnd = nullptr);

    virtual INT_PTR DoModal();  // IDOK or IDCANCEL

    CString GetPathName() const { return m_path; }
    CString GetFileName() const;   // name with extension
    CString GetFileTitle() const;  // name without extension
    CString GetFileExt() const;    // extension without the dot
    CString GetFolderPath() const;

    OPENFILENAME m_ofn;
    BOOL m_bOpenFileDialog;

private:
    CString m_defExt;
    CString m_fileName;
    CString m_filter;
    CString m_path;
    CWnd* m_pParentWnd;
};
