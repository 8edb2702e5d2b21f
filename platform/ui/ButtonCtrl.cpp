/*
 * Supplies the Qt widgets behind the window classes BUTTON, STATIC and QZ_PICTURE, and the
 * wrappers CButton, CStatic and CPictureCtrl over them. The table kClasses ties a class name, and
 * for BUTTON also the style, to the function that creates the widget and, where needed, to text
 * functions and a message procedure. CButton reads and sets checks by messages that end in
 * ButtonProc. A press takes the other way: the widget's nextCheckState changes the check if the
 * style is an automatic one, then the clicked signal tells the parent with BN_CLICKED.
 */
#include "platform/ui/ButtonCtrl.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QKeySequence>
#include <QShortcutEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QPainter>
#include <QStylePainter>

#include <algorithm>

#include "platform/ui/Internal.h"

namespace plat {
namespace {

// Compares whole values, so the caller has to mask the style with BS_TYPEMASK first; IsRadioType
// below needs the same.
bool IsCheckBoxType(DWORD type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

bool IsRadioType(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// The control with WS_GROUP at or before member (or the first control), nullptr when member
// has no parent.
HWND GroupStart(HWND member) {
    WindowRec* self = FindWindowRec(member);
    WindowRec* parent = self ? FindWindowRec(self->parent) : nullptr;
    if (parent == nullptr) return nullptr;
    const auto& list = parent->children;
    auto at = std::find(list.begin(), list.end(), member);
    if (at == list.end()) return nullptr;
    // Walks back from member, which may itself carry WS_GROUP and is then the answer. With the
    // children A (WS_GROUP), B and C, member C gives A. The first child ends the walk without a
    // test of its style.
    while (at != list.begin()) {
        WindowRec* r = FindWindowRec(*at);
        if (r != nullptr && (r->style & WS_GROUP)) break;
        --at;
    }
    return *at;
}

// Presses a button on its own shortcut at once (PressAtOnceOnShortcut).
class ShortcutPress : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return false;
        auto* button = qobject_cast<QAbstractButton*>(o);
        const auto* shortcut = static_cast<QShortcutEvent*>(e);
        // Two buttons with the same letter make the shortcut ambiguous. That event goes on to Qt,
        // which moves the focus between them instead of pressing one.
        if (button == nullptr || shortcut->isAmbiguous() || shortcut->key() != button->shortcut()) return false;
        // As Qt's own press: a check box or radio button takes the focus first.
        if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus)) button->setFocus(Qt::ShortcutFocusReason);
        // click() has changed the check and emitted clicked when it returns, while Qt's own
        // handling animates the press and emits clicked a moment later. Answering true then keeps
        // the event from the button, which would otherwise press a second time.
        button->click();
        return true;
    }
};

ShortcutPress& ShortcutPresser() {
    // The filter keeps no state, so one object can serve all buttons.
    static ShortcutPress* presser = new ShortcutPress;  // lives with the program
    return *presser;
}

class CheckWidget : public QCheckBox {
public:
    CheckWidget(DWORD style, QWidget* parent) : QCheckBox(parent), style_(style) {
        const DWORD type = style & BS_TYPEMASK;
        // ButtonProc asks isTristate() later to decide whether BST_INDETERMINATE can be shown.
        setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    }

protected:
    void nextCheckState() override {
        const DWORD type = style_ & BS_TYPEMASK;
        // For BS_CHECKBOX and BS_3STATE a press leaves the check as it is. The parent still gets
        // BN_CLICKED and can set the new state with BM_SETCHECK.
        if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE) QCheckBox::nextCheckState();
    }
    // BS_MULTILINE: the text wraps at the control's width, the box beside its first line.
    void paintEvent(QPaintEvent* event) override {
        if ((style_ & BS_MULTILINE) == 0) {
            QCheckBox::paintEvent(event);
            return;
        }
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        const QRect box = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        // QRect::right() is the last column inside the box, hence the 1. A box at 0 with width 13
        // has right() 12, so with a spacing of 6 the text starts at 19.
        const QRect text = rect().adjusted(box.right() + 1 + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing), 0, 0, 0);
        const int lineHeight = fontMetrics().height();
        // Centres the box on the first text line: a line of 16 and a box of 13 put it at (16 - 13)
        // / 2 = 1. In a control lower than one line the control's own height is used instead.
        option.rect = QRect(box.left(), (std::min(lineHeight, height()) - box.height()) / 2, box.width(), box.height());
        painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, option);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(text, int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic), this->text());
    }
    bool hitButton(const QPoint& pos) const override {
        // Wrapped text is painted by this class and not laid out by the style, so the style's hit
        // area would not fit it. The whole control takes the press instead.
        return (style_ & BS_MULTILINE) != 0 ? rect().contains(pos) : QCheckBox::hitButton(pos);
    }

