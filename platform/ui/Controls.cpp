/*
 * Provides the classic edit, button, static, combo box, list box, spin and progress controls on
 * top of Qt widgets. ControlKindFromClass turns a class name into a kind, CreateControlWidget
 * builds the widget and connects its signals to parent notifications, and ControlCreated does the
 * work that needs the finished window record. The wrapper classes keep no state of their own: they
 * find the widget through the handle, or send a control message that ControlDefProc answers for
 * edits and buttons. Style bits live in the window record and must stay in step with the widget. A
 * handle without a widget of the expected type gives an error value, zero or no action.
 */
#include "platform/ui/Controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <algorithm>
#include <cstring>

#include "platform/ui/Internal.h"

namespace plat {

namespace {

// Widget property holding the text as it was set. A static needs it because its label may show the
// text without the mnemonic marks, while WindowText has to return them.
const char* const kTextProperty = "qzText";
// Used by a list box without tab stops of its own. A unit is a quarter of the average character
// width, so 32 units are 8 characters.
constexpr int kDefaultTabStop = 32;  // dialog units
// Longest text a user may type, and also the value that a limit of 0 selects.
constexpr int kEditLimit = 32767;

// Averages the 52 letters in whole numbers: w / 26 is the width of a pair, and adding 1 before
// halving rounds up. A width of 390 gives a pair of 15 and a result of 8. The result is at least
// 1.
int AverageCharWidth(const QFont& font) {
    const QFontMetrics m(font);
    const int w = m.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return std::max(1, (w / 26 + 1) / 2);
}

HWND HwndFor(const QWidget* w) { return HwndOf(w); }

// ---- widgets ----

// What the user may type into an edit: at most `limit` characters, only digits with ES_NUMBER.
// Texts the program sets are not checked (as with the platform's edit controls).
class EditValidator : public QValidator {
public:
    // The parent object owns the validator, so it goes away with its edit.
    EditValidator(bool digitsOnly, QObject* parent) : QValidator(parent), digits(digitsOnly) {}
    // Returns Invalid or Acceptable and nothing between, so a refused key leaves the text as it
    // was. An empty text is accepted, also with digits set, so the user can clear the field.
    State validate(QString& input, int&) const override {
        if (input.size() > limit) return Invalid;
        if (digits) {
            for (QChar c : input) {
                if (!c.isDigit()) return Invalid;
            }
        }
        return Acceptable;
    }
    int limit = kEditLimit;
    bool digits;
};

// A check box that remembers its style, because the style decides whether a click changes the
// state or leaves that to the program.
class CheckWidget : public QCheckBox {
public:
    CheckWidget(DWORD style, QWidget* parent) : QCheckBox(parent), style_(style) {
        const DWORD type = style & BS_TYPEMASK;
        setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
    }

protected:
    // Qt calls this on a click, before it emits clicked. For BS_CHECKBOX and BS_3STATE it does
    // nothing: the parent still gets BN_CLICKED and sets the new state itself with SetCheck.
    void nextCheckState() override {
        const DWORD type = style_ & BS_TYPEMASK;
        if (type == BS_AUTOCHECKBOX || type == BS_AUTO3STATE) QCheckBox::nextCheckState();
    }

private:
    DWORD style_;
};

// A radio button whose group follows WS_GROUP in the parent's list of children instead of Qt's own
// grouping.
class RadioWidget : public QRadioButton {
public:
    RadioWidget(DWORD style, QWidget* parent) : QRadioButton(parent), style_(style) {
        // Qt's exclusion covers all radio buttons with the same parent widget and knows nothing of
        // WS_GROUP, so two groups in one dialog would clear each other. nextCheckState does the
        // clearing instead.
        setAutoExclusive(false);
    }

protected:
    // Checks this button and clears the other auto radio buttons of its group. With children R0
    // (WS_GROUP), R1, R2 (WS_GROUP), R3, a click on R1 walks back to R0, clears R0 and stops at
    // R2, so R2 and R3 keep their states.
    void nextCheckState() override {
        if ((style_ & BS_TYPEMASK) != BS_AUTORADIOBUTTON) return;
        // Done before the lookups, so the button is checked even when it has no record or parent.
        // A second click leaves it checked.
        setChecked(true);
        WindowRec* self = FindWindowRec(HwndFor(this));
        WindowRec* parent = self ? FindWindowRec(self->parent) : nullptr;
        if (parent == nullptr) return;
        // The group runs from the last WS_GROUP control at or before this one to the next.
        const auto& list = parent->children;
        auto at = std::find(list.begin(), list.end(), self->hwnd);
        if (at == list.end()) return;
        auto first = at;
        // Tests the current control before stepping back, so a button that has WS_GROUP itself
        // starts its own group. Without any WS_GROUP the walk ends at the first child.
        while (first != list.begin()) {
            WindowRec* r = FindWindowRec(*first);
            if (r != nullptr && (r->style & WS_GROUP)) break;
            --first;
        }
        for (auto it = first; it != list.end(); ++it) {
            WindowRec* r = FindWindowRec(*it);
            if (r == nullptr) continue;
            // The first control's WS_GROUP opens the group and must not end it, hence the test
            // against first.
            if (it != first && (r->style & WS_GROUP)) break;
            // Other controls may stand inside a group; they are passed over without ending it.
            if (r == self || r->kind != WindowKind::Button || (r->style & BS_TYPEMASK) != BS_AUTORADIOBUTTON) continue;
            if (auto* radio = qobject_cast<QRadioButton*>(r->widget.data())) radio->setChecked(false);
        }
    }

private:
    DWORD style_;
};

// Draws the item text with its tabs expanded to the list box's tab stops.
class TabDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Lets the style draw background, selection and focus with an empty text, then draws the parts
    // between the tabs itself. The columns come from ListBoxTabColumns, so the picture agrees with
    // what other callers of that function measure.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        const HWND h = HwndFor(widget);
        const std::vector<int> columns = ListBoxTabColumns(h, text.toUtf8().constData());
        const QStringList parts = text.split(QLatin1Char('\t'));
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(
            (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
        const QRect r = opt.rect.adjusted(2, 0, 0, 0);
        // Both bounds are needed: for a widget that is no ListBoxWidget the columns hold just the
        // one entry 0, and then the first part alone is drawn.
        for (qsizetype i = 0; i < parts.size() && size_t(i) < columns.size(); ++i) {
            painter->drawText(QRect(r.left() + columns[size_t(i)], r.top(), r.width() - columns[size_t(i)], r.height()),
                              Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, parts[i]);
        }
        painter->restore();
    }
};

class ListBoxWidget : public QListWidget {
public:
    // The delegate is a child of the list and is destroyed with it. Uniform sizes let Qt measure
    // one row and use its height for the rest.
    explicit ListBoxWidget(QWidget* parent) : QListWidget(parent) {
        setItemDelegate(new TabDelegate(this));
        setUniformItemSizes(true);
    }
    std::vector<int> tabStops;  // dialog units; empty: every 32
};

// Two arrow buttons with a position and a range, optionally tied to a buddy window that shows the
// number. Clicks go to Step; the program's calls go to Position and SetPosition.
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
        // Auto repeat emits clicked again and again while an arrow is held, so each repeat is a
        // full Step. Without focus on the arrows, the caret stays in the buddy while the user
        // clicks.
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
        // The order matters: ask the parent with UDN_DELTAPOS, then move, then report the new
        // position through scroll messages.
        const HWND h = HwndFor(this);
        const int pos = Position();
        NMUPDOWN nm;
        nm.hdr.code = UDN_DELTAPOS;
        nm.iPos = pos;
        // The up arrow moves toward upper. With a reversed range such as lower 100 and upper 0
        // that means counting down, so the sign is turned.
        nm.iDelta = upper >= lower ? arrow : -arrow;
        if (NotifyParent(h, nm.hdr) != 0) return;  // refused by the parent
        // The parent's handler may have destroyed the spin; no member may be touched after that.
        if (!IsWindow(h)) return;
        const int lo = std::min(lower, upper);
        const int hi = std::max(lower, upper);
        // Reads the delta back from nm, so a change the parent made to it in its handler takes
        // effect.
        int next = pos + nm.iDelta;
        // With a range of 0 to 9 and position 9, a step of +1 gives 10: UDS_WRAP turns that into
        // 0, otherwise it stays at 9.
        if (next < lo || next > hi) {
            if (!(style_ & UDS_WRAP)) next = std::clamp(next, lo, hi);
            else next = next < lo ? hi : lo;
        }
        // At the end of the range nothing moves, so the parent gets no scroll message either.
        if (next == pos) return;
        SetPosition(next);
        // The record is looked up again because setting the buddy's text can run handlers of the
        // program.
        if (WindowRec* rec = FindWindowRec(h); rec != nullptr && rec->parent != nullptr) {
            // The message carries the low 16 bits of the position. A parent with a wider range
            // should read it with GetPos.
            const UINT msg = (style_ & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL;
            ::SendMessage(rec->parent, msg, MAKEWPARAM(WORD(SB_THUMBPOSITION), WORD(next)), LPARAM(h));
            ::SendMessage(rec->parent, msg, MAKEWPARAM(WORD(SB_ENDSCROLL), WORD(next)), LPARAM(h));
        }
    }

