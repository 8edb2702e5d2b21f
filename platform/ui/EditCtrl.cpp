/*
 * Puts the EDIT window class on Qt widgets: ES_MULTILINE gives a QPlainTextEdit, other styles a
 * QLineEdit subclass whose typing is checked by a validator. CreateEdit builds the widget and
 * turns its text changes into EN_CHANGE for the parent; after that EditProc answers the edit
 * messages, while EditText and SetEditText carry whole texts. CEdit mostly sends those messages to
 * its window, but takes the limit, line count and modified flag straight from the widget. The
 * read-only state is held both in the widget and in the window record's style, so a change must
 * reach both.
 */
#include "platform/ui/EditCtrl.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QValidator>

#include <algorithm>
#include <utility>

#include "platform/ui/Internal.h"

namespace plat {
namespace {

// What the user may type into an edit: at most `limit` characters, only digits with ES_NUMBER.
// Texts the program sets are not checked (as with the platform's edit controls).
class EditValidator : public QValidator {
public:
    EditValidator(bool digitsOnly, QObject* parent) : QValidator(parent), digits(digitsOnly) {}
    State validate(QString& input, int&) const override {
        // Invalid makes QLineEdit refuse the edit. Intermediate is not used, so an empty text is
        // Acceptable too.
        if (input.size() > limit) return Invalid;
        if (digits) {
            for (QChar c : input) {
                if (!c.isDigit()) return Invalid;
            }
        }
        return Acceptable;
    }
    // Changed by EM_LIMITTEXT after creation and read back by CEdit::GetLimitText.
    int limit = kEditLimit;
    bool digits;
};

// A one-line edit. The press that gives it the focus keeps a selection that the focus
// notification made (a box that selects its whole text when it gets the focus does so for a
// click too); later presses place the caret as usual.
class LineEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent* event) override {
        QLineEdit::focusInEvent(event);
        // Qt gives the focus before it delivers the press, so the flag is ready for
        // mousePressEvent. Focus gained by Tab sets it to false, and the next click places the
        // caret.
        m_focusedByPress = event->reason() == Qt::MouseFocusReason;
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The exchange stands first so that whichever press comes next uses the flag up, even a
        // right click or one without a selection.
        const bool keep = std::exchange(m_focusedByPress, false) && event->button() == Qt::LeftButton && hasSelectedText();
        // The base class would move the caret to the click and drop the selection.
        if (keep) {
            event->accept();
            return;
        }
        QLineEdit::mousePressEvent(event);
    }

private:
    bool m_focusedByPress = false;
};

// A read-only edit shows the dialog's colour behind its text, as the system draws it.
void ShowReadOnly(QWidget* edit, bool readOnly) {
    QPalette palette = edit->palette();
    const QPalette standard = QApplication::palette(edit);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        // The way back needs the application's palette, because the edit's own Base colour was
        // overwritten when it became read-only.
        palette.setColor(group, QPalette::Base, readOnly ? palette.color(group, QPalette::Window) : standard.color(group, QPalette::Base));
    }
    edit->setPalette(palette);
}

