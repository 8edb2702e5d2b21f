#pragma once
// The module file kinds: for each module type code the default extension, the proposed file
// name, the file dialog filter and the name of the one section a module file holds (the kind's
// text, taken exactly, trailing blanks included; for the kinds 6X03 and 6X04, which have no
// text, the empty name "[]"). A type code without a kind (the comm units included) has none of
// them. Files may carry another section: the class name for 6X03 and 6X04 and "Valve-Driver"
// for the valve drivers (files written before), "Relay, 2 Ch" for the groups 6X10 to 6X15 (the
// binary outputs' module-data dialog), the one-channel kind's "Transmitter Power Supply, Ex, min.
// 15V" and "Output Isolator, Ex, 800 Ohm" for the four-channel transmitter supplies and output
// isolators (their families' module-data dialogs name it for every variant); they load as well.

#include <optional>

#include "platform/base/CString.h"
#include "platform/base/MessageBox.h"

class CProfileFile;

// A value of four texts, copied by value.
struct CModulFileInfo {
    CString m_strDefExt;    // "m11"
    CString m_strFileName;  // "*.m11"
    CString m_strFilter;    // " Module 1X01 (*.m11) |*.m11| All Modules (*.m*) |*.m*||"
    CString m_strSection;   // "Switch Amplifier, Ex, 2 Ch "
};

class CModul;

namespace model {

// The kind of a type code; four empty texts for a type code without a kind.
CModulFileInfo GetModulFileInfo(int typeCode);
// The module files of the binary outputs' module-data dialog, by the type code's last two
// digits: 6X01, 6X05, 6X06 and 6X08 as their kinds; the groups 6X10 to 6X15 "*.m6x" with the
// section "Relay, 2 Ch"; any other (6X03, 6X04) "*.m61" without a filter and with the empty
// section name. Each loads through CheckModulFile as the kind's own files do.
CModulFileInfo GetBinOutDialogFileInfo(int typeCode);
// Both type codes belong to the same module file kind (a code without a kind belongs to none).
bool IsSameModulFileKind(int typeCode, int otherCode);

// The section of the loaded profile file that holds module parameters of the kind of the type
// code: the kind's section, or an older one, with a "Device" of that kind; none without.
std::optional<CString> FindModulFileSection(CProfileFile& file, int typeCode);
bool IsModulFileOfKind(CProfileFile& file, int typeCode);
// Loads the current profile file and checks it as IsModulFileOfKind does. A file that cannot
// be read (62124), is cut short (its last line has no line end: 62187 with "cut short") or
// holds another kind (64905) is refused with a message naming it (owner: the
// window the message box belongs to): false, and the caller loads nothing. section: where the module's
// parameters stand, for the load.
bool CheckModulFile(CProfileFile& file, int typeCode, HWND owner, CString* section = nullptr);
// Loads the module's parameters from the section of the checked module file. The module keeps
// its place in the station: its slot and its Modbus mapping ("Map Offset Out/In"), whatever
// the file names.
void LoadModulFileKeepingPlace(CModul& modul, const CString& section);

}  // namespace model
