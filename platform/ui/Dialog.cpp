/*
 * Builds dialog windows from template tables, runs them modally or modelessly, and moves values
 * between controls and variables. DoModal, Create and CreateIndirect meet in CreateFromTemplate,
 * which makes the hidden window, then its controls, then sends WM_INITDIALOG, whose default
 * handler fills the controls through UpdateData(FALSE). Escape, the close box and WM_CLOSE turn
 * into an IDCANCEL command, so the message map decides what they do. EndDialog sets m_bEnded,
 * which the modal loop polls. A refused field throws DataExchangeFailure out of DoDataExchange,
 * and UpdateData turns that into FALSE; CDataExchange remembers the last control so that the
 * failure can put the focus there.
 */
#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>

#include <charconv>
#include <cstdio>
#include <limits>
#include <system_error>

#include "platform/base/CodePage.h"
#include "platform/base/MessageBox.h"
#include "platform/ui/App.h"
#include "platform/ui/Internal.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/OpenWindows.h"
#include "platform/ui/TestDriver.h"

namespace plat {
namespace {

// The registry is made on first use, so a static DialogTemplateRegistration in another source file
// can add to it whatever the order in which static objects are initialized.
TemplateRegistry<DialogTemplate>& Templates() {
    static TemplateRegistry<DialogTemplate> templates;
    return templates;
}

// The dialog window: Escape and the close box cancel, Enter without a default button is OK.
class DialogWidget : public QDialog {
public:
    using QDialog::QDialog;

    // Only while the widget is the dialog's window: a key that reaches it after the dialog was
    // destroyed tells nobody (its nearest window up would be the dialog's owner).
    void reject() override {
        // QDialog::reject is not called: hiding the window is left to EndDialog, so an OnCancel
        // override that does not end the dialog keeps it on screen.
        const HWND h = OwnHwnd(this);
        if (h == nullptr) return;
        const HWND cancel = ::GetDlgItem(h, IDCANCEL);
        // A disabled Cancel button blocks Escape and the close box too. A dialog with no IDCANCEL
        // control still gets the command, with a null handle in lParam.
        if (cancel != nullptr && !IsWindowEnabled(cancel)) {
            MessageBeep(0);
            return;
        }
        ::SendMessage(h, WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), WORD(BN_CLICKED)), LPARAM(cancel));
    }

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // The base class sees the key first, and just a Return or Enter it leaves unaccepted goes
        // on as IDOK, so one key press does not answer twice. The handle is looked up afterwards
        // because the base call may click a button whose handler destroys the dialog.
        QDialog::keyPressEvent(e);
        if (e->isAccepted() || (e->key() != Qt::Key_Return && e->key() != Qt::Key_Enter)) return;
        if (const HWND h = OwnHwnd(this)) {
            ::SendMessage(h, WM_COMMAND, MAKEWPARAM(WORD(IDOK), WORD(BN_CLICKED)), LPARAM(::GetDlgItem(h, IDOK)));
            e->accept();
        }
    }
};

// Push buttons, default push buttons, check boxes and radio buttons share the Button kind through
// the default case; the BS_ type bits set by StyleOfRow tell them apart.
WindowKind KindOfCtl(Ctl kind) {
    switch (kind) {
        case Ctl::Static: return WindowKind::Static;
        case Ctl::Picture: return WindowKind::Picture;
        case Ctl::GroupBox: return WindowKind::GroupBox;
        case Ctl::Edit: return WindowKind::Edit;
        case Ctl::ComboBox: return WindowKind::ComboBox;
        case Ctl::ListBox: return WindowKind::ListBox;
        case Ctl::Spin: return WindowKind::Spin;
        case Ctl::Progress: return WindowKind::Progress;
        case Ctl::ScrollBar: return WindowKind::ScrollBar;
        case Ctl::Tab: return WindowKind::Tab;
        case Ctl::IpAddress: return WindowKind::IpAddress;
        case Ctl::Grid: return WindowKind::Grid;
        default: return WindowKind::Button;
    }
}

