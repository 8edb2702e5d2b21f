/*
 * Provides the tab control as a Qt widget, a tab bar above a raised frame, and the CTabCtrl
 * methods that reach it through the window handle. A left press or an arrow key in the bar goes to
 * TabClick, which asks the parent, moves the selection and reports the change; the CTabCtrl
 * methods move it silently. A page is no window but a list of ids of the tab control's siblings.
 * SetPageControls records them with their positions, and ShowPage then shows, hides or moves them.
 * Selecting a caption does not call ShowPage, so the owner has to.
 */
#include "platform/ui/TabCtrl.h"

#include <QFocusEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabBar>

#include <map>
#include <utility>

#include "platform/ui/Internal.h"

namespace plat {
namespace {

// The captions: a click or an arrow key asks the tab control to change the page as a person
// does, instead of changing it at once.
class TabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    // Qt gives the bar the keyboard as the press arrives, before the press itself.
    void focusInEvent(QFocusEvent* e) override {
        if (e->reason() == Qt::MouseFocusReason) focusedByPress_ = true;
        QTabBar::focusInEvent(e);
    }
    void mousePressEvent(QMouseEvent* e) override {
        // Cleared before the button is tested, so a right press that brought the focus leaves
        // nothing behind for a later left press.
        const bool focusedByPress = std::exchange(focusedByPress_, false);
        if (e->button() != Qt::LeftButton) return;
        // Where the press's focus move made a field's check refuse to be left (it took the focus
        // back and has told the user), the page stays: asking the field again would tell him
        // twice.
        if (focusedByPress && ::GetFocus() != HwndOf(this)) return;
        // tabAt gives -1 beside the captions. The base class is not called for a press, otherwise
        // Qt would switch the caption before the parent was asked.
        const int index = tabAt(e->position().toPoint());
        if (index >= 0) TabClick(HwndOf(this), index);
    }
    void keyPressEvent(QKeyEvent* e) override {
        const int step = e->key() == Qt::Key_Left ? -1 : e->key() == Qt::Key_Right ? 1
                                                                                   : 0;
        if (step == 0) {
            QTabBar::keyPressEvent(e);
            return;
        }
        // No wrapping: with three captions and the last one current, Right gives 3 and is ignored.
        const int next = currentIndex() + step;
        if (next >= 0 && next < count()) TabClick(HwndOf(this), next);
    }

private:
    bool focusedByPress_ = false;
};

struct PageControl {
    int id = 0;
    // In the parent's coordinates; stays (0, 0) if the control did not exist then.
    QPoint arranged;  // position when the page was set up
};

class TabWidget : public QWidget {
public:
    explicit TabWidget(QWidget* parent) : QWidget(parent), frame_(new QFrame(this)), bar_(new TabBar(this)) {
        frame_->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        bar_->setDrawBase(false);
        bar_->setExpanding(false);
        // Focus given to the tab control lands on the bar, which handles the arrow keys.
        setFocusProxy(bar_);
        Layout();
    }

    QTabBar& Bar() { return *bar_; }
    const QTabBar& Bar() const { return *bar_; }
    int BarHeight() const { return bar_->sizeHint().height(); }

    // Changes the caption without notifications.
    void SetCurrent(int index) {
        const QSignalBlocker block(bar_);
        bar_->setCurrentIndex(index);
    }

    void Layout() {
        const int h = BarHeight();
        bar_->setGeometry(0, 0, width(), h);
        // The frame starts one pixel inside the bar: with height 200 and a bar of 24 it runs from
        // 23 and is 177 high. A control lower than its bar gets a frame of height 0.
        frame_->setGeometry(0, h - 1, width(), std::max(0, height() - h + 1));
    }

    // Keyed by the caller's page number; inserting or deleting captions does not renumber it.
    std::map<int, std::vector<PageControl>> pages;

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        Layout();
    }

private:
    // Declared before bar_ so that it is created first: Qt stacks later siblings on top, and the
    // bar has to cover the frame where they overlap.
    QFrame* frame_;
    TabBar* bar_;
};

