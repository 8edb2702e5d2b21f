/*
 * Implements MFC-style frame windows, toolbars, status bars and splitters on top of Qt widgets.
 * Each control creates a Qt widget that holds its items, and the control's methods look that
 * widget up again from the window handle, doing nothing or returning a neutral value when it is
 * gone. A frame places its children by widget type and id, and passes commands to the active view,
 * then itself, then the application. Button clicks and accelerator keys reach the frame as
 * WM_COMMAND, while update passes over menus and bars run back through the frame to set enabled,
 * checked and text states. Toolbar templates must be registered before they are loaded.
 */
#include "platform/ui/Frame.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>

#include <algorithm>

#include "platform/gdi/Dc.h"
#include "platform/gdi/QPainterBackend.h"
#include "platform/ui/App.h"
#include "platform/ui/Internal.h"
#include "platform/ui/View.h"

namespace plat {
namespace {

// The registry is a local static, built on first use, so a template can be registered before this
// file's own globals have been set up.
TemplateRegistry<ToolBarTemplate>& ToolBarTemplates() {
    static TemplateRegistry<ToolBarTemplate> templates;
    return templates;
}

// A toolbar: its items are actions (buttons) or fixed-width gaps (separators).
HWND CommandTarget(const CWnd* bar);

// Qt side of CToolBar. Besides the actions Qt lays out, it keeps its own item list, because
// styles, command ids and logical positions have no place in a QAction.
class ToolBarWidget : public QToolBar {
public:
    using QToolBar::QToolBar;
    // Stays null until LoadToolBar sets it, and until then leaveEvent sends nothing. It is a
    // handle rather than a CWnd pointer, so a toolbar object that has gone is found missing by
    // FromHandle.
    HWND self = nullptr;  // the toolbar's window
    // Off the toolbar: the frame's message pane shows its idle text again.
    void leaveEvent(QEvent* event) override {
        QToolBar::leaveEvent(event);
        if (CWnd* w = self != nullptr ? CWnd::FromHandle(self) : nullptr) {
            ::SendMessage(CommandTarget(w), WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
        }
    }
    // One toolbar entry. The style is the record that the CToolBar methods read, and the action
    // mirrors it on screen, so code that changes one has to change the other. The gap is set only
    // for a separator turned into a room for a child control.
    struct Item {
        UINT id = 0;
        UINT style = TBBS_BUTTON;
        QAction* action = nullptr;
        QWidget* gap = nullptr;
        int width = 0;  // of a room (SetButtonInfo with TBBS_SEPARATOR)
    };
    // Kept in the order of the bar's actions; an item's index here is the index the CToolBar
    // methods take.
    std::vector<Item> items;

    // LogicalRect adds up these fixed widths and does not ask Qt where a button really is. For a
    // button, a separator and a button, the item at index 2 starts at 23 + 8 = 31 and is 23 wide.
    static constexpr int kButtonWidth = 23;
    static constexpr int kSeparatorWidth = 8;
    // The item's rectangle from the left edge (CToolBar::GetItemRect).
    QRect LogicalRect(size_t index) const {
        int x = 0;
        for (size_t i = 0; i < index && i < items.size(); ++i) x += Width(items[i]);
        return index < items.size() ? QRect(x, 0, Width(items[index]), CToolBar::kToolBarItemHeight) : QRect();
    }
    // The gap is tested first because a room also carries TBBS_SEPARATOR and would otherwise count
    // as 8 wide instead of its own width.
    static int Width(const Item& item) {
        if (item.gap != nullptr) return item.width;
        return (item.style & TBBS_SEPARATOR) ? kSeparatorWidth : kButtonWidth;
    }
};

// A status bar pane; an owner-drawn one is drawn by the status bar object's DrawItem.
class PaneLabel : public QLabel {
public:
    // Keeps the bar's handle, not its object: each paint looks the object up afresh and skips the
    // owner drawing when there is none.
    PaneLabel(QWidget* parent, HWND bar) : QLabel(parent), bar_(bar) {}
    bool ownerDraw = false;
    bool enabled = true;
    int index = 0;
    int paneWidth = 0;  // the pane's width; 0 for the stretching message pane

    // The pane asks for its own width, whatever its text: a longer text is cut, it never widens
    // the window. On a narrow window the panes give way down to nothing.
    QSize sizeHint() const override { return {paneWidth, QLabel::sizeHint().height()}; }
    // The zero minimum width is what lets the layout squeeze a pane below its asked width.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }
    void SetPaneWidth(int width) {
        paneWidth = std::max(width, 0);
        updateGeometry();
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        QLabel::paintEvent(e);
        // The base class has already painted the frame and the text; for an owner-drawn pane Show
        // keeps that text empty, so DrawItem paints inside a bare frame.
        auto* owner = dynamic_cast<CStatusBar*>(CWnd::FromHandle(bar_));
        if (!ownerDraw || !enabled || owner == nullptr) return;
        // The device context draws through the backend and the backend through the painter.
        // Declared in this order they are destroyed in reverse, so none outlives what it draws on.
        QPainter painter(this);
        QPainterBackend backend(painter, CapsOfDevice(*this));
        CDC dc(backend);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_STATUSBAR;
        dis.CtlID = UINT(owner->GetDlgCtrlID());
        // The pane's position in the bar, set by SetIndicators, tells DrawItem which pane to draw;
        // it is not the pane's command id.
        dis.itemID = UINT(index);
        dis.hwndItem = bar_;
        dis.hDC = dc.GetSafeHdc();
        const QRect r = contentsRect();
        // A RECT excludes its right and bottom edges, while QRect::right() is left + width - 1.
        // Adding the width to the left edge avoids losing a pixel: left 2 and width 50 give 52,
        // not 51.
        dis.rcItem = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        CallGuarded(
            [&] {
                owner->DrawItem(&dis);
                return true;
            },
            false, false);
    }

private:
    HWND bar_;
};

// What the program asked of a pane, next to what its label last showed. The text is kept while the
// pane is disabled, so enabling it brings the text back. The label is a child widget of the bar,
// and copies of a Pane share the pointer.
struct Pane {
    UINT id = 0;
    UINT style = SBPS_NORMAL;
    int width = 0;
    bool enabled = true;
    CString text;
    PaneLabel* label = nullptr;
    CString shownText;  // the text the label was last given
    bool shown = false;
};

// Qt side of CStatusBar. The index into its pane list is the pane index of the CStatusBar methods;
// code that changes a pane's text, style or enabled state must call Show for the label to follow.
class StatusBarWidget : public QStatusBar {
public:
    using QStatusBar::QStatusBar;
    std::vector<Pane> panes;

