// Station files and station text files: the profile file of one load or save, path pieces, the
// rules of a station read from a file, and the file level of the text export and import.
#include "model/StationFile.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>

#include "model/ModFile.h"
#include "model/Modul.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStringIds.h"
#include "platform/base/CodePage.h"
#include "platform/base/IniText.h"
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

int SlotFill::Take(const CModul& modul, int place, int& filledBy) {
    return Take(modul.GetSlot(), modul.GetWidth(), place, filledBy);
}

int SlotFill::Take(int first, int width, int place, int& filledBy) {
    const int last = first + std::max(width, 1) - 1;
    for (int slot = first; slot <= last; ++slot) {
        if (const auto [at, added] = m_places.emplace(slot, place); !added) {
            filledBy = at->second;
            return slot;
        }
    }
    return -1;
}

CString SlotFault(const CModul& modul, int slot, int slotCount) {
    CString what;
    if (CModulList::IsCommUnit(&modul)) {
        if (slot != 0) what.Format("comm unit in slot %d", slot);
    } else if (slot < 1 || slot + modul.GetWidth() - 1 > slotCount) {
        what.Format("module %s in slot %d, outside the slots 1 to %d", modul.GetDevice().GetString(), slot, slotCount);
    }
    return what;
}

StagedProblem CheckStagedStation(const CModulList& staged) {
    StagedProblem problem;
    if (staged.IsEmpty()) {
        problem.what = "no module";
        return problem;
    }
    if (staged.GetCount() > kMaxStationModules) {
        problem.what.Format("%d modules", int(staged.GetCount()));
        return problem;
    }
    const CModul0* unit = staged.GetCommUnit();
    if (unit == nullptr) {
        problem.what = "the first module is no comm unit";
        problem.modul = staged.GetHead();
        return problem;
    }
    const int slotCount = unit->GetSlotCount();
    SlotFill filled;
    int index = 0;
    for (POSITION pos = staged.GetHeadPosition(); pos != nullptr; ++index) {
        const CModul* modul = staged.GetNext(pos);
        const int slot = modul->GetSlot();
        if (CModulList::IsCommUnit(modul)) {
            if (index > 1) {
                problem.what.Format("comm unit %s behind the modules (position %d)", modul->GetDevice().GetString(),
                                    index + 1);
                problem.modul = modul;
                return problem;
            }
            if (CString what = SlotFault(*modul, slot, slotCount); !what.IsEmpty()) {
                problem.what = what;
                problem.modul = modul;
                return problem;
            }
            if (index == 1 && !modul->IsRedundant()) {
                // Two primary units: both would count their load and claim the station.
                problem.what.Format("a second comm unit %s, not marked as the redundant unit", modul->GetDevice().GetString());
                problem.modul = modul;
                return problem;
            }
            continue;
        }
        if (CString what = SlotFault(*modul, slot, slotCount); !what.IsEmpty()) {
            problem.what = what;
            problem.modul = modul;
            return problem;
        }
        int other = 0;
        if (const int twice = filled.Take(*modul, index, other); twice >= 0) {
            problem.what.Format("module %s in slot %d fills slot %d, which the module at position %d fills",
                                modul->GetDevice().GetString(), slot, twice, other + 1);
            problem.modul = modul;
            problem.slot = twice;
            return problem;
        }
    }
    return problem;
}

// ---- the station file ---------------------------------------------------------------------------

CString ModulSectionName(int number) {
    CString section;
    section.Format("%s%d", LoadFileText(ids::kSectionModul).GetString(), number);
    return section;
}

CString StationFilePlace(int section, int slot) {
    CString place;
    if (slot >= 0) {
        place.Format("slot %d (section %s)", slot, ModulSectionName(section).GetString());
    } else {
        place = "section " + ModulSectionName(section);
    }
    return place;
}

namespace {

// The number of a module section's name ("MODUL12" gives 12), or 0 for any other name.
int ModulSectionNumber(std::string_view name) {
    const CString prefix = LoadFileText(ids::kSectionModul);
    if (name.size() <= size_t(prefix.GetLength()) || name.substr(0, size_t(prefix.GetLength())) != prefix.View()) return 0;
    int number = 0;
    for (const char c : name.substr(size_t(prefix.GetLength()))) {
        if (c < '0' || c > '9' || number > 9999) return 0;
        number = number * 10 + (c - '0');
    }
    return number;
}

}  // namespace

