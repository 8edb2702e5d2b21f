/*
 * Puts the spin button, the progress bar and the scroll bar on top of Qt widgets and registers
 * them as window classes that can be created by name. The ranges, positions and steps live in the
 * widgets; the C++ control classes look their widget up by window handle on each call, and where
 * there is none they change nothing and report 0 or null. User input travels the other way: an
 * arrow click or a scroll action becomes WM_HSCROLL or WM_VSCROLL to the parent window. The spin
 * button has moved by the time that message arrives, while the scroll bar stays put until its
 * owner sets a position.
 */
#include "platform/ui/RangeCtrls.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/ui/Internal.h"

namespace plat {
namespace {

// The two arrows of a spin button together with its range, position and number base. lower may be
// greater than upper: their order decides which way the up arrow counts, so code that needs the
// smaller bound takes the min of the two.
class SpinWidget : public QWidget {
public:
    SpinWidget(DWORD style, QWidget* parent) : QWidget(parent), style_(style) {
        const bool horz = (style & UDS_HORZ) != 0;
        QBoxLayout* layout = horz ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                                  : static_cast<QBoxLayout*>(new QVBoxLayout(this));
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        up_ = new QToolButton(this);
        down_ = new QToolButton(this);
        up_->setArrowType(horz ? Qt::RightArrow : Qt::UpArrow);
        down_->setArrowType(horz ? Qt::LeftArrow : Qt::DownArrow);
        // A held arrow repeats its click and so runs Step again and again. Without focus of their
        // own the arrows leave the keyboard where it was, for instance in the buddy being edited.
        for (QToolButton* b : {up_, down_}) {
            b->setAutoRepeat(true);
            b->setFocusPolicy(Qt::NoFocus);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        }
        if (horz) {
            layout->addWidget(down_);
            layout->addWidget(up_);
        } else {
            layout->addWidget(up_);
            layout->addWidget(down_);
        }
        QObject::connect(up_, &QToolButton::clicked, this, [this] { Step(+1); });
        QObject::connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    }

    // One arrow click: +1 the up (right) arrow, -1 the down (left) arrow.
    void Step(int arrow) {
        const HWND h = HwndOf(this);
        // Read once before the parent is asked, so a number the user typed into the buddy is the
        // start of the step.
        const int pos = Position();
        NMUPDOWN nm;
        nm.hdr.code = UDN_DELTAPOS;
        nm.iPos = pos;
        // The up arrow heads for upper. With the starting range of 100 to 0 it therefore counts
        // down: position 40 gives a delta of -1 and becomes 39.
        nm.iDelta = upper >= lower ? arrow : -arrow;
        if (NotifyParent(h, nm.hdr) != 0) return;  // refused by the parent
        // The parent's handler may have destroyed the spin button, so the window is checked before
        // any member is used again.
        if (!IsWindow(h)) return;
        const int lo = std::min(lower, upper);
        const int hi = std::max(lower, upper);
        // The delta is taken from the notification structure after the parent has seen it, not
        // from arrow.
        int next = pos + nm.iDelta;
        // Past an end the position stops there, or with UDS_WRAP goes on at the other end: in a
        // range of 0 to 100, 101 becomes 100 without the style and 0 with it.
        if (next < lo || next > hi) {
            if (!(style_ & UDS_WRAP)) next = std::clamp(next, lo, hi);
            else next = next < lo ? hi : lo;
        }
        // At a stop nothing changed, so the buddy is not rewritten and the parent gets no scroll
        // message.
        if (next == pos) return;
        SetPosition(next);
        // Sent after SetPosition, so a handler that asks for the position gets the new one. The
        // message itself carries only the low 16 bits.
        if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->parent != nullptr) {
            const UINT msg = (style_ & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
            ::SendMessage(rec->parent, msg, MAKEWPARAM(WORD(SB_THUMBPOSITION), WORD(next)), LPARAM(h));
            ::SendMessage(rec->parent, msg, MAKEWPARAM(WORD(SB_ENDSCROLL), WORD(next)), LPARAM(h));
        }
    }

    // With UDS_SETBUDDYINT the buddy's text wins over pos, clamped to the range but not stored.
    // Text that is empty or not wholly a number falls back to the last position set.
    int Position() const {
        if ((style_ & UDS_SETBUDDYINT) && IsWindow(buddy)) {
            BOOL ok = FALSE;
            CString text;
            if (WindowRec* b = FindWindowRec(buddy)) text = WindowText(*b);
            // Takes out the thousands separators that SetPosition writes, since strtol would stop
            // at them: "1,234" is read as 1234.
            text.Remove(',');
            text.Remove('.');
            char* end = nullptr;
            const long v = std::strtol(text.GetString(), &end, base == 16 ? 16 : 10);
            ok = end != text.GetString() && *end == '\0';
            if (ok) return int(std::clamp<long>(v, std::min(lower, upper), std::max(lower, upper)));
        }
        return pos;
    }