QString ToCrLf(QString text) {
    // Existing CR LF pairs are folded first, or the second step would turn them into CR CR LF.
    // "a\r\nb\nc" becomes "a\nb\nc", then "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

QString FromCrLf(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

// ---- the window class ----

QWidget* CreateEdit(const CREATESTRUCT& cs, QWidget* parent) {
    const DWORD style = DWORD(cs.style);
    QWidget* w = nullptr;
    if (style & ES_MULTILINE) {
        auto* e = new QPlainTextEdit(parent);
        e->setReadOnly(style & ES_READONLY);
        if (style & ES_READONLY) ShowReadOnly(e, true);
        e->setLineWrapMode((style & WS_HSCROLL) ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
        // The window handle is looked up when the signal arrives, not here at creation.
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] { NotifyParent(HwndOf(e), EN_CHANGE); });
        w = e;
    } else {
        auto* e = new LineEdit(parent);
        e->setReadOnly(style & ES_READONLY);
        if (style & ES_READONLY) ShowReadOnly(e, true);
        if (style & ES_PASSWORD) e->setEchoMode(QLineEdit::Password);
        // Set even without ES_NUMBER, since the length limit lives in the validator. The edit is
        // its parent and deletes it.
        e->setValidator(new EditValidator((style & ES_NUMBER) != 0, e));
        if (style & ES_CENTER) e->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        else if (style & ES_RIGHT) e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (style & (ES_UPPERCASE | ES_LOWERCASE)) {
            const bool upper = (style & ES_UPPERCASE) != 0;
            // textEdited is not emitted by setText, so the correction below does not call this
            // handler again, and text set by the program keeps its case.
            QObject::connect(e, &QLineEdit::textEdited, e, [e, upper](const QString& t) {
                const QString c = upper ? t.toUpper() : t.toLower();
                if (c != t) {
                    // setText moves the caret to the end; without this, typing in the middle of a
                    // word would jump there.
                    const int at = e->cursorPosition();
                    e->setText(c);
                    e->setCursorPosition(at);
                }
            });
        }
        QObject::connect(e, &QLineEdit::textChanged, e, [e] { NotifyParent(HwndOf(e), EN_CHANGE); });
        w = e;
    }
    w->setFocusPolicy(ControlFocusPolicy(style));
    return w;
}

bool EditText(const WindowRec& rec, CString& out) {
    if (auto* e = qobject_cast<QLineEdit*>(rec.widget.data())) {
        out = FromQ(e->text());
        return true;
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(rec.widget.data())) {
        out = FromQ(ToCrLf(e->toPlainText()));
        return true;
    }
    return false;
}

bool SetEditText(WindowRec& rec, const QString& text) {
    if (auto* e = qobject_cast<QLineEdit*>(rec.widget.data())) {
        e->setText(text);
        return true;
    }
    if (auto* e = qobject_cast<QPlainTextEdit*>(rec.widget.data())) {
        // setPlainText emits textChanged, whose handler calls NotifyParent; the lock is held
        // across that call. The one-line branch takes no lock.
        NotifyLock lock(rec.hwnd);
        e->setPlainText(FromCrLf(text));
        return true;
    }
    return false;
}

LRESULT EditProc(WindowRec& rec, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // At most one of the two casts succeeds; with no widget both are null and the cases leave the
    // text alone.
    auto* line = qobject_cast<QLineEdit*>(rec.widget.data());
    auto* multi = qobject_cast<QPlainTextEdit*>(rec.widget.data());
    handled = true;
    switch (message) {
        case WM_CHAR: {
            const UINT ch = UINT(wParam);
            if (ch == '\b') {
                if (line) line->backspace();
                // textCursor() returns a copy, but deleting through it still edits the shared
                // document.
                if (multi) multi->textCursor().deletePreviousChar();
            } else if (ch >= 0x20) {
                // Other control characters, such as Tab (9) or Enter (13), are swallowed: nothing
                // is inserted and the message counts as handled.
                const QString s = QString(QChar(char16_t(ch)));
                if (line) line->insert(s);
                if (multi) multi->insertPlainText(s);
            }
            return 0;
        }
        case EM_SETREADONLY:
            if (line) line->setReadOnly(wParam != 0);
            if (multi) multi->setReadOnly(wParam != 0);
            // Compares with the old style, so it must run before the style is updated below; the
            // palette is touched only on a real change.
            if (rec.widget && bool(rec.style & ES_READONLY) != (wParam != 0)) ShowReadOnly(rec.widget.data(), wParam != 0);
            rec.style = wParam ? (rec.style | ES_READONLY) : (rec.style & ~ES_READONLY);
            return TRUE;
        case EM_LIMITTEXT:
            if (auto* v = line ? dynamic_cast<EditValidator*>(const_cast<QValidator*>(line->validator())) : nullptr) {
                // Zero and anything too large mean the maximum; LimitText(-1) arrives as a huge
                // WPARAM and ends up there too. Text already in the edit is not cut.
                v->limit = (wParam == 0 || wParam > WPARAM(kEditLimit)) ? kEditLimit : int(wParam);
            }
            return 0;
        case EM_SETSEL: {
            const int start = int(wParam);
            const int end = int(lParam);
            if (line) {
                const int n = int(line->text().size());
                // A negative start removes the selection, whatever the end is.
                if (start < 0) {
                    line->deselect();
                } else {
                    const int a = std::min(start, n);
                    const int b = (end < 0 || end > n) ? n : end;
                    // A negative or too large end means the end of the text: in "hello", 0 and -1
                    // select all 5 characters. Reversed ends are swapped, so 4 and 2 select 2
                    // characters from position 2.
                    line->setSelection(std::min(a, b), std::abs(b - a));
                }
            }
            if (multi) {
                QTextCursor c = multi->textCursor();
                const int n = int(multi->toPlainText().size());
                if (start < 0) {
                    c.clearSelection();
                } else {
                    c.setPosition(std::min(start, n));
                    // The anchor stays at start and the caret goes to end, so a reversed range
                    // keeps its direction here.
                    c.setPosition((end < 0 || end > n) ? n : end, QTextCursor::KeepAnchor);
                }
                multi->setTextCursor(c);
            }
            return 0;
        }
        case EM_GETSEL: {
            int start = 0;
            int end = 0;
            if (line) {
                if (line->hasSelectedText()) {
                    start = line->selectionStart();
                    end = start + int(line->selectedText().size());
                } else {
                    // Without a selection both ends are the caret position.
                    start = end = line->cursorPosition();
                }
            }
            if (multi) {
                start = multi->textCursor().selectionStart();
                end = multi->textCursor().selectionEnd();
            }
            if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(start);
            if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(end);
            // Each position keeps only its low 16 bits here: 2 and 5 give 0x00050002. The optional
            // pointers above receive the full values.
            return LRESULT(MAKELONG(WORD(start), WORD(end)));
        }
        case EM_REPLACESEL: {
            const QString s = ToQ(reinterpret_cast<LPCTSTR>(lParam));
            if (line) line->insert(s);
            // Replaces the selection, or inserts at the caret when there is none.
            if (multi) multi->insertPlainText(FromCrLf(s));
            return 0;
        }
        default:
            // Tells the caller that this message was not dealt with here.
            handled = false;
            return 0;
    }
}

const ControlClassRegistration kEditCtrlClasses{
    {.kind = WindowKind::Edit,
     .className = "EDIT",
     .create = CreateEdit,
     .newWrapper = []() -> CWnd* { return new CEdit; },
     .text = EditText,
     .setText = SetEditText,
     .defProc = EditProc,
     .setFocusCode = EN_SETFOCUS,
     .killFocusCode = EN_KILLFOCUS},
};

}  // namespace
}  // namespace plat