// Window style of a template row.
DWORD StyleOfRow(const DialogControl& row, bool groupStart) {
    // kNoTabStop and kHidden have the values of WS_POPUP and WS_MINIMIZE, so they are taken out
    // before the row's bits become window styles. Below they are read from row.style, not from
    // style.
    DWORD style = WS_CHILD | (row.style & ~(kNoTabStop | kHidden));
    if (!(row.style & kHidden)) style |= WS_VISIBLE;
    bool tabStop = false;
    switch (row.kind) {
        case Ctl::Edit:
            style |= ES_AUTOHSCROLL | WS_BORDER;
            tabStop = true;
            break;
        case Ctl::PushButton:
        case Ctl::Tab:
        case Ctl::IpAddress:
        case Ctl::Grid: tabStop = true; break;
        case Ctl::DefPushButton:
            // The type bits hold one number rather than separate flags, so the old type is cleared
            // before the new one is put in.
            style = (style & ~BS_TYPEMASK) | BS_DEFPUSHBUTTON;
            tabStop = true;
            break;
        case Ctl::CheckBox:
            // A row that names a button type of its own keeps it; just a zero type field becomes
            // the automatic kind, which changes its check mark without help from the dialog.
            if ((row.style & BS_TYPEMASK) == 0) style |= BS_AUTOCHECKBOX;
            tabStop = true;
            break;
        case Ctl::RadioButton:
            if ((row.style & BS_TYPEMASK) == 0) style |= BS_AUTORADIOBUTTON;
            tabStop = true;
            break;
        case Ctl::GroupBox: style = (style & ~BS_TYPEMASK) | BS_GROUPBOX; break;
        case Ctl::ComboBox:
            // The low two bits hold the combo box type: CBS_SIMPLE is 1, CBS_DROPDOWN 2 and
            // CBS_DROPDOWNLIST 3. Zero means the row chose none.
            if ((row.style & 0x3) == 0) style |= CBS_DROPDOWNLIST;
            style |= WS_VSCROLL;
            tabStop = true;
            break;
        case Ctl::ListBox:
            style |= LBS_NOTIFY | LBS_USETABSTOPS | WS_BORDER;
            tabStop = true;
            break;
        default: break;
    }
    if (tabStop && !(row.style & kNoTabStop)) style |= WS_TABSTOP;
    if (groupStart) style |= WS_GROUP;
    return style;
}

// Text with %1 (and %2) of string id replaced.
CString Prompt(UINT id, const char* a = nullptr, const char* b = nullptr) {
    CString text;
    if (b != nullptr) {
        AfxFormatString2(text, id, a, b);
    } else if (a != nullptr) {
        AfxFormatString1(text, id, a);
    } else {
        text.LoadString(id);
    }
    return text;
}

// Shows the message before Fail moves the focus, so the field has the focus once the box is
// closed. It does not return, so callers store their value after it without an else.
[[noreturn]] void FailWith(CDataExchange* pDX, const CString& prompt, UINT type, UINT id) {
    AfxMessageBox(prompt, type, id);
    pDX->Fail();
}

// A handle without a window record gives an empty text, which the number parsers then refuse.
CString Trimmed(HWND h) {
    CString text;
    if (WindowRec* rec = FindWindowRec(h)) text = WindowText(*rec);
    text.Trim();
    return text;
}

// Whole text as an integer within [lo, hi].
bool ParseInteger(const CString& text, long long lo, long long hi, long long& out) {
    const char* first = text.GetString();
    const char* last = first + text.GetLength();
    // from_chars does not take a leading '+', so it is stepped over here.
    if (first != last && *first == '+') ++first;
    long long v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || v < lo || v > hi) return false;
    out = v;
    return true;
}

// Writes up to that many significant digits in the shorter of fixed and exponent form, without
// trailing zeros: 2.5 with 15 digits gives "2.5". One byte of the buffer is kept back for the
// terminator, which to_chars does not write.
CString FormatReal(double value, int digits) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer) - 1, value, std::chars_format::general, digits);
    *end = '\0';
    return CString(buffer);
}

// Shared by the integer DDX_Text overloads. When saving, the limits of T are the accepted range:
// for a BYTE, "255" is stored and "256" shows failPrompt and leaves value as it was.
template <class T>
void ExchangeInteger(CDataExchange* pDX, int nIDC, T& value, UINT failPrompt) {
    const HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        long long v = 0;
        if (!ParseInteger(Trimmed(h), static_cast<long long>(std::numeric_limits<T>::min()),
                          static_cast<long long>(std::numeric_limits<T>::max()), v)) {
            FailWith(pDX, Prompt(failPrompt), MB_OK, failPrompt);
        }
        value = static_cast<T>(v);
    } else {
        CString text;
        // The widening casts give one format per signedness and make a BYTE print as a number, not
        // as a character.
        if constexpr (std::is_signed_v<T>) {
            text.Format("%lld", static_cast<long long>(value));
        } else {
            text.Format("%llu", static_cast<unsigned long long>(value));
        }
        ::SetWindowText(h, text);
    }
}

