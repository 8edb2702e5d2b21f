#pragma once
// Dialogs: templates written in code, CDialog (modal and modeless) and data exchange.
//
// A dialog template is a table: the caption, the size and font, and one row per control with
// its kind, id, text, rectangle in dialog units (x, y, width, height) and extra style bits:
//
//     const plat::DialogTemplate kSelectTemplate = {
//         105, "List - Standard Modules", {0, 0, 280, 180}, "MS Sans Serif", 8, 0,
//         {
//             {plat::Ctl::Static, IDC_STATIC, "Selected module:", {7, 7, 60, 8}},
//             {plat::Ctl::Edit, 1601, "", {70, 5, 200, 12}, ES_READONLY},
//             {plat::Ctl::ListBox, 1705, "", {7, 30, 120, 100}, WS_VSCROLL},
//             {plat::Ctl::DefPushButton, IDOK, "&OK", {220, 160, 50, 14}},
//         }};
//     static const plat::DialogTemplateRegistration kRegister(kSelectTemplate);
//
// A registered template is found by its id (CDialog(105, pParent)); a template can also be
// handed to the dialog directly. Every control is visible and WS_TABSTOP is set for the kinds
// that take the focus (edit, buttons, combo and list boxes) unless the row says otherwise with
// plat::kNoTabStop. Radio groups: a radio button that follows another kind of control starts a
// group (WS_GROUP), and so does the first other control after radio buttons; a row with WS_GROUP
// starts a group too, so adjacent groups of radio buttons are split that way. Dialog units follow the dialog font: a horizontal unit is a quarter of the
// font's average character width, a vertical unit an eighth of its height.
//
// Modal dialogs (DoModal) run their own message loop, so posted messages and timers keep
// running; DoModal answers the value given to EndDialog, or -1 when the template is missing or
// the application quits meanwhile. When a test driver is installed (TestDriver.h) it is called
// once the dialog shows.
//
// Data exchange: UpdateData(FALSE) fills the controls from the members, UpdateData(TRUE) reads
// them back and checks them; a field that does not hold a valid value shows the standard message
// (string ids 61712-61720), gets the focus with its text selected, and UpdateData answers FALSE.
// Control notifications are not delivered to the dialog while it exchanges data. The DDV_
// checks go right after the DDX_ call of their field.

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

namespace plat {

// The dialog base units of a window's font (of the application's font when it has none).
DialogBaseUnits BaseUnitsOf(HWND hwnd);

enum class Ctl {
    Static,
    GroupBox,
    Edit,
    PushButton,
    DefPushButton,
    CheckBox,     // auto check box
    RadioButton,  // auto radio button
    ComboBox,     // drop-down list unless CBS_DROPDOWN or CBS_SIMPLE is given
    ListBox,
    Spin,
    Progress,
    Tab,
    IpAddress,
    Grid,
    ScrollBar,  // horizontal unless SBS_VERT
    Picture,    // a 16 x 16 picture given in code (CPictureCtrl), stretched over the control
};

// Style bits of a template row that are not window styles: leave WS_TABSTOP off, start hidden.
// (bits of window styles that controls never carry).
constexpr DWORD kNoTabStop = 0x80000000u;  // WS_POPUP
constexpr DWORD kHidden = 0x20000000u;     // WS_MINIMIZE

// A rectangle in dialog units.
struct DluRect {
    int x = 0;
    int y = 0;
    int cx = 0;
    int cy = 0;
};

struct DialogControl {
    Ctl kind;
    int id;
    const char* text;
    DluRect rect;
    DWORD style = 0;
};

struct DialogTemplate {
    UINT id = 0;
    const char* caption = "";
    DluRect rect{0, 0, 200, 100};
    const char* font = "MS Sans Serif";
    int fontSize = 8;
    // Extra dialog styles: WS_VISIBLE for a modeless dialog shown at once; WS_CHILD for a modeless
    // dialog without caption inside its parent's client area, at the template's x and y.
    DWORD style = 0;
    std::vector<DialogControl> controls;
};

// Makes a template findable by its id; for static registration next to the dialog's code.
void RegisterDialogTemplate(const DialogTemplate& tmpl);
const DialogTemplate* FindDialogTemplate(UINT id);
// Every template registered so far, by id.
std::vector<const DialogTemplate*> RegisteredDialogTemplates();

struct DialogTemplateRegistration {
    explicit DialogTemplateRegistration(const DialogTemplate& tmpl) { RegisterDialogTemplate(tmpl); }
};

// Thrown by CDataExchange::Fail and caught by UpdateData.
struct DataExchangeFailure {};

}  // namespace plat