    // Clamps and stores the position, then writes it to the buddy in a form Position can read
    // back: 31 in base 16 is "0x1F", and 12345 in base 10 is "12,345", or "12345" with
    // UDS_NOTHOUSANDS.
    void SetPosition(int value) {
        pos = std::clamp(value, std::min(lower, upper), std::max(lower, upper));
        if ((style_ & UDS_SETBUDDYINT) && IsWindow(buddy)) {
            CString text;
            if (base == 16) {
                text.Format("0x%X", unsigned(pos));
            } else if (!(style_ & UDS_NOTHOUSANDS) && std::abs(pos) >= 1000) {
                QString s = QLocale(QLocale::English).toString(pos);
                text = FromQ(s);
            } else {
                text.Format("%d", pos);
            }
            ::SetWindowText(buddy, text);
        }
    }

    DWORD style() const { return style_; }

    int lower = 100;
    int upper = 0;
    int pos = 0;
    int base = 10;
    HWND buddy = nullptr;

private:
    DWORD style_;
    QToolButton* up_;
    QToolButton* down_;
};

// A progress bar that also keeps the step StepIt advances by, which QProgressBar has no place for.
class ProgressWidget : public QProgressBar {
public:
    explicit ProgressWidget(DWORD style, QWidget* parent) : QProgressBar(parent) {
        setRange(0, 100);
        setValue(0);
        setTextVisible(false);
        if (style & PBS_VERTICAL) setOrientation(Qt::Vertical);
    }
    int step = 10;
};

// Makes buddy the window that shows the spin button's position; with UDS_ALIGNRIGHT or
// UDS_ALIGNLEFT the spin button takes its place at the buddy's edge.
void SetSpinBuddy(SpinWidget& s, HWND buddyHwnd) {
    s.buddy = buddyHwnd;
    WindowRec* buddy = FindWindowRec(s.buddy);
    if (buddy != nullptr && buddy->widget && (s.style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        // The buddy gives up the spin button's width.
        QRect b = buddy->widget->geometry();
        // The two share the buddy's old area. With a buddy at left 10, 100 wide, and a spin button
        // 16 wide, UDS_ALIGNRIGHT leaves the buddy 84 wide and puts the button at 94;
        // UDS_ALIGNLEFT puts the button at 10 and the buddy at 26.
        const int w = s.width();
        QRect r(0, b.top(), w, b.height());
        if (s.style() & UDS_ALIGNRIGHT) {
            b.setWidth(std::max(0, b.width() - w));
            r.moveLeft(b.left() + b.width());
        } else {
            r.moveLeft(b.left());
            b.setLeft(b.left() + w);
        }
        buddy->widget->setGeometry(b);
        s.setGeometry(r);
    }
    // Shows the spin button's own position in the new buddy, replacing whatever text it held.
    if (s.style() & UDS_SETBUDDYINT) s.SetPosition(s.pos);
}

// ---- window classes ----

QWidget* CreateSpin(const CREATESTRUCT& cs, QWidget* parent) {
    auto* w = new SpinWidget(DWORD(cs.style), parent);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

// With UDS_AUTOBUDDY the control created just before the spin button becomes its buddy.
void SpinCreated(WindowRec& rec) {
    auto* spin = WidgetAs<SpinWidget>(&rec);
    WindowRec* parent = FindWindowRec(rec.parent);
    if (spin == nullptr || parent == nullptr || !(rec.style & UDS_AUTOBUDDY)) return;
    // Relies on the parent's child list being in creation order; the first child has nothing
    // before it and gets no buddy.
    auto it = std::find(parent->children.begin(), parent->children.end(), rec.hwnd);
    if (it != parent->children.begin() && it != parent->children.end()) SetSpinBuddy(*spin, *(it - 1));
}

// The scroll bar tells its parent what the person did and leaves the moving to it.
class ScrollBarWidget : public QScrollBar {
public:
    ScrollBarWidget(DWORD style, QWidget* parent)
        : QScrollBar((style & SBS_VERT) != 0 ? Qt::Vertical : Qt::Horizontal, parent), vertical_((style & SBS_VERT) != 0) {
        setRange(0, 100);
        setPageStep(1);
        // Qt emits actionTriggered after moving the slider position but before taking it over as
        // the value. Putting the old position back at this point keeps the bar still, and it must
        // happen before Tell, or it would undo a position the parent sets while handling the
        // message.
        QObject::connect(this, &QAbstractSlider::actionTriggered, this, [this](int action) {
            const int kept = value();
            const int wanted = sliderPosition();
            setSliderPosition(kept);  // the owner moves the bar
            switch (action) {
                case SliderSingleStepAdd: Tell(SB_LINEDOWN, 0); break;
                case SliderSingleStepSub: Tell(SB_LINEUP, 0); break;
                case SliderPageStepAdd: Tell(SB_PAGEDOWN, 0); break;
                case SliderPageStepSub: Tell(SB_PAGEUP, 0); break;
                case SliderToMinimum: Tell(SB_TOP, 0); break;
                case SliderToMaximum: Tell(SB_BOTTOM, 0); break;
                // Only a drag needs the position asked for: dragging from 10 to 40 reports 40
                // while the bar itself is back at 10 until the owner moves it.
                case SliderMove: Tell(SB_THUMBTRACK, wanted); break;
                default: break;
            }
        });
        QObject::connect(this, &QAbstractSlider::sliderReleased, this, [this] {
            Tell(SB_THUMBPOSITION, sliderPosition());
            Tell(SB_ENDSCROLL, 0);
        });
    }

    void Tell(UINT code, int position) {
        const HWND h = HwndOf(this);
        if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->parent != nullptr) {
            ::SendMessage(rec->parent, vertical_ ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(WORD(code), WORD(position)),
                          LPARAM(h));
        }
    }

private:
    bool vertical_;
};

QWidget* CreateScrollBar(const CREATESTRUCT& cs, QWidget* parent) {
    auto* w = new ScrollBarWidget(DWORD(cs.style), parent);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

QWidget* CreateProgress(const CREATESTRUCT& cs, QWidget* parent) {
    auto* w = new ProgressWidget(DWORD(cs.style), parent);
    w->setFocusPolicy(Qt::NoFocus);
    return w;
}

// The class names must match the ones the Create methods below pass to CWnd::Create. Only the spin
// button needs a step after creation, to find its automatic buddy among its siblings.
const ControlClassRegistration kRangeClasses{
    {.kind = WindowKind::Spin,
     .className = "msctls_updown32",
     .create = CreateSpin,
     .newWrapper = []() -> CWnd* { return new CSpinButtonCtrl; },
     .created = SpinCreated},
    {.kind = WindowKind::Progress,
     .className = "msctls_progress32",
     .create = CreateProgress,
     .newWrapper = []() -> CWnd* { return new CProgressCtrl; }},
    {.kind = WindowKind::ScrollBar,
     .className = "SCROLLBAR",
     .create = CreateScrollBar,
     .newWrapper = []() -> CWnd* { return new CScrollBar; }},
};

}  // namespace

// Acts like a user's scroll action, so a disabled or hidden bar ignores it. The closing
// SB_ENDSCROLL is left out when it was the code itself, or when the parent destroyed the bar while
// handling the first message.
void ScrollBarAction(HWND bar, UINT code, int position) {
    auto* s = WidgetAs<ScrollBarWidget>(bar);
    if (s == nullptr || !s->isEnabled() || !s->isVisible()) return;
    s->Tell(code, position);
    if (IsWindow(bar) && code != SB_ENDSCROLL) s->Tell(SB_ENDSCROLL, 0);
}

void SpinStep(HWND spin, int arrow) {
    if (auto* s = WidgetAs<SpinWidget>(spin); s != nullptr && s->isEnabled()) s->Step(arrow);
}

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowRec;

IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

// ---- CSpinButtonCtrl ----

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("msctls_updown32", nullptr, dwStyle, rect, pParentWnd, nID);
}

// Keeps the bounds in the order given, because that order sets the arrows' direction. The stored
// position is pulled into the new range, so 50 becomes 10 for 1 to 10, but the buddy's text is not
// rewritten.
void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    if (auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd)) {
        s->lower = nLower;
        s->upper = nUpper;
        s->pos = std::clamp(s->pos, std::min(nLower, nUpper), std::max(nLower, nUpper));
    }
}