// Does its work when saving and returns at once when filling. Both bounds are allowed values. A
// NaN fails both comparisons and is therefore refused. The bounds are formatted just for the
// message.
template <class T>
void CheckRange(CDataExchange* pDX, T value, T minVal, T maxVal, UINT prompt) {
    if (!pDX->m_bSaveAndValidate || (value >= minVal && value <= maxVal)) return;
    CString lo;
    CString hi;
    if constexpr (std::is_floating_point_v<T>) {
        // A float holds about 6 reliable decimal digits and a double about 15. With 15 digits a
        // bound of 0.1f would read 0.100000001490116 in the message; with 6 it reads 0.1.
        const int digits = std::is_same_v<T, float> ? 6 : 15;
        lo = FormatReal(double(minVal), digits);
        hi = FormatReal(double(maxVal), digits);
    } else if constexpr (std::is_signed_v<T>) {
        lo.Format("%lld", static_cast<long long>(minVal));
        hi.Format("%lld", static_cast<long long>(maxVal));
    } else {
        lo.Format("%llu", static_cast<unsigned long long>(minVal));
        hi.Format("%llu", static_cast<unsigned long long>(maxVal));
    }
    FailWith(pDX, Prompt(prompt, lo, hi), MB_ICONEXCLAMATION, prompt);
}

}  // namespace

// from_chars ignores the locale, so the decimal separator is '.': "1,5" stops at the comma and is
// refused. Exponents such as "1e3" are accepted.
bool ParseReal(const CString& text, double& value) {
    CString trimmed = text;
    trimmed.Trim();
    const char* first = trimmed.GetString();
    const char* last = first + trimmed.GetLength();
    if (first != last && *first == '+') ++first;
    double v = 0;
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last || first == last) return false;
    value = v;
    return true;
}

void RegisterDialogTemplate(const DialogTemplate& tmpl) { Templates().Add(tmpl.id, tmpl); }

const DialogTemplate* FindDialogTemplate(UINT id) { return Templates().Find(id); }

std::vector<const DialogTemplate*> RegisteredDialogTemplates() { return Templates().All(); }

DialogBaseUnits BaseUnitsOf(HWND hwnd) {
    WindowRec* rec = FindWindowRec(hwnd);
    return BaseUnitsOfFont((rec && rec->widget) ? rec->widget->font() : QApplication::font());
}

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowKind;
using plat::WindowRec;

// ---- CDataExchange ----

CDataExchange::CDataExchange(CWnd* pDlgWnd, BOOL bSaveAndValidate)
    : m_bSaveAndValidate(bSaveAndValidate), m_pDlgWnd(pDlgWnd) {}

// A missing control is reported on stderr, not to the user, and throws directly instead of through
// Fail, so the focus stays where it was. UpdateData then answers FALSE.
HWND CDataExchange::PrepareCtrl(int nIDC) {
    const HWND h = ::GetDlgItem(m_pDlgWnd ? m_pDlgWnd->m_hWnd : nullptr, nIDC);
    if (h == nullptr) {
        std::fprintf(stderr, "data exchange: the dialog has no control %d\n", nIDC);
        throw plat::DataExchangeFailure{};
    }
    m_hWndLastControl = h;
    // Reset for each control, so that Fail does not send EM_SETSEL to a check box or list because
    // an edit came before it.
    m_bEditLastControl = FALSE;
    return h;
}

// The flag is set after PrepareCtrl, which clears it.
HWND CDataExchange::PrepareEditCtrl(int nIDC) {
    const HWND h = PrepareCtrl(nIDC);
    m_bEditLastControl = TRUE;
    return h;
}

