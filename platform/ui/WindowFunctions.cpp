// CWnd's members and the Win32 window functions built on the window core (Wnd.cpp): creation,
// state and text, focus and relatives, dialog items, geometry and drawing on a window.

#include "platform/ui/Wnd.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gdi/QPainterBackend.h"
#include "platform/ui/Internal.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/MessageLoop.h"

using plat::FindWindowRec;
using plat::WindowKind;
using plat::WindowRec;

// ---- CWnd: creation ----

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent) {
    if (pParent == nullptr) return FALSE;
    const HWND h = ::GetDlgItem(pParent->m_hWnd, int(nID));
    // Binds this object to a control that already exists. It fails when no child of the parent has
    // the ID or when Attach refuses the handle.
    return h != nullptr && Attach(h);
}

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, void* pContext) {
    // WS_CHILD is forced on, which also makes CreateEx treat nID as the control ID.
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                    pContext);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, void* pContext) {
    // An object stands for one window at a time, so a second creation is refused. Qt cannot make
    // widgets before a QApplication exists.
    if (m_hWnd != nullptr || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
        return FALSE;
    }
    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = LONG(dwStyle);
    cs.x = rect.left;
    cs.y = rect.top;
    // Only rect.left is tested for the default marker; the other edges then play no part in the
    // size.
    if (rect.left == CW_USEDEFAULT) {
        cs.cx = cs.cy = CW_USEDEFAULT;  // the default place and size
    } else {
        // The subtraction is done in 64 bits because two extreme edges could overflow an int. A
        // reversed rectangle gives an empty size: left 100 and right 40 make -60, which becomes 0.
        cs.cx = int(std::clamp<long long>(static_cast<long long>(rect.right) - rect.left, 0, INT32_MAX));
        cs.cy = int(std::clamp<long long>(static_cast<long long>(rect.bottom) - rect.top, 0, INT32_MAX));
    }
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // As in Win32, the menu field carries the control ID of a child window. It is read back
    // further down only if WS_CHILD is set.
    cs.hMenu = reinterpret_cast<HMENU>(uintptr_t(nID));
    cs.lpCreateParams = pContext;
    // An override may change any field, so the code below reads cs and not the arguments. Nothing
    // has been created yet, so a refusal needs no cleanup.
    if (!PreCreateWindow(cs)) return FALSE;

    const DWORD style = DWORD(cs.style);
    WindowRec* parentRec = FindWindowRec(cs.hwndParent);
    QWidget* parentWidget = nullptr;
    if (parentRec != nullptr) {
        // A parent with a handler chooses the widget that holds its children, which may differ
        // from its own widget. The parent handle recorded for the new window stays cs.hwndParent
        // in either case.
        parentWidget = parentRec->handler ? parentRec->handler->ChildParentWidget(cs) : parentRec->widget.data();
    }
    const plat::ControlClass* control = plat::FindControlClass(cs.lpszClass, style);
    // A registered control class decides both the widget and the kind. For other class names the
    // virtual KindOfWindow and CreateWidget of this object decide, which is how the tree and list
    // views get their controls.
    const WindowKind kind = control ? control->kind : KindOfWindow();
    QWidget* w = control ? control->create(cs, parentWidget) : CreateWidget(cs, parentWidget);
    if (w == nullptr) return FALSE;
    const int id = (style & WS_CHILD) ? int(uintptr_t(cs.hMenu)) : 0;
    // The window is registered before WM_CREATE is sent, because handlers find the window through
    // m_hWnd and its record.
    m_hWnd = plat::RegisterWindow(w, this, cs.hwndParent, id, style, kind);
    WindowRec* rec = FindWindowRec(m_hWnd);
    rec->exStyle = cs.dwExStyle;
    // With a default x but a real size, only the size is applied and the placing is left to Qt.
    if (cs.x != CW_USEDEFAULT && cs.cx > 0 && cs.cy > 0) {
        w->setGeometry(cs.x, cs.y, cs.cx, cs.cy);
    } else if (cs.cx > 0 && cs.cy > 0 && cs.cx != CW_USEDEFAULT) {
        w->resize(cs.cx, cs.cy);
    }
    if (cs.lpszName != nullptr) plat::SetWindowTextOf(*rec, cs.lpszName);
    if (style & WS_DISABLED) w->setEnabled(false);

    // The handle is kept in a local because the handlers called below can run any code, and the
    // later checks must ask about the window made here.
    const HWND self = m_hWnd;
    // As in Win32, an answer of -1 refuses the window, and it is destroyed again.
    if (::SendMessage(self, WM_CREATE, 0, LPARAM(&cs)) == -1) {
        ::DestroyWindow(self);
        return FALSE;
    }
    if (WindowRec* p = FindWindowRec(cs.hwndParent); p != nullptr && p->handler != nullptr) {
        p->handler->OnChildCreated(this);
    }
    // The handlers may have destroyed the window, so the earlier record pointer cannot be trusted
    // and the record is looked up again.
    rec = FindWindowRec(self);
    if (rec == nullptr) return FALSE;
    if (control && control->created) control->created(*rec);
    // Showing comes last, so the window appears with its text, size and children in place. A child
    // that stays invisible is hidden explicitly, because Qt would otherwise show it along with its
    // parent.
    if (style & WS_VISIBLE) {
        w->show();
    } else if (style & WS_CHILD) {
        w->hide();
    }
    return TRUE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

QWidget* CWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    // Qt::Window makes the other kind a top-level window even when it has a parent widget, which
    // then still owns it.
    if (DWORD(cs.style) & WS_CHILD) return new QWidget(parentWidget);
    auto* w = new QWidget(parentWidget, Qt::Window);
    return w;
}