// Each bound is cut to 16 bits: lower 1 and upper 10 give 0x0001000A. GetRange32 gives them in
// full.
DWORD CSpinButtonCtrl::GetRange() const {
    int lower = 0;
    int upper = 0;
    GetRange32(lower, upper);
    return DWORD(MAKELONG(WORD(upper), WORD(lower)));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd);
    lower = s ? s->lower : 0;
    upper = s ? s->upper : 0;
}

int CSpinButtonCtrl::SetPos(int nPos) {
    auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd);
    if (s == nullptr) return 0;
    // Read before the new position overwrites the buddy's text, which may hold a newer number than
    // pos.
    const int old = s->Position();
    s->SetPosition(nPos);
    return old;
}

int CSpinButtonCtrl::GetPos() const {
    auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd);
    return s ? s->Position() : 0;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd);
    if (s == nullptr) return nullptr;
    // Looked up before SetSpinBuddy replaces the handle. A null pWndBuddy leaves the spin button
    // without a buddy.
    CWnd* old = CWnd::FromHandle(s->buddy);
    plat::SetSpinBuddy(*s, pWndBuddy ? pWndBuddy->m_hWnd : nullptr);
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd);
    return s ? CWnd::FromHandle(s->buddy) : nullptr;
}

// Accepts 10 and 16 only; for another base it returns 0 and changes nothing. The buddy's text
// changes form at the next SetPosition, so set the base before the position.
int CSpinButtonCtrl::SetBase(int nBase) {
    auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd);
    if (s == nullptr || (nBase != 10 && nBase != 16)) return 0;
    const int old = s->base;
    s->base = nBase;
    return old;
}

