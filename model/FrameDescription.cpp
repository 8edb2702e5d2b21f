// The frame description files of a station: the CSV header and headings and the XPT wrapper.
#include "model/FrameDescription.h"

#include <initializer_list>

#include "model/BkParameter.h"
#include "model/ModFile.h"
#include "model/Modul0.h"
#include "model/ModulList.h"
#include "model/StationFile.h"

namespace model {

namespace {

// The device type of the header, padded with blanks inside its quotes.
constexpr const char* kDeviceType = "Qel/Zun 8103H/DP";
constexpr int kDeviceTypeWidth = 31;
// Field counts per row: WriteRow fills short rows up to them with empty fields, so all rows of a
// block keep the same columns.
constexpr int kHeaderFields = 9;
constexpr int kHeadingFields = 10;
constexpr int kSlaveFields = 2;

// One row of `fields` fields: the texts first, empty fields after them.
void WriteRow(CModFile& file, std::initializer_list<CString> texts, int fields) {
    // `fields` is a minimum, not a limit: a longer list is written whole. The heading rows rely on
    // the filling, since their second row passes 9 texts for 10 fields.
    int written = 0;
    for (const CString& text : texts) {
        file.WriteString(text, TRUE);
        ++written;
    }
    for (; written < fields; ++written) file.WriteString("", TRUE);
    // Written raw because the line end is no field and must not get a separator after it.
    file.WriteRaw("\r\n", 2);
}

CString Text(UINT id) { return LoadFileText(id); }

CString Quoted(const CString& text) { return Text(ids::kFdQuote) + text + Text(ids::kFdQuote); }

// The ident number of the comm unit's first coupler; -1 without one.
int DpIdentOf(CModulList& station) {
    CModul0* unit = station.GetCommUnit();
    const CBkParameter* coupler = unit != nullptr ? unit->GetBkParameter1() : nullptr;
    return coupler != nullptr ? coupler->GetDpIdent() : -1;
}

}  // namespace

void WriteFrameDescriptionHeader(CModFile& file, CModulList& station, const CString& frameIdent) {
    int ident = DpIdentOf(station);
    // Covers the -1 of a missing coupler and an ident whose low 16 bits are all set, such as
    // 0xFFFF. An ident of 0 passes and is written as it is.
    if (ident < 0 || (ident & 0xFFFF) == 0xFFFF) ident = kDefaultDpIdent;
    CString deviceType(kDeviceType);
    while (deviceType.GetLength() < kDeviceTypeWidth) deviceType += ' ';
    // The 16 characters of the device type get 15 blanks; Quoted() adds its quotes afterwards,
    // outside the 31.
    CString identText;
    // %x pads nothing: ident 0x0710 gives the digits "710".
    identText.Format("%s%x", Text(ids::kFdHexPrefix).GetString(), unsigned(ident));

    WriteRow(file, {Text(ids::kFdTitle)}, kHeaderFields);
    WriteRow(file, {Text(ids::kFdVendor), Text(ids::kFdMaker)}, kHeaderFields);
    // The CString() entries hold columns open; the seven entries here are followed by two filled
    // ones.
    WriteRow(file,
             {Text(ids::kFdDeviceType), Quoted(deviceType), CString(), Text(ids::kFdDeviceIdent), CString(), identText,
              Text(ids::kFdHex)},
             kHeaderFields);
    WriteRow(file, {Text(ids::kFdFrameIdent), Quoted(frameIdent)}, kHeaderFields);
    WriteRow(file, {}, kHeaderFields);
}

void WriteFrameDescriptionHeadings(CModFile& file, bool output) {
    const CString data = Text(ids::kFdData);
    const CString byte = Text(ids::kFdPosByte);
    const CString bit = Text(ids::kFdPosBit);
    WriteRow(file, {Text(output ? ids::kFdOutputData : ids::kFdInputData)}, kHeadingFields);
    WriteRow(file,
             {Text(ids::kFdChannel), Text(ids::kFdChannelType), data, data, data, Text(ids::kFdInversion),
              Text(ids::kFdInversion), Text(ids::kFdSubstitute), Text(ids::kFdSubstitute), Text(ids::kFdStatusChannel)},
             kHeadingFields);
    // Lines up under the row above: byte, bit and length below the three data columns, then byte
    // and bit below inversion and again below substitute. The status channel column stays empty.
    WriteRow(file, {CString(), CString(), byte, bit, Text(ids::kFdLength), byte, bit, byte, bit}, kHeadingFields);
}

void WriteFrameDescriptionSlave(CModFile& file, CModulList& station) {
    const int ident = DpIdentOf(station);
    // Takes the ident without the default the CSV header uses: an unset one (-1 or 0xFFFF) selects
    // the configuration text, not the GSD file of 0x8101.
    UINT gsd = ids::kFdConfigText;
    if (ident == 0x0710) gsd = ids::kFdGsd0710;
    if (ident == 0x8101) gsd = ids::kFdGsd8101;
    CModul0* unit = station.GetCommUnit();
    const CBkParameter* coupler = unit != nullptr ? unit->GetBkParameter1() : nullptr;
    CString busAddress;
    // A comm unit without a first coupler gets bus address 0.
    busAddress.Format("%u", coupler != nullptr ? unsigned(coupler->GetBusAddress()) : 0u);

    WriteRow(file, {Text(ids::kFdBeginSlave)}, kSlaveFields);
    WriteRow(file, {Text(gsd), busAddress}, kSlaveFields);
    WriteRow(file, {Text(ids::kFdBeginModules)}, kSlaveFields);
    station.CreateFrameDescription(&file, 0, 2);
    WriteRow(file, {Text(ids::kFdEndModules)}, kSlaveFields);
    WriteRow(file, {Text(ids::kFdEndSlave)}, kSlaveFields);
}

BOOL WriteFrameDescriptionFiles(CModulList& station, const CString& csvPath, char separator) {
    // Checked before either file is opened, so a refused station leaves existing files untouched.
    if (station.GetCommUnit() == nullptr) return FALSE;
    const UINT flags = CModFile::modeCreate | CModFile::modeReadWrite | CModFile::shareDenyNone;
    {
        CModFile csv(csvPath, flags, separator);
        WriteFrameDescriptionHeader(csv, station, PathTitle(csvPath));
        WriteFrameDescriptionHeadings(csv, false);
        station.CreateFrameDescription(&csv, 0, 0);
        WriteFrameDescriptionHeadings(csv, true);
        station.CreateFrameDescription(&csv, 0, 1);
        csv.Close();
    }
    // Opened only after the CSV is complete and closed: an exception from here on leaves the new
    // CSV in place.
    CModFile xpt(ReplacePathExtension(csvPath, ".xpt"), flags, separator);
    WriteFrameDescriptionSlave(xpt, station);
    xpt.Close();
    return TRUE;
}

}  // namespace model