WindowKind CWnd::KindOfWindow() const { return WindowKind::Plain; }

QWidget* CWnd::ChildParentWidget(const CREATESTRUCT&) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? rec->widget.data() : nullptr;
}

void CWnd::OnChildCreated(CWnd*) {}

// ---- messages ----

void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep,
                                    BOOL bOnlyPerm) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return;
    // The list is copied because a handler may add or destroy children during the walk. Each
    // handle is looked up again and skipped if its window is gone.
    const std::vector<HWND> children = rec->children;
    for (HWND child : children) {
        WindowRec* c = FindWindowRec(child);
        if (c == nullptr) continue;
        // With bOnlyPerm, a child whose handler is just the record's own wrapper does not get the
        // message, but with bDeep its children are still visited.
        if (!bOnlyPerm || (c->handler != nullptr && c->handler != c->wrapper.get())) {
            ::SendMessage(child, message, wParam, lParam);
        }
        if (bDeep) {
            // The child is asked for again, since the message just sent may have destroyed it.
            if (CWnd* w = CWnd::FromHandle(child)) w->SendMessageToDescendants(message, wParam, lParam, bDeep, bOnlyPerm);
        }
    }
}

LRESULT CWnd::SendDlgItemMessage(int nID, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::SendMessage(::GetDlgItem(m_hWnd, nID), message, wParam, lParam);
}
// ---- timers ----

// ---- state and text ----

BOOL CWnd::EnableWindow(BOOL bEnable) { return ::EnableWindow(m_hWnd, bEnable); }
BOOL CWnd::IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
BOOL CWnd::ShowWindow(int nCmdShow) { return ::ShowWindow(m_hWnd, nCmdShow); }
BOOL CWnd::IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }

BOOL CWnd::IsIconic() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    // window() is the top-level window around the widget, so a child reports the minimized state
    // of its frame.
    return rec && rec->widget && rec->widget->window()->isMinimized();
}

BOOL CWnd::IsZoomed() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec && rec->widget && rec->widget->window()->isMaximized();
}

// The text goes through WM_SETTEXT, so the window's own handling of that message takes part in the
// change.
void CWnd::SetWindowText(LPCTSTR lpszString) { ::SendMessage(m_hWnd, WM_SETTEXT, 0, LPARAM(lpszString)); }

int CWnd::GetWindowText(LPTSTR lpszStringBuf, int nMaxCount) const {
    return ::GetWindowText(m_hWnd, lpszStringBuf, nMaxCount);
}

void CWnd::GetWindowText(CString& rString) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    // Unlike the buffer form, this reads the text from the record without sending WM_GETTEXT. An
    // unknown window gives an empty string.
    rString = rec ? plat::WindowText(*rec) : CString();
}