    // With UDS_SETBUDDYINT the buddy's text comes first, since the user may have typed in it. The
    // number is limited to the range but not stored in pos. A text that is empty or not wholly a
    // number falls back to pos.
    int Position() const {
        if ((style_ & UDS_SETBUDDYINT) && IsWindow(buddy)) {
            BOOL ok = FALSE;
            CString text;
            if (WindowRec* b = FindWindowRec(buddy)) text = WindowText(*b);
            // Takes out the thousands marks that SetPosition writes, so "1,234" reads as 1234.
            text.Remove(',');
            text.Remove('.');
            char* end = nullptr;
            // With base 16 strtol also takes the 0x prefix that SetPosition writes: "0x1F" gives
            // 31.
            const long v = std::strtol(text.GetString(), &end, base == 16 ? 16 : 10);
            ok = end != text.GetString() && *end == '\0';
            if (ok) return int(std::clamp<long>(v, std::min(lower, upper), std::max(lower, upper)));
        }
        return pos;
    }

    // Limits the value to the range, whichever way round that is, and writes it to the buddy in a
    // form that Position can read back.
    void SetPosition(int value) {
        pos = std::clamp(value, std::min(lower, upper), std::max(lower, upper));
        if ((style_ & UDS_SETBUDDYINT) && IsWindow(buddy)) {
            CString text;
            if (base == 16) {
                // The number format is fixed to English, whatever the user's locale is: 1234
                // becomes "1,234", or "1234" with UDS_NOTHOUSANDS.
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

    // The range before any SetRange32 is reversed: from position 0 the up arrow has nowhere to go
    // and the down arrow leads to 1.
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

// A progress bar from 0 to 100 with the step that StepIt adds.
class ProgressWidget : public QProgressBar {
public:
    explicit ProgressWidget(DWORD style, QWidget* parent) : QProgressBar(parent) {
        setRange(0, 100);
        // A new QProgressBar stands below its minimum, meaning no progress yet; this puts it at a
        // real position.
        setValue(0);
        setTextVisible(false);
        if (style & PBS_VERTICAL) setOrientation(Qt::Vertical);
    }
    int step = 10;
};

template <class W>
W* As(const WindowRec* rec) {
    // Null for a missing record, a widget that is gone or one of another type. The wrapper methods
    // rely on this as their only check of the handle.
    return rec ? dynamic_cast<W*>(rec->widget.data()) : nullptr;
}

template <class W>
W* As(HWND hwnd) {
    return As<W>(FindWindowRec(hwnd));
}

// Folds existing CR LF pairs first; replacing each LF directly would turn a pair into CR CR LF.
QString ToCrLf(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// The other direction, for text going into a multi-line edit, whose lines end in a plain LF.
QString FromCrLf(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// Index at which a sorted list takes the text (case-insensitive order, as the platform sorts).
int SortedIndex(const QStringList& items, const QString& text) {
    // Stops at the first item greater than the text, so an equal text goes behind those already
    // there: in ant, Bee, cat the text "bee" gets index 2. The items must already be in order for
    // the result to be.
    int i = 0;
    while (i < items.size() && QString::compare(items[i], text, Qt::CaseInsensitive) <= 0) ++i;
    return i;
}

QStringList ItemsOf(const QComboBox* c) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    return items;
}

QStringList ItemsOf(const QListWidget* l) {
    QStringList items;
    for (int i = 0; i < l->count(); ++i) items << l->item(i)->text();
    return items;
}

// Searches round the whole list, beginning behind startAfter and looking at startAfter itself
// last: with 4 items and startAfter 2 the order is 3, 0, 1, 2. A negative or too large startAfter
// begins at item 0. The result -1 equals CB_ERR and LB_ERR, so callers can return it unchanged.
int FindInList(const QStringList& items, int startAfter, const QString& text, bool exact) {
    const int n = int(items.size());
    if (n == 0) return -1;
    const int start = (startAfter < 0 || startAfter >= n) ? 0 : startAfter + 1;
    for (int k = 0; k < n; ++k) {
        const int i = (start + k) % n;
        const bool match = exact ? QString::compare(items[i], text, Qt::CaseInsensitive) == 0
                                 : items[i].startsWith(text, Qt::CaseInsensitive);
        if (match) return i;
    }
    return -1;
}

}  // namespace

// ---- creation ----

bool ControlKindFromClass(const char* className, DWORD style, WindowKind& kind) {
    // Compares names without regard to case. On an unknown name it returns false and leaves kind
    // untouched. "BUTTON" is the one class whose style decides the kind, since a group box is a
    // different Qt widget.
    if (className == nullptr) return false;
    const std::string_view name(className);
    const auto is = [&](const char* n) { return CompareNoCase(name, n) == 0; };
    if (is("EDIT")) kind = WindowKind::Edit;
    else if (is("BUTTON")) kind = (style & BS_TYPEMASK) == BS_GROUPBOX ? WindowKind::GroupBox : WindowKind::Button;
    else if (is("STATIC")) kind = WindowKind::Static;
    else if (is("COMBOBOX")) kind = WindowKind::ComboBox;
    else if (is("LISTBOX")) kind = WindowKind::ListBox;
    else if (is("msctls_updown32")) kind = WindowKind::Spin;
    else if (is("msctls_progress32")) kind = WindowKind::Progress;
    else return false;
    return true;
}

// Builds the widget for a kind and translates the style bits into Qt settings. The widget has no
// window handle yet at this point, so the signal lambdas capture the widget and look the handle up
// when the signal fires.
QWidget* CreateControlWidget(WindowKind kind, const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = DWORD(cs.style);
    const bool tabStop = (style & WS_TABSTOP) != 0;
    QWidget* w = nullptr;
    switch (kind) {
        case WindowKind::Edit:
            if (style & ES_MULTILINE) {
                auto* e = new QPlainTextEdit(parent);
                e->setReadOnly(style & ES_READONLY);
                // WS_HSCROLL asks for long lines to scroll; without it they wrap at the edge of
                // the widget.
                e->setLineWrapMode((style & WS_HSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
                QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] { NotifyParent(HwndFor(e), EN_CHANGE); });
                w = e;
            } else {
                auto* e = new QLineEdit(parent);
                e->setReadOnly(style & ES_READONLY);
                if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
                // Just the single-line edit gets the validator, which holds the character limit
                // and the digits rule. EM_LIMITTEXT and GetLimitText find it there again.
                e->setValidator(new EditValidator((style & ES_NUMBER) != 0, e));
                if (style & ES_CENTER) e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
                else if (style & ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
                    const bool upper = (style & ES_UPPERCASE) != 0;
                    // textEdited comes from the user's changes and not from setText, so the
                    // corrected text does not call this again. setText moves the caret to the end,
                    // hence the saved position.
                    QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString& t) {
                        const QString c = upper ? t.toUpper() : t.toLower();
                        if (c != t) {
                            const int at = e->cursorPosition();
                            e->setText(c);
                            e->setCursorPosition(at);
                        }
                    });
                }
                // textChanged also fires for text set by the program, unlike textEdited.
                QObject::connect(e, &QLineEdit::textChanged, e, [e] { NotifyParent(HwndFor(e), EN_CHANGE); });
                w = e;
            }
            // Without WS_TABSTOP a control is skipped by the Tab key but still takes the focus on
            // a click. Buttons, combo boxes and list boxes below follow the same rule.
            w->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            break;
        case WindowKind::Button: {
            const DWORD type = style & BS_TYPEMASK;
            QAbstractButton* b = nullptr;
            if (type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE) {
                b = new CheckWidget(style, parent);
            } else if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) {
                b = new RadioWidget(style, parent);
            } else {
                auto* p = new QPushButton(parent);
                p->setDefault(type == BS_DEFPUSHBUTTON);
                // In a dialog the button becomes the default one while it has the focus, so Enter
                // presses it.
                p->setAutoDefault(qobject_cast<QDialog*>(parent) != nullptr);
                b = p;
            }
            // A right-to-left layout puts the text on the left of the box or circle.
            if (style & BS_LEFTTEXT) b->setLayoutDirection(Qt::RightToLeft);
            b->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            // clicked comes after nextCheckState, so a BN_CLICKED handler that calls GetCheck sees
            // the new state. Setting the check from code does not emit it.
            QObject::connect(b, &QAbstractButton::clicked, b, [b] { NotifyParent(HwndFor(b), BN_CLICKED); });
            w = b;
            break;
        }
        case WindowKind::GroupBox: {
            auto* g = new QGroupBox(parent);
            g->setFocusPolicy(Qt::NoFocus);
            w = g;
            break;
        }
        case WindowKind::Static: {
            auto* l = new QLabel(parent);
            const DWORD type = style & SS_TYPEMASK;
            if (type == SS_CENTER) l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            else if (type == SS_RIGHT) l->setAlignment(Qt::AlignRight | Qt::AlignTop);
            else l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Replaces the vertical part alone and keeps the left, centre or right chosen above,
            // so it has to come after those lines.
            if (style & SS_CENTERIMAGE) l->setAlignment((l->alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
            // The other types, such as SS_LEFTNOWORDWRAP, keep their text on one line.
            l->setWordWrap(type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT);
            if (type == SS_BLACKFRAME) l->setFrameStyle(QFrame::Box | QFrame::Plain);
            if (type == SS_ETCHEDFRAME) l->setFrameStyle(QFrame::Box | QFrame::Sunken);
            if (style & SS_SUNKEN) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // Otherwise QLabel would guess, and a text that looks like HTML would be shown as
            // formatted text.
            l->setTextFormat(Qt::PlainText);
            w = l;
            break;
        }
        case WindowKind::ComboBox: {
            auto* c = new QComboBox(parent);
            // The two lowest bits hold the type: 1 is CBS_SIMPLE, 2 CBS_DROPDOWN and 3
            // CBS_DROPDOWNLIST, which has no edit line.
            const DWORD type = style & 0x3;
            c->setEditable(type == CBS_DROPDOWN || type == CBS_SIMPLE);
            // By default Qt adds the typed text to the list on Enter; here the list changes
            // through the program's calls alone.
            c->setInsertPolicy(QComboBox::NoInsert);
            c->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            // activated reports a choice by the user, even of the item already selected, and not a
            // setCurrentIndex from code.
            QObject::connect(c, &QComboBox::activated, c, [c](int) { NotifyParent(HwndFor(c), CBN_SELCHANGE); });
            if (QLineEdit* e = c->lineEdit()) {
                e->setMaxLength(kEditLimit);
                QObject::connect(e, &QLineEdit::textEdited, c, [c] { NotifyParent(HwndFor(c), CBN_EDITCHANGE); });
            }
            w = c;
            break;
        }
        case WindowKind::ListBox: {
            auto* l = new ListBoxWidget(parent);
            // LBS_EXTENDEDSEL is tested first, so it wins when both bits are set. The selection
            // mode set here is what CListBox later asks to tell single from multiple selection.
            if (style & LBS_EXTENDEDSEL) l->setSelectionMode(QAbstractItemView::ExtendedSelection);
            else if (style & LBS_MULTIPLESEL) l->setSelectionMode(QAbstractItemView::MultiSelection);
            else l->setSelectionMode(QAbstractItemView::SingleSelection);
            l->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
            // This signal also fires when code changes the selection, which is why the CListBox
            // methods that can do so take a NotifyLock.
            QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { NotifyParent(HwndFor(l), LBN_SELCHANGE); });
            QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { NotifyParent(HwndFor(l), LBN_DBLCLK); });
            w = l;
            break;
        }
        case WindowKind::Spin:
            w = new SpinWidget(style, parent);
            w->setFocusPolicy(Qt::NoFocus);
            break;
        case WindowKind::Progress:
            w = new ProgressWidget(style, parent);
            w->setFocusPolicy(Qt::NoFocus);
            break;
        default:
            // Other kinds get a bare widget, so the result is never null.
            w = new QWidget(parent);
            break;
    }
    return w;
}

// Picks the wrapper class for a control. The class has to fit the kind, as ControlCreated casts
// the handler of a spin to CSpinButtonCtrl.
CWnd* NewControlWrapper(WindowKind kind) {
    switch (kind) {
        case WindowKind::Edit: return new CEdit;
        case WindowKind::Button:
        case WindowKind::GroupBox: return new CButton;
        case WindowKind::Static: return new CStatic;
        case WindowKind::ComboBox: return new CComboBox;
        case WindowKind::ListBox: return new CListBox;
        case WindowKind::Spin: return new CSpinButtonCtrl;
        case WindowKind::Progress: return new CProgressCtrl;
        default: return new CWnd;
    }
}

// The reverse of ControlKindFromClass. Group boxes report "BUTTON" like other buttons, and a kind
// without a class name here gives null.
const char* ControlClassName(WindowKind kind) {
    switch (kind) {
        case WindowKind::Edit: return "EDIT";
        case WindowKind::Button:
        case WindowKind::GroupBox: return "BUTTON";
        case WindowKind::Static: return "STATIC";
        case WindowKind::ComboBox: return "COMBOBOX";
        case WindowKind::ListBox: return "LISTBOX";
        case WindowKind::Spin: return "msctls_updown32";
        case WindowKind::Progress: return "msctls_progress32";
        default: return nullptr;
    }
}

// Finishes a control once its record exists. For the automatic buddy the control must already
// stand in the parent's list of children, since the search for its neighbour starts from its own
// place there.
void ControlCreated(WindowRec& rec) {
    if (rec.kind == WindowKind::ComboBox && rec.widget) {
        // The template's height is that of the dropped list; the box is one line high.
        rec.widget->resize(rec.widget->width(), rec.widget->sizeHint().height());
    }
    if (rec.kind == WindowKind::Spin && (rec.style & UDS_AUTOBUDDY)) {
        WindowRec* parent = FindWindowRec(rec.parent);
        if (parent == nullptr) return;
        auto it = std::find(parent->children.begin(), parent->children.end(), rec.hwnd);
        // The buddy is the child directly before the spin, so creation order decides it: an edit
        // followed by a spin makes the edit the buddy. A spin that is the first child gets none.
        if (it != parent->children.begin() && it != parent->children.end()) {
            if (auto* spin = As<SpinWidget>(&rec)) {
                CSpinButtonCtrl* ctrl = static_cast<CSpinButtonCtrl*>(rec.handler);
                (void)spin;
                // Goes through SetBuddy so that the alignment and the first number in the buddy
                // are handled too.
                ctrl->SetBuddy(CWnd::FromHandle(*(it - 1)));
            }
        }
    }
}

// ---- text ----

CString WindowText(const WindowRec& rec) {
    // Kinds whose widget holds the text are read from it. The rest fall through to the window
    // title for a top-level window, or to the stored property.
    QWidget* w = rec.widget;
    if (w == nullptr) return CString();
    switch (rec.kind) {
        case WindowKind::Edit:
            if (auto* e = qobject_cast<QLineEdit*>(w)) return FromQ(e->text());
            // The edit keeps LF inside, but the program expects CR LF as from the platform's
            // multi-line edit.
            if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return FromQ(ToCrLf(e->toPlainText()));
            break;
        case WindowKind::Button:
            if (auto* b = qobject_cast<QAbstractButton*>(w)) return FromQ(b->text());
            break;
        case WindowKind::GroupBox:
            if (auto* g = qobject_cast<QGroupBox*>(w)) return FromQ(g->title());
            break;
        case WindowKind::ComboBox:
            if (auto* c = qobject_cast<QComboBox*>(w)) {
                if (c->isEditable()) return FromQ(c->currentText());
                // A list without an edit line has the text of its selected item, or an empty text
                // when none is selected.
                return c->currentIndex() >= 0 ? FromQ(c->itemText(c->currentIndex())) : CString();
            }
            break;
        default:
            break;
    }
    if (w->isWindow()) return FromQ(w->windowTitle());
    return FromQ(w->property(kTextProperty).toString());
}

void SetWindowTextOf(WindowRec& rec, const char* text) {
    // Counterpart of WindowText; each kind must store its text where WindowText looks for it. A
    // null text counts as empty.
    QWidget* w = rec.widget;
    if (w == nullptr) return;
    const QString t = ToQ(text ? text : "");
    switch (rec.kind) {
        case WindowKind::Edit:
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                e->setText(t);
                return;
            }
            if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
                // The multi-line edit changes its text under a lock, while the single-line edit
                // above does so without one and lets its change signal through.
                NotifyLock lock(rec.hwnd);
                e->setPlainText(FromCrLf(t));
                return;
            }
            break;
        case WindowKind::Button:
            if (auto* b = qobject_cast<QAbstractButton*>(w)) b->setText(t);
            return;
        case WindowKind::GroupBox:
            if (auto* g = qobject_cast<QGroupBox*>(w)) g->setTitle(t);
            return;
        case WindowKind::Static:
            // Keeps the full text with its mnemonic marks for WindowText before the label gets the
            // stripped one.
            w->setProperty(kTextProperty, t);
            if (auto* l = qobject_cast<QLabel*>(w)) l->setText((rec.style & SS_NOPREFIX) ? t : StripMnemonic(t));
            return;
        case WindowKind::ComboBox:
            // A combo box without an edit line ignores the call, as its text can only come from
            // the selected item.
            if (auto* c = qobject_cast<QComboBox*>(w); c != nullptr && c->isEditable()) {
                NotifyLock lock(rec.hwnd);
                c->setEditText(t);
            }
            return;
        default:
            break;
    }
    w->setProperty(kTextProperty, t);
    if (w->isWindow()) w->setWindowTitle(t);
}