// Moves the focus just when saving; while the controls are being filled a failure ends the
// exchange without touching it. Selecting the whole text lets the user type over the refused
// value.
void CDataExchange::Fail() {
    if (m_bSaveAndValidate && m_hWndLastControl != nullptr) {
        ::SetFocus(m_hWndLastControl);
        if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw plat::DataExchangeFailure{};
}

// ---- CDialog ----

IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_MESSAGE(WM_INITDIALOG, HandleInitDialog)
ON_COMMAND(IDOK, OnOK)
ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_pParentWnd(pParentWnd), m_nIDTemplate(nIDTemplate) {
    m_nIDHelp = nIDTemplate;
}

// Keeps a pointer to the template, not a copy, so the template must outlive the dialog's use of
// it.
CDialog::CDialog(const plat::DialogTemplate& dialogTemplate, CWnd* pParentWnd)
    : m_pParentWnd(pParentWnd), m_nIDTemplate(dialogTemplate.id), m_pTemplate(&dialogTemplate) {
    m_nIDHelp = dialogTemplate.id;
}

// The derived part of the object is already gone here, so virtual calls made while the window is
// destroyed reach CDialog's versions. A class that needs its own handlers to run must destroy the
// window earlier.
CDialog::~CDialog() {
    if (m_hWnd != nullptr) DestroyWindow();
}

// A template handed over directly goes before the registry. The id is looked up at the time of
// use, so a template may be registered after the dialog object was constructed.
const plat::DialogTemplate* CDialog::Template() const {
    return m_pTemplate ? m_pTemplate : plat::FindDialogTemplate(m_nIDTemplate);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) {
    m_nIDTemplate = nIDTemplate;
    // A null parent keeps the one given to the constructor.
    if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
    const plat::DialogTemplate* t = Template();
    return t ? CreateFromTemplate(*t, m_pParentWnd, false) : FALSE;
}

BOOL CDialog::CreateIndirect(const plat::DialogTemplate& dialogTemplate, CWnd* pParentWnd) {
    m_pTemplate = &dialogTemplate;
    m_nIDTemplate = dialogTemplate.id;
    if (pParentWnd != nullptr) m_pParentWnd = pParentWnd;
    return CreateFromTemplate(dialogTemplate, m_pParentWnd, false);
}

QWidget* CDialog::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    // A child dialog lies in its parent's client area; any other is a window of its own.
    const bool child = (DWORD(cs.style) & WS_CHILD) != 0;
    auto* d = new plat::DialogWidget(child ? parentWidget : parentWidget ? parentWidget->window() : nullptr);
    if (child) d->setWindowFlags(Qt::Widget);  // a QDialog is a window unless told otherwise
    d->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // CreateFromTemplate passes the template through lpCreateParams. The font has to be set before
    // the base units are taken, since the size in pixels depends on it. With units of 6 x 13, a
    // template of 280 x 180 becomes 280*6/4 = 420 by 180*13/8 = 292.5, rounded to 293.
    if (const auto* t = static_cast<const plat::DialogTemplate*>(cs.lpCreateParams)) {
        d->setFont(plat::DialogFont(t->font, t->fontSize));
        const plat::DialogBaseUnits units = plat::BaseUnitsOfFont(d->font());
        const int w = MulDiv(t->rect.cx, units.cx, 4);
        const int h = MulDiv(t->rect.cy, units.cy, 8);
        // WS_THICKFRAME makes the dialog resizable; without it the size is fixed.
        if (DWORD(cs.style) & WS_THICKFRAME) {
            d->resize(w, h);
        } else {
            d->setFixedSize(w, h);
        }
    }
    return d;
}

WindowKind CDialog::KindOfWindow() const { return WindowKind::Dialog; }