int CWnd::GetWindowTextLength() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? plat::WindowText(*rec).GetLength() : 0;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    LOGFONT lf{};
    if (rec == nullptr || pFont == nullptr || !rec->widget || !pFont->GetLogFont(&lf)) return;
    QFont font(plat::ToQ(plat::MapFontFamily(lf.lfFaceName).c_str()));
    // The sign of lfHeight is dropped, so -13 and 13 both give 13 pixels, while 0 leaves the
    // default size of QFont.
    if (lf.lfHeight != 0) font.setPixelSize(std::abs(int(lf.lfHeight)));
    // The weight is rounded down to a multiple of ten and held within 100 to 900: 455 becomes 450
    // and 950 becomes 900.
    font.setWeight(QFont::Weight(std::clamp(int(lf.lfWeight) / 10 * 10, 100, 900)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    rec->widget->setFont(font);
    // The cached CFont is dropped so that the next GetFont describes the new font. A pointer from
    // an earlier GetFont is dead after this. That pointer may still be passed in as pFont, because
    // its data was copied to lf above.
    rec->font.reset();
    if (bRedraw) rec->widget->update();
}

CFont* CWnd::GetFont() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return nullptr;
    // The object is built on the first call and kept in the window's record, which owns it;
    // callers must not delete it.
    if (!rec->font) {
        const QFont f = rec->widget->font();
        const QFontInfo info(f);
        LOGFONT lf{};
        // A negative height means character height in Win32. SetFont ignores the sign, so handing
        // this font to another window keeps the pixel size.
        lf.lfHeight = -info.pixelSize();
        lf.lfWeight = LONG(info.weight());
        lf.lfItalic = info.italic() ? 1 : 0;
        const QByteArray face = f.family().toUtf8();
        // lf starts zeroed and its last byte is never written here, so a face name that is too
        // long is cut but still terminated.
        std::strncpy(lf.lfFaceName, face.constData(), LF_FACESIZE - 1);
        rec->font = std::make_unique<CFont>();
        rec->font->CreateFontIndirect(&lf);
    }
    return rec->font.get();
}

DWORD CWnd::GetStyle() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    // The visible and disabled bits come from the widget, because ShowWindow and EnableWindow
    // change the widget and not the stored style.
    DWORD style = rec->style & ~(WS_VISIBLE | WS_DISABLED);
    if (rec->widget) {
        // Both tests ask for the window's own state. A control in a hidden or disabled dialog
        // still reports WS_VISIBLE and no WS_DISABLED unless it was hidden or disabled itself.
        if (!rec->widget->isHidden()) style |= WS_VISIBLE;
        if (rec->widget->testAttribute(Qt::WA_ForceDisabled)) style |= WS_DISABLED;
    }
    return style;
}

DWORD CWnd::GetExStyle() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? rec->exStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return FALSE;
    const DWORD before = GetStyle();
    // Removal comes before adding, so a bit named in both ends up set. From 0x6, removing 0x3 and
    // adding 0x1 gives 0x5.
    const DWORD after = (before & ~dwRemove) | dwAdd;
    if (before == after) return FALSE;
    rec->style = after;
    // Storing the style does not touch the widget, so the disabled, visible and read-only bits are
    // carried over one by one. A change to another bit is only recorded.
    if ((before ^ after) & WS_DISABLED) ::EnableWindow(m_hWnd, !(after & WS_DISABLED));
    if ((before ^ after) & WS_VISIBLE) ::ShowWindow(m_hWnd, (after & WS_VISIBLE) ? SW_SHOWNA : SW_HIDE);
    // The low style bits mean different things in different control classes, so this one is acted
    // on only for edit windows.
    if ((before ^ after) & ES_READONLY && rec->kind == WindowKind::Edit) {
        ::SendMessage(m_hWnd, EM_SETREADONLY, (after & ES_READONLY) ? TRUE : FALSE, 0);
    }
    return TRUE;
}

// ---- focus and relatives ----

CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
// One parent link serves both purposes, so a child's owner is simply its parent.
CWnd* CWnd::GetOwner() const { return GetParent(); }

CWnd* CWnd::GetTopLevelParent() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    // The climb stops at the first window without WS_CHILD, so an owned popup is its own top level
    // and the answer is not its owner.
    while (rec != nullptr && (rec->style & WS_CHILD) && FindWindowRec(rec->parent) != nullptr) {
        rec = FindWindowRec(rec->parent);
    }
    return rec ? rec->handler : nullptr;
}

CWnd* CWnd::GetWindow(UINT nCmd) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return nullptr;
    if (nCmd == GW_CHILD) return rec->children.empty() ? nullptr : FromHandle(rec->children.front());
    if (nCmd == GW_OWNER) return FromHandle(rec->parent);
    // The remaining commands follow the order of the parent's child list, so a window without a
    // known parent has no siblings. With three children, the next of the third and the previous of
    // the first are both null.
    WindowRec* parent = FindWindowRec(rec->parent);
    if (parent == nullptr) return nullptr;
    const auto& list = parent->children;
    auto it = std::find(list.begin(), list.end(), m_hWnd);
    switch (nCmd) {
        case GW_HWNDFIRST: return FromHandle(list.front());
        case GW_HWNDLAST: return FromHandle(list.back());
        case GW_HWNDNEXT: return (it == list.end() || it + 1 == list.end()) ? nullptr : FromHandle(*(it + 1));
        case GW_HWNDPREV: return (it == list.begin() || it == list.end()) ? nullptr : FromHandle(*(it - 1));
        default: return nullptr;
    }
}

