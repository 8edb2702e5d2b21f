#include "model/MirexFileKinds.h"

#include <vector>

#include "model/Modul.h"
#include "model/ModulStringIds.h"
#include "model/ProfileFile.h"
#include "model/StationFile.h"
#include "platform/base/MessageBox.h"

namespace {

struct CodeRange {
    int first;
    int last;
};

// The section a kind's files may carry instead of its own: files written before (the valve
// drivers' common kind text, the class names of 6X03 and 6X04), or by a module-data dialog that
// names another kind's section (the binary outputs' groups' "Relay, 2 Ch", the four-channel
// transmitter supplies' and output isolators' one-channel kind text).
struct OtherSection {
    UINT id = 0;                   // the section's text, or 0 and
    const char* name = nullptr;    // the section's name (nullptr: none)
};
constexpr OtherSection kValveDriverKindText{61262};
constexpr OtherSection kRelayKindText{61600};
// The transmitter supplies' and the output isolators' module-data dialogs name the one-channel
// kind's section for every variant of their family.
constexpr OtherSection kTransmitterSupplyDialog{61300};
constexpr OtherSection kOutputIsolatorDialog{61400};

struct MirexKind {
    CodeRange codes[4];  // unused places stay {0, 0}
    const char* ext;
    UINT filterId;
    UINT sectionId;  // the section's text (0: the empty section name)
    OtherSection other{};
};

// One row per kind; a range {a, a} is a single code. Type code 0 has no kind.
const MirexKind kKinds[] = {
    {{{1001, 1001}, {1101, 1101}, {1201, 1201}, {1301, 1301}}, "m11", 63100, 61101},
    {{{1002, 1002}, {1102, 1102}, {1202, 1202}, {1302, 1302}}, "m12", 63101, 61104},
    {{{1003, 1003}, {1103, 1103}, {1203, 1203}, {1303, 1303}}, "m13", 63102, 61107},
    {{{1008, 1008}, {1108, 1108}, {1208, 1208}, {1308, 1308}}, "m18", 63120, 61110},
    {{{2101, 2101}, {2201, 2201}}, "m21", 63103, 61213, kValveDriverKindText},
    {{{2002, 2002}, {2102, 2102}, {2202, 2202}}, "m22", 63108, 61216, kValveDriverKindText},
    {{{2103, 2103}, {2203, 2203}}, "m23", 63109, 61218, kValveDriverKindText},
    {{{2104, 2104}, {2204, 2204}}, "m24", 63110, 61220, kValveDriverKindText},
    {{{2105, 2105}, {2205, 2205}}, "m25", 63111, 61222, kValveDriverKindText},
    {{{2106, 2106}, {2206, 2206}}, "m26", 63112, 61224, kValveDriverKindText},
    {{{2107, 2107}, {2207, 2207}}, "m27", 63113, 61226, kValveDriverKindText},
    {{{2108, 2108}, {2208, 2208}}, "m28", 63114, 61228, kValveDriverKindText},
    {{{2109, 2109}, {2209, 2209}}, "m29", 63115, 61230, kValveDriverKindText},
    {{{2110, 2110}, {2210, 2210}}, "m2a", 63116, 61232, kValveDriverKindText},
    {{{2111, 2111}, {2211, 2211}}, "m2b", 63117, 61234, kValveDriverKindText},
    {{{2112, 2112}, {2212, 2212}}, "m2c", 63118, 61236, kValveDriverKindText},
    {{{2113, 2113}, {2213, 2213}}, "m2d", 63119, 61238, kValveDriverKindText},
    {{{3002, 3002}, {3101, 3103}, {3201, 3203}, {3302, 3302}}, "m31", 63104, 61300},
    {{{3004, 3005}, {3104, 3105}, {3204, 3205}, {3304, 3305}}, "m35", 63127, 61312, kTransmitterSupplyDialog},
    {{{4002, 4002}, {4101, 4103}, {4201, 4203}, {4302, 4302}}, "m41", 63105, 61400},
    {{{4004, 4005}, {4104, 4105}, {4204, 4205}, {4304, 4305}}, "m45", 63128, 61412, kOutputIsolatorDialog},
    {{{5001, 5001}, {5101, 5101}, {5201, 5201}}, "m51", 63106, 61530},
    {{{5002, 5002}, {5102, 5102}, {5202, 5202}}, "m52", 63121, 61533},
    {{{5004, 5004}, {5104, 5104}, {5204, 5204}}, "m54", 63129, 61539},
    {{{5005, 5005}, {5105, 5105}, {5205, 5205}}, "m55", 63130, 61542},
    {{{5006, 5006}, {5106, 5106}, {5206, 5206}}, "m56", 63125, 61545},
    {{{6101, 6101}, {6301, 6301}}, "m61", 63107, 61600},
    // The kinds 6X03 and 6X04 have no kind text: the empty section name (files written before
    // carry the class name).
    {{{6003, 6003}, {6103, 6103}, {6203, 6203}}, "m63", 63131, 0, {0, "CModulBinOutB"}},
    {{{6004, 6004}, {6104, 6104}, {6204, 6204}}, "m64", 63132, 0, {0, "CModulBinOutC"}},
    {{{6005, 6005}, {6105, 6105}, {6305, 6305}}, "m65", 63122, 61657},
    {{{6006, 6006}, {6106, 6106}, {6306, 6306}}, "m66", 63126, 61660},
    {{{6008, 6008}, {6108, 6108}, {6208, 6208}, {6308, 6308}}, "m68", 63124, 61618},
    {{{6010, 6015}, {6110, 6115}, {6210, 6215}}, "m6x", 63133, 61633, kRelayKindText},
};

CString Load(UINT id) {
    CString text;
    if (id != 0) {
        text.LoadString(id);
    }
    return text;
}

const MirexKind* FindKind(int typeCode) {
    for (const MirexKind& kind : kKinds) {
        for (const CodeRange& range : kind.codes) {
            if (range.first != 0 && typeCode >= range.first && typeCode <= range.last) return &kind;
        }
    }
    return nullptr;
}

}  // namespace

