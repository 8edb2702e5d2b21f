/*
 * Lets the user pick a module type by class and device, and builds the chosen module once the
 * dialog has ended with OK. The window holds no choice itself: it forwards clicks and selections
 * to the logic, which passes them to the selection object and mirrors the outcome into the OK
 * button and the text field. ShowMoreState then brings the two list boxes in line with the
 * selection. The logic must have been initialised before any selection counts, and a module comes
 * out only after OK.
 */
#include "ui/ModulSelectDlg.h"

#include <iterator>
#include <utility>
#include <vector>

#include "platform/ui/App.h"
#include "platform/ui/Controls.h"

using app::IDC_MODUL_CLASSES;
using app::IDC_MODUL_DEVICES;
using app::IDC_SELECTED_MODUL;

namespace {

// The device rows read tab, code, tab, description: the code column starts at the first stop,
// the description column at the second (dialog units from the list's left edge). The column
// heads above the list stand at the same places.
constexpr int kDeviceTabStops[] = {4, 32};
// The list and both column heads are placed from this value, so they move together: the heads land
// at 112 + 2 + 4 = 118 and 112 + 2 + 32 = 146.
constexpr int kDeviceListX = 112;

const plat::DialogTemplate kSelectTemplate = {
    app::IDD_MODUL_SELECT,
    "List - Standard Modules",
    {0, 0, 356, 178},
    "MS Sans Serif",
    8,
    0,
    {
        {plat::Ctl::Static, IDC_STATIC, "Selected module:", {7, 9, 62, 8}},
        {plat::Ctl::Edit, IDC_SELECTED_MODUL, "", {72, 7, 277, 12}, ES_READONLY | ES_AUTOHSCROLL},
        {plat::Ctl::Static, IDC_STATIC, "&Available module classes", {7, 26, 100, 8}},
        {plat::Ctl::ListBox, IDC_MODUL_CLASSES, "", {7, 36, 98, 114}, WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS},
        {plat::Ctl::Static, IDC_STATIC, "Device:", {kDeviceListX + 2 + kDeviceTabStops[0], 26, 26, 8}},
        {plat::Ctl::Static, IDC_STATIC, "Device Description:", {kDeviceListX + 2 + kDeviceTabStops[1], 26, 100, 8}},
        {plat::Ctl::ListBox, IDC_MODUL_DEVICES, "", {kDeviceListX, 36, 237, 114}, WS_VSCROLL | LBS_NOTIFY | LBS_USETABSTOPS},
        {plat::Ctl::PushButton, IDOK, "&OK", {189, 157, 50, 14}},
        {plat::Ctl::DefPushButton, IDCANCEL, "Cancel", {244, 157, 50, 14}},
        {plat::Ctl::PushButton, int(ID_HELP), "&Help", {299, 157, 50, 14}},
    }};

// Registers at static initialisation; the template is defined above it in the same file and is
// therefore constructed first.
const plat::DialogTemplateRegistration kRegisterSelect(kSelectTemplate);

CListBox* SelectListBoxOf(CWnd& dialog, int id) { return static_cast<CListBox*>(dialog.GetDlgItem(id)); }

// Takes a copy of the rows on display so that ShowMoreState can compare them with the rows wanted.
std::vector<CString> ItemsOf(const CListBox& list) {
    std::vector<CString> items(size_t(list.GetCount()));
    for (size_t i = 0; i < items.size(); ++i) list.GetText(int(i), items[i]);
    return items;
}

}  // namespace

// ---- the logic ---------------------------------------------------------------------------------