// ---- control messages ----

LRESULT ControlDefProc(WindowRec& rec, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Set in advance, so each case can return at once. A message no case returns for reaches the
    // end, where handled becomes false and the result has no meaning.
    handled = true;
    QWidget* w = rec.widget;
    if (rec.kind == WindowKind::Edit) {
        // At most one of line and multi is set, so the cases below test both and act on the one
        // that exists.
        auto* line = qobject_cast<QLineEdit*>(w);
        auto* multi = qobject_cast<QPlainTextEdit*>(w);
        switch (message) {
            case WM_CHAR: {
                const UINT ch = UINT(wParam);
                if (ch == '\b') {
                    if (line) line->backspace();
                    if (multi) multi->textCursor().deletePreviousChar();
                } else if (ch >= 0x20) {
                    const QString s = QString(QChar(char16_t(ch)));
                    if (line) line->insert(s);
                    if (multi) multi->insertPlainText(s);
                }
                return 0;
            }
            case EM_SETREADONLY:
                if (line) line->setReadOnly(wParam != 0);
                if (multi) multi->setReadOnly(wParam != 0);
                // The record's style follows the widget, so that reading the style shows the
                // present state.
                rec.style = wParam ? (rec.style | ES_READONLY) : (rec.style & ~ES_READONLY);
                return TRUE;
            case EM_LIMITTEXT:
                // Changes the limit for later input only; a longer text already there stays. Zero,
                // or anything above kEditLimit, selects kEditLimit. The cast is needed because Qt
                // returns the validator as const.
                if (auto* v = line ? dynamic_cast<EditValidator*>(const_cast<QValidator*>(line->validator())) : nullptr) {
                    v->limit = (wParam == 0 || wParam > WPARAM(kEditLimit)) ? kEditLimit : int(wParam);
                }
                return 0;
            // A negative start removes the selection, and a negative end means the end of the
            // text: 0 and -1 select everything.
            case EM_SETSEL: {
                const int start = int(wParam);
                const int end = int(lParam);
                if (line) {
                    const int n = int(line->text().size());
                    if (start < 0) {
                        line->deselect();
                    } else {
                        const int a = std::min(start, n);
                        const int b = (end < 0 || end > n) ? n : end;
                        // Qt wants a start and a length, so the ends may come in either order: in
                        // a text of 5 characters, 4 and 1 give start 1 and length 3.
                        line->setSelection(std::min(a, b), std::abs(b - a));
                    }
                }
                if (multi) {
                    // textCursor returns a copy, so the change shows only after setTextCursor
                    // below.
                    QTextCursor c = multi->textCursor();
                    const int n = int(multi->toPlainText().size());
                    if (start < 0) {
                        c.clearSelection();
                    } else {
                        // The first call places the anchor and the second moves the caret away
                        // from it, which leaves the text between them selected.
                        c.setPosition(std::min(start, n));
                        c.setPosition((end < 0 || end > n) ? n : end, QTextCursor::KeepAnchor);
                    }
                    multi->setTextCursor(c);
                }
                return 0;
            }
            // Without a selection both ends are the caret position.
            case EM_GETSEL: {
                int start = 0;
                int end = 0;
                if (line) {
                    if (line->hasSelectedText()) {
                        start = line->selectionStart();
                        end = start + int(line->selectedText().size());
                    } else {
                        start = end = line->cursorPosition();
                    }
                }
                if (multi) {
                    start = multi->textCursor().selectionStart();
                    end = multi->textCursor().selectionEnd();
                }
                // Both pointers are optional; the caller may use the packed result instead.
                if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
                if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
                // Start in the low word and end in the high word: 3 to 7 gives 0x00070003.
                // Positions above 65535 come through whole by the pointers only.
                return LRESULT(MAKELONG(WORD(start), WORD(end)));
            }
            // Without a selection the text goes in at the caret. The undo flag in wParam is not
            // looked at.
            case EM_REPLACESEL: {
                const QString s = ToQ(reinterpret_cast<LPCTSTR>(lParam));
                if (line) line->insert(s);
                if (multi) multi->insertPlainText(FromCrLf(s));
                return 0;
            }
            default: break;
        }
    }
    if (rec.kind == WindowKind::Button) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        auto* check = qobject_cast<QCheckBox*>(w);
        switch (message) {
            case BM_GETCHECK:
                if (check) {
                    const Qt::CheckState s = check->checkState();
                    return s == Qt::Checked ? BST_CHECKED : s == Qt::PartiallyChecked ? BST_INDETERMINATE
                                                                                      : BST_UNCHECKED;
                }
                // A push button is not checkable in Qt and reports BST_UNCHECKED.
                return (b && b->isCheckable() && b->isChecked()) ? BST_CHECKED : BST_UNCHECKED;
            case BM_SETCHECK:
                if (check) {
                    // A box with two states cannot show BST_INDETERMINATE and becomes checked
                    // instead.
                    check->setCheckState(wParam == BST_CHECKED         ? Qt::Checked
                                         : wParam == BST_INDETERMINATE ? (check->isTristate() ? Qt::PartiallyChecked : Qt::Checked)
                                                                       : Qt::Unchecked);
                } else if (b && b->isCheckable()) {
                    b->setChecked(wParam != BST_UNCHECKED);
                }
                return 0;
            case BM_CLICK:
                // Runs the whole path of a mouse click: the check state changes by the button's
                // type and BN_CLICKED is sent. A disabled button does nothing.
                if (b) b->click();
                return 0;
            default: break;
        }
    }
    handled = false;
    return 0;
}