class CDataExchange {
public:
    CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate);

    BOOL m_bSaveAndValidate;
    CWnd* m_pDlgWnd;
    HWND m_hWndLastControl = nullptr;
    BOOL m_bEditLastControl = FALSE;

    // The control with that id (the exchange fails when there is none).
    HWND PrepareCtrl(int nIDC);
    HWND PrepareEditCtrl(int nIDC);
    // Gives the focus to the last control (selecting an edit's text) and ends the exchange.
    [[noreturn]] void Fail();
};

class CDialog : public CWnd {
    DECLARE_DYNAMIC(CDialog)
public:
    CDialog();
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    explicit CDialog(const plat::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    ~CDialog() override;

    // Modeless: makes the window (shown when the template's style has WS_VISIBLE).
    virtual BOOL Create(UINT nIDTemplate, CWnd* pParentWnd = nullptr);
    BOOL CreateIndirect(const plat::DialogTemplate& dialogTemplate, CWnd* pParentWnd = nullptr);
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();  // TRUE: the layer gives the focus to the first control
    virtual void OnOK();          // UpdateData(TRUE), then EndDialog(IDOK)
    virtual void OnCancel();      // EndDialog(IDCANCEL)

    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
    virtual void DoDataExchange(CDataExchange* pDX);

    void GotoDlgCtrl(CWnd* pWndCtrl);
    void NextDlgCtrl();
    void PrevDlgCtrl();
    void SetDefID(UINT nID);
    DWORD GetDefID() const;
    void MapDialogRect(LPRECT lpRect) const;

    UINT m_nIDHelp = 0;
    CWnd* m_pParentWnd = nullptr;

    // Whether the dialog runs modally now, and the result given to EndDialog.
    BOOL IsModal() const { return m_bModal; }
    int GetModalResult() const { return m_nModalResult; }

protected:
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    QWidget* CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) override;
    plat::WindowKind KindOfWindow() const override;

    afx_msg LRESULT HandleInitDialog(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    const plat::DialogTemplate* Template() const;
    BOOL CreateFromTemplate(const plat::DialogTemplate& tmpl, CWnd* pParentWnd, bool modal);
    void PlaceOnScreen();

    UINT m_nIDTemplate = 0;
    const plat::DialogTemplate* m_pTemplate = nullptr;
    BOOL m_bModal = FALSE;
    bool m_bEnded = false;
    int m_nModalResult = -1;
};

// ---- data exchange ----
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_Text(CDataExchange* pDX, int nIDC, int& value);
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value);
void DDX_Text(CDataExchange* pDX, int nIDC, long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value);
void DDX_Text(CDataExchange* pDX, int nIDC, short& value);
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value);
void DDX_Text(CDataExchange* pDX, int nIDC, double& value);
void DDX_Text(CDataExchange* pDX, int nIDC, float& value);
void DDX_Check(CDataExchange* pDX, int nIDC, int& value);
// nIDC is the first radio button of its group; value is the index of the checked one, -1 none.
void DDX_Radio(CDataExchange* pDX, int nIDC, int& value);
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value);
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value);
void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index);
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value);

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal);
void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal);
void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal);
void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal);
void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal);
void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal);
void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal);
void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal);
// At most nChars characters; when filling the controls it limits the edit to that many.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars);
// A text that goes into a Windows-1252 file (station, module, project and text files): refused
// with FileTextRefusal's message when the code page cannot hold it.
void DDV_FileText(CDataExchange* pDX, const CString& value);

namespace plat {
// The number a text holds as DDX_Text reads a real field: the whole text, blanks at its ends left
// out and a '+' before it allowed. false, value unchanged, for any other text ("", ".", "1.5x").
bool ParseReal(const CString& text, double& value);
// The message that refuses a text for a Windows-1252 file, naming the first character the code
// page has no byte for (AFX_IDP_FILE_TEXT); empty when the file can hold the text.
CString FileTextRefusal(const CString& text);
}  // namespace plat

// Prompt ids of the standard data exchange messages (texts in the layer's string table).
constexpr UINT AFX_IDP_PARSE_INT = 61712;
constexpr UINT AFX_IDP_PARSE_REAL = 61713;
constexpr UINT AFX_IDP_PARSE_INT_RANGE = 61714;
constexpr UINT AFX_IDP_PARSE_REAL_RANGE = 61715;
constexpr UINT AFX_IDP_PARSE_STRING_SIZE = 61716;
constexpr UINT AFX_IDP_PARSE_RADIO_BUTTON = 61717;
constexpr UINT AFX_IDP_PARSE_BYTE = 61718;
constexpr UINT AFX_IDP_PARSE_UINT = 61719;
constexpr UINT AFX_IDP_FILE_TEXT = 61720;
