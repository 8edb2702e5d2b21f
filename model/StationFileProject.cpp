// CStationList: the project file and the saving of a project with its station files.
#include "model/ModFile.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "model/StationFile.h"
#include "platform/base/Trace.h"

namespace {

namespace ids = model::ids;
using model::LoadFileText;

CString StationKey(int index) {
    CString number, key;
    number.Format("%d", index);
    AfxFormatString1(key, ids::kKeyStation, number);
    return key;
}

}  // namespace

CString CStationList::GetStationFileTitle(const CModulList* pList) const {
    CString title;
    if (pList != nullptr) title.Format("%sSlave%d", m_strProjectName.GetString(), pList->GetServiceBusAddress() & 0xFF);
    return title;
}

BOOL CStationList::SaveProject(const CString& path) {
    m_strProjectPath = path;
    m_strProjectName = model::PathTitle(path);
    BOOL ok = TRUE;
    {
        model::ScopedProfileFile scoped(path);
        CProfileFile& file = scoped.File();
        const CString info = LoadFileText(ids::kSectionInformation);
        ok = file.WriteFileInt(info, LoadFileText(ids::kKeyStationCount), int(GetCount()));
        int index = 0;
        for (POSITION pos = GetHeadPosition(); pos != nullptr; ++index) {
            CModulList* list = GetNextModulList(pos);
            list->SetFileName(GetStationFileTitle(list));
            ok = ok && file.WriteFileString(info, StationKey(index), list->GetFileName());
        }
        ok = ok && file.SaveFile();
    }
    // The stations follow only a written project file, and the first station that fails ends
    // the save: its message was shown, and the stations after it keep their flags.
    const CString folder = model::PathFolder(path);
    for (POSITION pos = GetHeadPosition(); ok && pos != nullptr;) {
        CModulList* list = GetNextModulList(pos);
        ok = list->SaveStationFile(folder + list->GetFileName() + ".rsx");
    }
    if (!ok) {
        TraceMessage(5, nullptr, 0, "CStationList::SaveProject: '%s' not saved completely\r\n", path.GetString());
        return FALSE;
    }
    ClearModified();
    return TRUE;
}

BOOL CStationList::ReadProjectFile(const CString& path, CStringArray& stationFiles, CStringArray* pRefused,
                                   CString* pPlace) const {
    stationFiles.RemoveAll();
    if (pPlace != nullptr) pPlace->Empty();
    model::ScopedProfileFile scoped(path);
    CProfileFile& file = scoped.File();
    if (!file.LoadFile()) return FALSE;
    // A file cut inside its last line may have lost digits of its count or of a station's name.
    if (file.GetMirexFile().EndsInsideALine()) {
        TraceMessage(5, nullptr, 0, "CStationList::ReadProjectFile: '%s' is cut short, refused\r\n", path.GetString());
        if (pPlace != nullptr) *pPlace = "cut short";
        return FALSE;
    }
    // A NUL byte would end the name of a station file there.
    if (const CString nul = model::NulBytePlace(file.GetMirexFile().GetText().View(), true); !nul.IsEmpty()) {
        TraceMessage(5, nullptr, 0, "CStationList::ReadProjectFile: '%s': %s, refused\r\n", path.GetString(),
                     nul.GetString());
        if (pPlace != nullptr) *pPlace = nul;
        return FALSE;
    }
    const CString info = LoadFileText(ids::kSectionInformation);
    // A project file holds its section with the station count. Without the count only a file
    // named as a project (*.prj) with the section is an empty project; anything else (an image,
    // a station file, garbage) is refused, so that a later save does not overwrite it. A count
    // no project can have is refused.
    const CString countKey = LoadFileText(ids::kKeyStationCount);
    const bool counted = file.GetFileString(info, countKey, "\n") != "\n";
    const CString extension = path.Mid(path.ReverseFind('.') + 1);
    if (!file.HasSection(info) || (!counted && (path.ReverseFind('.') < 0 || extension.CompareNoCase("prj") != 0))) {
        TraceMessage(5, nullptr, 0, "CStationList::ReadProjectFile: '%s' is no project file, refused\r\n", path.GetString());
        return FALSE;
    }
    const CString countText = file.GetFileString(info, countKey, "0");
    int count = 0;
    if (!model::ParseFieldInt(countText, count) || count < 0 || count > model::kMaxProjectStations) {
        TraceMessage(5, nullptr, 0, "CStationList::ReadProjectFile: '%s' has a station count of '%s', refused\r\n",
                     path.GetString(), model::CutForMessage(countText).GetString());
        return FALSE;
    }
    // The station files lie beside the project file as the file object found it.
    const CString folder = model::PathFolder(file.GetFileName());
    for (int i = 0; i < count; ++i) {
        const CString name = file.GetFileString(info, StationKey(i), "");
        if (!model::IsPlainFileName(name)) {
            const CString shown = model::CutForMessage(name);
            TraceMessage(5, nullptr, 0, "CStationList::ReadProjectFile: station name '%s' refused\r\n",
                         shown.GetString());
            if (pRefused != nullptr) pRefused->Add(shown);
            continue;
        }
        stationFiles.Add(folder + name + ".rsx");
    }
    return TRUE;
}