// ---- the shape of a text ------------------------------------------------------------------------

TextShape::TextShape(CProfileFile& file) : m_owned(file.GetMirexFile().GetText()), m_text(m_owned.View()) { Walk(); }

TextShape::TextShape(std::string_view text) : m_text(text) { Walk(); }

void TextShape::Walk() {
    plat::IniRepeats repeats;
    plat::ForEachIniLine(m_text, true, [&](const plat::IniLine& line) {
        if (line.end == plat::IniLineEnd::CrAlone && m_loneCr == std::string_view::npos) {
            m_loneCr = line.begin + line.text.size();
        }
        const auto name = plat::IniHeaderName(line.text);
        if (name) m_sections.push_back({*name, {}});
        if (line.text.find_first_not_of(" \t") != std::string_view::npos) {
            m_end = {line.text, m_sections.empty() ? std::nullopt : std::optional(m_sections.back().name),
                     name.has_value()};
        }
        if (name) {
            if (const int first = m_repeat.IsEmpty() ? repeats.Section(*name, line.number) : 0; first != 0) {
                m_repeat.Format("section %s comes twice, in line %d and line %d", CString(*name).GetString(), first,
                                line.number);
            }
            return true;
        }
        const auto key = plat::IniKeyName(line.text);
        if (m_sections.empty() || !key) return true;
        Section& section = m_sections.back();
        section.keys.push_back(*key);
        // The reads take no key from a line that begins with "[".
        if (m_repeat.IsEmpty() && !line.text.starts_with('[')) {
            if (const int first = repeats.Key(*key, line.number); first != 0) {
                m_repeat.Format("key \"%s\" comes twice in section %s, in line %d and line %d", CString(*key).GetString(),
                                CString(section.name).GetString(), first, line.number);
            }
        }
        return true;
    });
}

std::vector<CString> TextShape::Keys(std::string_view section) const {
    std::vector<CString> keys;
    for (const Section& each : m_sections) {
        if (each.name != section) continue;
        for (const std::string_view key : each.keys) keys.emplace_back(key);
    }
    return keys;
}

CString StationFileCutPlace(CProfileFile& file, const TextShape& shape, int count) {
    int present = count;
    while (present > 0 && !file.HasSection(ModulSectionName(present))) --present;
    const bool cutInLine = file.GetMirexFile().EndsInsideALine();
    if (present == count && !cutInLine) return CString();
    // A cut ends the text inside the station's own sections; a text that goes on behind the gap
    // (a section whose name the reader does not take, as "[modul4]") was not cut there.
    const std::optional<std::string_view> end = shape.End().section;
    const int endNumber = end ? ModulSectionNumber(*end) : 0;
    const bool cut =
        cutInLine || (end && (*end == LoadFileText(ids::kSectionInformation).View() || (endNumber >= 1 && endNumber <= present)));
    CString place(cut ? "cut short" : "");
    if (cutInLine && present > 0 && end) place += " in section " + CString(*end);
    if (present < count) place += cut ? ": " : "";
    if (present + 1 == count) place += "section " + ModulSectionName(count) + " is missing";
    if (present + 1 < count) {
        place += "sections " + ModulSectionName(present + 1) + " to " + ModulSectionName(count) + " are missing";
    }
    return place;
}

namespace {

// The place of the byte at `offset`: "line 12", and with `sections` (lines end at a CR too)
// " (section NAME)" behind it, or " (a section's header)" for a header line; no section above
// the first header.
CString LineAndSection(std::string_view text, size_t offset, bool sections) {
    CString place;
    std::optional<std::string_view> section;
    plat::ForEachIniLine(text, sections, [&](const plat::IniLine& line) {
        if (offset > line.begin + line.text.size()) {
            if (const auto name = plat::IniHeaderName(line.text)) section = name;
            return true;
        }
        place.Format("line %d", line.number);
        if (sections && line.text.starts_with('[')) {
            place += " (a section's header)";
        } else if (sections && section) {
            place += " (section " + CString(*section) + ")";
        }
        return false;
    });
    return place;
}

// TextFormFault with the first CR alone at `cr` (npos for none).
CString FormFault(std::string_view text, bool sections, size_t cr) {
    // As the file classes read them: each byte a Windows-1252 character.
    if (const char* mark = plat::IniByteOrderMark(text, true)) return CString("line 1 begins with ") + mark;
    const size_t nul = text.find('\0');
    if (cr == std::string_view::npos || nul < cr) return NulBytePlace(text, sections);
    return LineAndSection(text, cr, true) + " ends with a CR byte alone, not with CR LF";
}

// The place of keys missing from a section: "section S: key \"K\" is missing", or "... key
// \"K\" and 3 more are missing" for `count` keys from `first` on, behind "cut short in " when
// the text was cut there.
CString KeysMissingPlace(bool cut, const CString& section, const CString& first, size_t count) {
    CString place;
    place.Format("%ssection %s: key \"%s\"", cut ? "cut short in " : "", section.GetString(), first.GetString());
    if (count == 1) return place + " is missing";
    CString more;
    more.Format(" and %d more are missing", int(count) - 1);
    return place + more;
}

}  // namespace

