// CModulList: the station file (save and load through the current profile file) and the
// defaults of every module kind from the definition file.
#include "model/AppState.h"
#include "model/MirexFile.h"
#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStringIds.h"
#include "model/StationFile.h"
#include "platform/base/Trace.h"

#include <map>
#include <vector>

namespace {

namespace ids = model::ids;
using model::LoadFileText;

// Bits of "App.-Modes" in the station file.
constexpr int kAppModeFw5 = 0x100;
constexpr int kAppModeFw6 = 0x200;

using model::ModulSectionName;

// The message names the file and, when the refusal has one, the place in it.
void RefuseFile(HWND parent, const CString& reason, const CString& place = CString()) {
    TraceMessage(5, nullptr, 0, "CModulList::LoadFromStationFile: %s, file refused\r\n", reason.GetString());
    model::ShowErrorInFile(parent, model::g_profileFile.Get().GetFileName(), place);
}

}  // namespace

// ---- saving ------------------------------------------------------------------------------------

int CModulList::SaveToStationFile() {
    CProfileFile& file = model::g_profileFile.Get();
    const CString info = LoadFileText(ids::kSectionInformation);
    const CModul* head = GetHead();
    const CModul0* unit = GetCommUnit();
    const int appModes = (m_bFw6Mode ? kAppModeFw6 : 0) + (m_bFw5Mode ? kAppModeFw5 : 0);

    BOOL ok = file.WriteFileInt(info, LoadFileText(ids::kKeyNumberOfModules), int(GetCount()));
    ok = ok && file.WriteFileInt(info, LoadFileText(ids::kKeyAppModes), appModes);
    ok = ok && file.WriteFileInt(info, LoadFileText(ids::kKeyZunRemote), unit != nullptr ? unit->IsFieldStation() : 0);
    ok = ok && file.WriteFileInt(info, LoadFileText(ids::kKeyRedundancy), head != nullptr ? head->GetRedundancy() : 0);
    ok = ok && file.WriteFileInt(info, LoadFileText(ids::kKeyZunPowerSupply),
                                 head != nullptr ? head->GetPowerSupplyType() : 0);
    const CString noText;
    ok = ok && file.WriteFileString(info, LoadFileText(ids::kKeyFileVersion), head ? head->GetFileVersion() : noText);
    ok = ok && file.WriteFileString(info, LoadFileText(ids::kKeyFirmwareVersion),
                                    head ? head->GetFirmwareVersion() : noText);
    ok = ok && file.WriteFileString(info, LoadFileText(ids::kKeyPicVersion), head ? head->GetPicVersion() : noText);
    if (!ok) {
        TraceMessage(5, nullptr, 0, "CModulList::SaveToStationFile: the profile file refused the write\r\n");
        return 0;
    }
    int number = 1;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        GetNext(pos)->SaveCommonToStationFile(ModulSectionName(number++));
    }
    return 1;
}

BOOL CModulList::SaveStationFile(const CString& path) {
    model::ScopedProfileFile scoped(path);
    if (!SaveToStationFile() || !scoped.File().SaveFile()) return FALSE;
    m_strFileName = model::PathTitle(path);
    if (model::g_appState.Get().IsStandalone()) {
        ClearUnsavedFlags();
    } else {
        // In frame operation the modules' flags tell which modules the store still lacks.
        ClearUnsaved();
    }
    return TRUE;
}

// ---- loading -----------------------------------------------------------------------------------

