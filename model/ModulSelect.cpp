// CModulSelect: the module selection without a window (see ModulSelect.h).
#include "model/ModulSelect.h"

#include "model/Modul.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ModulListStringIds.h"
#include "platform/base/Trace.h"

namespace {

// Texts (model/SelectStrings.txt).
constexpr UINT kClassNameFirst = 61950;   // the six class names
constexpr UINT kClassCountFirst = 61960;  // per class n, the number of device types as a decimal text
constexpr UINT kBackplaneRefused = 62318;

// Where the description and the type code of a candidate row stand in the string table.
struct RowIds {
    UINT description;
    UINT code;
};

// Candidate row q of a class (not the valve drivers) on a line; n is the class's number of types.
RowIds IdsOf(int cls, bool zun, int q, int n) {
    const auto at = [](int description) { return RowIds{UINT(description), UINT(description + 2)}; };
    switch (cls) {
        case CModulSelect::kBinaryInput:
            return at((zun ? 61131 : 61101) + 3 * (q + q / n));
        case CModulSelect::kTransmitter:
            return zun ? at(61330 + 3 * (q + q / n)) : at(61300 + 3 * q);
        case CModulSelect::kOutputIsolator:
            if (!zun) return at(61400 + 3 * q);
            return at(61430 + (61432 + 3 * q > 61438 ? 3 * q + 40 : 3 * q));
        case CModulSelect::kTempConverter:
            return at((zun ? 61566 : 61530) + 3 * q);
        default:  // kDigitalOutput
            return zun ? at(61690 + 3 * q + (q > 1 ? 39 : 0)) : at(61600 + 3 * q);
    }
}

int CandidateCount(int cls, bool zun, int n) { return cls == CModulSelect::kTempConverter && zun ? n : 2 * n; }

// Whether a type code of a class is offered to the station.
bool Offered(int cls, int code, const CModulSelect::StationKind& station) {
    const int variant = code % 100;
    const bool ends123 = variant >= 1 && variant <= 3;
    switch (cls) {
        case CModulSelect::kBinaryInput:
            return station.fw5 || ends123;
        case CModulSelect::kTransmitter:
        case CModulSelect::kOutputIsolator:
            return station.fw6 || ends123;
        case CModulSelect::kTempConverter:
            return station.fw6 || variant == 1 || variant == 2 || variant == 6;
        case CModulSelect::kDigitalOutput: {
            // The group modules (x10-x15) need firmware 6 and a comm unit whose FW spec functions
            // are not valid (bit 15 clear) or offer them (bit 4).
            const bool groupsOffered =
                station.fw6 && ((station.fwSpecFunctions & 0x8000) == 0 || (station.fwSpecFunctions & 0x10) != 0);
            return (station.fw5 || variant == 1) && (variant < 10 || variant > 15 || groupsOffered);
        }
        default:
            return true;
    }
}

// The text of an id; false when the table holds none (or an empty one).
bool SelectLoad(UINT id, CString& out) { return out.LoadString(id) && !out.IsEmpty(); }

// The text after the nth comma; the whole text when it has fewer commas.
CString AfterComma(const CString& text, int nth) {
    int at = -1;
    for (int i = 0; i < nth; ++i) {
        at = text.Find(',', at + 1);
        if (at < 0) return text;
    }
    return text.Mid(at + 1);
}

// The comma-separated list without its second item (" Ex, F, Uo=22V" gives " Ex, Uo=22V").
CString WithoutSecondItem(const CString& text) {
    const int first = text.Find(',');
    if (first < 0) return text;
    const int second = text.Find(',', first + 1);
    if (second < 0) return text.Left(first);
    return text.Left(first + 1) + text.Mid(second + 1);
}

// The code text with its second digit replaced.
CString WithSecondDigit(CString code, char digit) {
    if (code.GetLength() >= 2) code.SetAt(1, digit);
    return code;
}

CModulSelect::DeviceRow MakeRow(const CString& codeText, const CString& description) {
    CModulSelect::DeviceRow row;
    row.codeText = codeText;
    row.code = plat::ToInt(codeText.GetString());
    row.description = description;
    return row;
}

// The solenoid valve drivers: codes 61215 and 61250.., descriptions 61213 and 61216, 61218 ..;
// the Qel line has one more row, the non-Ex 2002.
std::vector<CModulSelect::DeviceRow> ValveRows(bool zun, int n) {
    std::vector<CModulSelect::DeviceRow> rows;
    for (int q = 0; q < n; ++q) {
        CString code;
        CString description;
        if (!SelectLoad(UINT(q == 0 ? 61215 : 61215 + q + 34), code) ||
            !SelectLoad(UINT(q == 0 ? 61213 : 61213 + 2 * q + 1), description))
            continue;
        if (zun) {
            rows.push_back(MakeRow(WithSecondDigit(code, '2'), AfterComma(description, 1)));
        } else {
            rows.push_back(MakeRow(code, WithoutSecondItem(AfterComma(description, 1))));
        }
    }
    CString code;
    CString description;
    if (!zun && SelectLoad(61250, code) && SelectLoad(61216, description)) {
        rows.push_back(MakeRow(WithSecondDigit(code, '0'), AfterComma(description, 3)));
    }
    return rows;
}

}  // namespace