namespace model {

CModulFileInfo GetModulFileInfo(int typeCode) {
    const MirexKind* kind = FindKind(typeCode);
    if (kind == nullptr) return CModulFileInfo{};
    return CModulFileInfo{kind->ext, CString("*.") + kind->ext, Load(kind->filterId), Load(kind->sectionId)};
}

CModulFileInfo GetBinOutDialogFileInfo(int typeCode) {
    struct Row {
        const char* ext;
        UINT filterId;
        UINT sectionId;
    };
    Row row{"m61", 0, 0};
    switch (const int v = typeCode % 100) {
        case 1: row = {"m61", 63107, 61600}; break;
        case 5: row = {"m65", 63122, 61657}; break;
        case 6: row = {"m66", 63126, 61660}; break;
        case 8: row = {"m68", 63124, 61618}; break;
        default:
            if (v >= 10 && v <= 15) row = {"m6x", 63133, kRelayKindText.id};
            break;
    }
    return CModulFileInfo{row.ext, CString("*.") + row.ext, Load(row.filterId), Load(row.sectionId)};
}

bool IsSameModulFileKind(int typeCode, int otherCode) {
    const MirexKind* kind = FindKind(typeCode);
    return kind != nullptr && kind == FindKind(otherCode);
}

namespace {

// The sections a module file of the kind of the type code may hold its parameters in.
std::vector<CString> KindSections(int typeCode) {
    const MirexKind* kind = FindKind(typeCode);
    if (kind == nullptr) return {};
    std::vector<CString> sections{GetModulFileInfo(typeCode).m_strSection};
    if (kind->other.id != 0) sections.push_back(Load(kind->other.id));
    if (kind->other.name != nullptr) sections.push_back(kind->other.name);
    return sections;
}

}  // namespace

std::optional<CString> FindModulFileSection(CProfileFile& file, int typeCode) {
    for (const CString& section : KindSections(typeCode)) {
        const int device = file.GetFileInt(section, Load(ids::kKeyDevice), 0);
        if (device > 0 && IsSameModulFileKind(device, typeCode)) return section;
    }
    return std::nullopt;
}

bool IsModulFileOfKind(CProfileFile& file, int typeCode) { return FindModulFileSection(file, typeCode).has_value(); }

bool CheckModulFile(CProfileFile& file, int typeCode, HWND owner, CString* section) {
    constexpr UINT kWrongModulFile = 64905;
    if (!file.LoadFile()) {
        // A pipe, a device, a folder or a file the user may not read: the file itself failed,
        // and the message gives the system's reason.
        CMirexFile::ShowOpenFailure(file.GetFileName());
        return false;
    }
    // A byte-order mark or a CR alone would hide the section, a NUL byte or a cut inside the last
    // line end a value there (and it would be saved so), and the second copy of a section or key
    // would never be read.
    const TextShape shape(file);
    if (const CString fault = IniFileFault(file, shape); !fault.IsEmpty()) {
        ShowErrorInFile(owner, file.GetFileName(), fault);
        return false;
    }
    if (const std::optional<CString> found = FindModulFileSection(file, typeCode)) {
        // Maybe cut at a line end (the section holds only the first keys its module writes), or
        // written by another writer: loaded, and the user told which keys take their defaults.
        if (const CString defaulted = ModulFileDefaultedKeys(file, shape, *found); !defaulted.IsEmpty()) {
            ShowDefaultedKeys(owner, file.GetFileName(), defaulted);
        }
        if (section != nullptr) *section = *found;
        return true;
    }
    // The kind's section without "Device": cut right after its header.
    for (const CString& kindSection : KindSections(typeCode)) {
        if (!file.HasSection(kindSection)) continue;
        if (const CString cut = MissingKeysPlace(file, shape, kindSection, {Load(ids::kKeyDevice)}); !cut.IsEmpty()) {
            ShowErrorInFile(owner, file.GetFileName(), cut);
            return false;
        }
    }
    CString code;
    code.Format("%d", typeCode);
    const CString name = file.GetFileName();
    const LPCTSTR args[] = {name.GetString(), code.GetString()};
    CString message;
    AfxFormatStrings(message, Load(kWrongModulFile), args, 2);
    MessageBox(owner, message, Load(model::ids::kCaptionError), MB_OK | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    return false;
}

void LoadModulFileKeepingPlace(CModul& modul, const CString& section) {
    const int slot = modul.GetSlot();
    const int offsetIn = modul.GetMapOffsetIn();
    const int offsetOut = modul.GetModbusAdressOut();
    modul.LoadCommonFromStationFile(section, 0);
    modul.SetSlot(slot);
    modul.SetMapOffsetIn(offsetIn);
    modul.SetMapOffsetOut(offsetOut);
}

}  // namespace model
