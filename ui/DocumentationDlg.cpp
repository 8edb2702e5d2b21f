/*
 * Connects the controls of the documentation dialog to a logic object that holds their state.
 * Input from lists, edit fields, buttons, combo box and scroll bar is handed to the logic, and
 * ShowMoreState copies its rows, selections and scroll position back into the controls. The
 * terminal lists are the columns of one table, so they share one current row and one top row. The
 * dialog template is built once at startup, and RunDocumentationDialog is the entry that checks
 * the station before a dialog is made for it.
 */
#include "ui/DocumentationDlg.h"

#include "app/App.h"
#include "model/ModulList.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RangeCtrls.h"
#include "ui/StationPrint.h"

namespace {

using Logic = ui::CDocumentationDlgLogic;

// The terminal lists show six rows; the shared scroll bar moves them together.
constexpr int kListTop = 34, kListHeight = 58, kEditTop = 96;
struct ColumnPlace {
    int x, width;
};
// Indexed by column number, not by place on the screen: column 4 at x 424 stands to the left of
// column 3 at 466. The edit fields below the lists take x and width from here, so a moved column
// takes its field along.
constexpr ColumnPlace kPlaces[Logic::kColumnCount] = {{245, 40}, {290, 62}, {357, 62}, {466, 74}, {424, 37}};
// The module rows: slot, tab, TAG, tab, device (tab stops in dialog units).
constexpr int kModuleTabStops[] = {20, 165};

plat::DialogTemplate MakeTemplate() {
    using plat::Ctl;
    plat::DialogTemplate t{ui::IDD_DOCUMENTATION, "Documentation", {0, 0, 560, 200}, "MS Sans Serif", 8, 0, {}};
    auto& c = t.controls;
    c.push_back({Ctl::Static, IDC_STATIC, "&Project name:", {7, 8, 56, 8}});
    c.push_back({Ctl::Edit, ui::IDC_DOC_PROJECT, "", {65, 6, 100, 12}, ES_AUTOHSCROLL});
    c.push_back({Ctl::Static, IDC_STATIC, "&Field cable type:", {260, 8, 64, 8}});
    c.push_back({Ctl::ComboBox, ui::IDC_DOC_CABLE_TYPE, "", {326, 6, 110, 100}, CBS_DROPDOWN | WS_VSCROLL});
    c.push_back({Ctl::Static, IDC_STATIC, "&Modules:", {7, 24, 60, 8}});
    c.push_back({Ctl::ListBox, ui::IDC_DOC_MODULES, "", {7, kListTop, 230, 150}, LBS_NOTIFY | LBS_USETABSTOPS | WS_VSCROLL});
    for (int col = 0; col < Logic::kColumnCount; ++col) {
        const ColumnPlace& p = kPlaces[col];
        // Captions are numbered differently from columns: column 3 takes caption 4 and column 4
        // takes caption 3. The same number picks both the control id and the default text, so the
        // two stay together.
        static constexpr int kCaptionOfColumn[] = {0, 1, 2, 4, 3};  // captions: connector, from, name, wire, description
        c.push_back({Ctl::Static, ui::IDC_DOC_CAPTION_FIRST + kCaptionOfColumn[col], ui::kDocumentationCaptionDefaults[size_t(kCaptionOfColumn[col])], {p.x, 24, p.width, 8}});
        c.push_back({Ctl::ListBox, Logic::ListIdOf(col), "", {p.x, kListTop, p.width, kListHeight}, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT});
    }
    c.push_back({Ctl::ScrollBar, ui::IDC_DOC_SCROLL, "", {542, kListTop, 10, kListHeight}, SBS_VERT});
    c.push_back({Ctl::Edit, ui::IDC_DOC_EDIT_CABLE_FROM, "", {kPlaces[1].x, kEditTop, kPlaces[1].width, 12}, ES_AUTOHSCROLL});
    c.push_back({Ctl::Edit, ui::IDC_DOC_EDIT_CABLE_NAME, "", {kPlaces[2].x, kEditTop, kPlaces[2].width, 12}, ES_AUTOHSCROLL});
    c.push_back({Ctl::Edit, ui::IDC_DOC_EDIT_WIRE_NO, "", {kPlaces[4].x, kEditTop, kPlaces[4].width, 12}, ES_AUTOHSCROLL});
    c.push_back({Ctl::Edit, ui::IDC_DOC_EDIT_DESCRIPTION, "", {kPlaces[3].x, kEditTop, kPlaces[3].width, 12}, ES_AUTOHSCROLL});
    c.push_back({Ctl::PushButton, ui::IDC_DOC_UPDATE_ROW, "&Update Actual Row", {245, 116, 90, 14}});
    c.push_back({Ctl::CheckBox, ui::IDC_DOC_LOGO_OPTION, "Company logo", {245, 140, 80, 10}, plat::kHidden});
    c.push_back({Ctl::Edit, ui::IDC_DOC_LOGO_FILE, "", {330, 139, 150, 12}, plat::kHidden | ES_AUTOHSCROLL});
    c.push_back({Ctl::PushButton, ui::IDC_DOC_LOGO_SEARCH, "Search...", {485, 138, 50, 14}, plat::kHidden});
    c.push_back({Ctl::DefPushButton, IDOK, "&Done", {392, 178, 50, 14}});
    c.push_back({Ctl::PushButton, IDCANCEL, "Cancel", {447, 178, 50, 14}});
    c.push_back({Ctl::PushButton, int(ID_HELP), "&Help", {502, 178, 50, 14}});
    return t;
}

// Must be defined before kRegister, which is given this object during static initialisation.
const plat::DialogTemplate kTemplate = MakeTemplate();
const plat::DialogTemplateRegistration kRegister(kTemplate);

CListBox* ListBoxOf(CWnd& dialog, int id) { return static_cast<CListBox*>(dialog.GetDlgItem(id)); }

// Replaces the items when they differ.
void ShowItems(CListBox* list, const std::vector<CString>& rows) {
    // The comparison stops at the first difference. Leaving equal lists alone keeps their
    // selection and scroll position, which ResetContent would lose.
    bool same = list->GetCount() == int(rows.size());
    for (int i = 0; same && i < int(rows.size()); ++i) {
        CString text;
        list->GetText(i, text);
        same = text == rows[size_t(i)];
    }
    if (same) return;
    list->ResetContent();
    for (const CString& row : rows) list->AddString(row);
}

}  // namespace