    // Brings the label up to the pane; it repaints only when its text or state changed (the
    // idle update sets the panes again and again).
    void Show(Pane& p) {
        const bool ownerDraw = (p.style & SBPS_OWNERDRAW) != 0;
        // The shown flag forces the first pass through: a new pane with empty text would otherwise
        // compare equal and its label would never be set up.
        if (p.shown && p.label->enabled == p.enabled && p.label->ownerDraw == ownerDraw && p.shownText == p.text) return;
        p.shown = true;
        p.shownText = p.text;
        p.label->enabled = p.enabled;
        p.label->ownerDraw = ownerDraw;
        // A disabled pane shows nothing rather than greyed text, and an owner-drawn one leaves the
        // area to DrawItem.
        p.label->setText(p.enabled && !ownerDraw ? ToQ(p.text) : QString());
        p.label->update();
    }
};

// The outer splitter, which stacks the rows vertically. Each row is a splitter of its own, so a
// column has a separate width in each row and RecalcLayout has to set them row by row.
class SplitterWidget : public QSplitter {
public:
    using QSplitter::QSplitter;
    std::vector<QSplitter*> rows;  // one horizontal splitter per row
};

// The frame the toolbar's commands go to.
HWND CommandTarget(const CWnd* bar) {
    // The nearest frame above the bar gets the commands. A bar outside any frame reports to its
    // direct parent, and one without a parent gives null.
    if (CFrameWnd* frame = bar->GetParentFrame()) return frame->m_hWnd;
    CWnd* parent = bar->GetParent();
    return parent ? parent->m_hWnd : nullptr;
}

// Carries one button through a command update. It points straight into the bar's item list, so the
// list must not grow or be rebuilt while the update runs.
class ToolCmdUI : public CCmdUI {
public:
    ToolBarWidget::Item* item = nullptr;
    void Enable(BOOL bOn) override {
        // In MFC's update scheme this flag says that a handler has decided the state, so the
        // button is not disabled for want of a handler.
        m_bEnableChanged = TRUE;
        if (item->action) item->action->setEnabled(bOn != FALSE);
        item->style = bOn ? (item->style & ~TBBS_DISABLED) : (item->style | TBBS_DISABLED);
    }
    // Any nonzero value, the indeterminate state included, shows as checked.
    void SetCheck(int nCheck) override {
        if (item->action) {
            // A QAction shows a check mark only when it is checkable, so this comes first. Setting
            // the check from code does not emit triggered, the signal LoadToolBar connects, so an
            // update pass cannot send the command by itself.
            item->action->setCheckable(true);
            item->action->setChecked(nCheck != 0);
        }
        item->style = nCheck ? (item->style | TBBS_CHECKED) : (item->style & ~TBBS_CHECKED);
    }
    void SetText(LPCTSTR) override {}
};

// Carries one status pane through a command update. The handler's changes go into the pane, and
// Show passes them to the label only if something differs. As with the toolbar, the pane list must
// stay as it is meanwhile.
class PaneCmdUI : public CCmdUI {
public:
    StatusBarWidget* bar = nullptr;
    Pane* pane = nullptr;
    void Enable(BOOL bOn) override {
        m_bEnableChanged = TRUE;
        pane->enabled = bOn != FALSE;
        bar->Show(*pane);
    }
    void SetCheck(int) override {}
    void SetText(LPCTSTR lpszText) override {
        pane->text = lpszText;
        bar->Show(*pane);
    }
};

}  // namespace

// The first view with the first pane's id below the window (the view itself, or the first pane
// of a splitter).
CView* FirstPaneView(CWnd* parent) {
    // Searches depth first in window order: a child is tested, then everything below it, before
    // its next sibling. The id is tested too, so a view in another splitter pane is passed over.
    for (CWnd* child = parent->GetWindow(GW_CHILD); child != nullptr; child = child->GetWindow(GW_HWNDNEXT)) {
        if (child->IsKindOf(RUNTIME_CLASS(CView)) && UINT(child->GetDlgCtrlID()) == AFX_IDW_PANE_FIRST) {
            return static_cast<CView*>(child);
        }
        if (CView* view = FirstPaneView(child)) return view;
    }
    return nullptr;
}

void RegisterToolBarTemplate(const ToolBarTemplate& tmpl) { ToolBarTemplates().Add(tmpl.id, tmpl); }

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowKind;
using plat::WindowRec;

// ---- CFrameWnd ----

CFrameWnd* CWnd::GetParentFrame() const {
    // Starts at the parent, so a frame asked for its parent frame does not return itself.
    for (CWnd* w = GetParent(); w != nullptr; w = w->GetParent()) {
        if (w->IsKindOf(RUNTIME_CLASS(CFrameWnd))) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
}

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_CLOSE()
ON_WM_DESTROY()
ON_WM_INITMENUPOPUP()
ON_WM_SETFOCUS()
ON_MESSAGE(plat::kMsgViewFocused, OnViewFocused)
ON_MESSAGE(WM_MENUSELECT, OnMenuSelectMsg)
ON_MESSAGE(WM_SETMESSAGESTRING, OnSetMessageString)
END_MESSAGE_MAP()

const CRect CFrameWnd::rectDefault(CW_USEDEFAULT, CW_USEDEFAULT, 0, 0);

CFrameWnd::CFrameWnd() = default;
CFrameWnd::~CFrameWnd() = default;

namespace plat {
namespace {

// The key of an accelerator as the key event names it: a letter or digit by its character, the
// other keys by their virtual key code.
int QtKeyOfAccel(WORD key) {
    // Letters and digits need no table, since Qt's codes for them equal the character codes:
    // Qt::Key_A and 'A' are both 65.
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9')) return int(key);
    static const std::pair<UINT, int> kKeys[] = {
        {VK_INSERT, Qt::Key_Insert}, {VK_DELETE, Qt::Key_Delete}, {VK_RETURN, Qt::Key_Return}, {VK_ESCAPE, Qt::Key_Escape},
        {VK_BACK, Qt::Key_Backspace}, {VK_TAB, Qt::Key_Tab}, {VK_SPACE, Qt::Key_Space}, {VK_F1, Qt::Key_F1}};
    for (const auto& [vk, qtKey] : kKeys) {
        if (vk == key) return qtKey;
    }
    return 0;
}

WORD AccelKeyOfQt(int qtKey) {
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)) return WORD(qtKey);
    // Turns the table of QtKeyOfAccel round by trying each virtual key through it. A new key has
    // to be added both here and in that table; a key missing from either gives 0 and is left to
    // the focused window.
    for (WORD vk : {WORD(VK_INSERT), WORD(VK_DELETE), WORD(VK_RETURN), WORD(VK_ESCAPE), WORD(VK_BACK), WORD(VK_TAB),
                    WORD(VK_SPACE), WORD(VK_F1)}) {
        if (QtKeyOfAccel(vk) == qtKey) return vk;
    }
    return 0;
}

// Takes the key presses meant for a frame with accelerators, before the window with the focus
// sees them (what the message loop's accelerator translation does).
class AcceleratorFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A filter on the application sees the events of all its objects. Only widgets have a
        // top-level window to look up, so key presses on their way through other objects pass by.
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        QWidget* top = widget->window();
        // Only the frame's own window: a window it owns that the layer does not know (the print
        // preview) keeps its keys; Delete there must not delete the selected module.
        WindowRec* rec = top != nullptr ? FindWindowRec(top) : nullptr;
        if (rec == nullptr || rec->widget != top || rec->kind != WindowKind::Frame || rec->handler == nullptr) return false;
        auto* frame = dynamic_cast<CFrameWnd*>(rec->handler);
        // A disabled frame, such as one behind a modal dialog, must not run commands from the
        // keyboard.
        if (frame == nullptr || !IsWindowEnabled(rec->hwnd)) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const WORD code = AccelKeyOfQt(key->key());
        if (code == 0) return false;
        BYTE modifiers = 0;
        if (key->modifiers() & Qt::ShiftModifier) modifiers |= FSHIFT;
        if (key->modifiers() & Qt::ControlModifier) modifiers |= FCONTROL;
        if (key->modifiers() & Qt::AltModifier) modifiers |= FALT;
        // The table is asked for the key together with the exact modifiers. Ctrl+C arrives as 'C'
        // with FCONTROL and matches an entry for 'C' with FCONTROL alone; a result of 0 lets the
        // key press go on.
        const UINT command = frame->FindAccelerator(code, modifiers);
        if (command == 0) return false;
        ::SendMessage(rec->hwnd, WM_COMMAND, MAKEWPARAM(WORD(command), WORD(1)), 0);
        // Returning true ends the event here, so the focused control does not act on the same key
        // as well.
        return true;
    }
};

}  // namespace
}  // namespace plat