CWnd* CWnd::GetDlgItem(int nID) const { return FromHandle(::GetDlgItem(m_hWnd, nID)); }
int CWnd::GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return nullptr;
    std::vector<HWND> stops;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        // Only direct children count as stops, and only if they are neither hidden nor disabled
        // themselves.
        if (c != nullptr && (c->style & WS_TABSTOP) && c->widget && !c->widget->isHidden() &&
            !c->widget->testAttribute(Qt::WA_ForceDisabled)) {
            stops.push_back(child);
        }
    }
    if (stops.empty()) return nullptr;
    auto it = std::find(stops.begin(), stops.end(), pWndCtl ? pWndCtl->m_hWnd : nullptr);
    // A null control, or one that is not a stop, starts the walk at the near end. The walk wraps
    // around: with stops 101, 102 and 103, the next after 103 is 101 and the one before 101 is
    // 103.
    if (it == stops.end()) return FromHandle(bPrevious ? stops.back() : stops.front());
    if (bPrevious) return FromHandle(it == stops.begin() ? stops.back() : *(it - 1));
    return FromHandle(it + 1 == stops.end() ? stops.front() : *(it + 1));
}

BOOL CWnd::IsChild(const CWnd* pWnd) const {
    if (pWnd == nullptr) return FALSE;
    // Climbing the parent links makes grandchildren count too, but a window is not its own child.
    // The link is compared before the style, so a popup hanging directly on this window counts as
    // well.
    for (WindowRec* rec = FindWindowRec(pWnd->m_hWnd); rec != nullptr; rec = FindWindowRec(rec->parent)) {
        if (rec->parent == m_hWnd) return TRUE;
        if (!(rec->style & WS_CHILD)) break;
    }
    return FALSE;
}

CWnd* CWnd::GetLastActivePopup() const {
    // TopPopup is asked without naming a window, so the answer need not be a popup of this one.
    // With no popup the window itself is returned.
    const HWND popup = plat::TopPopup();
    if (CWnd* w = FromHandle(popup)) return w;
    return FromHandle(m_hWnd);
}

void CWnd::BringWindowToTop() {
    if (WindowRec* rec = FindWindowRec(m_hWnd); rec && rec->widget) rec->widget->raise();
}

BOOL CWnd::SetForegroundWindow() {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    // Raising and activating work on the top-level window, so a call on a child brings its whole
    // frame forward.
    rec->widget->window()->raise();
    rec->widget->window()->activateWindow();
    return TRUE;
}

// ---- dialog items ----

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString) { ::SetWindowText(::GetDlgItem(m_hWnd, nID), lpszString); }