BEGIN_MESSAGE_MAP(CDocumentationDlg, CDlgLogicView)
ON_WM_VSCROLL()
ON_CBN_EDITCHANGE(ui::IDC_DOC_CABLE_TYPE, OnCableTypeEdit)
ON_CBN_SELCHANGE(ui::IDC_DOC_CABLE_TYPE, OnCableTypeSelect)
END_MESSAGE_MAP()

const plat::DialogTemplate& CDocumentationDlg::Template() { return kTemplate; }

// Dereferences the station at once, so it must not be null.
CDocumentationDlg::CDocumentationDlg(CWnd* pParent, CModulList* station, const CString& logoFile, int logoOption)
    : CDocumentationDlg(pParent, std::make_unique<ui::CDocumentationDlgLogic>(*station, ui::ReadDocumentationCaptions()), logoFile, logoOption) {}

// The base class is initialised before m_logic, so it takes its reference while the parameter
// still owns the logic. Moving the pointer afterwards does not move the object, and the reference
// stays valid.
CDocumentationDlg::CDocumentationDlg(CWnd* pParent, std::unique_ptr<ui::CDocumentationDlgLogic> logic,
                                     const CString& logoFile, int logoOption)
    : CDlgLogicView(kTemplate, pParent, *logic),
      m_logic(std::move(logic)),
      m_pParent(pParent),
      m_strLogoFile(logoFile),
      m_nLogoOption(logoOption) {}

// Members are destroyed before the base class, so a window left to the base destructor would
// outlive m_logic.
CDocumentationDlg::~CDocumentationDlg() {
    // The window goes before the logic it shows.
    if (m_hWnd != nullptr) DestroyWindow();
}

void CDocumentationDlg::ForwardInit() {
    ListBoxOf(*this, ui::IDC_DOC_MODULES)->SetTabStops(int(std::size(kModuleTabStops)), kModuleTabStops);
    auto* cable = static_cast<CComboBox*>(GetDlgItem(ui::IDC_DOC_CABLE_TYPE));
    for (const char* type : ui::kFieldCableTypes) cable->AddString(type);
    m_logic->OnInitDialog();
}

// Returns the text the logic accepts. If that differs from the input, the caret goes to its end:
// 30 characters kept of 31 typed put it at 30. Otherwise the caret value is not touched.
CString CDocumentationDlg::ForwardEditChange(int id, const CString& text, int* caret) {
    const CString kept = m_logic->OnEditChange(id, text);
    if (kept != text && caret != nullptr) *caret = kept.GetLength();
    return kept;
}