using plat::FindWindowRec;

IMPLEMENT_DYNAMIC(CEdit, CWnd)

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL) {
    ::SendMessage(m_hWnd, EM_SETSEL, WPARAM(nStartChar), LPARAM(nEndChar));
}

void CEdit::SetSel(DWORD dwSelection, BOOL bNoScroll) {
    // The casts to short keep the sign, so a half of 0xFFFF becomes -1: 0xFFFF0000 means 0 to -1,
    // the whole text. Positions in this form reach up to 32767.
    SetSel(short(LOWORD(dwSelection)), short(HIWORD(dwSelection)), bNoScroll);
}

DWORD CEdit::GetSel() const { return DWORD(::SendMessage(m_hWnd, EM_GETSEL, 0, 0)); }

// Passes pointers rather than unpacking the result, so positions above 65535 come back whole.
void CEdit::GetSel(int& nStartChar, int& nEndChar) const {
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
    auto* e = plat::WidgetAs<QLineEdit>(m_hWnd);
    auto* v = e ? dynamic_cast<const plat::EditValidator*>(e->validator()) : nullptr;
    // A multi-line edit has no validator and reports the maximum, as does a handle without an
    // edit.
    return v ? UINT(v->limit) : UINT(plat::kEditLimit);
}

int CEdit::GetLineCount() const {
    // Blocks are paragraphs: a long line that wraps over three rows counts once.
    if (auto* e = plat::WidgetAs<QPlainTextEdit>(m_hWnd)) return e->document()->blockCount();
    // A window that is not multi-line has one line; a handle with no window record has none.
    return FindWindowRec(m_hWnd) ? 1 : 0;
}

BOOL CEdit::GetModify() const {
    if (auto* e = plat::WidgetAs<QLineEdit>(m_hWnd)) return e->isModified();
    if (auto* e = plat::WidgetAs<QPlainTextEdit>(m_hWnd)) return e->document()->isModified();
    return FALSE;
}

void CEdit::SetModify(BOOL bModified) {
    if (auto* e = plat::WidgetAs<QLineEdit>(m_hWnd)) e->setModified(bModified != FALSE);
    if (auto* e = plat::WidgetAs<QPlainTextEdit>(m_hWnd)) e->document()->setModified(bModified != FALSE);
}
