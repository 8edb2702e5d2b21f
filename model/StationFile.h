#pragma once
// Station files, the project file and the station text file: the string ids of their sections,
// keys and messages, a profile file of its own for one load or save, and the file-level
// operations of the station text export and import that the views and the DTM object call.
//
// The station's own parts of these files are members of CModulList (ModulListFiles.cpp,
// ModulListFilesText.cpp) and of CStationList (StationFileProject.cpp).
//
// Station file (*.rsx), INI-style, Windows-1252, CR LF (see MirexFile.h):
//   [INFORMATION]  Number of Modules, App.-Modes, Zun Remote I/O, Redundancy, Zun-PowerSupply,
//                  File version, Firmware version, PIC version (written in this order;
//                  "FieldBus" is an older form of "Zun Remote I/O", read only)
//   [MODUL1]       the comm unit's keys (CModul::SaveCommonToStationFile)
//   [MODUL2] ...   one section per further module in list order
// Project file (*.prj): [INFORMATION] "Anzahl Stationen" = n, "Station0" .. "Station<n-1>" =
// the file titles of the station files, which lie beside the project file with ".rsx".
// Station text file: the header line (CModFile::WriteStationHeader) and one record per module
// in list order, comm unit first.

#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "model/ProfileFile.h"
#include "platform/base/CString.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Types.h"
#include "platform/com/ComTypes.h"

class CModul;
class CModulList;

namespace model {

namespace ids {

// Files, messages and captions.
constexpr UINT kDefinitionFileName = 62003;  // "qnet.def"
constexpr UINT kProgramLanguage = 62019;     // the program's language code as hexadecimal text
constexpr UINT kFileNotOpened = 62124;       // %s the path
constexpr UINT kWrongSeparator = 62186;      // %1 the separator found
constexpr UINT kEmptyTextFile = 64921;       // %1 the path
constexpr UINT kErrorInFile = 62187;
constexpr UINT kCaptionError = 62190;
constexpr UINT kLowerFirmwareFile = 62315;  // %1 the file's firmware major
// File dialog filters.
constexpr UINT kFilterTextFiles = 63151;
constexpr UINT kFilterStationFiles = 63152;
constexpr UINT kFilterProjectFiles = 63154;
// Sections and keys.
constexpr UINT kSectionInformation = 63200;
constexpr UINT kSectionModul = 63201;  // + the running number from 1
constexpr UINT kKeyFileVersion = 63202;
constexpr UINT kKeyFirmwareVersion = 63203;
constexpr UINT kKeyPicVersion = 63204;
constexpr UINT kKeyStation = 63205;       // "Station%1", %1 from 0
constexpr UINT kKeyStationCount = 63206;  // "Anzahl Stationen"
constexpr UINT kKeyNumberOfModules = 63218;
constexpr UINT kKeyZunRemote = 63417;
constexpr UINT kKeyRedundancy = 63418;
constexpr UINT kKeyZunPowerSupply = 63419;
constexpr UINT kKeyFieldBus = 63421;

}  // namespace ids

// Limits of what a station or project file may hold.
constexpr int kMaxProjectStations = 120;
constexpr int kMaxStationModules = 2 + 48;  // two comm units and 48 slots

// The program-wide texts as the string table holds them (empty for an unknown id).
CString LoadFileText(UINT id);

// A profile file of its own for one load or save: while the object lives it is the program's
// current profile file (model::g_profileFile) and names `path`; the file installed before is
// current again afterwards, with its cache untouched.
class ScopedProfileFile {
public:
    explicit ScopedProfileFile(const CString& path);
    ScopedProfileFile(const ScopedProfileFile&) = delete;
    ScopedProfileFile& operator=(const ScopedProfileFile&) = delete;