BOOL CDialog::CreateFromTemplate(const plat::DialogTemplate& tmpl, CWnd* pParentWnd, bool modal) {
    // Clears what an earlier run left, so one object can be shown again. This comes before the
    // window exists because handlers run during creation may already call EndDialog.
    m_bEnded = false;
    m_nModalResult = -1;
    m_bModal = modal ? TRUE : FALSE;
    // A template with WS_CHILD (modeless only) makes a captionless dialog inside the parent.
    const bool child = !modal && (tmpl.style & WS_CHILD) != 0 && pParentWnd != nullptr;
    // WS_VISIBLE is taken out in both cases: the window stays hidden until its controls are made
    // and filled, and is shown at the end or by DoModal.
    const DWORD style = child ? WS_CHILD | (tmpl.style & ~(WS_VISIBLE | WS_POPUP | WS_CAPTION | WS_SYSMENU))
                              : WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | (tmpl.style & ~(WS_VISIBLE | WS_CHILD));
    if (!CreateEx(0, nullptr, tmpl.caption, style, CRect(0, 0, 0, 0), pParentWnd, 0,
                  const_cast<plat::DialogTemplate*>(&tmpl))) {
        return FALSE;
    }
    const HWND self = m_hWnd;
    bool previousRadio = false;
    for (const plat::DialogControl& row : tmpl.controls) {
        const bool radio = row.kind == plat::Ctl::RadioButton;
        // A change between radio and other kinds starts a group. For the rows Static, Radio,
        // Radio, Edit, the first Radio and the Edit get WS_GROUP, so the two radio buttons form
        // one group. The first row has nothing before it to be parted from.
        const bool groupStart = radio != previousRadio && &row != &tmpl.controls.front();
        previousRadio = radio;
        const WindowKind kind = plat::KindOfCtl(row.kind);
        // A row gives width and height while MapDialogRect takes edges. The window already has the
        // template's font here, which the mapping needs.
        CRect r(row.rect.x, row.rect.y, row.rect.x + row.rect.cx, row.rect.y + row.rect.cy);
        MapDialogRect(&r);
        const plat::ControlClass* controlClass = plat::FindControlClass(kind);
        // A kind with no registered class, or a control that cannot be created, is left out and
        // the rest of the dialog is still built. Data exchange with that id fails later in
        // PrepareCtrl.
        if (controlClass == nullptr) continue;
        std::unique_ptr<CWnd> control(controlClass->newWrapper());
        if (!control->CreateEx(0, controlClass->className, row.text, plat::StyleOfRow(row, groupStart), r, this,
                               UINT(row.id))) {
            continue;
        }
        // The control's window record takes over the wrapper object; without this the wrapper
        // would be deleted at the end of the loop pass.
        if (WindowRec* rec = FindWindowRec(control->m_hWnd)) rec->wrapper = std::move(control);
    }
    if (child) {
        // An empty rectangle: just the position is mapped, and SWP_NOSIZE keeps the size
        // CreateWidget set.
        CRect at(tmpl.rect.x, tmpl.rect.y, tmpl.rect.x, tmpl.rect.y);
        MapDialogRect(&at);
        SetWindowPos(nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        PlaceOnScreen();
    }
    // The handler may end the dialog or destroy its window, so the result is checked through the
    // saved handle instead of m_hWnd. EndDialog alone leaves the window in place, and creation
    // then still succeeds.
    const LRESULT focusFirst = ::SendMessage(self, WM_INITDIALOG, 0, 0);
    if (!IsWindow(self)) return FALSE;
    // A handler that set the focus itself returns FALSE to keep it there.
    if (focusFirst && !m_bEnded) {
        if (CWnd* first = GetNextDlgTabItem(nullptr)) ::SetFocus(first->m_hWnd);
    }
    // A modal dialog is shown by DoModal, after its modality is set.
    if (!modal && (tmpl.style & WS_VISIBLE)) ShowWindow(SW_SHOW);
    return TRUE;
}

void CDialog::PlaceOnScreen() { CenterWindow(m_pParentWnd); }

LRESULT CDialog::HandleInitDialog(WPARAM, LPARAM) { return OnInitDialog(); }

// A failed fill ends the dialog with -1, so DoModal answers -1 without showing it.
BOOL CDialog::OnInitDialog() {
    if (!UpdateData(FALSE)) {
        EndDialog(-1);
        return FALSE;
    }
    return TRUE;
}

// Blocks until EndDialog is called or the window is gone. An owner is found in the main window
// when the dialog has no parent. The result stays -1 if the window is destroyed without EndDialog.
INT_PTR CDialog::DoModal() {
    const plat::DialogTemplate* t = Template();
    if (t == nullptr) {
        std::fprintf(stderr, "dialog template %u is not registered\n", m_nIDTemplate);
        return -1;
    }
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    if (!CreateFromTemplate(*t, owner, true)) return -1;
    const HWND self = m_hWnd;
    // OnInitDialog may already have ended the dialog; then it is not shown and no loop runs, but
    // its result is still returned and the window destroyed below.
    if (!m_bEnded) {
        WindowRec* rec = FindWindowRec(self);
        rec->widget->setWindowModality(Qt::ApplicationModal);
        rec->widget->show();
        rec->widget->activateWindow();
        const plat::PopupScope popup(self);
        // The program's end cancels the dialog as its Cancel does, and ends it if that did not.
        const plat::OpenWindow onEnd([this, self] {
            // The IDCANCEL handler may refuse to close, for instance in an OnCancel override; the
            // next line then ends the dialog anyway, so the loop cannot hold up the program's end.
            if (!m_bEnded && IsWindow(self)) ::SendMessage(self, WM_COMMAND, IDCANCEL, 0);
            if (!m_bEnded) EndDialog(IDCANCEL);
        });
        // The driver is called after the dialog is shown and before the loop starts, so it may
        // answer the dialog at once; the loop's condition then already holds.
        if (plat::IUiDriver* driver = plat::g_uiDriver.Installed()) {
            plat::DialogDriver view(this);
            driver->DialogOpened(view);
        }
        plat::RunModalLoop([&] { return m_bEnded || !IsWindow(self); }, self);
    }
    m_bModal = FALSE;
    // A handler may have destroyed the window during the loop, so the saved handle is tested
    // before use.
    if (IsWindow(self)) {
        if (WindowRec* rec = FindWindowRec(self); rec && rec->widget) rec->widget->hide();
        ::DestroyWindow(self);
    }
    return m_nModalResult;
}

// Records the result and hides the window but does not destroy it. DoModal destroys a modal dialog
// after its loop; a modeless one keeps its window until someone destroys it or the object goes.
void CDialog::EndDialog(int nResult) {
    m_nModalResult = nResult;
    m_bEnded = true;
    // Keys and clicks typed ahead of the modal loop's end cannot answer the dialog again.
    if (m_bModal) plat::MarkAnswered(m_hWnd);
    if (WindowRec* rec = FindWindowRec(m_hWnd); rec && rec->widget) rec->widget->hide();
}

void CDialog::OnOK() {
    // A refused field keeps the dialog open, with the focus on that field.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

// Reads nothing back from the controls, so the members keep their values from the last exchange.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

// Saving is not undone on failure: fields exchanged before the refused one have already been
// stored, later ones keep their old values. Exceptions other than DataExchangeFailure pass
// through.
BOOL CDialog::UpdateData(BOOL bSaveAndValidate) {
    plat::NotifyLockout lockout(m_hWnd);
    CDataExchange dx(this, bSaveAndValidate);
    try {
        DoDataExchange(&dx);
    } catch (const plat::DataExchangeFailure&) {
        return FALSE;
    }
    return TRUE;
}

// Exchanges nothing, so UpdateData succeeds for a dialog without fields. Derived classes list
// their DDX_ and DDV_ calls in an override.
void CDialog::DoDataExchange(CDataExchange*) {}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // Same rule as the widget's reject, for a WM_CLOSE that arrives as a message: it becomes
        // the Cancel command and does not destroy the window itself.
        case WM_CLOSE: {
            const HWND cancel = ::GetDlgItem(m_hWnd, IDCANCEL);
            if (cancel != nullptr && !::IsWindowEnabled(cancel)) {
                MessageBeep(0);
                return 0;
            }
            ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(WORD(IDCANCEL), WORD(BN_CLICKED)), LPARAM(cancel));
            return 0;
        }
        // A nonzero lParam means wParam is the handle of the control to go to. Otherwise wParam
        // gives the direction from the focused control: 0 for the next tab stop, as NextDlgCtrl
        // sends, nonzero for the previous one, as PrevDlgCtrl sends.
        case WM_NEXTDLGCTL: {
            CWnd* target = nullptr;
            if (lParam != 0) {
                target = CWnd::FromHandle(reinterpret_cast<HWND>(wParam));
            } else {
                target = GetNextDlgTabItem(GetFocus(), wParam != 0);
            }
            if (target != nullptr) GotoDlgCtrl(target);
            return 0;
        }
        default: return CWnd::DefWindowProc(message, wParam, lParam);
    }
}