void SpinStep(HWND spin, int arrow) {
    // Has the effect of a click on an arrow, +1 for up and -1 for down, with the parent asked and
    // told as usual. A disabled spin stays where it is.
    if (auto* s = As<SpinWidget>(spin); s != nullptr && s->isEnabled()) s->Step(arrow);
}

// ---- geometry helpers ----

DialogBaseUnits BaseUnitsOfFont(const QFont& font) {
    // The sizes dialog units are measured by: on this platform a horizontal unit is a quarter of
    // cx and a vertical one an eighth of cy.
    DialogBaseUnits units;
    units.cx = AverageCharWidth(font);
    units.cy = QFontMetrics(font).height();
    return units;
}

DialogBaseUnits BaseUnitsOf(HWND hwnd) {
    WindowRec* rec = FindWindowRec(hwnd);
    // Falls back to the application font when the window or its widget does not exist.
    return BaseUnitsOfFont((rec && rec->widget) ? rec->widget->font() : QApplication::font());
}

std::vector<int> ListBoxTabColumns(HWND listBox, const char* text) {
    // Gives the left edge in pixels of each part between tabs, relative to the text's start. The
    // first is always 0, and a valid list box gets one entry for each part.
    std::vector<int> columns{0};
    auto* l = As<ListBoxWidget>(listBox);
    if (l == nullptr || text == nullptr) return columns;
    const QFontMetrics m(l->font());
    const int avg = AverageCharWidth(l->font());
    std::vector<int> stops;
    for (int dlu : l->tabStops) stops.push_back(dlu * avg / 4);
    // Distance of the stops that continue behind the last given one. With an average width of 8,
    // stops at 20 and 60 units lie at 40 and 120 pixels and go on every 80; a single stop repeats
    // itself; without stops it is 64.
    const int interval = stops.size() >= 2   ? stops.back() - stops[stops.size() - 2]
                         : stops.size() == 1 ? stops.front()
                                             : kDefaultTabStop * avg / 4;
    const QStringList parts = ToQ(text).split(QLatin1Char('\t'));
    int x = 0;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        x += m.horizontalAdvance(parts[i]);
        int next = -1;
        for (int s : stops) {
            // A stop must lie truly behind the text, so a part ending exactly on a stop moves on
            // to the next.
            if (s > x) {
                next = s;
                break;
            }
        }
        if (next < 0) {
            const int base = stops.size() >= 2 ? stops.back() : 0;
            // Continues the grid from the last stop, or from 0 with fewer than two. In the example
            // above a text ending at 130 gives 120 + (10 / 80 + 1) * 80 = 200. The lower bound of
            // 1 keeps an interval of 0 from dividing by zero.
            next = base + ((x - base) / std::max(interval, 1) + 1) * std::max(interval, 1);
        }
        x = next;
        columns.push_back(x);
    }
    return columns;
}

}  // namespace plat