void CFrameWnd::LoadAccelTable(const std::vector<ACCEL>& table) {
    // The table belongs to this frame and replaces any earlier one. The shared filter finds the
    // frame under the key press and asks that frame, so several frames can have different tables.
    m_accelerators = table;
    // One filter for the application object (a new one when the application was made anew).
    static QPointer<plat::AcceleratorFilter> filter;
    if (filter.isNull() && QCoreApplication::instance() != nullptr) {
        filter = new plat::AcceleratorFilter;
        // The application owns the filter and deletes it at its end. That turns the QPointer null,
        // and the next call installs a filter on the application of that time.
        filter->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(filter);
    }
}

UINT CFrameWnd::FindAccelerator(UINT key, BYTE modifiers) const {
    const BYTE mask = FSHIFT | FCONTROL | FALT;
    for (const ACCEL& accel : m_accelerators) {
        // Both sides are masked so that other bits in fVirt, such as FVIRTKEY, do not spoil the
        // comparison. The modifiers must match exactly: Ctrl+Shift+S does not fire an entry for
        // Ctrl+S. The first matching entry wins.
        if (accel.key == key && (accel.fVirt & mask) == (modifiers & mask)) return accel.cmd;
    }
    return 0;
}

BOOL CFrameWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                       CWnd* pParentWnd, LPCTSTR lpszMenuName, DWORD dwExStyle, CCreateContext* pContext) {
    m_strTitle = lpszWindowName;
    // A menu that is already loaded is kept; LoadFrame relies on this, loading the menu itself and
    // passing no name.
    if (lpszMenuName != nullptr && m_menuDefault.m_hMenu == nullptr) {
        // The name is taken as a resource number packed into a pointer, as MAKEINTRESOURCE does
        // it. A real string would have its address read as a number.
        m_menuDefault.LoadMenu(UINT(reinterpret_cast<uintptr_t>(lpszMenuName)));
    }
    // WS_CHILD is removed because a frame is a top-level window even when it has a parent. The
    // context travels as the creation parameter and comes out again in OnCreate, which makes the
    // view from it.
    if (!CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle & ~WS_CHILD, rect, pParentWnd, 0, pContext)) {
        return FALSE;
    }
    // The menu can be attached only once the window exists, so the client view has been created by
    // OnCreate before the menu goes on.
    if (m_menuDefault.m_hMenu != nullptr) SetMenu(&m_menuDefault);
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
    CString title;
    title.LoadString(nIDResource);
    const int newline = title.Find('\n');
    // The resource string may hold several parts divided by line feeds; the window title is the
    // part before the first. "Editor\nDoc" gives "Editor".
    if (newline >= 0) title = title.Left(newline);
    m_menuDefault.LoadMenu(nIDResource);
    return Create(nullptr, title, dwDefaultStyle, rectDefault, pParentWnd, nullptr, 0, pContext);
}

QWidget* CFrameWnd::CreateWidget(const CREATESTRUCT& cs, QWidget* parentWidget) {
    // Without Qt::Window, a QMainWindow with a parent would be embedded in it as a child widget.
    auto* w = new QMainWindow(parentWidget, parentWidget ? Qt::Window : Qt::WindowFlags());
    // rectDefault meets both tests, with CW_USEDEFAULT as its x and a width of 0, so a frame made
    // through LoadFrame starts at 800 by 600.
    if (cs.x == CW_USEDEFAULT || cs.cx <= 0) w->resize(800, 600);
    return w;
}

WindowKind CFrameWnd::KindOfWindow() const { return WindowKind::Frame; }