namespace app {

// Only references are kept, so the catalogue and the station must outlive the logic. With no
// selection yet, Mirror leaves OK disabled and the text empty.
CModulSelectDlgLogic::CModulSelectDlgLogic(const model::IModulCatalogue& catalogue, const CModulList& station)
    : m_catalogue(catalogue), m_station(station) {
    Mirror();
}

void CModulSelectDlgLogic::OnInitDialog(HWND owner) {
    // Without this an IDOK left from an earlier run would still let CreateSelectedModul build a
    // module.
    EndDialog(0);  // the dialog may run again
    m_select.emplace(m_catalogue, m_station, owner);
    RequestFocus(IDC_MODUL_CLASSES);
    Mirror();
}

void CModulSelectDlgLogic::OnSelect(int listId, int index) {
    if (!m_select) return;
    if (listId == IDC_MODUL_CLASSES) {
        m_select->SelectClass(index);
    } else if (listId == IDC_MODUL_DEVICES) {
        m_select->SelectDevice(index);
    }
    // Needed after every change, because the selection may have refused the device just clicked.
    Mirror();
}

void CModulSelectDlgLogic::OnOK() {
    // A double click on a refused type reaches here too: it must not end the dialog as OK
    // with nothing to build.
    if (m_select && m_select->GetChosenCode() != 0) EndDialog(IDOK);
}

void CModulSelectDlgLogic::OnCancel() { EndDialog(IDCANCEL); }

CModul* CModulSelectDlgLogic::CreateSelectedModul() const {
    return GetResult() == IDOK && m_select ? m_select->CreateSelectedModul() : nullptr;
}

// Derives both controls afresh from the selection instead of tracking changes, so it can be called
// at any time, even before the dialog opened.
void CModulSelectDlgLogic::Mirror() {
    Enable(IDOK, m_select && m_select->IsOkEnabled());
    SetText(IDC_SELECTED_MODUL, m_select ? m_select->GetSelectedText() : CString());
}

}  // namespace app

// ---- the window --------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CModulSelectDlg, CDlgLogicView)
ON_LBN_DBLCLK(IDC_MODUL_DEVICES, OnDeviceDoubleClick)
END_MESSAGE_MAP()

const plat::DialogTemplate& CModulSelectDlg::Template() { return kSelectTemplate; }

// The logic is created before the delegated constructor runs, because the base class already needs
// a reference to it.
CModulSelectDlg::CModulSelectDlg(CWnd* pParent, const model::IModulCatalogue& catalogue, const CModulList& station)
    : CModulSelectDlg(pParent, std::make_unique<app::CModulSelectDlgLogic>(catalogue, station)) {}

// Bases are initialised before members, so *logic is read before the move empties the pointer. The
// move leaves the object where it is, and the base's reference stays valid.
CModulSelectDlg::CModulSelectDlg(CWnd* pParent, std::unique_ptr<app::CModulSelectDlgLogic> logic)
    : CDlgLogicView(kSelectTemplate, pParent, *logic), m_ownLogic(std::move(logic)) {}

CModulSelectDlg::~CModulSelectDlg() {
    // The window goes before the logic it shows.
    if (m_hWnd != nullptr) DestroyWindow();
}

void CModulSelectDlg::ForwardInit() { m_ownLogic->OnInitDialog(m_hWnd); }

void CModulSelectDlg::ForwardSelect(int id, int index) { m_ownLogic->OnSelect(id, index); }

void CModulSelectDlg::ForwardClick(int id) {
    if (id != int(ID_HELP)) return;
    if (CWnd* main = AfxGetMainWnd()) main->SendMessage(WM_COMMANDHELP, app::kModulSelectHelpContext, 0);
}

// Takes the same way as the OK button, so the logic's check for an accepted type applies here too.
void CModulSelectDlg::OnDeviceDoubleClick() { OnOK(); }

void CModulSelectDlg::ShowMoreState() {
    const CModulSelect* select = m_ownLogic->Selection();
    if (select == nullptr) return;

    CListBox* classes = SelectListBoxOf(*this, IDC_MODUL_CLASSES);
    // The class names do not depend on the station, so one filling is enough.
    if (classes->GetCount() == 0) {
        classes->SetTabStops();
        for (const CString& name : CModulSelect::GetClassNames()) classes->AddString(name);
    }
    if (classes->GetCurSel() != select->GetClassSel()) classes->SetCurSel(select->GetClassSel());

    CListBox* devices = SelectListBoxOf(*this, IDC_MODUL_DEVICES);
    std::vector<CString> rows;
    for (const CModulSelect::DeviceRow& row : select->GetDeviceRows()) rows.push_back(row.ListText());
    // Refills only when the texts differ, so an unchanged list is not rebuilt on each refresh.
    if (ItemsOf(*devices) != rows) {
        devices->SetTabStops(int(std::size(kDeviceTabStops)), kDeviceTabStops);
        devices->ResetContent();
        for (const CString& row : rows) devices->AddString(row);
    }
    // Must follow the refill, since ResetContent drops the list's selection. It also takes the
    // highlight off a device that the selection has refused.
    if (devices->GetCurSel() != select->GetDeviceSel()) devices->SetCurSel(select->GetDeviceSel());
}