CString NulBytePlace(std::string_view text, bool sections) {
    const size_t nul = text.find('\0');
    if (nul == std::string_view::npos) return CString();
    return LineAndSection(text, nul, sections) + " holds a NUL byte";
}

CString TextFormFault(std::string_view text, bool sections) {
    if (!sections) return FormFault(text, false, std::string_view::npos);
    const TextShape shape(text);
    return TextFormFault(shape);
}

CString TextFormFault(const TextShape& shape) { return FormFault(shape.Text(), true, shape.LoneCr()); }

CString IniFileFault(CProfileFile& file, const TextShape& shape) {
    if (CString form = TextFormFault(shape); !form.IsEmpty()) return form;
    // Cut inside its last line: the value there lost its end, and the keys after it are missing.
    if (file.GetMirexFile().EndsInsideALine()) {
        return "cut short inside " + LineAndSection(shape.Text(), shape.Text().size() - 1, true);
    }
    return shape.Repeat();
}

BOOL LoadDefinitionFile(CProfileFile& file, HWND parent, DefinitionUse use) {
    if (!file.LoadFile()) {
        std::error_code error;
        if (!std::filesystem::exists(file.GetFileName().Str(), error)) return TRUE;
        CMirexFile::ShowOpenFailure(file.GetFileName());
        return FALSE;
    }
    const TextShape shape(file);
    const CString fault = IniFileFault(file, shape);
    if (!fault.IsEmpty()) {
        ShowErrorInFile(parent, file.GetFileName(), fault);
        return FALSE;
    }
    // Each kind's section is written whole: a last one holding only the first keys its module
    // writes may be cut at a line end (the kinds behind it are then missing, as kinds whose
    // defaults were never saved are). One that ends right after its header lost "Device", which
    // every kind writes first: nothing tells whose defaults it held.
    const TextEnd& end = shape.End();
    if (end.header) {
        ShowErrorInFile(parent, file.GetFileName(),
                        MissingKeysPlace(file, shape, CString(*end.section), {LoadFileText(ids::kKeyDevice)}));
        return FALSE;
    }
    if (!end.section) return TRUE;
    const CString defaulted = ModulFileDefaultedKeys(file, shape, CString(*end.section));
    if (defaulted.IsEmpty()) return TRUE;
    if (use == DefinitionUse::Read) {
        ShowDefaultedKeys(parent, file.GetFileName(), defaulted);
        return TRUE;
    }
    // A section saved behind the cut would leave it in the middle of the file, where no later
    // load sees it: the keys it lost would be gone for good.
    TraceMessage(5, nullptr, 0, "'%s': %s missing, default data not saved\r\n", file.GetFileName().GetString(),
                 defaulted.GetString());
    MessageBox(parent,
               "The file may have been cut short at a line end; these keys are missing. The default data were not "
               "saved into it:\n" +
                   FilePlace(file.GetFileName(), defaulted),
               LoadFileText(ids::kCaptionAttention), MB_OK | MB_ICONERROR);
    return FALSE;
}

std::vector<CString> WrittenKeys(CModul& modul) {
    ScopedProfileFile scratch{CString()};
    modul.SaveCommonToStationFile("K");
    return TextShape(scratch.File()).Keys("K");
}