int CSpinButtonCtrl::GetBase() const {
    auto* s = plat::WidgetAs<plat::SpinWidget>(m_hWnd);
    return s ? s->base : 0;
}

// ---- CProgressCtrl ----

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("msctls_progress32", nullptr, dwStyle, rect, pParentWnd, nID);
}

// An upper bound below the lower one is raised to it, leaving a range of a single value.
void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    if (auto* p = plat::WidgetAs<plat::ProgressWidget>(m_hWnd)) p->setRange(nLower, std::max(nLower, nUpper));
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    auto* p = plat::WidgetAs<plat::ProgressWidget>(m_hWnd);
    nLower = p ? p->minimum() : 0;
    nUpper = p ? p->maximum() : 0;
}

int CProgressCtrl::SetPos(int nPos) {
    auto* p = plat::WidgetAs<plat::ProgressWidget>(m_hWnd);
    if (p == nullptr) return 0;
    // QProgressBar resets its value to one below the minimum when a new range excludes it: value 0
    // with a new range of 10 to 50 becomes 9. That counts as the minimum, here and in GetPos.
    const int old = p->value() < p->minimum() ? p->minimum() : p->value();
    // QProgressBar ignores a value outside its range, so without the clamp SetPos(150) on 0 to 100
    // would leave the bar where it was instead of filling it.
    p->setValue(std::clamp(nPos, p->minimum(), p->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    auto* p = plat::WidgetAs<plat::ProgressWidget>(m_hWnd);
    return p ? std::max(p->value(), p->minimum()) : 0;
}

int CProgressCtrl::OffsetPos(int nPos) { return SetPos(GetPos() + nPos); }

int CProgressCtrl::SetStep(int nStep) {
    auto* p = plat::WidgetAs<plat::ProgressWidget>(m_hWnd);
    if (p == nullptr) return 0;
    return std::exchange(p->step, nStep);
}

int CProgressCtrl::StepIt() {
    auto* p = plat::WidgetAs<plat::ProgressWidget>(m_hWnd);
    if (p == nullptr) return 0;
    const int old = GetPos();
    int next = old + p->step;
    // The excess is dropped, not carried over: on 0 to 100 with step 10, 95 goes to 0. Exactly 100
    // is still shown, and the step after it starts again.
    if (next > p->maximum()) next = p->minimum();
    p->setValue(next);
    return old;
}

// ---- CScrollBar ----

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CScrollBar::SetScrollRange(int nMinPos, int nMaxPos, BOOL) {
    if (auto* s = plat::WidgetAs<plat::ScrollBarWidget>(m_hWnd)) s->setRange(nMinPos, std::max(nMinPos, nMaxPos));
}

// Either pointer may be null when the caller wants only the other bound.
void CScrollBar::GetScrollRange(int* lpMinPos, int* lpMaxPos) const {
    auto* s = plat::WidgetAs<plat::ScrollBarWidget>(m_hWnd);
    if (lpMinPos != nullptr) *lpMinPos = s != nullptr ? s->minimum() : 0;
    if (lpMaxPos != nullptr) *lpMaxPos = s != nullptr ? s->maximum() : 0;
}

// Qt limits nPos to the range. Setting the value triggers neither of the signals ScrollBarWidget
// listens to, so a parent can call this from its scroll handler without getting another scroll
// message.
int CScrollBar::SetScrollPos(int nPos, BOOL) {
    auto* s = plat::WidgetAs<plat::ScrollBarWidget>(m_hWnd);
    if (s == nullptr) return 0;
    const int previous = s->value();
    s->setValue(nPos);
    return previous;
}

int CScrollBar::GetScrollPos() const {
    auto* s = plat::WidgetAs<plat::ScrollBarWidget>(m_hWnd);
    return s != nullptr ? s->value() : 0;
}