void CFrameWnd::CalcWindowRect(LPRECT lpClientRect) const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    auto* window = rec ? qobject_cast<QMainWindow*>(rec->widget.data()) : nullptr;
    if (window == nullptr || lpClientRect == nullptr) return;
    // Grows the rectangle upwards by the menu bar's height, so that the client area keeps its
    // size. With a menu 22 high, a top of 0 becomes -22. Without a window or a menu the rectangle
    // stays unchanged.
    if (QWidget* bar = window->menuWidget()) lpClientRect->top -= bar->sizeHint().height();
}

QWidget* CFrameWnd::ChildParentWidget(const CREATESTRUCT&) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? rec->widget.data() : nullptr;
}

// Hands a new child to the part of QMainWindow that lays it out. The tests go by widget type
// first, then by id. A child that fits none of them stays a plain child widget with no place in
// the layout.
void CFrameWnd::OnChildCreated(CWnd* pChild) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    WindowRec* child = FindWindowRec(pChild->m_hWnd);
    auto* window = rec ? qobject_cast<QMainWindow*>(rec->widget.data()) : nullptr;
    if (window == nullptr || child == nullptr || !child->widget) return;
    if (auto* bar = qobject_cast<QToolBar*>(child->widget.data())) {
        window->addToolBar((child->style & CBRS_BOTTOM) ? Qt::BottomToolBarArea : Qt::TopToolBarArea, bar);
    } else if (auto* status = qobject_cast<QStatusBar*>(child->widget.data())) {
        window->setStatusBar(status);
    } else if (UINT(child->id) == AFX_IDW_PANE_FIRST) {
        // QMainWindow takes ownership of its central widget and deletes the one it had before, so
        // a second child with this id replaces the first.
        window->setCentralWidget(child->widget);
    }
}

int CFrameWnd::OnCreate(LPCREATESTRUCT lpCreateStruct) {
    auto* context = lpCreateStruct ? static_cast<CCreateContext*>(lpCreateStruct->lpCreateParams) : nullptr;
    // By the rule of WM_CREATE, 0 lets the creation go on and -1 makes it fail, so a frame whose
    // client view cannot be made is not created.
    return OnCreateClient(lpCreateStruct, context) ? 0 : -1;
}

// A context without a view class is no error: the frame just starts empty, for a derived class or
// a later CreateView to fill.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) {
    if (pContext != nullptr && pContext->m_pNewViewClass != nullptr) return CreateView(pContext) != nullptr;
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID) {
    if (pContext == nullptr || pContext->m_pNewViewClass == nullptr) return nullptr;
    CWnd* view = dynamic_cast<CWnd*>(pContext->m_pNewViewClass->CreateObject());
    if (view == nullptr) return nullptr;
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID, pContext)) {
        return nullptr;  // a view that failed deletes itself
    }
    return view;
}

void CFrameWnd::ActivateFrame(int nCmdShow) {
    // -1 asks for the fitting command: a minimized frame is restored, another one is just shown.
    if (nCmdShow == -1) nCmdShow = IsIconic() ? SW_RESTORE : SW_SHOW;
    ShowWindow(nCmdShow);
    BringWindowToTop();
}

void CFrameWnd::InitialUpdateFrame(CDocument*, BOOL bMakeVisible) {
    // The views get their initial update before the frame is shown, so they have set themselves up
    // by the time they become visible.
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (GetActiveView() == nullptr) {
        // Without this, commands would not reach a view until one had gained the focus. The view
        // is set without notice, so its OnActivateView is not called here.
        if (CView* pane = plat::FirstPaneView(this)) SetActiveView(pane, FALSE);
    }
    if (bMakeVisible) ActivateFrame();
}

CView* CFrameWnd::GetActiveView() const {
    // The active view may have been destroyed meanwhile.
    if (m_pViewActive != nullptr && CWnd::FromHandle(m_pViewActive->m_hWnd) != m_pViewActive) return nullptr;
    return m_pViewActive;
}

void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify) {
    CView* old = GetActiveView();
    if (old == pViewNew) return;
    // Stored before the notices go out, so a handler that asks the frame for its active view gets
    // the new one. The old view hears of its loss before the new one hears of its gain.
    m_pViewActive = pViewNew;
    if (bNotify) {
        if (old != nullptr) old->OnActivateView(FALSE, pViewNew, old);
        if (pViewNew != nullptr) pViewNew->OnActivateView(TRUE, pViewNew, old);
    }
}

CDocument* CFrameWnd::GetActiveDocument() {
    CView* view = GetActiveView();
    return view ? view->GetDocument() : nullptr;
}

void CFrameWnd::SetMessageText(LPCTSTR lpszText) {
    // Pane 0 is the message pane. A frame without a status bar, or with some other window under
    // that id, ignores the text.
    if (auto* bar = dynamic_cast<CStatusBar*>(GetMessageBar())) bar->SetPaneText(0, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID) {
    CString text;
    text.LoadString(nID);
    const int newline = text.Find('\n');
    // In MFC prompt strings the part after the line feed is the tooltip; the status bar shows the
    // part before it.
    if (newline >= 0) text = text.Left(newline);
    SetMessageText(text);
}

CWnd* CFrameWnd::GetMessageBar() { return GetDlgItem(int(AFX_IDW_STATUS_BAR)); }

LRESULT CFrameWnd::OnMenuSelectMsg(WPARAM wParam, LPARAM) {
    const UINT id = LOWORD(wParam);
    const UINT flags = HIWORD(wParam);
    // Flags of 0xFFFF mean that the menu has closed. That case, popups, separators and id 0 have
    // no prompt of their own and bring back the idle text.
    const bool command = flags != 0xFFFF && (flags & (MF_POPUP | MF_SEPARATOR)) == 0 && id != 0;
    SetMessageText(command ? id : AFX_IDS_IDLEMESSAGE);
    return 0;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM) {
    SetMessageText(UINT(wParam));
    return 0;
}

void CFrameWnd::SetTitle(LPCTSTR lpszTitle) {
    m_strTitle = lpszTitle;
    SetWindowText(lpszTitle);
}

void CFrameWnd::RecalcLayout(BOOL) {
    if (WindowRec* rec = FindWindowRec(m_hWnd); rec && rec->widget) rec->widget->updateGeometry();
}

BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) {
    // The order decides who wins when several handle the same command: the active view first, then
    // the frame, then the application. The first to return TRUE ends the search.
    if (CView* view = GetActiveView(); view != nullptr && view->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) {
        return TRUE;
    }
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
    CWinApp* app = AfxGetApp();
    return app != nullptr && app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CFrameWnd::OnClose() { DestroyWindow(); }

// The frame's views go down with it, so the pointer is dropped before anything can ask for the
// active view again.
void CFrameWnd::OnDestroy() { m_pViewActive = nullptr; }

void CFrameWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu) {
    // The system menu's entries are not commands of the program and keep the state the system
    // gives them.
    if (bSysMenu || pPopupMenu == nullptr) return;
    const UINT count = pPopupMenu->GetMenuItemCount();
    for (UINT i = 0; i < count && i != MENU_ERROR; ++i) {
        const UINT id = pPopupMenu->GetMenuItemID(int(i));
        if (id == 0 || id == UINT(-1)) continue;  // separators and popups
        // Each entry is updated just before the menu appears, with the frame as target, so the
        // handlers of the view, the frame and the application can all set its state.
        plat::MenuCmdUI state;
        state.m_nID = id;
        state.m_nIndex = i;
        state.m_nIndexMax = count;
        state.m_pMenu = pPopupMenu;
        state.DoUpdateAsShown(this);
    }
}