    CProfileFile& File() { return m_file; }

private:
    CProfileFile m_file;
    plat::ScopedInstall<CProfileFile> m_install{g_profileFile, m_file};
};

// Path pieces (both '/' and '\\' end a folder).
// The folder of the path including its last separator; empty without one.
CString PathFolder(const CString& path);
// The file name without folder and extension ("plant" for "/data/plant.rsx").
CString PathTitle(const CString& path);
// The path with the extension of its file name replaced by `extension` (".xpt"), or with it
// appended when the file name has none.
CString ReplacePathExtension(const CString& path, const char* extension);
// The longest file name a station file of a project may have (the name and ".rsx" in the 255
// bytes a file name can have).
constexpr int kMaxFileNameBytes = 251;
// A plain file name: not empty, no folder separators, not "." or "..", no control characters,
// at most kMaxFileNameBytes bytes.
bool IsPlainFileName(const CString& name);
// The text for a message or trace: a text longer than maxBytes is cut there (at a character's
// start) and ends with "...".
CString CutForMessage(const CString& text, int maxBytes = 80);

// The slots the I/O modules of a station fill, each with the place (a line, a section, a
// position in the list) of the module that fills it first.
class SlotFill {
public:
    // Fills the module's slots (both of a two-slot module): the first of them that a module taken
    // before fills (`filledBy` then holds that module's place), or -1 when none is filled yet.
    int Take(const CModul& modul, int place, int& filledBy);
    // The same for `width` slots from `first`.
    int Take(int first, int width, int place, int& filledBy);

private:
    std::map<int, int> m_places;
};

// The slot `slot` breaks the station's rule for the module: "comm unit in slot 3" (comm units
// stand in slot 0), "module 1101 in slot 0, outside the slots 1 to 48" (an I/O module fills
// slots 1 to `slotCount`, both of a two-slot module); empty when it keeps it.
CString SlotFault(const CModul& modul, int slot, int slotCount);
// What broke a rule of a station read from a file: the text for the trace (empty when every
// rule holds), the module that broke it (nullptr when the station as a whole did) and, when two
// modules fill one slot, that slot (else -1).
struct StagedProblem {
    CString what;
    const CModul* modul = nullptr;
    int slot = -1;
};

// The rules every station read from a file must keep, checked on the modules built from it
// before the station takes them: at least one and at most 2 + 48 modules, a comm unit at the
// head and at most one more right behind it (marked as the redundant unit), comm units in slot 0, every I/O module within the
// comm unit's slots (both slots of a two-slot module), no slot filled by two modules (the later
// module in list order breaks it).
StagedProblem CheckStagedStation(const CModulList& staged);

// The name of a station file's module section: "MODUL" and the number (from 1).
CString ModulSectionName(int number);
// The place of a module section in the messages: "section MODUL4", or with the slot that two
// modules fill "slot 3 (section MODUL4)".
CString StationFilePlace(int section, int slot = -1);
// The last line of an INI-style text that holds more than blanks, with the section it stands in
// (the one it names, for a header line); a cut at a line end leaves the text ending there.
struct TextEnd {
    std::string_view line;
    std::optional<std::string_view> section;  // nullopt above the first header
    bool header = false;
};
// The shape of an INI-style text (lines end at CR LF, LF or a CR alone), taken in one walk over
// it: every check of a file read asks the shape instead of reading the text again.
class TextShape {
public:
    // The loaded file's text (the shape keeps a copy).
    explicit TextShape(CProfileFile& file);
    // A text that outlives the shape.
    explicit TextShape(std::string_view text);
    TextShape(const TextShape&) = delete;
    TextShape& operator=(const TextShape&) = delete;

    // A section of the text: its name and its keys (the lines with a "=" below its header) in
    // their order.
    struct Section {
        std::string_view name;
        std::vector<std::string_view> keys;
    };
    std::string_view Text() const { return m_text; }
    // The sections in text order (one that comes twice is there twice).
    const std::vector<Section>& Sections() const { return m_sections; }
    // The keys of the section `section` (of each copy of it) in their order.
    std::vector<CString> Keys(std::string_view section) const;
    const TextEnd& End() const { return m_end; }
    // The offset of the first CR that ends a line alone (not followed by LF); npos for none.
    size_t LoneCr() const { return m_loneCr; }
    // The first section, or key of a section, that comes twice, as the place for the messages
    // ("section MODUL3 comes twice, in line 9 and line 30", "key \"TagNo\" comes twice in
    // section MODUL3, in line 12 and line 14"): only the first would be read. Empty when none
    // does.
    const CString& Repeat() const { return m_repeat; }

private:
    void Walk();