TabWidget* TabOf(HWND h) { return WidgetAs<TabWidget>(h); }

QWidget* CreateTab(const CREATESTRUCT& cs, QWidget* parent) {
    auto* w = new TabWidget(parent);
    w->Bar().setFocusPolicy(ControlFocusPolicy(DWORD(cs.style)));
    return w;
}

const ControlClassRegistration kTabCtrlClasses{
    {.kind = WindowKind::Tab,
     .className = "SysTabControl32",
     .create = CreateTab,
     .newWrapper = []() -> CWnd* { return new CTabCtrl; }},
};

}  // namespace

void TabClick(HWND tab, int index) {
    TabWidget* w = TabOf(tab);
    if (w == nullptr || !IsWindowEnabled(tab) || index < 0 || index >= w->Bar().count()) return;
    ::SetFocus(tab);
    // Moving the focus can run handlers that destroy the window, and w would then dangle; hence
    // the check before w is used again.
    if (!IsWindow(tab) || index == w->Bar().currentIndex()) return;
    NMHDR changing;
    changing.code = TCN_SELCHANGING;
    // The parent still sees the old selection here, and a nonzero answer keeps it. Its handler may
    // also destroy the window.
    if (NotifyParent(tab, changing) != 0 || !IsWindow(tab)) return;
    w->SetCurrent(index);
    NMHDR changed;
    changed.code = TCN_SELCHANGE;
    NotifyParent(tab, changed);
}

}  // namespace plat

using plat::TabOf;

IMPLEMENT_DYNAMIC(CTabCtrl, CWnd)

BOOL CTabCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SysTabControl32", nullptr, dwStyle, rect, pParentWnd, nID);
}

LONG CTabCtrl::InsertItem(int nItem, LPCTSTR lpszItem) {
    plat::TabWidget* w = TabOf(m_hWnd);
    if (w == nullptr || nItem < 0) return -1;
    const int index = std::min(nItem, w->Bar().count());
    // Read before the insertion because Qt shifts its own current index. With caption 1 of three
    // selected, inserting at 1 makes the selection 2, while inserting at 2 leaves it at 1.
    const int current = w->Bar().currentIndex();
    {
        const QSignalBlocker block(&w->Bar());
        w->Bar().insertTab(index, plat::StripMnemonic(plat::ToQ(lpszItem ? lpszItem : "")));
    }
    // The first caption is selected; a caption inserted before the selection keeps it selected.
    w->SetCurrent(current < 0 ? 0 : (index <= current ? current + 1 : current));
    w->Layout();
    return index;
}

// When the selected caption goes, Qt selects another one without the parent being told. The page's
// control list stays.
BOOL CTabCtrl::DeleteItem(int nItem) {
    plat::TabWidget* w = TabOf(m_hWnd);
    if (w == nullptr || nItem < 0 || nItem >= w->Bar().count()) return FALSE;
    const QSignalBlocker block(&w->Bar());
    w->Bar().removeTab(nItem);
    return TRUE;
}

BOOL CTabCtrl::DeleteAllItems() {
    plat::TabWidget* w = TabOf(m_hWnd);
    if (w == nullptr) return FALSE;
    const QSignalBlocker block(&w->Bar());
    while (w->Bar().count() > 0) w->Bar().removeTab(0);
    return TRUE;
}

int CTabCtrl::GetItemCount() const {
    plat::TabWidget* w = TabOf(m_hWnd);
    return w ? w->Bar().count() : 0;
}

CString CTabCtrl::GetItemText(int nItem) const {
    plat::TabWidget* w = TabOf(m_hWnd);
    return w ? plat::FromQ(w->Bar().tabText(nItem)) : CString();
}

int CTabCtrl::GetCurSel() const {
    plat::TabWidget* w = TabOf(m_hWnd);
    return w ? w->Bar().currentIndex() : -1;
}