CString MissingKeysPlace(CProfileFile& file, const TextShape& shape, const CString& section,
                         const std::vector<CString>& keys) {
    // A value no file holds tells a missing key from an empty one.
    const char* const absent = "\n";
    std::vector<CString> missing;
    for (const CString& key : keys) {
        if (file.GetFileString(section, key, absent) == absent) missing.push_back(key);
    }
    if (missing.empty()) return CString();
    // Cut at a line end: the text ends in the section right before the first key missing.
    const size_t first = size_t(std::find(keys.begin(), keys.end(), missing[0]) - keys.begin());
    const TextEnd& end = shape.End();
    const bool cut = end.section && *end.section == section.View() &&
                     (first == 0 ? end.header : plat::IniKeyName(end.line) == keys[first - 1].View());
    return KeysMissingPlace(cut, section, missing[0], missing.size());
}

namespace {

// The module the section's "Device" builds, having read the section; nullptr when its type code
// builds none.
std::unique_ptr<CModulList> ModulOfSection(CProfileFile& file, const CString& section, BOOL zun, CModul*& modul) {
    auto scratch = std::make_unique<CModulList>();
    POSITION pos = nullptr;
    modul = scratch->CreateModul(file.GetFileInt(section, LoadFileText(ids::kKeyDevice), 0), pos, zun);
    // Only a probe of the keys its writer writes: what the module would tell of the section (a
    // default it takes) the load itself tells.
    const plat::SafeAnswersOnly quiet;
    if (modul != nullptr) modul->LoadCommonFromStationFile(section, 0);
    return scratch;
}

// The keys after the first ones its module writes that the section lacks, when its keys are
// exactly those first keys in the writer's order (what a cut at a line end leaves), as the place
// "section MODUL5: \"A\", \"B\", \"C\" and 4 more"; else empty.
CString DefaultedKeysPlace(CProfileFile& file, const TextShape& shape, const CString& section, BOOL zun) {
    CModul* modul = nullptr;
    const auto scratch = ModulOfSection(file, section, zun, modul);
    if (modul == nullptr) return CString();
    const std::vector<CString> written = WrittenKeys(*modul);
    const std::vector<CString> held = shape.Keys(section.View());
    if (held.size() >= written.size() || !std::equal(held.begin(), held.end(), written.begin())) return CString();
    constexpr size_t kNamed = 3;
    CString place = "section " + section + ": ";
    const size_t missing = written.size() - held.size();
    for (size_t i = 0; i < std::min(missing, kNamed); ++i) {
        if (i > 0) place += i + 1 == missing ? " and " : ", ";
        place += "\"" + written[held.size() + i] + "\"";
    }
    if (missing > kNamed) {
        CString more;
        more.Format(" and %d more", int(missing - kNamed));
        place += more;
    }
    return place;
}

BOOL ZunStationFile(CProfileFile& file) {
    const CString info = LoadFileText(ids::kSectionInformation);
    return file.GetFileInt(info, LoadFileText(ids::kKeyZunRemote), 0) != 0 ||
           file.GetFileInt(info, LoadFileText(ids::kKeyFieldBus), 0) != 0;
}

// The keys the program writes into the station section, in their order.
std::vector<CString> InformationKeys() {
    std::vector<CString> keys;
    for (const UINT id : {ids::kKeyNumberOfModules, ids::kKeyAppModes, ids::kKeyZunRemote, ids::kKeyRedundancy,
                          ids::kKeyZunPowerSupply, ids::kKeyFileVersion, ids::kKeyFirmwareVersion,
                          ids::kKeyPicVersion}) {
        keys.push_back(LoadFileText(id));
    }
    return keys;
}

// The station section as a cut at a line end leaves it, standing last of the station's sections
// (it and MODUL1 to MODUL<count>) in the text (see StationFileFault); empty otherwise.
CString InformationCutFault(const TextShape& shape, int count) {
    const CString info = LoadFileText(ids::kSectionInformation);
    std::string_view last;
    for (const TextShape::Section& section : shape.Sections()) {
        const int number = ModulSectionNumber(section.name);
        if (section.name == info.View() || (number >= 1 && number <= count)) last = section.name;
    }
    if (last != info.View()) return CString();
    const std::vector<CString> written = InformationKeys();
    const std::vector<CString> held = shape.Keys(info.View());
    if (held.size() >= written.size()) return CString();
    const CString zunRemote = LoadFileText(ids::kKeyZunRemote);
    const CString fieldBus = LoadFileText(ids::kKeyFieldBus);
    for (size_t i = 0; i < held.size(); ++i) {
        if (held[i] != written[i] && !(written[i] == zunRemote && held[i] == fieldBus)) return CString();
    }
    return KeysMissingPlace(true, info, written[held.size()], written.size() - held.size());
}

// The number of the module section of the count (MODUL1 to MODUL<count>) that stands last in the
// text, or 0 for none.
int LastModulSectionInText(const TextShape& shape, int count) {
    int last = 0;
    for (const TextShape::Section& section : shape.Sections()) {
        if (const int number = ModulSectionNumber(section.name); number >= 1 && number <= count) last = number;
    }
    return last;
}

}  // namespace