int CWnd::GetDlgItemText(int nID, LPTSTR lpStr, int nMaxCount) const {
    return ::GetWindowText(::GetDlgItem(m_hWnd, nID), lpStr, nMaxCount);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const {
    WindowRec* rec = FindWindowRec(::GetDlgItem(m_hWnd, nID));
    // A missing item gives the same empty text and length 0 as an item without text.
    rString = rec ? plat::WindowText(*rec) : CString();
    return rString.GetLength();
}

void CWnd::SetDlgItemInt(int nID, UINT nValue, BOOL bSigned) {
    CString text;
    // The same 32 bits are written either way: 0xFFFFFFFF becomes "-1" when signed and
    // "4294967295" when not.
    if (bSigned) {
        text.Format("%d", int(nValue));
    } else {
        text.Format("%u", nValue);
    }
    SetDlgItemText(nID, text);
}

UINT CWnd::GetDlgItemInt(int nID, BOOL* lpTrans, BOOL bSigned) const {
    // The whole text must be a number, with blanks allowed around it. With bSigned, " -12 " gives
    // -12, returned as 4294967284; without it the minus is refused. A failure returns 0, so only
    // lpTrans tells it from a real zero.
    CString text;
    GetDlgItemText(nID, text);
    const char* p = text.GetString();
    while (*p == ' ' || *p == '\t') ++p;
    bool negative = false;
    if (bSigned && *p == '-') {
        negative = true;
        ++p;
    }
    unsigned long long value = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        value = value * 10 + unsigned(*p - '0');
        // Stopping here keeps a long row of digits from overflowing 64 bits; the value is already
        // above each limit below.
        if (value > 0xFFFFFFFFull) break;
    }
    while (*p == ' ' || *p == '\t') ++p;
    // The negative side reaches one further, as in any 32-bit signed range, so 2147483648 is
    // accepted after a minus or as unsigned, but not as a positive signed number.
    const unsigned long long limit =
        bSigned ? (negative ? 0x80000000ull : 0x7FFFFFFFull) : 0xFFFFFFFFull;
    const bool ok = digits && *p == '\0' && value <= limit;
    if (lpTrans != nullptr) *lpTrans = ok ? TRUE : FALSE;
    if (!ok) return 0;
    // The negation is done in 64 bits, because 2147483648 has no positive 32-bit signed form.
    return negative ? UINT(-static_cast<long long>(value)) : UINT(value);
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck) {
    ::SendMessage(::GetDlgItem(m_hWnd, nIDButton), BM_SETCHECK, nCheck, 0);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const {
    return UINT(::SendMessage(::GetDlgItem(m_hWnd, nIDButton), BM_GETCHECK, 0, 0));
}

void CWnd::CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return;
    const std::vector<HWND> children = rec->children;
    for (HWND child : children) {
        WindowRec* c = FindWindowRec(child);
        // Each child in the range is set or cleared. For the range 10 to 12 and button 11, 10 and
        // 12 are cleared and 11 is checked; a button ID outside the range clears the whole group.
        if (c != nullptr && c->id >= nIDFirstButton && c->id <= nIDLastButton) {
            ::SendMessage(child, BM_SETCHECK, c->id == nIDCheckButton ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
}

int CWnd::GetCheckedRadioButton(int nIDFirstButton, int nIDLastButton) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        // The first checked button in child order wins, and 0 stands for none.
        if (c != nullptr && c->id >= nIDFirstButton && c->id <= nIDLastButton &&
            ::SendMessage(child, BM_GETCHECK, 0, 0) == BST_CHECKED) {
            return c->id;
        }
    }
    return 0;
}

// ---- painting ----

void CWnd::Invalidate(BOOL bErase) { ::InvalidateRect(m_hWnd, nullptr, bErase); }
void CWnd::InvalidateRect(LPCRECT lpRect, BOOL bErase) { ::InvalidateRect(m_hWnd, lpRect, bErase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }
// The caller must hand the context to ReleaseDC, which deletes it. Its destructor ends the painter
// and shows the overlay, so the drawing is not complete until then.
CDC* CWnd::GetDC() { return FindWindowRec(m_hWnd) ? new CClientDC(this) : nullptr; }

// Window and client contexts are the same here, so the origin is the client corner and not the
// corner of the frame.
CDC* CWnd::GetWindowDC() { return GetDC(); }

int CWnd::ReleaseDC(CDC* pDC) {
    delete pDC;
    return pDC != nullptr ? 1 : 0;
}

// ---- geometry ----

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return;
    if (rec->widget->isWindow()) {
        QWidget* w = rec->widget;
        const QSize size(std::max(nWidth, 0), std::max(nHeight, 0));
        // For a top-level window move() places the outer frame, whereas setGeometry would place
        // the area inside it.
        w->move(x, y);
        // A dialog of fixed size keeps its new size fixed.
        if (w->minimumSize() == w->maximumSize()) {
            w->setFixedSize(size);
        } else {
            w->resize(size);
        }
    } else {
        QWidget* w = rec->widget;
        // A child dialog of fixed size keeps its new size fixed too.
        if (rec->kind == WindowKind::Dialog && w->minimumSize() == w->maximumSize())
            w->setFixedSize(std::max(nWidth, 0), std::max(nHeight, 0));
        // For a child, x and y are relative to its parent widget.
        w->setGeometry(x, y, std::max(nWidth, 0), std::max(nHeight, 0));
    }
    if (bRepaint) rec->widget->update();
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint) {
    if (lpRect != nullptr) {
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
    }
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    QWidget* w = rec->widget;
    CRect r;
    // The present rectangle is the starting point, so SWP_NOMOVE and SWP_NOSIZE each keep their
    // part of it. MoveWindow takes parent coordinates for a child: one at screen (300, 200), in a
    // parent whose corner is at (250, 150), starts from (50, 50).
    GetWindowRect(&r);
    if (!w->isWindow() && GetParent() != nullptr) GetParent()->ScreenToClient(&r);
    // The move has to come before the sizing, because right and bottom are worked out from the new
    // left and top.
    if (!(nFlags & SWP_NOMOVE)) r.MoveToXY(x, y);
    if (!(nFlags & SWP_NOSIZE)) {
        r.right = r.left + cx;
        r.bottom = r.top + cy;
    }
    MoveWindow(&r, !(nFlags & SWP_NOREDRAW));
    // A null window stands for the top of the order, like HWND_TOP in Win32. With another window
    // given, the stacking stays as it is.
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter == nullptr) w->raise();
    if (nFlags & SWP_SHOWWINDOW) w->show();
    if (nFlags & SWP_HIDEWINDOW) w->hide();
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    *lpRect = RECT{0, 0, 0, 0};
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return;
    QWidget* w = rec->widget;
    // A child's own position is relative to its parent, so its corner is mapped to the screen.
    // Win32 rectangles leave out their right and bottom edges, hence left plus width: left 10 and
    // width 100 give 110, where QRect::right() would give 109.
    QRect r = w->isWindow() ? w->frameGeometry() : QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

void CWnd::GetClientRect(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    WindowRec* rec = FindWindowRec(m_hWnd);
    // An unknown window gives an empty rectangle, so the caller's structure is filled either way.
    const QSize size = (rec && rec->widget) ? rec->widget->size() : QSize(0, 0);
    *lpRect = RECT{0, 0, size.width(), size.height()};
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (lpPoint == nullptr || rec == nullptr || !rec->widget) return;
    const QPoint g = rec->widget->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{g.x(), g.y()};
}

void CWnd::ClientToScreen(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    // The casts rely on left, top and right, bottom lying in memory like the x and y of a POINT.
    ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->left));
    ClientToScreen(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (lpPoint == nullptr || rec == nullptr || !rec->widget) return;
    const QPoint c = rec->widget->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{c.x(), c.y()};
}

