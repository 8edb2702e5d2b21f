// CStationList: the project file and the saving of a project with its station files.
#include "model/ModFile.h"
#include "model/ModulList.h"
#include "model/Station.h"
#include "model/StationFile.h"
#include "platform/base/IniText.h"
#include "platform/base/Trace.h"

#include <string>
#include <string_view>

namespace {

namespace ids = model::ids;
using model::LoadFileText;

CString StationKey(int index) {
    CString number, key;
    number.Format("%d", index);
    AfxFormatString1(key, ids::kKeyStation, number);
    return key;
}

// The first "Station<n>" key of the text (the project has one section) that the reads never
// take: a number behind `count`, or one written with a leading zero ("Station01"); the key and
// whether it stands behind the count, or an empty key.
struct StrayStationKey {
    CString key;
    bool beyond = false;
};
StrayStationKey FindStrayStationKey(std::string_view text, int count) {
    const CString prefix = StationKey(0).Left(StationKey(0).GetLength() - 1);
    StrayStationKey stray;
    plat::ForEachIniLine(text, true, [&](const plat::IniLine& line) {
        const auto key = plat::IniKeyName(line.text);
        if (!key || !key->starts_with(prefix.View())) return true;
        const std::string_view digits = key->substr(size_t(prefix.GetLength()));
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return true;
        if (digits.size() > 1 && digits[0] == '0') {
            stray = {CString(*key), false};
        } else if (digits.size() > 4 || std::stoi(std::string(digits)) >= count) {
            stray = {CString(*key), true};
        }
        return stray.key.IsEmpty() != FALSE;
    });
    return stray;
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
    // A refusal names the place for the message and the trace.
    const auto refuse = [&](const CString& place) {
        TraceMessage(5, nullptr, 0, "CStationList::ReadProjectFile: '%s': %s, refused\r\n", path.GetString(),
                     place.GetString());
        if (pPlace != nullptr) *pPlace = place;
        return FALSE;
    };
    // A byte-order mark or a CR alone would hide the section and its keys, a NUL byte would end
    // the name of a station file there, a cut inside the last line may have lost digits of the
    // count or of a name, and a second section or key would never be read.
    const model::TextShape shape(file);
    if (const CString fault = model::IniFileFault(file, shape); !fault.IsEmpty()) return refuse(fault);
    const CString info = LoadFileText(ids::kSectionInformation);
    // A project file holds its section with the station count. Without the count only a file
    // named as a project (*.prj) with the section is a project, cut short after its header
    // (the count is always written); anything else (an image, a station file, garbage) is
    // refused as no project, so that a later save does not overwrite it. A count no project can
    // have is refused.
    const CString countKey = LoadFileText(ids::kKeyStationCount);
    const bool counted = file.GetFileString(info, countKey, "\n") != "\n";
    const CString extension = path.Mid(path.ReverseFind('.') + 1);
    if (!file.HasSection(info) || (!counted && (path.ReverseFind('.') < 0 || extension.CompareNoCase("prj") != 0))) {
        return refuse("no project: section " + info + " with key \"" + countKey + "\" is missing");
    }
    // Missing keys are a cut at a line end when the text ends right before them (a text going on
    // behind them, with a name in lower case, was not cut there).
    const model::TextEnd& end = shape.End();
    const auto cutBehind = [&](bool cut) { return CString(cut ? "cut short: " : ""); };
    if (!counted) return refuse(cutBehind(end.header) + "key \"" + countKey + "\" is missing");
    const CString countText = file.GetFileString(info, countKey, "0");
    int count = 0;
    if (!model::ParseFieldInt(countText, count) || count < 0 || count > model::kMaxProjectStations) {
        CString place;
        place.Format("key \"%s\" holds \"%s\", no station count from 0 to %d", countKey.GetString(),
                     model::CutForMessage(countText).GetString(), model::kMaxProjectStations);
        return refuse(place);
    }
    // Every station the count names has its key, and no key names a station behind the count:
    // a station would be lost without a word. Missing keys at the end are a cut at a line end.
    int missing = -1;
    int lastPresent = -1;
    for (int i = 0; i < count; ++i) {
        if (file.GetFileString(info, StationKey(i), "\n") == "\n") {
            if (missing < 0) missing = i;
        } else {
            lastPresent = i;
        }
    }
    if (missing >= 0 && missing > lastPresent) {
        const CString before = lastPresent >= 0 ? StationKey(lastPresent) : countKey;
        const CString cut = cutBehind(!end.header && plat::IniKeyName(end.line) == before.View());
        return refuse(missing + 1 == count ? cut + "key \"" + StationKey(missing) + "\" is missing"
                                           : cut + "keys \"" + StationKey(missing) + "\" to \"" +
                                                 StationKey(count - 1) + "\" are missing");
    }
    if (missing >= 0) return refuse("key \"" + StationKey(missing) + "\" is missing");
    if (const StrayStationKey stray = FindStrayStationKey(shape.Text(), count); !stray.key.IsEmpty()) {
        CString place;
        if (stray.beyond) {
            place.Format("key \"%s\", beyond the %d stations of \"%s\"", stray.key.GetString(), count,
                         countKey.GetString());
        } else {
            place.Format("key \"%s\" names no station (a station's key has no leading zero)", stray.key.GetString());
        }
        return refuse(place);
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