    const CString m_owned;
    std::string_view m_text;
    std::vector<Section> m_sections;
    TextEnd m_end;
    size_t m_loneCr = std::string_view::npos;
    CString m_repeat;
};
// Where the loaded station file of `count` modules was cut short: the module sections the
// count promises that are missing at its end, and a last line without its line end ("cut short
// in section MODUL3: sections MODUL4 to MODUL5 are missing"). A text that goes on behind the
// missing sections with a section the reader does not take ("[modul4]") was not cut there:
// "sections MODUL4 to MODUL5 are missing". Empty when the file is whole (a section missing
// before others, or one without "Device", is no cut: it holds no module).
CString StationFileCutPlace(CProfileFile& file, const TextShape& shape, int count);
// The loaded station file's station section is its text's last and lacks keys the program
// always writes there ("cut short in section INFORMATION: key \"Number of Modules\" and 7 more
// are missing"); empty otherwise.
CString InformationCutPlace(CProfileFile& file, const TextShape& shape);
// A cut at a line end that no honest file can show in the station's last module section
// (MODUL<count>, wherever it stands in the text, and the module section of the count that stands
// last in the text): the section is there without a "Device" key ("cut short in section MODUL5:
// key \"Device\" is missing"; every writer writes it first). Empty otherwise.
CString LastModulSectionFault(CProfileFile& file, const TextShape& shape, int count);
// A type code that is no number in a module section of the count ("section MODUL3: key
// \"Device\" holds \"abc\", no type code"): the module would be left out without a word. An
// empty value is a section without a module, as one without the key. Empty when every code is a
// number.
CString TypeCodeFault(CProfileFile& file, int count);
// The keys a cut at a line end may have taken from the station's module section that stands
// last in the text (of MODUL1 to MODUL<count>, in any order): its keys
// are exactly the first keys its module writes, in the writer's order, and the others are
// missing. A file of another writer (one that wrote fewer keys) may end so too, so the file is
// loaded and the user told which keys take their defaults. A section whose
// keys stray from that order (a key left out in the middle, keys of a later writer behind)
// could not end so by a cut and is not named. The place for the message ("section MODUL5:
// \"TagNo. K1\", \"TagNo. K2\", \"TagNo. K3\" and 42 more"); empty when nothing is named.
CString StationFileDefaultedKeys(CProfileFile& file, const TextShape& shape, int count);
CString StationFileDefaultedKeys(CProfileFile& file, int count);
// The same for the module file's section `section` (its module built without the Zun flag).
CString ModulFileDefaultedKeys(CProfileFile& file, const TextShape& shape, const CString& section);
// Tells the user that the file, loaded, may have been cut at a line end: "The file may have
// been cut short at a line end. What it holds is loaded; these keys take their defaults:" with
// the file and the place on a line of their own (a warning, caption "! Attention !").
void ShowDefaultedKeys(HWND parent, const CString& path, const CString& place);
// The module sections `numbers` of the count that hold no module the load can read (the reader
// passes them over), as the place for the message: "section MODUL3 is missing; section MODUL7:
// key \"Device\" is missing; section MODUL9: key \"Device\" holds \"0\"" (three named, then
// "; and 2 more").
CString LeftOutSectionsPlace(CProfileFile& file, const std::vector<int>& numbers);
// Tells the user in one warning (caption "! Attention !") that the station file was loaded
// without the modules of the sections `leftOut` names ("Not every module section of the file
// holds a module. What it holds is loaded; these sections are left out:") and with the keys
// `defaulted` names taking their defaults (as ShowDefaultedKeys), each followed by the file and
// the place on a line of their own; nothing when both are empty.
void ShowLoadedWithGaps(HWND parent, const CString& path, const CString& leftOut, const CString& defaulted);
// What makes the loaded station file of `count` modules unfit to load whole, as the place for
// the message; empty when it is fit:
//   - cut short (StationFileCutPlace);
//   - the station section standing last of the station's sections in the text (a section the
//     reader does not take may follow) and holding exactly the first keys the program writes
//     there, in their order ("FieldBus" standing for "Zun Remote I/O"), and not all of them:
//     what a cut at a line end leaves ("cut short in section INFORMATION: key \"Redundancy\"
//     and 4 more are missing"). No writer ends it so, and the station's modes, redundancy and
//     power supply would take 0 (a section whose keys stray from that order was edited, not
//     cut, and loads);
//   - a byte-order mark, a NUL byte or a CR alone (TextFormFault), e.g. "line 12 (section
//     MODUL3) holds a NUL byte": a value would end there and a header holding one names no
//     section, so data would go without a word;
//   - a section name that comes twice ("section MODUL3 comes twice, in line 9 and line 30"):
//     the second copy would never be read;
//   - a key twice in a section (TextShape::Repeat);
//   - a module section behind the count ("section MODUL5, beyond the 4 modules of \"Number of
//     Modules\""): its module would never be read;
//   - a type code that is no number (TypeCodeFault);
//   - the last module section without "Device" (LastModulSectionFault);
//   - the last module section holding the first keys its module writes and no more (a cut at a
//     line end, StationFileDefaultedKeys) with a module section of the count behind it, which
//     no writer puts there ("cut short in section MODUL5: section MODUL2 stands behind it").
CString StationFileFault(CProfileFile& file, const TextShape& shape, int count);
CString StationFileFault(CProfileFile& file, int count);
// The first NUL byte of an INI-style or text file's text, as the place for the messages: "line
// 12 holds a NUL byte", with " (section MODUL3)" behind the line when `sections` is set and a
// section header stands above it. Empty without a NUL byte.
CString NulBytePlace(std::string_view text, bool sections);
// What in the text of a file read (as the file classes hold it) keeps it from being read whole,
// as the place for the messages; empty when nothing does:
//   - a byte-order mark at its start ("line 1 begins with a UTF-8 byte-order mark (bytes EF BB
//     BF)"): the first header or field would not be found;
//   - a NUL byte (NulBytePlace): a value or a field would end there;
//   - with `sections` (the INI-style files, whose shape is given), a CR alone as a line end
//     ("line 4 (section MODUL2) ends with a CR byte alone, not with CR LF"): the lines behind it
//     would run into one.
// The first of them in the text is named.
CString TextFormFault(std::string_view text, bool sections);
CString TextFormFault(const TextShape& shape);
// What keeps the loaded INI-style file (a module file, a project file, the definition file) from
// being read whole, as the place for the messages: a byte-order mark, a NUL byte or a CR alone
// (TextFormFault), a last line cut inside ("cut short inside line 7 (section X)"), a section or a
// key twice (TextShape::Repeat).
// Empty when none does.
CString IniFileFault(CProfileFile& file, const TextShape& shape);
// What the definition file is loaded for: its defaults read, or a kind's defaults saved into it.
enum class DefinitionUse { Read, Save };
// Loads the definition file (the defaults of every kind, "qnet.def" in the settings folder) that
// `file` names. TRUE when it is read whole, or when it is not there (no defaults saved yet).
// FALSE after a message when it is there but cannot be read (62611 with the system's reason) or
// is damaged (62187 with the place IniFileFault names): nothing is taken from it, and it is not
// to be written over. A last section that may be cut at a line end (ModulFileDefaultedKeys) is
// read and told (ShowDefaultedKeys); for a save it is refused ("The file may have been cut short
// at a line end; these keys are missing. The default data were not saved into it:" with the file
// and the place), since a section written behind it would hide the cut from every later load.
BOOL LoadDefinitionFile(CProfileFile& file, HWND parent, DefinitionUse use = DefinitionUse::Read);
// The keys a module writes into its section of a station or module file, in their order (its
// own writer, run into a scratch text: the keys may depend on what it holds).
std::vector<CString> WrittenKeys(CModul& modul);
// The keys of `keys` (in their writer's order) that the loaded file's section lacks, as the
// place for the messages: "cut short in section MODUL5: key \"Active\" is missing" or "... key
// \"Active\" and 7 more are missing" when the text ends in the section right before the first
// of them (at its header, or at the key before it in `keys`: a cut at a line end), else
// "section MODUL5: key ..." (the section goes on behind the gap). Empty when none is missing.
CString MissingKeysPlace(CProfileFile& file, const TextShape& shape, const CString& section,
                         const std::vector<CString>& keys);

// Writes the station text file: the header line and every module's record (layout 0, or 2 with
// the "Enable DP Frame" bit). The old file stays when writing fails (model::FileException) and
// when a text field holds the separator, CR or LF, or a character Windows-1252 has no byte for
// (model::TextFieldException, naming the slot and the field: the export writes no file at all).
void ExportStationText(CModulList& station, const CString& path, char separator, int layout);

// Reads a station text file into the station (CModulList::ImportFromTextFile with `setting`).
// An empty path does nothing and answers S_OK. A file that cannot be read (message 62124), one
// that holds nothing but blanks and line ends (message 64921 naming it) or whose first byte is
// not the separator (message 62186 with the file's path on a line of its own; caption 62190
// for all three) answers E_FAIL, as does one holding a NUL byte (62187 naming the file and the
// line: a field would end there) and an import the station refused (its message names the
// file, the line and why); the station is then unchanged. In frame operation a failed
// write of the imported station into the frame's store answers the store's code.
HRESULT ImportStationText(CModulList& station, HWND parent, const CString& path, char separator, int setting);

// "Error detected in the file.\nLoading will be interrupted !" (62187, caption 62193) with the
// file's path on a line of its own, followed by ", " and the place in the file when one is
// given ("slot 3 (section MODUL4)", "line 4: the record has no line end").
void ShowErrorInFile(HWND parent, const CString& path, const CString& place);
// The file's path followed by ", " and the place when one is given, as the messages name them.
CString FilePlace(const CString& path, const CString& place);
// The place of a line for those messages: "line N", or empty for 0.
CString LinePlace(int line);

}  // namespace model