void CDialog::GotoDlgCtrl(CWnd* pWndCtrl) {
    if (pWndCtrl == nullptr) return;
    ::SetFocus(pWndCtrl->m_hWnd);
    // An edit is entered with its text selected, as when the user tabs into it.
    if (WindowRec* rec = FindWindowRec(pWndCtrl->m_hWnd); rec && rec->kind == WindowKind::Edit) {
        ::SendMessage(pWndCtrl->m_hWnd, EM_SETSEL, 0, -1);
    }
}

void CDialog::NextDlgCtrl() { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }

// Goes through the push buttons among the direct children, setting the mark on a matching id and
// clearing it on the others. An id that no push button has leaves the dialog without a default
// button.
void CDialog::SetDefID(UINT nID) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        if (auto* b = c ? qobject_cast<QPushButton*>(c->widget.data()) : nullptr) {
            b->setDefault(UINT(c->id) == nID);
        }
    }
}

// The id is in the low word and the marker in the high word: a default OK button, id 1, gives
// 0x534B0001. 0 means there is no default push button.
DWORD CDialog::GetDefID() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        auto* b = c ? qobject_cast<QPushButton*>(c->widget.data()) : nullptr;
        if (b != nullptr && b->isDefault()) return MAKELONG(WORD(c->id), 0x534B);  // DC_HASDEFID
    }
    return 0;
}