void CDocumentationDlg::ForwardKillFocus(int id) { m_logic->OnEditKillFocus(id); }

void CDocumentationDlg::ForwardClick(int id) {
    if (id == ui::IDC_DOC_UPDATE_ROW) {
        m_logic->OnUpdateActualRow();
    } else if (id == int(ID_HELP) && m_pParent != nullptr) {
        // Help is left to the parent window; without a parent the button has no effect.
        m_pParent->SendMessage(WM_COMMANDHELP, ui::kDocumentationHelpContext, 0);
    }
}

void CDocumentationDlg::ForwardSelect(int id, int index) {
    if (id == ui::IDC_DOC_MODULES) {
        m_logic->OnSelectModuleRow(index);
        return;
    }
    // The clicked list may have scrolled by itself, so its top index goes to the logic together
    // with the row.
    m_logic->OnSelectTerminalRow(id, index, ListBoxOf(*this, id)->GetTopIndex());
}

void CDocumentationDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
    // The position is taken as a signed 16-bit number, so 65535 arrives as -1.
    m_logic->OnScroll(nSBCode, int(short(nPos)));
    ShowLogicState();
}

void CDocumentationDlg::OnCableTypeEdit() {
    CString text;
    GetDlgItemText(ui::IDC_DOC_CABLE_TYPE, text);
    const CString kept = m_logic->OnEditChange(ui::IDC_DOC_CABLE_TYPE, text);
    // Writes back only on a difference, since setting the text would disturb the caret while the
    // user types.
    if (kept != text) SetDlgItemText(ui::IDC_DOC_CABLE_TYPE, kept);
}

// When this message arrives the edit part may still show the old text, so the new one is read from
// the list by its index. A negative index means that no entry is selected.
void CDocumentationDlg::OnCableTypeSelect() {
    auto* cable = static_cast<CComboBox*>(GetDlgItem(ui::IDC_DOC_CABLE_TYPE));
    const int sel = cable->GetCurSel();
    if (sel < 0) return;
    CString text;
    cable->GetLBText(sel, text);
    m_logic->OnEditChange(ui::IDC_DOC_CABLE_TYPE, text);
}

// Rows are refreshed before selections because replacing the items clears the selection. Values
// are compared before they are set, so a list that already matches is not touched.
void CDocumentationDlg::ShowMoreState() {
    CListBox* modules = ListBoxOf(*this, ui::IDC_DOC_MODULES);
    ShowItems(modules, m_logic->ModuleRows());
    if (modules->GetCurSel() != m_logic->ModuleRowSelection()) modules->SetCurSel(m_logic->ModuleRowSelection());
    for (int col = 0; col < Logic::kColumnCount; ++col) {
        CListBox* list = ListBoxOf(*this, Logic::ListIdOf(col));
        ShowItems(list, m_logic->ColumnRows(col));
        if (list->GetCount() == 0) continue;
        if (list->GetCurSel() != m_logic->CurrentRow()) list->SetCurSel(m_logic->CurrentRow());
        // Set after the selection, because SetCurSel may scroll the list to bring the row into
        // view.
        if (list->GetTopIndex() != m_logic->TopRow()) list->SetTopIndex(m_logic->TopRow());
    }
    auto* bar = static_cast<CScrollBar*>(GetDlgItem(ui::IDC_DOC_SCROLL));
    // The range comes before the position, which is limited to the range in force. Positions count
    // from 1.
    bar->SetScrollRange(1, m_logic->ScrollMax());
    bar->SetScrollPos(m_logic->ScrollPos());
}

namespace ui {

// Starts each caption from its default and replaces it only by a non-empty profile text, so an
// empty entry cannot blank a caption. Without an application object the defaults remain.
std::array<CString, 5> ReadDocumentationCaptions() {
    std::array<CString, 5> captions;
    CQelRemoteDTMApp* app = GetApp();
    for (size_t i = 0; i < captions.size(); ++i) {
        captions[i] = kDocumentationCaptionDefaults[i];
        if (app == nullptr) continue;
        const CString set = app->GetProfileString(CStationPrint::kDocumentationSection, kDocumentationCaptionKeys[i], "");
        if (!set.IsEmpty()) captions[i] = set;
    }
    return captions;
}

INT_PTR RunDocumentationDialog(CWnd* parent, CModulList* station) {
    // A missing station is reported like a cancelled dialog, before the constructor would
    // dereference it.
    if (station == nullptr) return IDCANCEL;
    CDocumentationDlg dlg(parent, station);
    return dlg.DoModal();
}

}  // namespace ui