using plat::As;
using plat::FindWindowRec;
using plat::WindowKind;
using plat::WindowRec;

IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)

// ---- CStatic, CButton ----

BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
}

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
}

int CButton::GetCheck() const { return int(::SendMessage(m_hWnd, BM_GETCHECK, 0, 0)); }
// Sends no BN_CLICKED. Checking a radio button this way leaves the others of its group as they
// are; only a click clears them.
void CButton::SetCheck(int nCheck) { ::SendMessage(m_hWnd, BM_SETCHECK, WPARAM(nCheck), 0); }

UINT CButton::GetButtonStyle() const {
    WindowRec* rec = FindWindowRec(m_hWnd);
    if (rec == nullptr) return 0;
    // The low word holds the button's own style bits, the high word the general window styles.
    UINT style = rec->style & 0xFFFF;
    // Qt can take the default mark from one button when another gets it, so for push buttons the
    // type is read from the widget and not from the record.
    if (auto* p = As<QPushButton>(rec)) style = (style & ~BS_TYPEMASK) | (p->isDefault() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    return style;
}

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    // Has no effect on check boxes, radio buttons and group boxes. When p is set, rec is valid
    // too.
    if (auto* p = As<QPushButton>(rec)) {
        p->setDefault((nStyle & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        rec->style = (rec->style & ~BS_TYPEMASK) | (nStyle & BS_TYPEMASK);
        if (bRedraw) p->update();
    }
}

// ---- CEdit ----

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
    ::SendMessage(m_hWnd, EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    // The casts to short keep the sign, so a word of 0xFFFF arrives as -1: 0xFFFF0000 becomes
    // start 0 and end -1, which selects the whole text.
    SetSel(short(LOWORD(dwSelection)), short(HIWORD(dwSelection)), bNoScroll);
}

// Holds 16 bits for each end; the form with two references gives the full positions.
DWORD CEdit::GetSel() const { return DWORD(::SendMessage(m_hWnd, EM_GETSEL, 0, 0)); }

void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
    // Zeros remain as the answer when the handle has no edit to fill them in.
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, WPARAM(&start), LPARAM(&end));
    nStartChar = int(start);
    nEndChar = int(end);
}