CString InformationCutPlace(CProfileFile& file, const TextShape& shape) {
    const std::optional<std::string_view> last = shape.End().section;
    const CString info = LoadFileText(ids::kSectionInformation);
    if (!last || CString(*last) != info) return CString();
    return MissingKeysPlace(file, shape, info, InformationKeys());
}

CString LastModulSectionFault(CProfileFile& file, const TextShape& shape, int count) {
    if (count < 1) return CString();
    for (const int number : {count, LastModulSectionInText(shape, count)}) {
        const CString section = ModulSectionName(number);
        if (number < 1 || !file.HasSection(section)) continue;
        if (CString place = MissingKeysPlace(file, shape, section, {LoadFileText(ids::kKeyDevice)}); !place.IsEmpty()) {
            return place;
        }
    }
    return CString();
}

CString TypeCodeFault(CProfileFile& file, int count) {
    const CString deviceKey = LoadFileText(ids::kKeyDevice);
    for (int number = 1; number <= count; ++number) {
        const CString section = ModulSectionName(number);
        const CString code = file.GetFileString(section, deviceKey, "");
        int value = 0;
        if (code.IsEmpty() || ParseFieldInt(code, value)) continue;
        CString place;
        place.Format("section %s: key \"%s\" holds \"%s\", no type code", section.GetString(), deviceKey.GetString(),
                     CutForMessage(code).GetString());
        return place;
    }
    return CString();
}

CString StationFileDefaultedKeys(CProfileFile& file, const TextShape& shape, int count) {
    const int last = LastModulSectionInText(shape, count);
    if (last < 1) return CString();
    return DefaultedKeysPlace(file, shape, ModulSectionName(last), ZunStationFile(file));
}

CString StationFileDefaultedKeys(CProfileFile& file, int count) {
    const TextShape shape(file);
    return StationFileDefaultedKeys(file, shape, count);
}

CString ModulFileDefaultedKeys(CProfileFile& file, const TextShape& shape, const CString& section) {
    return DefaultedKeysPlace(file, shape, section, FALSE);
}

void ShowDefaultedKeys(HWND parent, const CString& path, const CString& place) {
    ShowLoadedWithGaps(parent, path, CString(), place);
}

CString LeftOutSectionsPlace(CProfileFile& file, const std::vector<int>& numbers) {
    constexpr size_t kNamed = 3;
    const CString deviceKey = LoadFileText(ids::kKeyDevice);
    CString place;
    for (size_t i = 0; i < std::min(numbers.size(), kNamed); ++i) {
        const CString section = ModulSectionName(numbers[i]);
        const CString code = file.GetFileString(section, deviceKey, "\n");
        if (i > 0) place += "; ";
        if (!file.HasSection(section)) {
            place += "section " + section + " is missing";
        } else if (code == "\n") {
            place += "section " + section + ": key \"" + deviceKey + "\" is missing";
        } else {
            place += "section " + section + ": key \"" + deviceKey + "\" holds \"" + CutForMessage(code) + "\"";
        }
    }
    if (numbers.size() > kNamed) {
        CString more;
        more.Format("; and %d more", int(numbers.size() - kNamed));
        place += more;
    }
    return place;
}

void ShowLoadedWithGaps(HWND parent, const CString& path, const CString& leftOut, const CString& defaulted) {
    CString text;
    if (!leftOut.IsEmpty()) {
        TraceMessage(5, nullptr, 0, "'%s': %s, left out\r\n", path.GetString(), leftOut.GetString());
        text =
            "Not every module section of the file holds a module. What it holds is loaded; these sections are left "
            "out:\n" +
            FilePlace(path, leftOut);
    }
    if (!defaulted.IsEmpty()) {
        TraceMessage(5, nullptr, 0, "'%s': %s take their defaults\r\n", path.GetString(), defaulted.GetString());
        if (!text.IsEmpty()) text += "\n";
        text +=
            "The file may have been cut short at a line end. What it holds is loaded; these keys take their "
            "defaults:\n" +
            FilePlace(path, defaulted);
    }
    if (!text.IsEmpty()) MessageBox(parent, text, LoadFileText(ids::kCaptionAttention), MB_OK | MB_ICONWARNING);
}