// The frame itself has no use for the keyboard. Passing the focus on means that returning to the
// window lands in the active view.
void CFrameWnd::OnSetFocus(CWnd*) {
    if (CView* view = GetActiveView()) view->SetFocus();
}

LRESULT CFrameWnd::OnViewFocused(WPARAM, LPARAM lParam) {
    // The message carries the focused view's address in lParam. Making it active with the default
    // notice setting is how a click into another splitter pane changes the target of the commands.
    SetActiveView(reinterpret_cast<CView*>(lParam));
    return 1;
}

// The frame deletes itself once its window is gone. It must therefore be created with new, and no
// one may use the pointer after the window has been destroyed.
void CFrameWnd::PostNcDestroy() { delete this; }

// ---- CControlBar ----

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
    CFrameWnd* target = GetParentFrame();
    // wParam says whether buttons without a handler are to be disabled. A bar outside a frame has
    // nobody to ask and keeps its state.
    if (target != nullptr) OnUpdateCmdUI(target, BOOL(wParam));
    return 0;
}

// ---- CToolBar ----

IMPLEMENT_DYNAMIC(CToolBar, CControlBar)

BOOL CToolBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    // The empty rectangle is enough, since the frame's OnChildCreated puts the bar into the main
    // window's layout, which sizes it.
    return CWnd::Create(nullptr, nullptr, dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, CRect, UINT nID) {
    return Create(pParentWnd, dwStyle, nID);
}

QWidget* CToolBar::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget) {
    auto* bar = new plat::ToolBarWidget(parentWidget);
    // The bar stays where the frame docked it, at the top or at the bottom with CBRS_BOTTOM; the
    // user can neither move it nor tear it off.
    bar->setMovable(false);
    bar->setFloatable(false);
    return bar;
}

WindowKind CToolBar::KindOfWindow() const { return WindowKind::ToolBar; }

QWidget* CToolBar::ChildParentWidget(const CREATESTRUCT&) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    return rec ? rec->widget.data() : nullptr;
}

// Rebuilds the bar from a registered template. It returns FALSE before touching anything when the
// template or the window is missing, so a failed call leaves the old buttons in place.
BOOL CToolBar::LoadToolBar(UINT nIDResource) {
    const plat::ToolBarTemplate* found = plat::ToolBarTemplates().Find(nIDResource);
    if (found == nullptr) return FALSE;
    const plat::ToolBarTemplate tmpl = *found;
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    if (bar == nullptr) return FALSE;
    bar->clear();
    // The items point at the actions just removed by clear(), so the two lists have to be emptied
    // together.
    bar->items.clear();
    const HWND self = m_hWnd;
    bar->self = self;
    for (const plat::ToolBarButton& b : tmpl.buttons) {
        plat::ToolBarWidget::Item item;
        item.id = b.id;
        // An id of 0 marks a separator. It still takes an index, so buttons after it count on from
        // there.
        if (b.id == 0) {
            item.style = TBBS_SEPARATOR;
            item.action = bar->addSeparator();
        } else {
            const QString text = plat::StripMnemonic(plat::ToQ(b.text ? b.text : ""));
            if (b.image != nullptr) {
                // The QImage only refers to the template's pixels, 16 rows of 16 * 4 = 64 bytes.
                // The copy() below gives the pixmap data of its own.
                const QImage picture(reinterpret_cast<const uchar*>(b.image), 16, 16, 16 * 4, QImage::Format_ARGB32);
                item.action = bar->addAction(QIcon(QPixmap::fromImage(picture.copy())), text);
                bar->setIconSize(QSize(16, 16));
            } else {
                item.action = b.iconFile ? bar->addAction(QIcon(plat::ToQ(b.iconFile)), text) : bar->addAction(text);
            }
            const UINT id = b.id;
            item.action->setData(id);
            // The lambda holds the handle and looks the window up at each click, so no pointer to
            // a destroyed toolbar object is used. With the bar as context, Qt drops the connection
            // when the widget goes.
            QObject::connect(item.action, &QAction::triggered, bar, [self, id] {
                if (CWnd* w = CWnd::FromHandle(self)) ::SendMessage(plat::CommandTarget(w), WM_COMMAND, id, 0);
            });
            // The pointer on the button: the frame shows the command's prompt.
            QObject::connect(item.action, &QAction::hovered, bar, [self, id] {
                if (CWnd* w = CWnd::FromHandle(self)) ::SendMessage(plat::CommandTarget(w), WM_SETMESSAGESTRING, id, 0);
            });
        }
        bar->items.push_back(item);
    }
    return TRUE;
}

BOOL CToolBar::SetButtons(const UINT* lpIDArray, int nIDCount) {
    plat::ToolBarTemplate tmpl;
    // The button list takes the same way as a registered toolbar, under an id set aside for it, so
    // both kinds of bar get the same items and connections. An id of 0 in the array becomes a
    // separator here too.
    tmpl.id = 0xFFFFFFFFu;
    for (int i = 0; i < nIDCount && lpIDArray != nullptr; ++i) {
        CString text;
        text.LoadString(lpIDArray[i]);
        tmpl.buttons.push_back(plat::ToolBarButton{lpIDArray[i], nullptr, nullptr});
    }
    plat::RegisterToolBarTemplate(tmpl);
    return LoadToolBar(tmpl.id);
}