void CEdit::ReplaceSel(LPCTSTR lpszNewText, BOOL bCanUndo) {
    ::SendMessage(m_hWnd, EM_REPLACESEL, WPARAM(bCanUndo), LPARAM(lpszNewText));
}

BOOL CEdit::SetReadOnly(BOOL bReadOnly) { return BOOL(::SendMessage(m_hWnd, EM_SETREADONLY, WPARAM(bReadOnly), 0)); }

void CEdit::LimitText(int nChars) { ::SendMessage(m_hWnd, EM_LIMITTEXT, WPARAM(nChars), 0); }

UINT CEdit::GetLimitText() const {
    auto* e = As<QLineEdit>(m_hWnd);
    auto* v = e ? dynamic_cast<const plat::EditValidator*>(e->validator()) : nullptr;
    // A multi-line edit carries no validator and reports the general limit.
    return v ? UINT(v->limit) : UINT(plat::kEditLimit);
}

int CEdit::GetLineCount() const {
    // Counts the lines separated by line breaks; a long line that wraps on the screen counts once.
    if (auto* e = As<QPlainTextEdit>(m_hWnd)) return e->document()->blockCount();
    return FindWindowRec(m_hWnd) ? 1 : 0;
}

BOOL CEdit::GetModify() const {
    // Qt raises this mark when the user edits, and setText on a line edit clears it again.
    if (auto* e = As<QLineEdit>(m_hWnd)) return e->isModified();
    if (auto* e = As<QPlainTextEdit>(m_hWnd)) return e->document()->isModified();
    return FALSE;
}

void CEdit::SetModify(BOOL bModified) {
    if (auto* e = As<QLineEdit>(m_hWnd)) e->setModified(bModified != FALSE);
    if (auto* e = As<QPlainTextEdit>(m_hWnd)) e->document()->setModified(bModified != FALSE);
}

// ---- CComboBox ----

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CComboBox::GetCount() const {
    auto* c = As<QComboBox>(m_hWnd);
    return c ? c->count() : CB_ERR;
}

int CComboBox::GetCurSel() const {
    auto* c = As<QComboBox>(m_hWnd);
    return (c && c->currentIndex() >= 0) ? c->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int nSelect) {
    auto* c = As<QComboBox>(m_hWnd);
    if (c == nullptr) return CB_ERR;
    plat::NotifyLock lock(m_hWnd);
    // An index out of range, usually -1, is the way to remove the selection. The result is CB_ERR
    // even though the call did its work.
    if (nSelect < 0 || nSelect >= c->count()) {
        c->setCurrentIndex(-1);
        // Also drops text the user typed, which belongs to no item.
        if (c->isEditable()) c->setEditText(QString());
        return CB_ERR;
    }
    c->setCurrentIndex(nSelect);
    return nSelect;
}

int CComboBox::AddString(LPCTSTR lpszString) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    auto* c = As<QComboBox>(rec);
    if (c == nullptr) return CB_ERR;
    const QString text = plat::ToQ(lpszString);
    // Sorting happens here alone; InsertString puts an item just where it is told.
    const int index = (rec->style & CBS_SORT) ? plat::SortedIndex(plat::ItemsOf(c), text) : c->count();
    return InsertString(index, lpszString);
}

int CComboBox::InsertString(int nIndex, LPCTSTR lpszString) {
    auto* c = As<QComboBox>(m_hWnd);
    // An index equal to the count is allowed and appends, as does a negative one.
    if (c == nullptr || nIndex > c->count()) return CB_ERR;
    if (nIndex < 0) nIndex = c->count();
    plat::NotifyLock lock(m_hWnd);
    // Qt selects the first item put into an empty combo box and copies its text to the edit line.
    // Both are noted here and restored below when nothing was selected before.
    const int current = c->currentIndex();
    const QString edit = c->isEditable() ? c->currentText() : QString();
    c->insertItem(nIndex, plat::ToQ(lpszString), QVariant::fromValue<qulonglong>(0));
    // Adding items never selects one.
    if (current < 0) {
        c->setCurrentIndex(-1);
        if (c->isEditable()) c->setEditText(edit);
    }
    return nIndex;
}

int CComboBox::DeleteString(UINT nIndex) {
    auto* c = As<QComboBox>(m_hWnd);
    if (c == nullptr || int(nIndex) >= c->count()) return CB_ERR;
    plat::NotifyLock lock(m_hWnd);
    // Asked before the removal, because Qt then moves the selection to a neighbour. Here deleting
    // the selected item leaves none selected.
    const bool wasCurrent = c->currentIndex() == int(nIndex);
    c->removeItem(int(nIndex));
    if (wasCurrent) c->setCurrentIndex(-1);
    // The number of items left, not an index.
    return c->count();
}

void CComboBox::ResetContent() {
    auto* c = As<QComboBox>(m_hWnd);
    if (c == nullptr) return;
    plat::NotifyLock lock(m_hWnd);
    c->clear();
    // Text in the edit line belongs to the cleared content as well.
    if (c->isEditable()) c->setEditText(QString());
}

int CComboBox::GetLBText(int nIndex, LPTSTR lpszText) const {
    CString s;
    GetLBText(nIndex, s);
    if (lpszText == nullptr || nIndex < 0 || nIndex >= GetCount()) return CB_ERR;
    // Copies the ending zero too, so the buffer must have room for GetLBTextLen + 1 characters.
    // With a bad index it is left untouched.
    std::memcpy(lpszText, s.GetString(), size_t(s.GetLength()) + 1);
    return s.GetLength();
}

void CComboBox::GetLBText(int nIndex, CString& rString) const {
    auto* c = As<QComboBox>(m_hWnd);
    // An index out of range gives an empty string and no other sign of failure.
    rString = (c && nIndex >= 0 && nIndex < c->count()) ? plat::FromQ(c->itemText(nIndex)) : CString();
}

int CComboBox::GetLBTextLen(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return CB_ERR;
    CString s;
    GetLBText(nIndex, s);
    return s.GetLength();
}

int CComboBox::FindString(int nStartAfter, LPCTSTR lpszString) const {
    auto* c = As<QComboBox>(m_hWnd);
    return c ? plat::FindInList(plat::ItemsOf(c), nStartAfter, plat::ToQ(lpszString), false) : CB_ERR;
}

int CComboBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    auto* c = As<QComboBox>(m_hWnd);
    return c ? plat::FindInList(plat::ItemsOf(c), nIndexStart, plat::ToQ(lpszFind), true) : CB_ERR;
}