BOOL CModulList::LoadFromStationFile(HWND parent) {
    CProfileFile& file = model::g_profileFile.Get();
    const CString info = LoadFileText(ids::kSectionInformation);

    // Every check reads the text's shape, taken once.
    const model::TextShape shape(file);
    // A byte-order mark or a CR alone would hide the count: they are named first.
    if (const CString form = model::TextFormFault(shape); !form.IsEmpty()) {
        RefuseFile(parent, form, form);
        return FALSE;
    }
    const CString countKey = LoadFileText(ids::kKeyNumberOfModules);
    const CString countText = file.GetFileString(info, countKey, "\n");
    const int count = file.GetFileInt(info, countKey, 0);
    if (count <= 0 || count > model::kMaxStationModules) {
        CString place;
        if (countText == "\n") {
            // Cut right after the header of the section, when it is the file's last.
            place = model::InformationCutPlace(file, shape);
            if (place.IsEmpty()) place = "key \"" + countKey + "\" is missing";
        } else {
            place.Format("key \"%s\" holds \"%s\", no module count from 1 to %d", countKey.GetString(),
                         model::CutForMessage(countText).GetString(), model::kMaxStationModules);
        }
        RefuseFile(parent, place, place);
        return FALSE;
    }
    // A file cut short where that shows is refused whole: the modules behind the cut are not
    // there, and the one the cut went through is not all there. So is one whose data would go
    // without a word: a byte-order mark, a NUL byte, a CR alone as a line end, a section or key
    // twice, a module section behind the count, a type code that is no number.
    if (const CString fault = model::StationFileFault(file, shape, count); !fault.IsEmpty()) {
        RefuseFile(parent, fault, fault);
        return FALSE;
    }
    // A last module section that ends where its module's writer goes on may be cut at a line end,
    // or be an honest file of another writer: it loads, and the user is told after the load.
    const CString defaulted = model::StationFileDefaultedKeys(file, shape, count);

    // The file's firmware mode: bit 9 firmware 6, bit 8 or 9 firmware 5. A file of a lower mode
    // than the station's is loaded only when the user agrees.
    const int appModes = file.GetFileInt(info, LoadFileText(ids::kKeyAppModes), 0);
    const BOOL fileFw6 = (appModes & kAppModeFw6) != 0;
    const BOOL fileFw5 = (appModes & (kAppModeFw5 | kAppModeFw6)) != 0;
    if ((m_bFw6Mode && !fileFw6) || (m_bFw5Mode && !fileFw5)) {
        const int answer = ShowMessage(nullptr, ids::kLowerFirmwareFile, MB_OKCANCEL, MB_ICONERROR,
                                       ids::kCaptionAttention, 0, fileFw5 ? 5 : 4, 0);
        if (answer == IDCANCEL) return FALSE;
    }

    const int zunRemote = file.GetFileInt(info, LoadFileText(ids::kKeyZunRemote), 0);
    const int fieldBus = file.GetFileInt(info, LoadFileText(ids::kKeyFieldBus), 0);
    const int redundancy = file.GetFileInt(info, LoadFileText(ids::kKeyRedundancy), 0);
    const int powerSupply = file.GetFileInt(info, LoadFileText(ids::kKeyZunPowerSupply), 0);
    const BOOL zun = zunRemote != 0 || fieldBus != 0;

    CModulList staged;
    std::map<const CModul*, int> sections;  // the section each module was read from
    std::vector<int> leftOut;               // the sections of the count that hold no module
    const CString deviceKey = LoadFileText(ids::kKeyDevice);
    for (int i = 1; i <= count; ++i) {
        const CString section = ModulSectionName(i);
        const int code = file.GetFileInt(section, deviceKey, 0);
        if (code == 0) {
            // A section without a module (missing, or without a type code): passed over, and told.
            leftOut.push_back(i);
            continue;
        }
        POSITION pos = nullptr;
        CModul* modul = staged.CreateModul(code, pos, zun);
        if (modul == nullptr) {
            CString reason;
            reason.Format("%s: no module for type code %d", model::StationFilePlace(i).GetString(), code);
            RefuseFile(parent, reason, reason);
            return FALSE;
        }
        sections[modul] = i;
        modul->LoadCommonFromStationFile(section, 0);
        // A second comm unit without "Is redundant" (a file made by hand) is the redundant unit
        // its place makes it; one marked 0 is a second primary unit, which the check refuses.
        if (staged.GetCount() == 2 && CModulList::IsCommUnit(modul) &&
            file.GetFileString(section, LoadFileText(ids::kKeyIsRedundant), "\n") == "\n") {
            modul->SetIsRedundant(TRUE);
        }
        // A slot the module refused keeps its default: the message names the value.
        const CString slotKey = LoadFileText(ids::kKeySlot);
        const CString slotText = file.GetFileString(section, slotKey, "\n");
        int slot = 0;
        if (slotText != "\n" && (!model::ParseFieldInt(slotText, slot) || slot != modul->GetSlot())) {
            CString reason;
            reason.Format("%s: key \"%s\" holds \"%s\", no slot from 0 to %d", model::StationFilePlace(i).GetString(),
                          slotKey.GetString(), model::CutForMessage(slotText).GetString(), CModul::kMaxSlot);
            RefuseFile(parent, reason, reason);
            return FALSE;
        }
        modul->ClearModified();
        if (i == 1) {
            auto* unit = dynamic_cast<CModul0*>(modul);
            if (unit == nullptr) break;  // refused by the check below
            unit->SetRedundant(redundancy);
            unit->SetPowerSupplyType(powerSupply);
        }
    }
    // In file order: two modules in one slot name the later section.
    if (const model::StagedProblem problem = model::CheckStagedStation(staged); !problem.what.IsEmpty()) {
        const auto section = sections.find(problem.modul);
        const CString place = section != sections.end()
                                  ? model::StationFilePlace(section->second, problem.slot) + ": " + problem.what
                                  : problem.what;
        RefuseFile(parent, place, place);
        return FALSE;
    }

    // The file is good: the station takes the new modules and the file's station values.
    // The views drop the old modules (WM_USER+9) before they are deleted.
    while (!IsEmpty()) DeleteAt(GetHeadPosition());
    while (!staged.IsEmpty()) AddTail(staged.RemoveHead());
    SetFw5Mode(fileFw5);
    SetAppModeBit9(fileFw6);
    const CModul0* unit = GetCommUnit();
    SetZun(unit->IsZun());
    SetServiceBusAddress(unit->GetPcBusAddress());
    SortBySlot();
    ClearUnsaved();
    model::ShowLoadedWithGaps(parent, file.GetFileName(),
                              leftOut.empty() ? CString() : model::LeftOutSectionsPlace(file, leftOut), defaulted);
    return TRUE;
}

BOOL CModulList::LoadStationFile(const CString& path, HWND parent) {
    model::ScopedProfileFile scoped(path);
    if (!scoped.File().LoadFile()) {
        // Missing, unreadable, no regular file: the message gives the system's reason.
        CMirexFile::ShowOpenFailure(scoped.File().GetFileName());
        return FALSE;
    }
    if (!LoadFromStationFile(parent)) return FALSE;
    m_strFileName = model::PathTitle(path);
    return TRUE;
}

// ---- the definition file ----------------------------------------------------------------------

int CModulList::LoadDefaultFile() {
    if (IsEmpty()) return 0;
    model::ScopedProfileFile scoped(CMirexFile::GetWindowsDir() + LoadFileText(ids::kDefinitionFileName));
    // A damaged file is told and not read: every module keeps its values.
    if (!model::LoadDefinitionFile(scoped.File(), nullptr)) return 0;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        CModul* modul = GetNext(pos);
        modul->LoadCommonFromStationFile(modul->GetDefaultDataSection(), 0);
    }
    return 0;
}