// Maps each edge by itself, so controls that share an edge in dialog units share it in pixels.
// With a horizontal unit of 6, left 7 becomes 10.5, rounded to 11, and right 67 becomes 100.5,
// rounded to 101: 90 pixels wide.
void CDialog::MapDialogRect(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    WindowRec* rec = FindWindowRec(m_hWnd);
    const plat::DialogBaseUnits u =
        (rec && rec->widget) ? plat::BaseUnitsOfFont(rec->widget->font()) : plat::DialogBaseUnits{};
    lpRect->left = MulDiv(lpRect->left, u.cx, 4);
    lpRect->right = MulDiv(lpRect->right, u.cx, 4);
    lpRect->top = MulDiv(lpRect->top, u.cy, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, u.cy, 8);
}

// ---- data exchange ----

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl) {
    if (rControl.m_hWnd != nullptr) return;
    rControl.Attach(pDX->PrepareCtrl(nIDC));
}

// The text is stored as typed; unlike the number fields it is not trimmed.
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value) {
    const HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        WindowRec* rec = FindWindowRec(h);
        value = rec ? plat::WindowText(*rec) : CString();
    } else {
        ::SetWindowText(h, value);
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, int& value) { plat::ExchangeInteger(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value) { plat::ExchangeInteger(pDX, nIDC, value, AFX_IDP_PARSE_UINT); }
void DDX_Text(CDataExchange* pDX, int nIDC, long& value) { plat::ExchangeInteger(pDX, nIDC, value, AFX_IDP_PARSE_INT); }

void DDX_Text(CDataExchange* pDX, int nIDC, unsigned long& value) {
    plat::ExchangeInteger(pDX, nIDC, value, AFX_IDP_PARSE_UINT);
}

void DDX_Text(CDataExchange* pDX, int nIDC, short& value) { plat::ExchangeInteger(pDX, nIDC, value, AFX_IDP_PARSE_INT); }
void DDX_Text(CDataExchange* pDX, int nIDC, BYTE& value) { plat::ExchangeInteger(pDX, nIDC, value, AFX_IDP_PARSE_BYTE); }

void DDX_Text(CDataExchange* pDX, int nIDC, double& value) {
    const HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        if (!plat::ParseReal(plat::Trimmed(h), v)) {
            plat::FailWith(pDX, plat::Prompt(AFX_IDP_PARSE_REAL), MB_OK, AFX_IDP_PARSE_REAL);
        }
        value = v;
    } else {
        ::SetWindowText(h, plat::FormatReal(value, 15));
    }
}

void DDX_Text(CDataExchange* pDX, int nIDC, float& value) {
    const HWND h = pDX->PrepareEditCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        double v = 0;
        // The text is read as a double first, so "1e39" parses but is refused here for exceeding
        // the largest float, about 3.4e38.
        if (!plat::ParseReal(plat::Trimmed(h), v) || std::abs(v) > double(std::numeric_limits<float>::max())) {
            plat::FailWith(pDX, plat::Prompt(AFX_IDP_PARSE_REAL), MB_OK, AFX_IDP_PARSE_REAL);
        }
        value = float(v);
    } else {
        ::SetWindowText(h, plat::FormatReal(double(value), 6));
    }
}