int CToolBar::GetCount() const {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    return bar ? int(bar->items.size()) : 0;
}

UINT CToolBar::GetItemID(int nIndex) const {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    return (bar && nIndex >= 0 && nIndex < int(bar->items.size())) ? bar->items[size_t(nIndex)].id : 0;
}

int CToolBar::CommandToIndex(UINT nIDFind) const {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    if (bar == nullptr) return -1;
    for (size_t i = 0; i < bar->items.size(); ++i) {
        // Separators are passed over even when SetButtonInfo has given them an id, so a room for a
        // child control is not found by its command id.
        if (bar->items[i].id == nIDFind && !(bar->items[i].style & TBBS_SEPARATOR)) return int(i);
    }
    return -1;
}

UINT CToolBar::GetButtonStyle(int nIndex) const {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    return (bar && nIndex >= 0 && nIndex < int(bar->items.size())) ? bar->items[size_t(nIndex)].style : 0;
}

// Replaces the whole style, so a caller that wants to change one bit must read the style first and
// pass the others back.
void CToolBar::SetButtonStyle(int nIndex, UINT nStyle) {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->items.size())) return;
    plat::ToolBarWidget::Item& item = bar->items[size_t(nIndex)];
    item.style = nStyle;
    if (item.action != nullptr && !(nStyle & TBBS_SEPARATOR)) {
        item.action->setEnabled(!(nStyle & TBBS_DISABLED));
        // A button set as checked is made checkable even without TBBS_CHECKBOX, or the check could
        // not show.
        item.action->setCheckable((nStyle & (TBBS_CHECKBOX | TBBS_CHECKED)) != 0);
        item.action->setChecked((nStyle & TBBS_CHECKED) != 0);
    }
}

void CToolBar::SetButtonInfo(int nIndex, UINT nID, UINT nStyle, int iImage) {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->items.size())) return;
    plat::ToolBarWidget::Item& item = bar->items[size_t(nIndex)];
    item.id = nID;
    item.style = nStyle;
    // With this style iImage is not a picture but the width of the room in pixels. The button or
    // separator at this index gives way to an empty widget into which OnChildCreated can move a
    // control.
    if (nStyle & TBBS_SEPARATOR) {
        auto* gap = new QWidget(bar);
        item.width = std::max(iImage, 0);
        gap->setFixedSize(item.width, CToolBar::kToolBarItemHeight);
        // The old action marks the place, so the gap goes in before it and only then is the old
        // action removed. The item then takes over the gap's action, which keeps the list in step
        // with the bar.
        QAction* gapAction = bar->insertWidget(item.action, gap);
        bar->removeAction(item.action);
        item.action = gapAction;
        item.gap = gap;
    }
}

void CToolBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    *lpRect = RECT{0, 0, 0, 0};
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->items.size())) return;
    // These are the logical positions. A caller makes a child control from this rectangle, and
    // OnChildCreated uses the same sums to find the room it belongs to.
    const QRect r = bar->LogicalRect(size_t(nIndex));
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A control has to be created after SetButtonInfo has made its room. If its left edge falls into
// no room, it stays where its rectangle put it, directly on the bar.
void CToolBar::OnChildCreated(CWnd* pChild) {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    WindowRec* child = FindWindowRec(pChild->m_hWnd);
    if (bar == nullptr || child == nullptr || !child->widget) return;
    // The child moves into the room its rectangle starts in, where the bar's layout keeps it.
    const QRect r = child->widget->geometry();
    for (size_t i = 0; i < bar->items.size(); ++i) {
        const QRect room = bar->LogicalRect(i);
        // Only the left edge counts, and the right end is excluded, since QRect::right() is the
        // last pixel inside. A room from 46 with width 100 takes left edges from 46 to 145.
        if (bar->items[i].gap == nullptr || r.left() < room.left() || r.left() >= room.right() + 1) continue;
        child->widget->setParent(bar->items[i].gap);
        // The child's position now counts from the room instead of the bar: left 50 in a room that
        // starts at 46 becomes 4.
        child->widget->setGeometry(r.left() - room.left(), r.top(), r.width(), r.height());
        // Qt hides a widget when its parent changes, so a visible child has to be shown again.
        if (child->style & WS_VISIBLE) child->widget->show();
        return;
    }
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    auto* bar = plat::WidgetAs<plat::ToolBarWidget>(m_hWnd);
    if (bar == nullptr) return;
    for (size_t i = 0; i < bar->items.size(); ++i) {
        plat::ToolBarWidget::Item& item = bar->items[i];
        // Separators have no command to ask about, and rooms hold child controls that this pass
        // does not touch.
        if (item.style & TBBS_SEPARATOR) continue;
        plat::ToolCmdUI state;
        state.item = &item;
        state.m_nID = item.id;
        state.m_nIndex = UINT(i);
        state.m_nIndexMax = UINT(bar->items.size());
        state.m_pOther = this;
        state.DoUpdate(pTarget, bDisableIfNoHndler);
    }
}

// ---- CStatusBar ----

IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)

BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
    return CWnd::Create(nullptr, nullptr, dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID);
}

BOOL CStatusBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, UINT nID) { return Create(pParentWnd, dwStyle, nID); }

QWidget* CStatusBar::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget) {
    auto* bar = new plat::StatusBarWidget(parentWidget);
    bar->setSizeGripEnabled(false);
    return bar;
}

WindowKind CStatusBar::KindOfWindow() const { return WindowKind::StatusBar; }