void CWnd::ScreenToClient(LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->left));
    ScreenToClient(reinterpret_cast<LPPOINT>(&lpRect->right));
}

void CWnd::CenterWindow(CWnd* pAlternateOwner) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr || !rec->widget) return;
    CRect self;
    GetWindowRect(&self);
    CRect area;
    CWnd* over = pAlternateOwner ? pAlternateOwner : FromHandle(rec->parent);
    // An owner that is hidden gives no useful place, so the available area of the primary screen
    // is used instead, which leaves out space such as a taskbar.
    if (over != nullptr && over->IsWindowVisible()) {
        over->GetWindowRect(&area);
    } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect g = screen->availableGeometry();
        area = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
    // Half of the spare room goes on each side: an area starting at 100 with width 800 and a
    // window of width 300 give 100 + 500 / 2 = 350.
    int x = area.left + (area.Width() - self.Width()) / 2;
    int y = area.top + (area.Height() - self.Height()) / 2;
    // The position is in screen coordinates so far, but MoveWindow expects a child's position
    // relative to its parent.
    if (!rec->widget->isWindow()) {
        CPoint p(x, y);
        if (CWnd* parent = GetParent()) parent->ScreenToClient(&p);
        x = p.x;
        y = p.y;
    }
    MoveWindow(x, y, self.Width(), self.Height());
}

// ---- device contexts ----

struct CClientDC::Impl {
    QPainter canvas;
    // Draws through canvas, so it must be released before the painter ends.
    std::unique_ptr<plat::QPainterBackend> backend;
    // A handle and not a record pointer, because the window may be destroyed while the context is
    // alive.
    HWND target = nullptr;
    bool onOverlay = false;
};

CClientDC::CClientDC(CWnd* pWnd) : impl_(new Impl) {
    WindowRec* rec = FindWindowRec(pWnd ? pWnd->m_hWnd : nullptr);
    if (rec == nullptr || !rec->widget) return;
    impl_->target = rec->hwnd;
    QWidget* w = rec->widget;
    // Qt lets a painter work on a widget only during that widget's paint event. Drawing at other
    // times goes to the window's overlay image, which the destructor shows.
    if (plat::CurrentPaint(rec->hwnd) != nullptr) {
        impl_->canvas.begin(w);
    } else {
        impl_->onOverlay = true;
        impl_->canvas.begin(&plat::OverlayImage(*rec));
    }
    // A painter that could not start leaves the context without a backend.
    if (!impl_->canvas.isActive()) return;
    impl_->canvas.setRenderHint(QPainter::TextAntialiasing);
    impl_->backend = std::make_unique<plat::QPainterBackend>(impl_->canvas, plat::CapsOfDevice(*w));
    SetBackend(impl_->backend.get());
}

CClientDC::~CClientDC() {
    // The order matters: the base class lets go of the backend before it is deleted, the backend
    // goes before the painter it uses, and the painter ends before the overlay image is shown.
    SetBackend(nullptr);
    impl_->backend.reset();
    if (impl_->canvas.isActive()) impl_->canvas.end();
    if (impl_->onOverlay) {
        if (WindowRec* rec = FindWindowRec(impl_->target)) plat::ShowOverlay(*rec);
    }
    delete impl_;
}

