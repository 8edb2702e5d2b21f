#pragma once
// CModulSelect: what the module selection dialog ("List - Standard Modules") does, without a
// window. The dialog shows the module classes (GetClassNames), per class the device types the
// station's product line and firmware allow (GetDeviceRows), and the chosen type
// (GetSelectedText); it enables OK while IsOkEnabled. The chosen module is built as a copy of
// the catalogue's prototype of its class switched to the chosen type code.
//
// The device types come from the string table: per type a description and its type code at
// ids that follow from the class, the product line and the row number; a row whose ids hold no
// string is left out.

#include <vector>

#include "model/ModulTypes.h"
#include "platform/base/CString.h"
#include "platform/base/MessageBox.h"

class CModul;
class CModulList;

namespace model {

// The module prototypes the selection copies from: one module object of every module class that
// can be inserted (the document's catalogue).
class IModulCatalogue {
public:
    virtual ~IModulCatalogue() = default;
    // The prototype of the class; nullptr when the catalogue holds none. The catalogue keeps it.
    virtual CModul* FindPrototype(ModulClass cls) const = 0;
};

}  // namespace model

class CModulSelect {
public:
    // The module classes of the class list, in list order.
    enum ClassIndex {
        kBinaryInput,
        kValveDriver,
        kTransmitter,
        kOutputIsolator,
        kTempConverter,
        kDigitalOutput,
        kClassCount
    };

    // One row of the device list.
    struct DeviceRow {
        int code = 0;         // the type code
        CString codeText;     // the type code as the string table holds it
        CString description;  // as shown
        // The list box line: tab, code, tab, description.
        CString ListText() const;
        friend bool operator==(const DeviceRow&, const DeviceRow&) = default;
    };

    // What the rows of a class depend on.
    struct StationKind {
        BOOL zun = FALSE;         // the station's product line
        BOOL fw5 = FALSE;         // the station's firmware-5 flag
        BOOL fw6 = FALSE;         // the station's firmware-6 flag
        int fwSpecFunctions = 0;  // the comm unit's "FW spec functions"
    };

    // Takes the station's product line, firmware flags, FW spec functions and backplane type;
    // the class list starts on its first class with that class's device rows.
    CModulSelect(const model::IModulCatalogue& catalogue, const CModulList& station, HWND owner = nullptr);

    // The class list.
    static std::vector<CString> GetClassNames();
    int GetClassSel() const { return m_nClass; }
    // A class was chosen: its device rows, no device chosen, OK disabled.
    void SelectClass(int index);

    const std::vector<DeviceRow>& GetDeviceRows() const { return m_rows; }
    // -1 while no device is chosen.
    int GetDeviceSel() const { return m_nDevice; }
    // A device was chosen (-1 or a row outside the list: none). The edit shows it and OK is
    // enabled, unless the template's backplane mask refuses the station's backplane: then the
    // choice is dropped, OK stays disabled and the user is told. TRUE when it was accepted.
    BOOL SelectDevice(int index);

    BOOL IsOkEnabled() const { return m_bOkEnabled; }
    // "<class>:  <code>  <description>" of the last device chosen; empty before.
    CString GetSelectedText() const { return m_strSelected; }
    // The accepted type code, 0 when none.
    int GetChosenCode() const { return m_nChosenCode; }
    // The prototype the accepted type is copied from; nullptr when none.
    CModul* GetTemplate() const { return m_pTemplate; }

    // A new module of the accepted type (the caller owns it and sets its slot), not in any list;
    // nullptr when no type was accepted.
    CModul* CreateSelectedModul() const;

    // The rows of a class for a station of the kind, in list order.
    static std::vector<DeviceRow> BuildDeviceRows(int classIndex, const StationKind& station);
    // The type code whose prototype serves as template: the code's second digit becomes 1, then
    // 3101-3103 become 3101, 3104-3105 3105, 4101-4103 4101, 4104-4105 4105. 0 for a code that
    // is not four digits long.
    static int TemplateCode(int code);
    // A copy of the prototype switched to the code (SetTyp unless the code is what the class's
    // constructor builds); nullptr for a code without a module class, for 6201, and when the
    // prototype is not of the code's class.
    static CModul* CreateFromTemplate(const CModul& prototype, int code);

private:
    const model::IModulCatalogue& m_catalogue;
    HWND m_hOwner;
    StationKind m_station;
    int m_nBackplaneType = 0;
    int m_nClass = 0;
    std::vector<DeviceRow> m_rows;
    int m_nDevice = -1;
    BOOL m_bOkEnabled = FALSE;
    CString m_strSelected;
    int m_nChosenCode = 0;
    CModul* m_pTemplate = nullptr;
};