// Builds the panes anew from a list of ids; text, styles and widths set earlier are lost. A bar
// whose window is missing gives FALSE.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount) {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr) return FALSE;
    for (plat::Pane& p : bar->panes) {
        bar->removeWidget(p.label);
        // removeWidget takes the label out of the layout but does not delete it, so it is deleted
        // here, before the list that holds the pointer is cleared.
        delete p.label;
    }
    bar->panes.clear();
    const QFontMetrics metrics(bar->font());
    for (int i = 0; i < nIDCount && lpIDArray != nullptr; ++i) {
        plat::Pane p;
        p.id = lpIDArray[i];
        p.label = new plat::PaneLabel(bar, m_hWnd);
        p.label->index = i;
        // ID_SEPARATOR makes the stretching message pane, without border, text or width of its
        // own. Other ids name a string whose width sets the pane's: a text 40 pixels wide gives 40
        // + 6 = 46.
        if (p.id == ID_SEPARATOR) {
            p.style = SBPS_NOBORDERS | SBPS_STRETCH;
        } else {
            p.text.LoadString(p.id);
            p.width = metrics.horizontalAdvance(plat::ToQ(p.text)) + 6;
            p.label->SetPaneWidth(p.width);
            p.label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        }
        bar->panes.push_back(p);
    }
    // Runs over the stored panes, not the copies made above, because Show records in the pane what
    // its label holds.
    for (plat::Pane& p : bar->panes) {
        if (p.style & SBPS_STRETCH) {
            // Stretching panes go to the left with the spare width, the others to the permanent
            // area on the right, where Qt's temporary messages do not cover them.
            bar->addWidget(p.label, 1);
        } else {
            bar->addPermanentWidget(p.label);
        }
        bar->Show(p);
    }
    return TRUE;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL) {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->panes.size())) return FALSE;
    plat::Pane& p = bar->panes[size_t(nIndex)];
    // Stored even while the pane is disabled; Show then keeps the label empty until the pane is
    // enabled.
    p.text = lpszNewText;
    bar->Show(p);
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->panes.size())) return CString();
    return bar->panes[size_t(nIndex)].text;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth) {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->panes.size())) return;
    plat::Pane& p = bar->panes[size_t(nIndex)];
    p.id = nID;
    p.style = nStyle;
    p.width = cxWidth;
    // A stretching pane asks for no width of its own and lives on the spare room, but cxWidth
    // stays in the pane and GetPaneInfo returns it.
    p.label->SetPaneWidth((nStyle & SBPS_STRETCH) ? 0 : cxWidth);
    p.label->setFrameStyle((nStyle & SBPS_NOBORDERS) ? QFrame::NoFrame
                                                     : ((nStyle & SBPS_POPOUT) ? QFrame::Panel | QFrame::Raised
                                                                               : QFrame::Panel | QFrame::Sunken));
    bar->Show(p);
}

// An index outside the list sets all three results to 0, so the getters built on this return 0
// instead of stale values.
void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->panes.size())) {
        nID = 0;
        nStyle = 0;
        cxWidth = 0;
        return;
    }
    const plat::Pane& p = bar->panes[size_t(nIndex)];
    nID = p.id;
    nStyle = p.style;
    cxWidth = p.width;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const {
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    GetPaneInfo(nIndex, id, style, width);
    return style;
}

// Reads the pane's id and width and writes them back with the new style, so the frame and the
// label follow as in SetPaneInfo. For a bad index both calls do nothing to the panes.
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle) {
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    GetPaneInfo(nIndex, id, style, width);
    SetPaneInfo(nIndex, id, nStyle, width);
}

int CStatusBar::CommandToIndex(UINT nIDFind) const {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr) return -1;
    for (size_t i = 0; i < bar->panes.size(); ++i) {
        if (bar->panes[i].id == nIDFind) return int(i);
    }
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const {
    UINT id = 0;
    UINT style = 0;
    int width = 0;
    GetPaneInfo(nIndex, id, style, width);
    return id;
}

int CStatusBar::GetCount() const {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    return bar ? int(bar->panes.size()) : 0;
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const {
    if (lpRect == nullptr) return;
    *lpRect = RECT{0, 0, 0, 0};
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr || nIndex < 0 || nIndex >= int(bar->panes.size())) return;
    // Taken from the label's real place in the bar, so it follows the layout and the window's
    // width, unlike the toolbar's computed rectangles.
    const QRect r = bar->panes[size_t(nIndex)].label->geometry();
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

BOOL CStatusBar::IsPaneEnabled(int nIndex) const {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    return (bar && nIndex >= 0 && nIndex < int(bar->panes.size()) && bar->panes[size_t(nIndex)].enabled) ? TRUE : FALSE;
}

// Does nothing by default. A derived status bar overrides it to paint its SBPS_OWNERDRAW panes;
// PaneLabel calls it during painting, and only for enabled panes.
void CStatusBar::DrawItem(LPDRAWITEMSTRUCT) {}

void CStatusBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) {
    auto* bar = plat::WidgetAs<plat::StatusBarWidget>(m_hWnd);
    if (bar == nullptr) return;
    for (size_t i = 0; i < bar->panes.size(); ++i) {
        plat::Pane& p = bar->panes[i];
        // Separator panes have no indicator to ask for; the message pane's text comes from
        // SetMessageText and must not be changed here.
        if (p.id == ID_SEPARATOR) continue;
        plat::PaneCmdUI state;
        state.bar = bar;
        state.pane = &p;
        state.m_nID = p.id;
        state.m_nIndex = UINT(i);
        state.m_nIndexMax = UINT(bar->panes.size());
        state.m_pOther = this;
        // Indicator panes are not commands: without an update handler they stay as they are.
        state.DoUpdate(pTarget, FALSE);
        (void)bDisableIfNoHndler;
    }
}

// ---- CSplitterWnd ----

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
    // Pane ids are the first id + row * 16 + column, so more than 16 columns would run into the
    // next row's ids.
    if (nRows < 1 || nCols < 1 || nRows > 16 || nCols > 16) return FALSE;
    m_nRows = nRows;
    m_nCols = nCols;
    // -1 marks a size nobody has set yet. CreateView fills only such entries. Rows, columns and
    // sizes are set before the window is created because CreateWidget builds the grid from the
    // counts.
    m_colIdeal.assign(size_t(nCols), -1);
    m_rowIdeal.assign(size_t(nRows), -1);
    return CWnd::Create(nullptr, nullptr, dwStyle | WS_CHILD, CRect(0, 0, 0, 0), pParentWnd, nID);
}