CString StationFileFault(CProfileFile& file, const TextShape& shape, int count) {
    if (CString form = TextFormFault(shape); !form.IsEmpty()) return form;
    if (CString cut = StationFileCutPlace(file, shape, count); !cut.IsEmpty()) return cut;
    if (CString cut = InformationCutFault(shape, count); !cut.IsEmpty()) return cut;
    if (!shape.Repeat().IsEmpty()) return shape.Repeat();
    // The first module section behind the count, and the first module section of the count that
    // stands behind the last one (MODUL<count>).
    const CString last = ModulSectionName(count);
    std::optional<std::string_view> beyond;
    std::optional<std::string_view> behind;
    bool behindLast = false;
    for (const TextShape::Section& section : shape.Sections()) {
        const int number = ModulSectionNumber(section.name);
        if (number > count && !beyond) beyond = section.name;
        if (behindLast && number >= 1 && number < count && !behind) behind = section.name;
        behindLast = behindLast || section.name == last.View();
        if (beyond && behind) break;
    }
    if (beyond) {
        CString place;
        place.Format("section %s, beyond the %d modules of \"%s\"", CString(*beyond).GetString(), count,
                     LoadFileText(ids::kKeyNumberOfModules).GetString());
        return place;
    }
    if (CString code = TypeCodeFault(file, count); !code.IsEmpty()) return code;
    if (CString device = LastModulSectionFault(file, shape, count); !device.IsEmpty()) return device;
    // A last module section that ends where its writer goes on, with a module section of the
    // count behind it: no writer puts one there, so the text behind the cut came from elsewhere.
    if (behind && !DefaultedKeysPlace(file, shape, last, ZunStationFile(file)).IsEmpty()) {
        return "cut short in section " + last + ": section " + CString(*behind) + " stands behind it";
    }
    return CString();
}

CString StationFileFault(CProfileFile& file, int count) {
    const TextShape shape(file);
    return StationFileFault(file, shape, count);
}

// ---- the station text file ----------------------------------------------------------------------

void ExportStationText(CModulList& station, const CString& path, char separator, int layout) {
    CModFile file(path, CModFile::modeCreate | CModFile::modeReadWrite | CModFile::shareDenyNone, separator);
    file.RefuseBreakingText(true);
    file.WriteStationHeader();
    station.ExportToTextFile(&file, layout);
    file.Close();
}

CString FilePlace(const CString& path, const CString& place) { return place.IsEmpty() ? path : path + ", " + place; }

CString LinePlace(int line) {
    CString place;
    if (line > 0) place.Format("line %d", line);
    return place;
}

void ShowErrorInFile(HWND parent, const CString& path, const CString& place) {
    MessageBox(parent, LoadFileText(ids::kErrorInFile) + "\n" + FilePlace(path, place),
               LoadFileText(ids::kCaptionAttention), MB_OK | MB_ICONERROR);
}

HRESULT ImportStationText(CModulList& station, HWND parent, const CString& path, char separator, int setting) {
    if (path.IsEmpty()) return S_OK;
    CString buffer;
    try {
        CModFile file(path, CModFile::modeRead | CModFile::shareDenyNone, separator);
        file.ReadAll(buffer);
        if (CString(buffer).Trim().IsEmpty()) {
            // Nothing to import: no separator to name either.
            CString message;
            AfxFormatString1(message, ids::kEmptyTextFile, path);
            MessageBox(parent, message, LoadFileText(ids::kCaptionError), MB_OK | MB_ICONERROR);
            return E_FAIL;
        }
        if (const CString form = TextFormFault(buffer.View(), false); !form.IsEmpty()) {
            // A field would end at a NUL byte; a byte-order mark stands where the separator
            // belongs.
            ShowErrorInFile(parent, path, form);
            return E_FAIL;
        }
        if (buffer[0] != separator) {
            // The first character found, with the continuation bytes of its UTF-8 form.
            int length = 1;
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
        // The message gives the system's reason (Permission denied, No such file or directory).
        TraceMessage(5, nullptr, 0, "ImportStationText: %s\r\n", e.what());
        CMirexFile::ShowFileError(path, e.GetError());
        return E_FAIL;
    }
}

}  // namespace model
