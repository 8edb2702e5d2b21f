#pragma once
// The frame description of a station for control systems: a delimited table of the station's
// cyclic PROFIBUS input and output data (the CSV file the user names) and the slave description
// beside it (same folder and title, extension ".xpt"). Both are CModFile text: every field is
// followed by the separator, every row ends with CR LF. The comm unit and every module add their
// rows through CModul::WriteFrameDescription (CModulList::CreateFrameDescription); this part
// writes the frame around them.
//
// CSV file:
//   5 header rows of 9 fields: title; "Vendor:" and the maker; "Devicetype:", the quoted device
//   type (padded to 31 characters), "Deviceident:", "0x" + the PROFIBUS ident number in
//   lower-case hexadecimal (8101 when none is set), "# hex"; "Frameident:" and the quoted title
//   of the CSV file; an empty row.
//   Input block: "# Input data", two heading rows of 10 fields, the input rows (layout 0).
//   Output block: "# Output data", the same headings, the output rows (layout 1).
// XPT file, rows of two fields around the module rows (layout 2):
//   "BeginSlave"; the GSD file of the ident number ("Mirex0710.GSE", "Mirex8101.GSE") or else
//   the configuration text "0xC0 0x43 0x40", with the comm unit's PROFIBUS address;
//   "BeginModules"; the module rows with "Empty Slot / Dummy" rows for slots without a module;
//   "EndModules"; "EndSlave".

#include "platform/base/CString.h"

class CModFile;
class CModulList;

namespace model {

namespace ids {

constexpr UINT kFdVendor = 65300;
constexpr UINT kFdDeviceType = 65301;
constexpr UINT kFdFrameIdent = 65302;
constexpr UINT kFdDeviceIdent = 65303;
constexpr UINT kFdInputData = 65318;
constexpr UINT kFdOutputData = 65319;
constexpr UINT kFdChannel = 65345;
constexpr UINT kFdChannelType = 65346;
constexpr UINT kFdData = 65347;
constexpr UINT kFdInversion = 65348;
constexpr UINT kFdPosByte = 65349;
constexpr UINT kFdPosBit = 65350;
constexpr UINT kFdLength = 65351;
constexpr UINT kFdSubstitute = 65352;
constexpr UINT kFdStatusChannel = 65353;
constexpr UINT kFdTitle = 65360;
constexpr UINT kFdCsvExtension = 65361;  // "csv"
constexpr UINT kFdMaker = 65367;
constexpr UINT kFdEmptySlotConfig = 65394;
constexpr UINT kFdConfigText = 65406;
constexpr UINT kFdBeginSlave = 65407;
constexpr UINT kFdBeginModules = 65408;
constexpr UINT kFdEndSlave = 65409;
constexpr UINT kFdEndModules = 65410;
constexpr UINT kFdGsd8101 = 65411;
constexpr UINT kFdGsd0710 = 65412;
constexpr UINT kFdHex = 65413;
constexpr UINT kFdHexPrefix = 65414;
constexpr UINT kFdQuote = 65415;

}  // namespace ids

// The ident number written for a comm unit whose ident is not set (its low 16 bits all set).
constexpr int kDefaultDpIdent = 0x8101;

// The five header rows of the CSV file; frameIdent is the title of the CSV file.
void WriteFrameDescriptionHeader(CModFile& file, CModulList& station, const CString& frameIdent);
// The three heading rows of the input block (output: of the output block).
void WriteFrameDescriptionHeadings(CModFile& file, bool output);
// The whole slave description (XPT) text with the station's module rows.
void WriteFrameDescriptionSlave(CModFile& file, CModulList& station);

// Writes both files of the station: `csvPath` and the path with the extension ".xpt" in place of
// the file name's extension. FALSE (nothing written) for a station without a comm unit; a file
// that cannot be written throws model::FileException (the old file stays as it was).
BOOL WriteFrameDescriptionFiles(CModulList& station, const CString& csvPath, char separator);

}  // namespace model