private:
    DWORD style_;
};

class RadioWidget : public QRadioButton {
public:
    RadioWidget(DWORD style, QWidget* parent) : QRadioButton(parent), style_(style) {
        // Qt would otherwise treat all radio buttons of one parent as a single group, without
        // regard to WS_GROUP, and would refuse to uncheck the checked one. nextCheckState does the
        // grouping instead.
        setAutoExclusive(false);
    }

protected:
    // An auto radio button clears the other auto radio buttons of its group.
    void nextCheckState() override {
        if ((style_ & BS_TYPEMASK) != BS_AUTORADIOBUTTON) return;
        setChecked(true);
        const HWND self = HwndOf(this);
        // The search has to start at the group's first control, because RadioGroup looks forward
        // only. It lists handles whose record it has found, which is why r is used without a test.
        // setChecked emits no clicked signal, so the parent hears BN_CLICKED from the pressed
        // button alone.
        for (HWND h : RadioGroup(GroupStart(self))) {
            WindowRec* r = FindWindowRec(h);
            if (h == self || (r->style & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
            if (auto* radio = qobject_cast<QRadioButton*>(r->widget.data())) radio->setChecked(false);
        }
    }

private:
    DWORD style_;
};

// A group box as the dialog layouts expect it: the frame's top line runs through the middle of
// the caption, so the frame takes the whole rectangle below the caption's first half. (Qt's
// own group box puts its frame below the caption, which crowds the row under it.)
class GroupFrame : public QGroupBox {
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QFontMetrics metrics = fontMetrics();
        const QString caption = title();
        // An etched line: a dark one with a light one inside it.
        const QRect frame = rect().adjusted(0, metrics.height() / 2, 0, 0);
        painter.setPen(palette().color(QPalette::Mid));
        // drawRect with a one-pixel pen covers one column and row more than the rectangle's size.
        // In a frame 100 wide the dark line runs from column 0 to 98 and the light one from 1 to
        // 99, so the pair fills the frame exactly.
        painter.drawRect(frame.adjusted(0, 0, -2, -2));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(frame.adjusted(1, 1, -1, -1));
        if (caption.isEmpty()) return;
        // The caption on the frame line, with the background behind it so that the line
        // breaks there.
        const int indent = metrics.averageCharWidth();
        // The & marker is not drawn, so it must not count in the width; it is removed from a copy
        // because remove() edits in place. The 4 extra pixels leave 2 on each side, as the text is
        // drawn 2 further right.
        const QRect text(indent, 0, metrics.horizontalAdvance(QString(caption).remove('&')) + 4, metrics.height());
        painter.fillRect(text, palette().brush(QPalette::Window));
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        painter.drawText(text.adjusted(2, 0, 0, 0), int(Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic), caption);
    }
};

// ---- window classes ----

QWidget* CreateButton(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = DWORD(cs.style);
    const DWORD type = style & BS_TYPEMASK;
    QAbstractButton* b = nullptr;
    if (IsCheckBoxType(type)) {
        b = new CheckWidget(style, parent);
    } else if (IsRadioType(type)) {
        b = new RadioWidget(style, parent);
    } else {
        auto* p = new QPushButton(parent);
        p->setDefault(type == BS_DEFPUSHBUTTON);
        // Directly in a QDialog, a push button acts as the default one while it has the focus, so
        // Enter presses it.
        p->setAutoDefault(qobject_cast<QDialog*>(parent) != nullptr);
        b = p;
    }
    // The reversed direction moves the box or circle to the right of its text.
    if (style & BS_LEFTTEXT) b->setLayoutDirection(Qt::RightToLeft);
    b->setFocusPolicy(ControlFocusPolicy(style));
    PressAtOnceOnShortcut(b);
    // Only while the button is a window: a press that reaches it after its dialog was destroyed
    // tells nobody (its nearest window up would be the dialog's owner).
    QObject::connect(b, &QAbstractButton::clicked, b, [b] { NotifyParent(OwnHwnd(b), BN_CLICKED); });
    return b;
}

QWidget* CreateGroupBox(const CREATESTRUCT&, QWidget* parent) {
    auto* g = new GroupFrame(parent);
    g->setFocusPolicy(Qt::NoFocus);
    return g;
}

QWidget* CreateStatic(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = DWORD(cs.style);
    auto* l = new QLabel(parent);
    const DWORD type = style & SS_TYPEMASK;
    if (type == SS_CENTER) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    else if (type == SS_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    else l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Replaces the vertical half of the alignment and keeps the horizontal one: SS_CENTER with
    // SS_CENTERIMAGE ends as AlignHCenter with AlignVCenter.
    if (style & SS_CENTERIMAGE) l->setAlignment((l->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    // Other types, such as SS_LEFTNOWORDWRAP, break lines just where the text itself does.
    l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
    if (type == SS_BLACKFRAME) l->setFrameStyle(QFrame::Box | QFrame::Plain);
    if (type == SS_ETCHEDFRAME) l->setFrameStyle(QFrame::Box | QFrame::Sunken);
    // Stands after the two frame types, so SS_SUNKEN replaces the frame they set.
    if (style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // By default QLabel guesses the format, and a text with tags in it would be shown as rich
    // text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The text comes back with its & markers, as it was set. When the record's widget is no button,
// out keeps its value and the answer is false.
bool ButtonText(const WindowRec& rec, CString& out) {
    auto* b = qobject_cast<QAbstractButton*>(rec.widget.data());
    if (b == nullptr) return false;
    out = FromQ(b->text());
    return true;
}

bool SetButtonText(WindowRec& rec, const QString& text) {
    if (auto* b = qobject_cast<QAbstractButton*>(rec.widget.data())) b->setText(text);
    return true;
}

bool GroupBoxText(const WindowRec& rec, CString& out) {
    auto* g = qobject_cast<QGroupBox*>(rec.widget.data());
    if (g == nullptr) return false;
    out = FromQ(g->title());
    return true;
}

bool SetGroupBoxText(WindowRec& rec, const QString& text) {
    if (auto* g = qobject_cast<QGroupBox*>(rec.widget.data())) g->setTitle(text);
    return true;
}

bool SetStaticText(WindowRec& rec, const QString& text) {
    // The label below may receive a shortened text, so the full one is stored apart from it. This
    // needs a live widget, as the pointer is dereferenced.
    StoreText(*rec.widget, text);
    // A QLabel without a buddy would draw the & itself, so "&Name" is passed on as "Name". With
    // SS_NOPREFIX the & is part of the text and stays.
    if (auto* l = qobject_cast<QLabel*>(rec.widget.data())) l->setText((rec.style & SS_NOPREFIX) ? text : StripMnemonic(text));
    return true;
}

// Sets handled to false just for messages it does not know. For a radio or push button check is
// null, and the answers come from b.
LRESULT ButtonProc(WindowRec& rec, UINT message, WPARAM wParam, LPARAM, bool& handled) {
    auto* b = qobject_cast<QAbstractButton*>(rec.widget.data());
    auto* check = qobject_cast<QCheckBox*>(rec.widget.data());
    handled = true;
    switch (message) {
        case BM_GETCHECK:
            if (check) {
                const Qt::CheckState s = check->checkState();
                return s == Qt::Checked ? BST_CHECKED : s == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                                                  : BST_UNCHECKED;
            }
            // A push button is not checkable and so answers BST_UNCHECKED.
            return (b && b->isCheckable() && b->isChecked()) ? BST_CHECKED : BST_UNCHECKED;
        case BM_SETCHECK:
            if (check) {
                // A box with two states cannot show BST_INDETERMINATE and becomes checked, so
                // BM_GETCHECK then answers BST_CHECKED.
                check->setCheckState(wParam == BST_CHECKED         ? Qt::Checked
                                     : wParam == BST_INDETERMINATE ? (check->isTristate() ? Qt::PartiallyChecked : Qt::Checked)
                                                                   : Qt::Unchecked);
            } else if (b && b->isCheckable()) {
                // Does not go through nextCheckState, so the other radio buttons of the group keep
                // their checks and the parent is not told. Whoever sets one by message has to
                // clear the others.
                b->setChecked(wParam != BST_UNCHECKED);
            }
            return 0;
        case BM_CLICK:
            // Same path as a user's press: nextCheckState runs before clicked is emitted, so a
            // BN_CLICKED handler already reads the new check. A disabled button ignores it.
            if (b) b->click();
            return 0;
        default:
            handled = false;
            return 0;
    }
}

// Two entries share the name BUTTON, and their takesStyle tests are exact opposites, so a style
// fits one of them and not both; a change to one test needs the same change in the other. The
// group box entry names no message procedure, so ButtonProc does not serve it.
const ControlClassRegistration kClasses{
    {.kind = WindowKind::Button,
     .className = "BUTTON",
     .takesStyle = [](DWORD style) { return (style & BS_TYPEMASK) != BS_GROUPBOX; },
     .create = CreateButton,
     .newWrapper = []() -> CWnd* { return new CButton; },
     .text = ButtonText,
     .setText = SetButtonText,
     .defProc = ButtonProc,
     .setFocusCode = BN_SETFOCUS,
     .killFocusCode = BN_KILLFOCUS,
     .focusStyle = BS_NOTIFY},
    {.kind = WindowKind::GroupBox,
     .className = "BUTTON",
     .takesStyle = [](DWORD style) { return (style & BS_TYPEMASK) == BS_GROUPBOX; },
     .create = CreateGroupBox,
     .newWrapper = []() -> CWnd* { return new CButton; },
     .text = GroupBoxText,
     .setText = SetGroupBoxText},
    {.kind = WindowKind::Picture,
     .className = "QZ_PICTURE",
     .create = [](const CREATESTRUCT&, QWidget* parent) -> QWidget* {
         auto* l = new QLabel(parent);
         // The picture is stretched to the control's size, whatever its own size in pixels.
         l->setScaledContents(true);
         return l;
     },
     .newWrapper = []() -> CWnd* { return new CPictureCtrl; }},
    {.kind = WindowKind::Static,
     .className = "STATIC",
     .create = CreateStatic,
     .newWrapper = []() -> CWnd* { return new CStatic; },
     .setText = SetStaticText},
};

}  // namespace

// Collects from first up to the next control with WS_GROUP, skipping controls that are not radio
// buttons. With the children R1 (WS_GROUP), R2, an edit, R3 and OK (WS_GROUP), R1 gives R1, R2 and
// R3, but R2 gives R2 and R3, so pass the group's start for the whole group. The list is empty
// when first has no record or no parent.
std::vector<HWND> RadioGroup(HWND first) {
    std::vector<HWND> group;
    WindowRec* rec = FindWindowRec(first);
    WindowRec* parent = rec ? FindWindowRec(rec->parent) : nullptr;
    if (parent == nullptr) return group;
    auto it = std::find(parent->children.begin(), parent->children.end(), first);
    for (; it != parent->children.end(); ++it) {
        WindowRec* r = FindWindowRec(*it);
        if (r == nullptr) continue;
        if (*it != first && (r->style & WS_GROUP)) break;
        if (r->kind == WindowKind::Button && IsRadioType(r->style & BS_TYPEMASK)) group.push_back(*it);
    }
    return group;
}

// The button does not own the filter. A second call for the same button adds no second press,
// because Qt keeps a filter object once per watched object.
void PressAtOnceOnShortcut(QAbstractButton* button) { button->installEventFilter(&ShortcutPresser()); }

}  // namespace plat

using plat::FindWindowRec;
using plat::WindowRec;

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CPictureCtrl, CWnd)

namespace {
// Null when the handle has no record or the widget is no label. The setters of CPictureCtrl then
// do nothing, and the getters answer FALSE or an empty string.
QLabel* PictureLabel(HWND h) {
    WindowRec* rec = FindWindowRec(h);
    return rec ? qobject_cast<QLabel*>(rec->widget.data()) : nullptr;
}
}  // namespace

BOOL CPictureCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("QZ_PICTURE", "", dwStyle, rect, pParentWnd, nID);
}

void CPictureCtrl::SetPicture(const uint32_t (&argb)[kSize * kSize]) {
    QLabel* l = PictureLabel(m_hWnd);
    if (l == nullptr) return;
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    // The pixels lie row by row from the top: x 3, y 2 is argb[2 * kSize + 3]. Each value is
    // 0xAARRGGBB with the colours not multiplied by alpha.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) image.setPixel(x, y, argb[y * kSize + x]);
    // The same picture again repaints nothing.
    if (!l->pixmap().isNull() && l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32) == image) return;
    // The test above converts to ARGB32 first because a pixmap may return its image in another
    // format, and images of different formats never compare equal.
    l->setPixmap(QPixmap::fromImage(image));
}

BOOL CPictureCtrl::HasPicture() const {
    QLabel* l = PictureLabel(m_hWnd);
    return l != nullptr && !l->pixmap().isNull();
}

void CPictureCtrl::SetToolTip(LPCTSTR lpszText) {
    if (QLabel* l = PictureLabel(m_hWnd)) l->setToolTip(QString::fromUtf8(lpszText ? lpszText : ""));
}

CString CPictureCtrl::GetToolTip() const {
    QLabel* l = PictureLabel(m_hWnd);
    return l ? CString(l->toolTip().toUtf8().constData()) : CString();
}

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// The wrapper stores no check of its own; ButtonProc reads it from the widget each time.
int CButton::GetCheck() const { return int(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
void CButton::SetCheck(int nCheck) { ::SendMessage(m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0); }

UINT CButton::GetButtonStyle() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    UINT style = rec->style & 0xFFFF;
    // For a push button the type comes from the widget, since Qt can move the default mark between
    // buttons as the focus changes and the record would not show that. Check boxes, radio buttons
    // and group boxes answer the type in their record.
    if (auto* p = plat::WidgetAs<QPushButton>(rec)) style = (style & ~BS_TYPEMASK) | (p->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    return style;
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (auto* p = plat::WidgetAs<QPushButton>(rec)) {
        // Acts on push buttons alone; a check box or radio button keeps its type.
        p->setDefault((nStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        // Just the type bits are taken from nStyle. The record's other bits, such as WS_GROUP,
        // survive, and a BS_MULTILINE passed here has no effect.
        rec->style = (rec->style & ~BS_TYPEMASK) | (nStyle & BS_TYPEMASK);
        if (bRedraw) p->update();
    }
}