CWindowDC::CWindowDC(CWnd* pWnd) : CClientDC(pWnd) {}

CPaintDC::CPaintDC(CWnd* pWnd) : CClientDC(pWnd) {
    // During a paint the update area is that of the paint under way; otherwise the whole client
    // area is reported.
    if (const plat::PaintScope* paint = plat::CurrentPaint(pWnd ? pWnd->m_hWnd : nullptr)) {
        const QRect r = paint->rect;
        m_ps.rcPaint = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        m_ps.fErase = TRUE;
    } else {
        pWnd->GetClientRect(&m_ps.rcPaint);
    }
}

// ---- Win32 functions ----

BOOL IsWindowVisible(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    // isVisible is also false while a parent is hidden, unlike the WS_VISIBLE bit that GetStyle
    // reports.
    return rec && rec->widget && rec->widget->isVisible();
}

BOOL IsWindowEnabled(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec && rec->widget && !rec->widget->testAttribute(Qt::WA_ForceDisabled);
}

BOOL EnableWindow(HWND hWnd, BOOL bEnable) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    // The old state is read before the change, because the result tells whether the window was
    // disabled before.
    const BOOL wasDisabled = rec->widget->testAttribute(Qt::WA_ForceDisabled) ? TRUE : FALSE;
    rec->widget->setEnabled(bEnable != FALSE);
    return wasDisabled;
}

BOOL ShowWindow(HWND hWnd, int nCmdShow) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    QWidget* w = rec->widget;
    const BOOL wasVisible = w->isHidden() ? FALSE : TRUE;
    // Only a top-level window is maximized, minimized or restored; a child given one of these
    // commands is simply shown.
    const bool window = w->isWindow();
    switch (nCmdShow) {
        case SW_HIDE: w->hide(); break;
        case SW_SHOWMAXIMIZED:
            if (window) w->showMaximized();
            else w->show();
            break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED:
        case SW_SHOWMINNOACTIVE:
            if (window) w->showMinimized();
            else w->show();
            break;
        case SW_RESTORE:
        case SW_SHOWNORMAL:
            if (window) w->showNormal();
            else w->show();
            break;
        default: w->show(); break;
    }
    // Hiding, the forms that promise not to activate, and SW_MINIMIZE leave the activation alone,
    // and so does showing a child.
    if (window && nCmdShow != SW_HIDE && nCmdShow != SW_SHOWNA && nCmdShow != SW_SHOWNOACTIVATE &&
        nCmdShow != SW_SHOWMINNOACTIVE && nCmdShow != SW_MINIMIZE) {
        w->activateWindow();
    }
    return wasVisible;
}

HWND GetParent(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    // The stored parent is returned only while it still names a known window.
    return rec && FindWindowRec(rec->parent) ? rec->parent : nullptr;
}

HWND GetDlgItem(HWND hDlg, int nID) {
    WindowRec* rec = FindWindowRec(hDlg);
    if (rec == nullptr) return nullptr;
    for (HWND child : rec->children) {
        WindowRec* c = FindWindowRec(child);
        // Only the low 16 bits are compared, so an ID of -1 finds a child stored as 65535. The
        // search covers direct children, and the first match wins.
        if (c != nullptr && LOWORD(DWORD(c->id)) == LOWORD(DWORD(nID))) return child;
    }
    return nullptr;
}

BOOL GetCursorPos(LPPOINT lpPoint) {
    if (lpPoint == nullptr) return FALSE;
    const QPoint p = QCursor::pos();
    lpPoint->x = p.x();
    lpPoint->y = p.y();
    return TRUE;
}

int GetDlgCtrlID(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    return rec ? rec->id : 0;
}

HWND SetFocus(HWND hWnd) {
    const HWND old = plat::CurrentFocus();
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr) return old;
    // A kill-focus handler run by this move may move the focus on (a refused field takes it
    // back): that newer move decides where the focus is, and the window left is not told again.
    static unsigned moves = 0;
    // If this call takes number 5 and a handler calls SetFocus again, the counter reaches 6 and
    // this call leaves the report to the newer one.
    const unsigned move = ++moves;
    if (rec->widget) rec->widget->setFocus(Qt::OtherFocusReason);
    if (moves == move) plat::FocusMoved(hWnd);
    return old;
}

HWND GetFocus() { return plat::CurrentFocus(); }