int CTabCtrl::SetCurSel(int nItem) {
    plat::TabWidget* w = TabOf(m_hWnd);
    if (w == nullptr || nItem < 0 || nItem >= w->Bar().count()) return -1;
    const int previous = w->Bar().currentIndex();
    w->SetCurrent(nItem);
    return previous;
}

BOOL CTabCtrl::GetItemRect(int nItem, LPRECT lpRect) const {
    plat::TabWidget* w = TabOf(m_hWnd);
    if (w == nullptr || lpRect == nullptr || nItem < 0 || nItem >= w->Bar().count()) return FALSE;
    // tabRect is relative to the bar, the result to the tab control. Right and bottom are
    // exclusive: left 10 and width 50 give 60, where QRect::right() would give 59.
    const QRect r = w->Bar().tabRect(nItem).translated(w->Bar().pos());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    return TRUE;
}

// Turns the control's rectangle into the area for a page, or back again if bLarger. With a bar 24
// high, (0, 0, 200, 150) becomes (4, 28, 196, 146).
void CTabCtrl::AdjustRect(BOOL bLarger, LPRECT lpRect) const {
    plat::TabWidget* w = TabOf(m_hWnd);
    if (w == nullptr || lpRect == nullptr) return;
    constexpr int kMargin = 4;
    const int top = w->BarHeight() + kMargin;
    const int sign = bLarger ? -1 : 1;
    lpRect->left += sign * kMargin;
    lpRect->right -= sign * kMargin;
    lpRect->top += sign * top;
    lpRect->bottom -= sign * kMargin;
}

// Replaces the page's list and takes the positions the controls have at this moment, so call it
// before ShowPage moves them. The first id becomes the reference point for the anchor.
void CTabCtrl::SetPageControls(int nPage, const std::vector<int>& controlIds) {
    plat::TabWidget* w = TabOf(m_hWnd);
    plat::WindowRec* rec = plat::FindWindowRec(m_hWnd);
    if (w == nullptr || rec == nullptr) return;
    std::vector<plat::PageControl>& page = w->pages[nPage];
    page.clear();
    for (int id : controlIds) {
        plat::PageControl c;
        c.id = id;
        if (QWidget* control = plat::WidgetAs<QWidget>(::GetDlgItem(rec->parent, id))) c.arranged = control->pos();
        page.push_back(c);
    }
}

std::vector<int> CTabCtrl::GetPageControls(int nPage) const {
    std::vector<int> ids;
    plat::TabWidget* w = TabOf(m_hWnd);
    if (w == nullptr) return ids;
    auto it = w->pages.find(nPage);
    if (it != w->pages.end()) {
        for (const plat::PageControl& c : it->second) ids.push_back(c.id);
    }
    return ids;
}

void CTabCtrl::ShowPage(int nPage, BOOL bShow, const POINT* pAnchor) {
    plat::TabWidget* w = TabOf(m_hWnd);
    plat::WindowRec* rec = plat::FindWindowRec(m_hWnd);
    if (w == nullptr || rec == nullptr) return;
    auto it = w->pages.find(nPage);
    if (it == w->pages.end() || it->second.empty()) return;
    const QPoint first = it->second.front().arranged;
    for (const plat::PageControl& c : it->second) {
        const HWND h = ::GetDlgItem(rec->parent, c.id);
        QWidget* control = plat::WidgetAs<QWidget>(h);
        if (control == nullptr) continue;
        // Puts the first control at the anchor and keeps the others' distances: controls arranged
        // at (10, 40) and (30, 70) with anchor (5, 25) go to (5, 25) and (25, 55). Counting from
        // the arranged positions keeps repeated calls from adding up.
        if (pAnchor != nullptr) control->move(QPoint(pAnchor->x, pAnchor->y) + (c.arranged - first));
        if (bShow) control->raise();  // over the tab control's frame
        ::ShowWindow(h, bShow ? SW_SHOW : SW_HIDE);
    }
}
