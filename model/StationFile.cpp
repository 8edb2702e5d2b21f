// Station files and station text files: the profile file of one load or save, path pieces, the
// rules of a station read from a file, and the file level of the text export and import.
#include "model/StationFile.h"

#include <algorithm>

#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "platform/base/Trace.h"

namespace model {

CString LoadFileText(UINT id) {
    CString text;
    text.LoadString(id);
    return text;
}

// ---- the profile file of one load or save -----------------------------------------------------

ScopedProfileFile::ScopedProfileFile(const CString& path) { m_file.SetFile(path); }

// ---- path pieces --------------------------------------------------------------------------------

namespace {

int LastFolderSeparator(const CString& path) { return std::max(path.ReverseFind('/'), path.ReverseFind('\\')); }

}  // namespace

CString PathFolder(const CString& path) { return path.Left(LastFolderSeparator(path) + 1); }

CString PathTitle(const CString& path) {
    const CString name = path.Mid(LastFolderSeparator(path) + 1);
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString ReplacePathExtension(const CString& path, const char* extension) {
    const int nameStart = LastFolderSeparator(path) + 1;
    const int dot = path.ReverseFind('.');
    return (dot >= nameStart ? path.Left(dot) : path) + extension;
}

bool IsPlainFileName(const CString& name) {
    if (name.IsEmpty() || name == "." || name == "..") return false;
    if (name.GetLength() > kMaxFileNameBytes) return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const auto ch = static_cast<unsigned char>(name[i]);
        if (ch < 0x20 || ch == 0x7F || ch == '/' || ch == '\\') return false;
    }
    return true;
}

CString CutForMessage(const CString& text, int maxBytes) {
    if (text.GetLength() <= maxBytes) return text;
    int end = maxBytes;
    // Not inside a character's UTF-8 bytes.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.Left(end) + "...";
}

// ---- the rules of a station read from a file ----------------------------------------------------

CString CheckStagedStation(const CModulList& staged) {
    CString problem;
    if (staged.IsEmpty()) return CString("no module");
    if (staged.GetCount() > kMaxStationModules) {
        problem.Format("%d modules", int(staged.GetCount()));
        return problem;
    }
    const CModul0* unit = staged.GetCommUnit();
    if (unit == nullptr) return CString("the first module is no comm unit");
    const int slotCount = unit->GetSlotCount();
    int index = 0;
    for (POSITION pos = staged.GetHeadPosition(); pos != nullptr; ++index) {
        const CModul* modul = staged.GetNext(pos);
        const int slot = modul->GetSlot();
        if (CModulList::IsCommUnit(modul)) {
            if (index > 1) {
                problem.Format("comm unit %s behind the modules (position %d)", modul->GetDevice().GetString(),
                               index + 1);
                return problem;
            }
            if (slot != 0) {
                problem.Format("comm unit in slot %d", slot);
                return problem;
            }
            continue;
        }
        const int last = slot + modul->GetWidth() - 1;
        if (slot < 1 || last > slotCount) {
            problem.Format("module %s in slot %d, outside the slots 1 to %d", modul->GetDevice().GetString(), slot,
                           slotCount);
            return problem;
        }
    }
    return problem;
}

// ---- the station text file ----------------------------------------------------------------------

void ExportStationText(CModulList& station, const CString& path, char separator, int layout) {
    CModFile file(path, CModFile::modeCreate | CModFile::modeReadWrite | CModFile::shareDenyNone, separator);
    file.RefuseBreakingText(true);
    file.WriteStationHeader();
    station.ExportToTextFile(&file, layout);
    file.Close();
}

void ShowErrorInFile(HWND parent, const CString& path, int line) {
    CString text = LoadFileText(ids::kErrorInFile) + "\n" + path;
    if (line > 0) text.AppendFormat(", line %d", line);
    MessageBox(parent, text, LoadFileText(ids::kCaptionAttention), MB_OK | MB_ICONERROR);
}

HRESULT ImportStationText(CModulList& station, HWND parent, const CString& path, char separator, int setting) {
    if (path.IsEmpty()) return S_OK;
    CString buffer;
    try {
        CModFile file(path, CModFile::modeRead | CModFile::shareDenyNone, separator);
        file.ReadAll(buffer);
        if (buffer.IsEmpty() || buffer[0] != separator) {
            // The first character found, with the continuation bytes of its UTF-8 form.
            int length = buffer.IsEmpty() ? 0 : 1;
            while (length < buffer.GetLength() && (static_cast<unsigned char>(buffer[length]) & 0xC0) == 0x80) ++length;
            const CString found = buffer.Left(length);
            CString message;
            AfxFormatString1(message, ids::kWrongSeparator, found);
            message += "\n" + path;
            MessageBox(parent, message, LoadFileText(ids::kCaptionError), MB_OK | MB_ICONERROR);
            return E_FAIL;
        }
        HRESULT storeResult = S_OK;
        if (!station.ImportFromTextFile(parent, &file, buffer, setting, &storeResult)) return E_FAIL;
        return storeResult;
    } catch (const FileException& e) {
        TraceMessage(5, nullptr, 0, "ImportStationText: %s\r\n", e.what());
        CString message;
        message.Format(LoadFileText(ids::kFileNotOpened).GetString(), path.GetString());
        MessageBox(parent, message, LoadFileText(ids::kCaptionError), MB_OK | MB_ICONERROR);
        return E_FAIL;
    }
}

}  // namespace model