HWND GetActiveWindow() {
    // Qt has no active window while another program is in front, so the top popup and then the
    // main window serve as the answer.
    if (QWidget* active = QApplication::activeWindow()) {
        if (HWND h = plat::HwndOf(active)) return h;
    }
    if (HWND popup = plat::TopPopup()) return popup;
    plat::IApplicationLink* app = plat::g_applicationLink.Installed();
    CWnd* main = app ? app->MainWindow() : nullptr;
    return main ? main->m_hWnd : nullptr;
}

BOOL SetWindowText(HWND hWnd, LPCTSTR lpString) {
    if (!IsWindow(hWnd)) return FALSE;
    ::SendMessage(hWnd, WM_SETTEXT, 0, LPARAM(lpString ? lpString : ""));
    return TRUE;
}

int GetWindowText(HWND hWnd, LPTSTR lpString, int nMaxCount) {
    if (lpString == nullptr || nMaxCount <= 0) return 0;
    // The buffer is ended first, so it holds an empty string even if the handler writes nothing.
    lpString[0] = '\0';
    return int(::SendMessage(hWnd, WM_GETTEXT, WPARAM(nMaxCount), LPARAM(lpString)));
}

BOOL InvalidateRect(HWND hWnd, LPCRECT lpRect, BOOL) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    // Drawing done outside a paint is dropped so that it does not lie over the fresh picture. The
    // call is given no rectangle, so this is not limited to lpRect.
    plat::ClearOverlay(*rec);
    if (lpRect != nullptr) {
        rec->widget->update(QRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
                                  lpRect->bottom - lpRect->top));
    } else {
        rec->widget->update();
    }
    return TRUE;
}

BOOL UpdateWindow(HWND hWnd) {
    WindowRec* rec = FindWindowRec(hWnd);
    if (rec == nullptr || !rec->widget) return FALSE;
    // repaint() paints before it returns, while the update() of InvalidateRect only queues a
    // paint.
    if (rec->widget->isVisible()) rec->widget->repaint();
    return TRUE;
}

namespace {
std::atomic<int> g_messageBeeps{0};
}

int plat::MessageBeepCount() { return g_messageBeeps.load(); }

BOOL MessageBeep(UINT) {
    // The count goes up even when there is no QApplication to make a sound.
    ++g_messageBeeps;
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) QApplication::beep();
    return TRUE;
}

namespace {
// Zero means that no size was set. GetSystemMetrics uses the pair only when both values are
// positive, so setting either to 0 brings back the real screen.
std::atomic<int> g_screenWidth{0};
std::atomic<int> g_screenHeight{0};
}  // namespace

void plat::SetScreenSize(int width, int height) {
    g_screenWidth = width;
    g_screenHeight = height;
}

int GetSystemMetrics(int nIndex) {
    if (g_screenWidth.load() > 0 && g_screenHeight.load() > 0) {
        if (nIndex == SM_CXSCREEN) return g_screenWidth.load();
        if (nIndex == SM_CYSCREEN) return g_screenHeight.load();
    }
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return 0;
    switch (nIndex) {
        case SM_CXSCREEN: return screen->geometry().width();
        case SM_CYSCREEN: return screen->geometry().height();
        default: return 0;
    }
}

DWORD GetSysColor(int nIndex) {
    if (nIndex != COLOR_BTNFACE) return RGB(0, 0, 0);
    // The button face follows the window background of the Qt palette.
    const QColor face = QGuiApplication::palette().color(QPalette::Active, QPalette::Window);
    return RGB(BYTE(face.red()), BYTE(face.green()), BYTE(face.blue()));
}

namespace {

QScrollBar* ScrollBarOf(HWND hWnd, int nBar) {
    auto* area = plat::WidgetAs<QAbstractScrollArea>(hWnd);
    // Only scroll areas have these bars; for other widgets the position functions below answer 0.
    if (area == nullptr) return nullptr;
    return nBar == SB_VERT ? area->verticalScrollBar() : (nBar == SB_HORZ ? area->horizontalScrollBar() : nullptr);
}

}  // namespace

int CWnd::GetScrollPos(int nBar) const {
    QScrollBar* bar = ScrollBarOf(m_hWnd, nBar);
    return bar ? bar->value() : 0;
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL) {
    QScrollBar* bar = ScrollBarOf(m_hWnd, nBar);
    if (bar == nullptr) return 0;
    const int old = bar->value();
    // QScrollBar holds the value within its range, so callers such as CListView::Scroll need no
    // check of their own: with a maximum of 50, a request for 60 ends at 50.
    bar->setValue(nPos);
    return old;
}