// The states are 0 unchecked, 1 checked and 2 undetermined. A value outside 0 to 2 is shown as
// unchecked.
void DDX_Check(CDataExchange* pDX, int nIDC, int& value) {
    const HWND h = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate) {
        value = int(::SendMessage(h, BM_GETCHECK, 0, 0));
    } else {
        ::SendMessage(h, BM_SETCHECK, WPARAM(value < 0 || value > 2 ? 0 : value), 0);
    }
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value) {
    const HWND first = pDX->PrepareCtrl(nIDC);
    const std::vector<HWND> group = plat::RadioGroup(first);
    // Starts from "none", so a group without a checked button gives -1. When filling, a value of
    // -1 matches no index and clears the group.
    if (pDX->m_bSaveAndValidate) value = -1;
    for (size_t i = 0; i < group.size(); ++i) {
        if (pDX->m_bSaveAndValidate) {
            if (::SendMessage(group[i], BM_GETCHECK, 0, 0) == BST_CHECKED) value = int(i);
        } else {
            ::SendMessage(group[i], BM_SETCHECK, int(i) == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

// The cast is not checked, so nIDC must be the id of a combo box. With nothing selected the index
// is -1 in both directions.
void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index) {
    CComboBox* box = static_cast<CComboBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
    if (pDX->m_bSaveAndValidate) {
        index = box->GetCurSel();
    } else {
        box->SetCurSel(index);
    }
}

namespace {

// Saving takes the shown text, so typed text need not be in the list. Filling looks from the top
// of the list: with the items "Pump 10" and "Pump 1", the value "Pump 1" picks "Pump 10" by prefix
// but "Pump 1" when exact is set.
void ExchangeComboString(CDataExchange* pDX, int nIDC, CString& value, bool exact) {
    const HWND h = pDX->PrepareCtrl(nIDC);
    CComboBox* box = static_cast<CComboBox*>(CWnd::FromHandle(h));
    if (pDX->m_bSaveAndValidate) {
        box->GetWindowText(value);
        return;
    }
    const int i = exact ? box->FindStringExact(-1, value) : box->FindString(-1, value);
    if (i >= 0) {
        box->SetCurSel(i);
    } else {
        ::SetWindowText(h, value);  // the edit part of an editable combo box
    }
}

}  // namespace

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value) { ExchangeComboString(pDX, nIDC, value, false); }
void DDX_CBStringExact(CDataExchange* pDX, int nIDC, CString& value) { ExchangeComboString(pDX, nIDC, value, true); }

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index) {
    CListBox* box = static_cast<CListBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
    if (pDX->m_bSaveAndValidate) {
        index = box->GetCurSel();
    } else {
        box->SetCurSel(index);
    }
}

// Saving with no selection gives an empty string. When filling, the result of SelectString is not
// looked at, so a value that is not in the list is no failure.
void DDX_LBString(CDataExchange* pDX, int nIDC, CString& value) {
    CListBox* box = static_cast<CListBox*>(CWnd::FromHandle(pDX->PrepareCtrl(nIDC)));
    if (pDX->m_bSaveAndValidate) {
        const int i = box->GetCurSel();
        value.Empty();
        if (i >= 0) box->GetText(i, value);
    } else {
        box->SelectString(-1, value);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxUInt(CDataExchange* pDX, UINT value, UINT minVal, UINT maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxLong(CDataExchange* pDX, long value, long minVal, long maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxDWord(CDataExchange* pDX, DWORD value, DWORD minVal, DWORD maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxShort(CDataExchange* pDX, short value, short minVal, short maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxByte(CDataExchange* pDX, BYTE value, BYTE minVal, BYTE maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_INT_RANGE);
}

void DDV_MinMaxDouble(CDataExchange* pDX, const double& value, double minVal, double maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_REAL_RANGE);
}

void DDV_MinMaxFloat(CDataExchange* pDX, const float& value, float minVal, float maxVal) {
    plat::CheckRange(pDX, value, minVal, maxVal, AFX_IDP_PARSE_REAL_RANGE);
}

// Filling limits the edit that the DDX_ call just before it prepared, so the order of the two
// calls matters. Saving checks again, because a limit on typing need not hold for text the program
// set.
void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars) {
    if (!pDX->m_bSaveAndValidate) {
        if (pDX->m_hWndLastControl != nullptr && pDX->m_bEditLastControl) {
            ::SendMessage(pDX->m_hWndLastControl, EM_LIMITTEXT, WPARAM(nChars), 0);
        }
        return;
    }
    // Counts the characters of the converted Qt string, not the bytes of the CString, so an
    // accented letter stored in several bytes does not use up several places. Exactly nChars is
    // allowed.
    if (plat::ToQ(value).size() <= nChars) return;
    CString n;
    n.Format("%d", nChars);
    plat::FailWith(pDX, plat::Prompt(AFX_IDP_PARSE_STRING_SIZE, n), MB_ICONEXCLAMATION, AFX_IDP_PARSE_STRING_SIZE);
}

// The prompt gets both the character itself and its code point name, so that one that is invisible
// or hard to tell apart can still be identified.
CString plat::FileTextRefusal(const CString& text) {
    const char32_t refused = FirstCharOutsideCp1252(text.View());
    if (refused == 0) return CString();
    return Prompt(AFX_IDP_FILE_TEXT, Utf8Of(refused).c_str(), CodePointName(refused).c_str());
}

// Filling is not checked: a value already in the variable is shown as it is and refused when it is
// read back.
void DDV_FileText(CDataExchange* pDX, const CString& value) {
    if (!pDX->m_bSaveAndValidate) return;
    const CString refusal = plat::FileTextRefusal(value);
    if (!refusal.IsEmpty()) plat::FailWith(pDX, refusal, MB_ICONEXCLAMATION, AFX_IDP_FILE_TEXT);
}