int CComboBox::SelectString(int nStartAfter, LPCTSTR lpszString) {
    const int i = FindString(nStartAfter, lpszString);
    // When no item begins with the text, the selection stays as it was.
    return i < 0 ? CB_ERR : SetCurSel(i);
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    auto* c = As<QComboBox>(m_hWnd);
    if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return CB_ERR;
    c->setItemData(nIndex, QVariant::fromValue<qulonglong>(dwItemData));
    return 0;
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    auto* c = As<QComboBox>(m_hWnd);
    // The error value is also a value that could have been stored, so check the index first where
    // -1 is possible data.
    if (c == nullptr || nIndex < 0 || nIndex >= c->count()) return DWORD_PTR(CB_ERR);
    return DWORD_PTR(c->itemData(nIndex).toULongLong());
}

BOOL CComboBox::LimitText(int nMaxChars) {
    auto* c = As<QComboBox>(m_hWnd);
    // A combo box without an edit line has nothing to limit.
    if (c == nullptr || c->lineEdit() == nullptr) return FALSE;
    c->lineEdit()->setMaxLength(nMaxChars <= 0 ? plat::kEditLimit : nMaxChars);
    return TRUE;
}

void CComboBox::ShowDropDown(BOOL bShowIt) {
    auto* c = As<QComboBox>(m_hWnd);
    if (c == nullptr) return;
    if (bShowIt) c->showPopup();
    else c->hidePopup();
}

// ---- CListBox ----

BOOL CListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
}

int CListBox::GetCount() const {
    auto* l = As<QListWidget>(m_hWnd);
    return l ? l->count() : LB_ERR;
}

int CListBox::GetCurSel() const {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr) return LB_ERR;
    // In Qt the current row can be there without being selected. For single selection the selected
    // item counts; with multiple selection the current row is returned, selected or not.
    if (l->selectionMode() == QAbstractItemView::SingleSelection) {
        const auto selected = l->selectedItems();
        return selected.isEmpty() ? LB_ERR : l->row(selected.front());
    }
    return l->currentRow() >= 0 ? l->currentRow() : LB_ERR;
}

int CListBox::SetCurSel(int nSelect) {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr) return LB_ERR;
    plat::NotifyLock lock(m_hWnd);
    if (nSelect < 0 || nSelect >= l->count()) {
        l->clearSelection();
        // Moves the current row away without a selection command; the line above has already
        // cleared the selection.
        l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
        return LB_ERR;
    }
    // Makes the row both current and the only selected one, also in a list with multiple
    // selection.
    l->setCurrentRow(nSelect, QItemSelectionModel::ClearAndSelect);
    l->scrollToItem(l->item(nSelect));
    return nSelect;
}

int CListBox::AddString(LPCTSTR lpszItem) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    auto* l = As<QListWidget>(rec);
    if (l == nullptr) return LB_ERR;
    const int index = (rec->style & LBS_SORT) ? plat::SortedIndex(plat::ItemsOf(l), plat::ToQ(lpszItem)) : l->count();
    return InsertString(index, lpszItem);
}

int CListBox::InsertString(int nIndex, LPCTSTR lpszItem) {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || nIndex > l->count()) return LB_ERR;
    if (nIndex < 0) nIndex = l->count();
    plat::NotifyLock lock(m_hWnd);
    auto* item = new QListWidgetItem(plat::ToQ(lpszItem));
    // The value CListBox::GetItemData returns until SetItemData replaces it; all three use the
    // same role.
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(0));
    // From here on the list owns the item.
    l->insertItem(nIndex, item);
    return nIndex;
}

int CListBox::DeleteString(UINT nIndex) {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || int(nIndex) >= l->count()) return LB_ERR;
    plat::NotifyLock lock(m_hWnd);
    // takeItem gives the ownership back to the caller, so the item must be deleted here.
    delete l->takeItem(int(nIndex));
    return l->count();
}

void CListBox::ResetContent() {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr) return;
    plat::NotifyLock lock(m_hWnd);
    l->clear();
}

int CListBox::GetText(int nIndex, LPTSTR lpszBuffer) const {
    if (lpszBuffer == nullptr || nIndex < 0 || nIndex >= GetCount()) return LB_ERR;
    CString s;
    GetText(nIndex, s);
    // The buffer needs GetTextLen + 1 characters, as the ending zero is copied too.
    std::memcpy(lpszBuffer, s.GetString(), size_t(s.GetLength()) + 1);
    return s.GetLength();
}

void CListBox::GetText(int nIndex, CString& rString) const {
    auto* l = As<QListWidget>(m_hWnd);
    rString = (l && nIndex >= 0 && nIndex < l->count()) ? plat::FromQ(l->item(nIndex)->text()) : CString();
}

int CListBox::GetTextLen(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetCount()) return LB_ERR;
    CString s;
    GetText(nIndex, s);
    return s.GetLength();
}

int CListBox::FindString(int nStartAfter, LPCTSTR lpszItem) const {
    auto* l = As<QListWidget>(m_hWnd);
    return l ? plat::FindInList(plat::ItemsOf(l), nStartAfter, plat::ToQ(lpszItem), false) : LB_ERR;
}

int CListBox::FindStringExact(int nIndexStart, LPCTSTR lpszFind) const {
    auto* l = As<QListWidget>(m_hWnd);
    return l ? plat::FindInList(plat::ItemsOf(l), nIndexStart, plat::ToQ(lpszFind), true) : LB_ERR;
}

int CListBox::SelectString(int nStartAfter, LPCTSTR lpszItem) {
    const int i = FindString(nStartAfter, lpszItem);
    return i < 0 ? LB_ERR : SetCurSel(i);
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
    l->item(nIndex)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(dwItemData));
    return 0;
}

DWORD_PTR CListBox::GetItemData(int nIndex) const {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return DWORD_PTR(LB_ERR);
    return DWORD_PTR(l->item(nIndex)->data(Qt::UserRole).toULongLong());
}

// Without stops the columns return to the default of every 32 units.
void CListBox::SetTabStops() { SetTabStops(0, nullptr); }

// One stop stands for a regular grid: its multiples are the stops.
BOOL CListBox::SetTabStops(const int& cxEachStop) { return SetTabStops(1, &cxEachStop); }

BOOL CListBox::SetTabStops(int nTabStops, const int* rgTabStops) {
    auto* l = As<plat::ListBoxWidget>(m_hWnd);
    if (l == nullptr || nTabStops < 0 || (nTabStops > 0 && rgTabStops == nullptr)) return FALSE;
    // The stops stay in dialog units and are turned into pixels at each measurement, so a later
    // font change is taken into account.
    l->tabStops.assign(rgTabStops, rgTabStops + nTabStops);
    // The delegate reads the stops while painting, and the items are painted on the viewport.
    l->viewport()->update();
    return TRUE;
}

int CListBox::GetSelCount() const {
    auto* l = As<QListWidget>(m_hWnd);
    // Just lists with multiple selection answer; a single-selection list gives LB_ERR even when an
    // item is selected.
    if (l == nullptr || l->selectionMode() == QAbstractItemView::SingleSelection) return LB_ERR;
    return int(l->selectedItems().size());
}

int CListBox::GetSelItems(int nMaxItems, int* rgIndex) const {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || rgIndex == nullptr || l->selectionMode() == QAbstractItemView::SingleSelection) return LB_ERR;
    int n = 0;
    // Fills rgIndex in rising order and stops at nMaxItems, so the result is the number written
    // and can be less than GetSelCount.
    for (int i = 0; i < l->count() && n < nMaxItems; ++i) {
        if (l->item(i)->isSelected()) rgIndex[n++] = i;
    }
    return n;
}

