#pragma once
// The recent-file list of the "&File" menu: the four station and project files opened or saved
// last, newest first, kept in the application's settings (section "Recent File List", values
// "File1" to "File4").

#include <vector>

#include "platform/base/CString.h"

namespace ui {

// What a file named by the recent-file list or on the command line is, by the first character
// after the last '.' of its name, in either case: 'p' a project file ("*.prj"), 'r' a station
// file ("*.rsx"); anything else is neither.
enum class DocumentKind { kProject, kStation, kOther };
DocumentKind DocumentKindOf(const CString& path);

class CRecentFiles {
public:
    static constexpr int kSize = 4;

    // Reads the list from the settings (nothing without an application object).
    void Load();
    // Puts the path at the head (once) and writes the list to the settings.
    void Add(const CString& path);
    // Takes the path out of the list (a file that could not be opened) and writes the list.
    void Remove(const CString& path);
    // The entry by index from 0; empty when there is none.
    CString Get(int index) const;
    int GetCount() const { return int(m_files.size()); }
    // The menu text of an entry: "&1 " and the path.
    CString MenuText(int index) const;

private:
    void Save() const;
    std::vector<CString> m_files;
};

}  // namespace ui