CString CModulSelect::DeviceRow::ListText() const { return "\t" + codeText + "\t" + description; }

std::vector<CString> CModulSelect::GetClassNames() {
    std::vector<CString> names;
    for (int i = 0; i < kClassCount; ++i) names.push_back(model::ids::LoadText(kClassNameFirst + UINT(i)));
    return names;
}

std::vector<CModulSelect::DeviceRow> CModulSelect::BuildDeviceRows(int classIndex, const StationKind& station) {
    if (classIndex < 0 || classIndex >= kClassCount) return {};
    const int n = plat::ToInt(model::ids::LoadText(kClassCountFirst + UINT(classIndex)).GetString());
    if (n <= 0) return {};
    const bool zun = station.zun != FALSE;
    if (classIndex == kValveDriver) return ValveRows(zun, n);

    std::vector<DeviceRow> rows;
    const int candidates = CandidateCount(classIndex, zun, n);
    for (int q = 0; q < candidates; ++q) {
        const RowIds ids = IdsOf(classIndex, zun, q, n);
        CString code;
        CString description;
        if (!SelectLoad(ids.code, code) || !SelectLoad(ids.description, description)) continue;
        DeviceRow row = MakeRow(code, description);
        if (classIndex == kTransmitter || classIndex == kOutputIsolator) row.description = AfterComma(description, 1);
        if (Offered(classIndex, row.code, station)) rows.push_back(row);
    }
    return rows;
}

CModulSelect::CModulSelect(const model::IModulCatalogue& catalogue, const CModulList& station, HWND owner)
    : m_catalogue(catalogue), m_hOwner(owner) {
    m_station.zun = station.IsZun();
    m_station.fw5 = station.IsFw5Mode();
    m_station.fw6 = station.IsFw6Mode();
    m_station.fwSpecFunctions = station.GetFwSpecFunctions();
    m_nBackplaneType = station.GetBackplaneType();
    SelectClass(0);
}

void CModulSelect::SelectClass(int index) {
    m_nClass = index >= 0 && index < kClassCount ? index : 0;
    m_rows = BuildDeviceRows(m_nClass, m_station);
    SelectDevice(-1);
}

BOOL CModulSelect::SelectDevice(int index) {
    m_nDevice = index >= 0 && index < int(m_rows.size()) ? index : -1;
    if (m_nDevice < 0) {
        m_bOkEnabled = FALSE;
        return FALSE;
    }
    const DeviceRow& row = m_rows[size_t(m_nDevice)];
    m_bOkEnabled = TRUE;
    m_strSelected = GetClassNames()[size_t(m_nClass)] + ":  " + row.codeText + "  " + row.description;

    const model::ModulTypeInfo* type = model::FindModulType(TemplateCode(row.code));
    m_pTemplate =
        type != nullptr && type->cls != model::ModulClass::CommUnit ? m_catalogue.FindPrototype(type->cls) : nullptr;
    m_nChosenCode = row.code;
    if (m_pTemplate == nullptr) {
        // Nothing could be built of this type.
        TraceMessage(5, nullptr, 0, "CModulSelect: no prototype for type code %d\r\n", row.code);
        m_nChosenCode = 0;
        m_nDevice = -1;
        m_bOkEnabled = FALSE;
        return FALSE;
    }
    const int mask = m_pTemplate->GetBackplaneMask(m_station.zun);
    const bool fits =
        m_nBackplaneType >= 0 && m_nBackplaneType < 32 && ((unsigned(mask) >> m_nBackplaneType) & 1u) != 0;
    if (!fits) {
        m_nChosenCode = 0;
        m_pTemplate = nullptr;
        m_nDevice = -1;
        m_bOkEnabled = FALSE;
        MessageBox(m_hOwner, model::ids::LoadText(kBackplaneRefused),
                   model::ids::LoadText(model::ids::kCaptionAttention), MB_ICONERROR);
        return FALSE;
    }
    return TRUE;
}

int CModulSelect::TemplateCode(int code) {
    if (code < 1000 || code > 9999) return 0;
    const int t = code / 1000 * 1000 + 100 + code % 100;
    if (t >= 3101 && t <= 3103) return 3101;
    if (t == 3104 || t == 3105) return 3105;
    if (t >= 4101 && t <= 4103) return 4101;
    if (t == 4104 || t == 4105) return 4105;
    return t;
}

CModul* CModulSelect::CreateFromTemplate(const CModul& prototype, int code) {
    // The relay of the field line is not offered here.
    if (code == 6201) return nullptr;
    const model::ModulTypeInfo* type = model::FindModulType(code);
    if (type == nullptr || type->cls == model::ModulClass::CommUnit) return nullptr;
    return model::CopyModul(prototype, code);
}

CModul* CModulSelect::CreateSelectedModul() const {
    if (m_nChosenCode == 0 || m_pTemplate == nullptr) return nullptr;
    return CreateFromTemplate(*m_pTemplate, m_nChosenCode);
}