int CListBox::SetSel(int nIndex, BOOL bSelect) {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || l->selectionMode() == QAbstractItemView::SingleSelection || nIndex >= l->count()) return LB_ERR;
    plat::NotifyLock lock(m_hWnd);
    // A negative index stands for all the items.
    if (nIndex < 0) {
        for (int i = 0; i < l->count(); ++i) l->item(i)->setSelected(bSelect != FALSE);
    } else {
        l->item(nIndex)->setSelected(bSelect != FALSE);
    }
    return 0;
}

int CListBox::GetSel(int nIndex) const {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
    return l->item(nIndex)->isSelected() ? 1 : 0;
}

int CListBox::GetTopIndex() const {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr) return LB_ERR;
    // The item under the upper left corner of the view is the top one. An empty list has none
    // there and gives 0.
    const QModelIndex top = l->indexAt(QPoint(1, 1));
    return top.isValid() ? top.row() : 0;
}

int CListBox::SetTopIndex(int nIndex) {
    auto* l = As<QListWidget>(m_hWnd);
    if (l == nullptr || nIndex < 0 || nIndex >= l->count()) return LB_ERR;
    l->scrollToItem(l->item(nIndex), QAbstractItemView::PositionAtTop);
    return 0;
}

// ---- CSpinButtonCtrl ----

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("msctls_updown32", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CSpinButtonCtrl::SetRange32(int nLower, int nUpper) {
    if (auto* s = As<plat::SpinWidget>(m_hWnd)) {
        s->lower = nLower;
        s->upper = nUpper;
        // Brings the stored position into the new range. The buddy's text is not rewritten here,
        // but Position limits what it reads from there.
        s->pos = std::clamp(s->pos, std::min(nLower, nUpper), std::max(nLower, nUpper));
    }
}

DWORD CSpinButtonCtrl::GetRange() const {
    int lower = 0;
    int upper = 0;
    GetRange32(lower, upper);
    // Upper limit in the low word, lower limit in the high word: 0 to 100 gives 0x00000064. Limits
    // beyond 16 bits need GetRange32.
    return DWORD(MAKELONG(WORD(upper), WORD(lower)));
}

void CSpinButtonCtrl::GetRange32(int& lower, int& upper) const {
    auto* s = As<plat::SpinWidget>(m_hWnd);
    lower = s ? s->lower : 0;
    upper = s ? s->upper : 0;
}

int CSpinButtonCtrl::SetPos(int nPos) {
    auto* s = As<plat::SpinWidget>(m_hWnd);
    if (s == nullptr) return 0;
    // Read before the change and through Position, so it can be a number the user typed into the
    // buddy.
    const int old = s->Position();
    s->SetPosition(nPos);
    return old;
}

int CSpinButtonCtrl::GetPos() const {
    auto* s = As<plat::SpinWidget>(m_hWnd);
    return s ? s->Position() : 0;
}

CWnd* CSpinButtonCtrl::SetBuddy(CWnd* pWndBuddy) {
    WindowRec* rec = FindWindowRec(m_hWnd);
    auto* s = As<plat::SpinWidget>(rec);
    if (s == nullptr) return nullptr;
    CWnd* old = CWnd::FromHandle(s->buddy);
    // Null takes the buddy away; the spin then works on pos alone.
    s->buddy = pWndBuddy ? pWndBuddy->m_hWnd : nullptr;
    WindowRec* buddy = FindWindowRec(s->buddy);
    if (buddy != nullptr && buddy->widget && (s->style() & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
        // The spin takes its place at the buddy's edge; the buddy gives up that width.
        QRect b = buddy->widget->geometry();
        const int w = s->width();
        QRect r(0, b.top(), w, b.height());
        // With a buddy at 10 that is 100 wide and a spin 16 wide, UDS_ALIGNRIGHT leaves the buddy
        // 84 wide and puts the spin at 94. Otherwise the spin goes to 10 and the buddy runs from
        // 26 to its old right edge.
        if (s->style() & UDS_ALIGNRIGHT) {
            b.setWidth(std::max(0, b.width() - w));
            r.moveLeft(b.left() + b.width());
        } else {
            r.moveLeft(b.left());
            b.setLeft(b.left() + w);
        }
        buddy->widget->setGeometry(b);
        s->setGeometry(r);
    }
    // Writes the stored pos and not Position(), so the number replaces whatever text the buddy
    // had.
    if (s->style() & UDS_SETBUDDYINT) s->SetPosition(s->pos);
    return old;
}

CWnd* CSpinButtonCtrl::GetBuddy() const {
    auto* s = As<plat::SpinWidget>(m_hWnd);
    return s ? CWnd::FromHandle(s->buddy) : nullptr;
}

int CSpinButtonCtrl::SetBase(int nBase) {
    auto* s = As<plat::SpinWidget>(m_hWnd);
    // Other bases are refused with 0, which is no valid base. The buddy shows the new base from
    // the next SetPosition on.
    if (s == nullptr || (nBase != 10 && nBase != 16)) return 0;
    const int old = s->base;
    s->base = nBase;
    return old;
}

int CSpinButtonCtrl::GetBase() const {
    auto* s = As<plat::SpinWidget>(m_hWnd);
    return s ? s->base : 0;
}

// ---- CProgressCtrl ----

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("msctls_progress32", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::SetRange32(int nLower, int nUpper) {
    // An upper limit below the lower one gives an empty range at nLower. Qt resets the bar when
    // its value falls outside the new range.
    if (auto* p = As<plat::ProgressWidget>(m_hWnd)) p->setRange(nLower, std::max(nLower, nUpper));
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const {
    auto* p = As<plat::ProgressWidget>(m_hWnd);
    nLower = p ? p->minimum() : 0;
    nUpper = p ? p->maximum() : 0;
}

int CProgressCtrl::SetPos(int nPos) {
    auto* p = As<plat::ProgressWidget>(m_hWnd);
    if (p == nullptr) return 0;
    // After a reset the value lies below the minimum; callers get the minimum instead, here as in
    // GetPos.
    const int old = p->value() < p->minimum() ? p->minimum() : p->value();
    p->setValue(std::clamp(nPos, p->minimum(), p->maximum()));
    return old;
}

int CProgressCtrl::GetPos() const {
    auto* p = As<plat::ProgressWidget>(m_hWnd);
    return p ? std::max(p->value(), p->minimum()) : 0;
}

// SetPos limits the sum to the range and returns the position from before.
int CProgressCtrl::OffsetPos(int nPos) { return SetPos(GetPos() + nPos); }

int CProgressCtrl::SetStep(int nStep) {
    auto* p = As<plat::ProgressWidget>(m_hWnd);
    if (p == nullptr) return 0;
    return std::exchange(p->step, nStep);
}

int CProgressCtrl::StepIt() {
    auto* p = As<plat::ProgressWidget>(m_hWnd);
    if (p == nullptr) return 0;
    const int old = GetPos();
    int next = old + p->step;
    // Starts over at the minimum: with 0 to 100 and a step of 10, 90 goes to 100 and the next call
    // to 0.
    if (next > p->maximum()) next = p->minimum();
    p->setValue(next);
    return old;
}