QWidget* CSplitterWnd::CreateWidget(const CREATESTRUCT&, QWidget* parentWidget) {
    auto* outer = new plat::SplitterWidget(Qt::Vertical, parentWidget);
    outer->setChildrenCollapsible(false);
    for (int r = 0; r < m_nRows; ++r) {
        auto* row = new QSplitter(Qt::Horizontal, outer);
        row->setChildrenCollapsible(false);
        for (int c = 0; c < m_nCols; ++c) {
            // Placeholders give each column a valid index from the start, so the panes can be
            // created in any order.
            auto* placeholder = new QWidget(row);
            // The mark tells a placeholder from a real view when OnChildCreated decides what to
            // delete.
            placeholder->setProperty("qzPlaceholder", true);
            row->addWidget(placeholder);
        }
        // The last column takes what the others leave, as the frame grows or shrinks.
        for (int c = 0; c < m_nCols; ++c) row->setStretchFactor(c, c == m_nCols - 1 ? 1 : 0);
        outer->addWidget(row);
        outer->rows.push_back(row);
    }
    // Rows follow the same rule as columns: the last one takes up a change in height.
    for (int r = 0; r < m_nRows; ++r) outer->setStretchFactor(r, r == m_nRows - 1 ? 1 : 0);
    return outer;
}

WindowKind CSplitterWnd::KindOfWindow() const { return WindowKind::Splitter; }

QWidget* CSplitterWnd::ChildParentWidget(const CREATESTRUCT& childCs) {
    auto* outer = plat::WidgetAs<plat::SplitterWidget>(m_hWnd);
    if (outer == nullptr) return nullptr;
    // During creation hMenu holds the child's id. Offset 17 gives row 17 / 16 = 1, so the child is
    // created straight inside the second row's splitter.
    const int offset = int(uintptr_t(childCs.hMenu)) - int(AFX_IDW_PANE_FIRST);
    const int row = offset / 16;
    return (row >= 0 && row < int(outer->rows.size())) ? outer->rows[size_t(row)] : outer;
}

void CSplitterWnd::OnChildCreated(CWnd* pChild) {
    auto* outer = plat::WidgetAs<plat::SplitterWidget>(m_hWnd);
    WindowRec* child = FindWindowRec(pChild->m_hWnd);
    if (outer == nullptr || child == nullptr || !child->widget) return;
    // Undoes the id sum of the pane: offset 17 is row 1, column 17 % 16 = 1. A child with an id
    // outside the grid is left alone.
    const int offset = child->id - int(AFX_IDW_PANE_FIRST);
    const int row = offset / 16;
    const int col = offset % 16;
    if (offset < 0 || row >= m_nRows || col >= m_nCols) return;
    // The splitter took the new widget in at its end; it goes to its column instead of the
    // placeholder there.
    QSplitter* splitter = outer->rows[size_t(row)];
    // Fetched before the insertion, which pushes it one place on. With placeholders A, B and new
    // view V at the end, inserting at column 0 gives V, A, B, and deleting A leaves V, B.
    QWidget* placeholder = splitter->widget(col);
    splitter->insertWidget(col, child->widget);
    if (placeholder != nullptr && placeholder->property("qzPlaceholder").toBool()) delete placeholder;
    // Qt keeps the stretch factor with the widget, so the view does not inherit the one its
    // placeholder had.
    splitter->setStretchFactor(col, col == m_nCols - 1 ? 1 : 0);
    RecalcLayout();
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
    if (row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || pViewClass == nullptr) return FALSE;
    CWnd* view = dynamic_cast<CWnd*>(pViewClass->CreateObject());
    if (view == nullptr) return FALSE;
    // Only an unset size is filled: a value from SetColumnInfo, or from the first view created in
    // that column, wins over later ones. The same holds for rows.
    if (m_colIdeal[size_t(col)] < 0) m_colIdeal[size_t(col)] = sizeInit.cx;
    if (m_rowIdeal[size_t(row)] < 0) m_rowIdeal[size_t(row)] = sizeInit.cy;
    return view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, sizeInit.cx, sizeInit.cy), this,
                        UINT(IdFromRowCol(row, col)), pContext);
}

CWnd* CSplitterWnd::GetPane(int row, int col) const { return GetDlgItem(IdFromRowCol(row, col)); }

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int) {
    // Only remembers the width; the panes move at the next RecalcLayout.
    if (col >= 0 && col < m_nCols) m_colIdeal[size_t(col)] = cxIdeal;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
    cxCur = 0;
    cxMin = 0;
    auto* outer = plat::WidgetAs<plat::SplitterWidget>(m_hWnd);
    if (outer == nullptr || col < 0 || col >= m_nCols || outer->rows.empty()) return;
    // Read from the first row, which stands for the column as a whole. The minimum is reported as
    // 0, since none is kept.
    const QList<int> sizes = outer->rows.front()->sizes();
    cxCur = col < sizes.size() ? sizes[col] : 0;
}

void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int) {
    if (row >= 0 && row < m_nRows) m_rowIdeal[size_t(row)] = cyIdeal;
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
    cyCur = 0;
    cyMin = 0;
    auto* outer = plat::WidgetAs<plat::SplitterWidget>(m_hWnd);
    if (outer == nullptr || row < 0 || row >= m_nRows) return;
    const QList<int> sizes = outer->sizes();
    cyCur = row < sizes.size() ? sizes[row] : 0;
}

void CSplitterWnd::RecalcLayout() {
    auto* outer = plat::WidgetAs<plat::SplitterWidget>(m_hWnd);
    if (outer == nullptr) return;
    // The ideal sizes of all panes but the last; the last takes the rest.
    const auto sizes = [](const std::vector<int>& ideal, int total) {
        QList<int> list;
        int used = 0;
        for (size_t i = 0; i + 1 < ideal.size(); ++i) {
            // An unset size of -1 becomes 1 here, so an empty column stays a sliver until a view
            // or SetColumnInfo gives it a width.
            list << std::max(ideal[i], 1);
            used += list.back();
        }
        // The last entry's own ideal is not used. Ideals of 200 and 300 in a width of 800 give 200
        // and 800 - 200 = 600. If the others use up the whole width, the last still gets 1.
        list << std::max(total - used, 1);
        return list;
    };
    // Every call goes back to the ideal sizes, so widths the user dragged with a splitter bar are
    // overwritten unless they were stored with SetColumnInfo first.
    for (QSplitter* row : outer->rows) row->setSizes(sizes(m_colIdeal, row->width()));
    outer->setSizes(sizes(m_rowIdeal, outer->height()));
}
