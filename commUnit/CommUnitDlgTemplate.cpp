// The control table of the comm unit dialog. The controls of the six tab pages lie below the tab
// control, each page in its own arrangement; the dialog moves a page into the tab area when it
// shows it and cuts the part below the tab control off.

#include "commUnit/CommUnitDlg.h"

namespace commUnit {
namespace {

using plat::Ctl;

// Rectangles are x, y, width and height. The anchor lies at (14, 114) and each page's first
// control at (14, 220), so a page moved up by 106 starts at the anchor; the supply group, ending
// at 296, would then end at 190, inside the tab control that ends at 205. Page controls start
// hidden, so none shows before its page is chosen. Entry order matters for radio buttons: WS_GROUP
// opens a group, so a new button goes directly behind its group's others. The degree texts are
// split because C is a hex digit and would otherwise continue the escape.
const plat::DialogTemplate kCommUnitTemplate = {
    IDD_COMM_UNIT,
    "Comm Unit ",
    {0, 0, 380, 300},
    "MS Sans Serif",
    8,
    0,
    {
        // Identification.
        {Ctl::Static, IDC_STATIC, "TAG-No.", {7, 9, 60, 8}},
        {Ctl::Edit, IDC_CU_TAG, "", {70, 7, 120, 12}, ES_AUTOHSCROLL},
        {Ctl::Static, IDC_STATIC, "Project title:", {7, 24, 60, 8}},
        {Ctl::Edit, IDC_CU_PROJECT, "", {70, 22, 120, 12}, ES_AUTOHSCROLL},
        {Ctl::Static, IDC_STATIC, "Module Data", {7, 39, 60, 8}},
        {Ctl::Edit, IDC_CU_MODULE_DATA, "", {70, 37, 120, 12}, ES_AUTOHSCROLL},
        {Ctl::Static, IDC_STATIC, "Configuration:", {196, 9, 58, 8}},
        {Ctl::Edit, IDC_CU_CONFIG_VERSION, "", {256, 7, 50, 12}, ES_READONLY},
        {Ctl::Static, IDC_STATIC, "Firmware (int.):", {196, 23, 58, 8}},
        {Ctl::Edit, IDC_CU_FIRMWARE_INT, "", {256, 21, 50, 12}, ES_READONLY},
        {Ctl::Static, IDC_STATIC, "Firmware (ext.):", {196, 37, 58, 8}},
        {Ctl::Edit, IDC_CU_FIRMWARE_EXT, "", {256, 35, 50, 12}, ES_READONLY},
        {Ctl::Static, IDC_STATIC, "HW-Index:", {196, 51, 58, 8}},
        {Ctl::Edit, IDC_CU_HW_INDEX, "", {256, 49, 50, 12}, ES_READONLY},
        {Ctl::Static, IDC_STATIC, "Serien-No.:", {196, 65, 58, 8}},
        {Ctl::Edit, IDC_CU_SERIAL_NO, "", {256, 63, 50, 12}, ES_READONLY},
        {Ctl::Static, IDC_STATIC, "Revision counter:", {196, 79, 58, 8}},
        {Ctl::Edit, IDC_CU_REVISION, "", {256, 77, 50, 12}, ES_READONLY},
        // Buttons.
        {Ctl::DefPushButton, IDOK, "&OK", {311, 7, 64, 14}},
        {Ctl::PushButton, IDCANCEL, "C&ancel", {311, 24, 64, 14}},
        {Ctl::PushButton, IDC_CU_SAVE, "&Save", {311, 41, 64, 14}},
        {Ctl::PushButton, IDC_CU_RED_UNIT, "red. Comm Unit", {311, 58, 64, 14}},
        {Ctl::PushButton, IDC_CU_EXTENDED, "extended functions", {311, 75, 64, 14}, plat::kHidden},
        {Ctl::PushButton, IDC_CU_HELP, "&Help", {311, 92, 64, 14}},
        {Ctl::PushButton, IDC_CU_FACTORY, "Factory Setting", {311, 109, 64, 14}, plat::kHidden},
        // The tab control and the place of a page's first control.
        {Ctl::Tab, IDC_CU_TAB, "", {7, 95, 300, 110}},
        {Ctl::Static, IDC_CU_PAGE_ANCHOR, "Init", {14, 114, 20, 8}, plat::kHidden},
        // Page 0: backplane.
        {Ctl::Static, IDC_CU_BACKPLANE_LABEL, "Backplane:", {14, 220, 100, 8}, plat::kHidden},
        {Ctl::ComboBox, IDC_CU_BACKPLANE, "", {14, 230, 280, 100}, WS_VSCROLL | plat::kHidden},
        {Ctl::Static, IDC_CU_EXTENSIONS_LABEL, "Number of extension units:", {14, 250, 120, 8}, plat::kHidden},
        {Ctl::ComboBox, IDC_CU_EXTENSIONS, "", {14, 260, 40, 80}, WS_VSCROLL | plat::kHidden},
        {Ctl::Static, IDC_CU_SUPPLY_INFO, "(Info: 1 power supply / backplane segment) ", {14, 280, 200, 8}, plat::kHidden},
        // Page 1: power supply.
        {Ctl::Static, IDC_CU_SUPPLY_LABEL, "Power supply:", {14, 220, 100, 8}, plat::kHidden},
        {Ctl::ComboBox, IDC_CU_SUPPLY, "", {14, 230, 150, 80}, WS_VSCROLL | plat::kHidden},
        {Ctl::GroupBox, IDC_CU_SUPPLY_GROUP, "used/monitored power supplies", {14, 246, 285, 50}, plat::kHidden},
        {Ctl::CheckBox, IDC_CU_P1, "P-1", {22, 258, 120, 10}, plat::kHidden},
        {Ctl::CheckBox, IDC_CU_P2, "P-2", {22, 270, 120, 10}, plat::kHidden},
        {Ctl::CheckBox, IDC_CU_P3, "P-3", {22, 282, 120, 10}, plat::kHidden},
        {Ctl::CheckBox, IDC_CU_P4, "P-4", {160, 258, 120, 10}, plat::kHidden},
        {Ctl::CheckBox, IDC_CU_P5, "P-5", {160, 270, 120, 10}, plat::kHidden},
        {Ctl::CheckBox, IDC_CU_P6, "P-6", {160, 282, 120, 10}, plat::kHidden},
        // Page 2: redundancy.
        {Ctl::CheckBox, IDC_CU_REDUNDANCY, "include redundant unit", {14, 220, 150, 10}, plat::kHidden},
        {Ctl::GroupBox, IDC_CU_REDUNDANCY_TYPE, "Redundancy type", {14, 236, 140, 40}, plat::kHidden},
        {Ctl::RadioButton, IDC_CU_APP_REDUNDANCY, "Application Redundancy", {22, 248, 120, 10}, WS_GROUP | plat::kHidden},
        {Ctl::RadioButton, IDC_CU_LINE_REDUNDANCY, "Line Redundancy", {22, 260, 120, 10}, plat::kHidden},
        {Ctl::Static, IDC_CU_TIMEOUT_RED_LABEL, "Bus timeout for redundancy (ms):", {165, 238, 125, 8}, plat::kHidden},
        {Ctl::Edit, IDC_CU_TIMEOUT_RED, "", {165, 249, 45, 12}, plat::kHidden},
        {Ctl::Spin, IDC_CU_TIMEOUT_RED_SPIN, "", {210, 249, 10, 12}, plat::kHidden},
        // Page 3: service bus.
        {Ctl::Static, IDC_CU_SERVICE_BUS_LABEL, "bus &address  (1...119)", {14, 220, 120, 8}, plat::kHidden},
        {Ctl::Edit, IDC_CU_SERVICE_BUS, "", {14, 231, 40, 12}, plat::kHidden},
        // Page 4: the fieldbus.
        {Ctl::Static, IDC_CU_BUS_ADDRESS_LABEL, "bus &address  (1...126)", {14, 220, 120, 8}, plat::kHidden},
        {Ctl::Edit, IDC_CU_BUS_ADDRESS, "", {14, 231, 40, 12}, plat::kHidden},
        {Ctl::PushButton, IDC_CU_DP_PARAMETER, "DP-Parameter", {150, 229, 70, 14}, plat::kHidden},
        {Ctl::CheckBox, IDC_CU_OUTPUT_TIMEOUT, "Bus timeout for outputs (ms):", {14, 252, 130, 10}, plat::kHidden},
        {Ctl::Edit, IDC_CU_TIMEOUT_OUT, "", {150, 251, 45, 12}, plat::kHidden},
        {Ctl::Spin, IDC_CU_TIMEOUT_OUT_SPIN, "", {195, 251, 10, 12}, plat::kHidden},
        {Ctl::Static, IDC_CU_IP_LABEL, "IP address:", {14, 272, 60, 8}, plat::kHidden},
        {Ctl::IpAddress, IDC_CU_IP, "", {80, 270, 100, 12}, plat::kHidden},
        // Page 5: extra.
        {Ctl::Static, IDC_CU_TCLASS_LABEL, "Temperature class:", {14, 220, 100, 8}, plat::kHidden},
        {Ctl::RadioButton, IDC_CU_T4,
         "T&4 at 55\xC2\xB0"
         "C",
         {14, 231, 100, 10},
         WS_GROUP | plat::kHidden},
        {Ctl::RadioButton, IDC_CU_T6,
         "T&6 at 40\xC2\xB0"
         "C",
         {14, 243, 100, 10},
         plat::kHidden},
        {Ctl::GroupBox, IDC_CU_FORMAT_GROUP, "Data format", {150, 218, 130, 50}, plat::kHidden},
        {Ctl::RadioButton, IDC_CU_FORMAT1, "Motorola (HI-LO)", {158, 230, 110, 10}, WS_GROUP | plat::kHidden},
        {Ctl::RadioButton, IDC_CU_FORMAT2, "Intel (LO-HI)", {158, 242, 110, 10}, plat::kHidden},
        {Ctl::RadioButton, IDC_CU_FORMAT3, "Intel (word swapped)", {158, 254, 110, 10}, plat::kHidden},
    }};
// Nothing reads this object; it exists for its constructor, which is given the table during static
// initialization, so no dialog code has to register it. It has to stay below the table: within one
// source file, objects at namespace scope that need code to build them are initialized in the
// order of their definitions, so the table is complete when the registration receives it. Moved
// above it, the constructor could work on a table that is not built yet.
const plat::DialogTemplateRegistration kRegisterCommUnit(kCommUnitTemplate);

}  // namespace

// The table has internal linkage, so this function is what gives other source files access to it
// by name. It returns a reference to the one constant object, not a copy: callers can read the
// controls but not change them, and may keep the reference while the program runs. Static
// initializers in other source files must not rely on it, since the order between files is not
// fixed and the table may not be built yet. If this code is linked from a static library, a call
// to this function also pulls in the registration above.
const plat::DialogTemplate& CommUnitTemplate() { return kCommUnitTemplate; }

}  // namespace commUnit
