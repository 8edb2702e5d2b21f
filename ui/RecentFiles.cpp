/*
 * Keeps a short list of unique paths in memory and mirrors it to the application's profile. Load
 * fills the list, while Add and Remove change it and write it back through Save. DocumentKindOf is
 * independent of the list and sorts a path by its extension.
 */
#include "ui/RecentFiles.h"

#include <algorithm>
#include <string_view>

#include "app/App.h"

namespace ui {

namespace {

constexpr const char* kSection = "Recent File List";

CString EntryName(int index) {
    CString name;
    name.Format("File%d", index + 1);
    return name;
}

}  // namespace

DocumentKind DocumentKindOf(const CString& path) {
    // Without a '/' the search gives npos, and adding 1 wraps to 0, so the whole path is the name.
    // Cutting the directory off keeps a dot in "/a.p/run" from counting as an extension.
    const std::string_view name = path.View().substr(path.View().find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string_view::npos || dot + 1 >= name.size()) return DocumentKind::kOther;
    switch (name[dot + 1]) {
        case 'p':
        case 'P': return DocumentKind::kProject;
        case 'r':
        case 'R': return DocumentKind::kStation;
        default: return DocumentKind::kOther;
    }
}

void CRecentFiles::Load() {
    m_files.clear();
    const CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    for (int i = 0; i < kSize; ++i) {
        const CString path = app->GetProfileString(kSection, EntryName(i), "");
        // Gaps and repeats close up: stored values a, empty, a, b load as a, b.
        if (!path.IsEmpty() && std::find(m_files.begin(), m_files.end(), path) == m_files.end()) m_files.push_back(path);
    }
}

void CRecentFiles::Add(const CString& path) {
    if (path.IsEmpty()) return;
    std::erase(m_files, path);
    m_files.insert(m_files.begin(), path);
    if (m_files.size() > size_t(kSize)) m_files.resize(kSize);
    Save();
}

void CRecentFiles::Remove(const CString& path) {
    if (std::erase(m_files, path) != 0) Save();
}

CString CRecentFiles::Get(int index) const {
    return index >= 0 && index < GetCount() ? m_files[size_t(index)] : CString();
}

CString CRecentFiles::MenuText(int index) const {
    CString text;
    text.Format("&%d %s", index + 1, Get(index).GetString());
    return text;
}

void CRecentFiles::Save() const {
    CQelRemoteDTMApp* app = GetApp();
    if (app == nullptr) return;
    // All four values are written, with empty text past the end of the list, so a removed entry
    // does not come back at the next Load.
    for (int i = 0; i < kSize; ++i) app->WriteProfileString(kSection, EntryName(i), Get(i));
}

}  // namespace ui
