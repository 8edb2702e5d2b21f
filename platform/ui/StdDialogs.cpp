#include "platform/ui/StdDialogs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/base/Trace.h"
#include "platform/ui/App.h"
#include "platform/ui/Internal.h"
#include "platform/ui/MessageLoop.h"
#include "platform/ui/OpenWindows.h"
#include "platform/ui/TestDriver.h"

namespace plat {
namespace {

QMessageBox::StandardButton StandardButtonOf(int answer) {
    switch (answer) {
        case IDOK: return QMessageBox::Ok;
        case IDCANCEL: return QMessageBox::Cancel;
        case IDABORT: return QMessageBox::Abort;
        case IDRETRY: return QMessageBox::Retry;
        case IDIGNORE: return QMessageBox::Ignore;
        case IDYES: return QMessageBox::Yes;
        case IDNO: return QMessageBox::No;
        default: return QMessageBox::NoButton;
    }
}

QMessageBox::Icon IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
        case MB_ICONHAND: return QMessageBox::Critical;
        case MB_ICONQUESTION: return QMessageBox::Question;
        case MB_ICONEXCLAMATION: return QMessageBox::Warning;
        case MB_ICONASTERISK: return QMessageBox::Information;
        default: return QMessageBox::NoIcon;
    }
}

// The texts of the buttons, each with its letter, the same on every desktop.
QString AnswerButtonText(int answer) {
    switch (answer) {
        case IDOK: return QStringLiteral("&OK");
        case IDCANCEL: return QStringLiteral("&Cancel");
        case IDABORT: return QStringLiteral("&Abort");
        case IDRETRY: return QStringLiteral("&Retry");
        case IDIGNORE: return QStringLiteral("&Ignore");
        case IDYES: return QStringLiteral("&Yes");
        case IDNO: return QStringLiteral("&No");
        default: return QString();
    }
}

// A letter typed in a message box presses the button it names at once, as Alt and the letter
// do (PressAtOnceOnShortcut). Qt's own box presses the button 100 ms after the letter: an Enter
// typed meanwhile would answer with the default button first.
class LetterPress : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* box = qobject_cast<QMessageBox*>(o);
        if (box == nullptr || e->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return false;
        for (QAbstractButton* b : box->buttons()) {
            const QKeySequence letter = b->shortcut();
            if (!letter.isEmpty() && letter[0].key() == key->key() && b->isEnabled()) {
                b->click();
                return true;
            }
        }
        return false;
    }
};

// The window of a message box: a command with a button's answer presses that button.
class MessageBoxWindow : public CWnd {
public:
    explicit MessageBoxWindow(std::map<int, QAbstractButton*> buttons) : m_buttons(std::move(buttons)) {}

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_COMMAND) {
            int answer = LOWORD(wParam);
            if (answer == IDCANCEL && m_buttons.count(IDCANCEL) == 0 && m_buttons.size() == 1) answer = IDOK;
            auto it = m_buttons.find(answer);
            if (it != m_buttons.end()) it->second->click();
            return 0;
        }
        if (message == WM_CLOSE) return WindowProc(WM_COMMAND, IDCANCEL, 0);
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::map<int, QAbstractButton*> m_buttons;
};

// The window the boxes without an owner window of the layer come up over while it is set: a Qt
// dialog the layer did not make (the file dialog).
QPointer<QWidget>& BoxesOver() {
    static QPointer<QWidget> over;
    return over;
}

QWidget* OwnerWidget(HWND owner) {
    WindowRec* rec = FindWindowRec(owner);
    if (rec == nullptr && BoxesOver() != nullptr) return BoxesOver();
    if (rec == nullptr) rec = FindWindowRec(TopPopup());
    if (rec == nullptr) rec = FindWindowRec(AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
    return (rec && rec->widget) ? rec->widget->window() : nullptr;
}

CString AppTitle() {
    if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pszAppName != nullptr) return app->m_pszAppName;
    return FromQ(QCoreApplication::applicationName());
}

CString FileNameOf(const CString& path) {
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

// The file dialog's "&Delete" (its file list's context menu) in place of Qt's own: it keeps the
// paths chosen before it asks, asks through the program's boxes (the first button pressed is the
// answer, whatever is typed right after it), deletes those files, and says when one could not be
// deleted and why, instead of nothing. A folder is not deleted: a box says so. Whether a file
// was deleted.
bool DeleteChosenFiles(QFileDialog* dialog, QAbstractItemView* list) {
    if (list->selectionModel() == nullptr) return false;
    struct Chosen {
        QString path;
        QString name;
        bool folderWritable;
    };
    std::vector<Chosen> chosen;
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        if (*it == list->rootIndex()) continue;
        const QString path = it->data(QFileSystemModel::FilePathRole).toString();
        if (path.isEmpty()) continue;
        const QFileInfo folder(QFileInfo(path).absolutePath());
        chosen.push_back({path, it->data(QFileSystemModel::FileNameRole).toString(), folder.permission(QFile::WriteUser)});
    }
    const QPointer<QWidget> before = BoxesOver();
    BoxesOver() = dialog;
    const UINT question = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2;
    bool anyDeleted = false;
    for (const Chosen& c : chosen) {
        const std::filesystem::path path(QFile::encodeName(c.path).toStdString());
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
        if (!error && std::filesystem::is_directory(status)) {
            ::MessageBox(nullptr, FromQ(QStringLiteral("'%1' is a folder. Only files are deleted here.").arg(c.name)),
                         FromQ(dialog->windowTitle()), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        if (!c.folderWritable &&
            ::MessageBox(nullptr, FromQ(QStringLiteral("'%1' is write protected.\nDo you want to delete it anyway?").arg(c.name)),
                         "Delete", question) != IDYES) {
            break;
        }
        if (::MessageBox(nullptr, FromQ(QStringLiteral("Are you sure you want to delete '%1'?").arg(c.name)), "Delete", question) !=
            IDYES) {
            break;
        }
        // A folder put in the file's place meanwhile is left alone (an empty one too).
        const std::filesystem::file_status now = std::filesystem::symlink_status(path, error);
        bool deleted = false;
        if (!error && std::filesystem::is_directory(now)) {
            error = std::make_error_code(std::errc::is_a_directory);
        } else if (!error) {
            deleted = std::filesystem::remove(path, error);
        }
        if (!deleted && !error) error = std::make_error_code(std::errc::no_such_file_or_directory);
        anyDeleted = anyDeleted || deleted;
        if (error) {
            ::MessageBox(nullptr, FromQ(QStringLiteral("'%1' could not be deleted:\n%2").arg(c.name, QString::fromStdString(error.message()))),
                         FromQ(dialog->windowTitle()), MB_OK | MB_ICONHAND);
        }
    }
    BoxesOver() = before;
    return anyDeleted;
}

// The file dialog's answer to Enter is the name the user typed into its name box, whatever rows
// its list selected on the way. Qt's dialog answers the rows selected in its list before the
// name in the box, and while a name is typed the list follows the box: each time the name so far
// names a file that row is selected, and the row selected before is let go only while the box
// has the keyboard. When it was without it for a moment (the completion list coming up), the
// earlier rows stay selected beside the newer one and the dialog rewrites the box to all their
// names ("stx1.rsx" "stx10.rsx"), to which the user's next keys are added. So the dialog keeps
// the name apart from the box: the dialog's rewriting of the box to the rows it selected leaves
// it as it was, and a key typed at the end of such a box goes on from it. Rows the user chose in
// the list himself (a click, a key in the list that moved the selection) are the answer until he
// types again; after a Delete the name is empty until he types or chooses one.
class TypedNameFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    // Finds the children it works with (and says in the trace which Qt's dialog no longer has)
    // and puts DeleteChosenFiles in the place of the dialog's own delete action.
    void Prepare() {
        m_box = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        m_list = findChild<QAbstractItemView*>(QStringLiteral("listView"));
        const QList<QAction*> deletes = findChildren<QAction*>(QStringLiteral("qt_delete_action"));
        for (const auto& [missing, name] : {std::pair{m_box == nullptr, "fileNameEdit"}, std::pair{m_list == nullptr, "listView"},
                                            std::pair{deletes.isEmpty(), "qt_delete_action"}}) {
            if (missing) {
                TraceMessage(1, nullptr, 0, "file dialog: Qt's dialog has no child '%s'; %s\r\n", name,
                             std::strcmp(name, "qt_delete_action") == 0 ? "its own Delete is left in place"
                                                                          : "Enter takes what Qt's dialog selected");
            }
        }
        if (m_box == nullptr || m_list == nullptr || m_list->selectionModel() == nullptr) return;
        m_name = m_now = m_box->text();
        QObject::connect(m_box, &QLineEdit::textEdited, this, [this](const QString& text) { Typed(text); });
        QObject::connect(m_box, &QLineEdit::textChanged, this, [this](const QString& text) {
            // The dialog rewrites the box inside its own handling of a change: that change then
            // comes here after the rewrite, no longer the box's text.
            if (text == m_box->text()) m_now = text;
            if (m_typing && text == m_typed) {
                m_typing = false;  // the user's key, taken in Typed
            } else if (m_inListInput || !RewrittenForRows(text)) {
                m_name = text;  // set by the program, or for a row the user chose
                m_forgotten = m_forgotten && !m_inListInput;
            }
        });
        m_list->installEventFilter(this);
        m_list->viewport()->installEventFilter(this);
        QObject::connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_inListInput) {
                m_chosenInList = true;
                m_forgotten = false;
            } else if (m_forgotten && m_list->selectionModel()->hasSelection()) {
                // The list moved on to another file after a Delete: the user chose none.
                m_list->selectionModel()->clearSelection();
                m_box->clear();
            }
        });
        for (QAction* action : deletes) {
            QObject::disconnect(action, &QAction::triggered, this, nullptr);
            QObject::connect(action, &QAction::triggered, this, [this] {
                if (DeleteChosenFiles(this, m_list)) ForgetTheName();
            });
        }
    }

    void accept() override {
        if (!KeepTheTypedName()) return;
        QFileDialog::accept();
    }

protected:
    // A key or a click in the list: a selection it makes (right away, while the event is
    // handled) is the user's choice.
    bool eventFilter(QObject* o, QEvent* e) override {
        const bool userInput = e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress ||
                               e->type() == QEvent::MouseButtonDblClick;
        if (userInput && m_list != nullptr && (o == m_list || o == m_list->viewport()) && !m_inListInput) {
            m_inListInput = true;
            QTimer::singleShot(0, this, [this] { m_inListInput = false; });
        }
        return QFileDialog::eventFilter(o, e);
    }

private:
    // Whether the dialog wrote `text` into the box for the rows its list selected on the way
    // (without a key or click of the user's in the list): their names.
    bool RewrittenForRows(const QString& text) const {
        QStringList names;
        for (const QModelIndex& row : m_list->selectionModel()->selectedRows()) {
            const QString path = row.data(QFileSystemModel::FilePathRole).toString();
            if (QFileInfo(path).isDir()) continue;
            names << row.data(Qt::DisplayRole).toString();
        }
        if (names.size() > 1) {
            for (QString& n : names) n = QLatin1Char('"') + n + QLatin1Char('"');
        }
        return !names.isEmpty() && text == names.join(QLatin1Char(' '));
    }

    // The user's key changed the box to `text` (textChanged follows).
    void Typed(const QString& text) {
        m_typing = true;
        m_typed = text;
        const QString shown = m_now;  // the box before the key
        if (m_chosenInList || shown == m_name) {
            m_name = text;
        } else if (text.startsWith(shown)) {
            m_name += text.mid(shown.size());  // added at the end of what the dialog wrote
        } else if (shown.startsWith(text) && shown.size() - text.size() <= m_name.size()) {
            m_name.chop(shown.size() - text.size());  // taken from its end
        } else {
            m_name = text;  // an edit inside the text the user sees: that text is his
        }
        m_chosenInList = false;
        m_forgotten = false;
    }

    // The files the list selected are gone: the name is empty until the user types or chooses.
    void ForgetTheName() {
        m_chosenInList = false;
        m_inListInput = false;
        m_list->selectionModel()->clearSelection();
        m_box->clear();
        m_name.clear();
        m_forgotten = true;
    }

    // Puts the name in the box and lets go of every row it does not name; false when there is
    // no name to answer.
    bool KeepTheTypedName() {
        if (fileMode() == QFileDialog::ExistingFiles || m_box == nullptr || m_list == nullptr || m_chosenInList) return true;
        // Without a name of its own (none given, none typed) the box's text is the name.
        const QString name = m_name.isEmpty() && !m_forgotten ? m_box->text() : m_name;
        if (name.trimmed().isEmpty()) return false;
        // Without rows selected the box keeps the name (the dialog writes rows' names only).
        m_list->selectionModel()->clearSelection();
        if (m_box->text() != name) m_box->setText(name);
        const QString path = QDir::cleanPath(directory().absoluteFilePath(name.trimmed()));
        const QModelIndexList rows = m_list->selectionModel()->selectedRows();
        if (rows.size() != 1 || QDir::cleanPath(rows.front().data(QFileSystemModel::FilePathRole).toString()) != path) {
            m_list->selectionModel()->clearSelection();
        }
        return true;
    }

    QLineEdit* m_box = nullptr;
    QAbstractItemView* m_list = nullptr;
    QString m_name;  // the name the box stands for: typed by the user or set by the program
    QString m_now;   // the box's text
    QString m_typed;  // the box's text after the user's last key
    bool m_typing = false;        // the user's key changes the box to m_typed
    bool m_chosenInList = false;  // the user chose rows in the list since he last typed
    bool m_inListInput = false;   // a key or click in the list is being handled
    bool m_forgotten = false;     // the files named were deleted, and nothing named since
};

}  // namespace

int QtMessageBoxService::Show(const MessageBoxRequest& request) {
    const std::vector<int> answers = MessageBoxButtons(request.type);
    const int fallback = MessageBoxDefaultAnswer(request.type);
    // Without a widget application, or offscreen with no test driver to press a button, nobody
    // could answer the box: its text goes to stderr and it answers its default button.
    const bool nobodySees = qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr ||
                            (QGuiApplication::platformName() == "offscreen" && g_uiDriver.Installed() == nullptr);
    if (nobodySees) {
        std::fprintf(stderr, "[message box] %s -> %s\n", request.text.GetString(), MessageBoxAnswerName(fallback));
        return fallback;
    }
    auto* box = new QMessageBox(OwnerWidget(request.owner));
    box->setTextFormat(Qt::PlainText);
    box->setText(ToQ(request.text));
    box->setWindowTitle(ToQ(request.caption ? *request.caption : AppTitle()));
    box->setIcon(IconOf(request.type));
    std::map<int, QAbstractButton*> buttons;
    std::map<QAbstractButton*, int> answerOf;
    for (int answer : answers) {
        QPushButton* b = box->addButton(StandardButtonOf(answer));
        b->setText(AnswerButtonText(answer));
        buttons[answer] = b;
        answerOf[b] = answer;
    }
    box->setDefaultButton(static_cast<QPushButton*>(buttons[fallback]));
    if (buttons.count(IDCANCEL)) {
        box->setEscapeButton(buttons[IDCANCEL]);
    } else if (answers.size() == 1) {
        box->setEscapeButton(buttons[answers.front()]);
    }

    MessageBoxWindow window(buttons);
    const HWND hwnd = RegisterWindow(box, &window, FindWindowRec(request.owner) ? request.owner : nullptr, 0,
                                     WS_POPUP | WS_CAPTION, WindowKind::MessageBox);
    window.m_hWnd = hwnd;
    // The answer is shared with the box's handler, never a local of this call: the first button
    // pressed stands, and input after it is dropped.
    const auto answer = std::make_shared<int>(0);
    const QMetaObject::Connection pressed =
        QObject::connect(box, &QMessageBox::buttonClicked, box, [answer, answerOf, hwnd](QAbstractButton* b) {
            auto it = answerOf.find(b);
            if (*answer != 0 || it == answerOf.end()) return;
            *answer = it->second;
            MarkAnswered(hwnd);
        });
    const QPointer<QMessageBox> alive(box);
    // The program's end answers an open box with its safe answer (No, Cancel), never its default.
    const OpenWindow onEnd(
        [answer, hwnd, safe = MessageBoxSafeAnswer(request.type), text = request.text] {
            if (*answer != 0) return;
            *answer = safe;
            TraceMessage(5, nullptr, 0, "message box closed, the work has ended: %s -> %s\r\n", text.GetString(),
                         MessageBoxAnswerName(safe));
            MarkAnswered(hwnd);
        },
        OpenWindow::Kind::MessageBox);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    if (IUiDriver* driver = g_uiDriver.Installed()) {
        MessageBoxDriver view(hwnd, request);
        driver->MessageBoxOpened(view);
    }
    RunModalLoop([&] { return *answer != 0 || !IsWindow(hwnd) || !alive || !alive->isVisible(); }, hwnd);
    const int result = *answer != 0 ? *answer : MessageBoxSafeAnswer(request.type);
    // Nothing of the box outlives the call: no press Qt still has pending reaches the caller.
    QObject::disconnect(pressed);
    if (IsWindow(hwnd)) ::DestroyWindow(hwnd);
    delete alive.data();
    return result;
}

namespace {
const char* const kAnsweredProperty = "qzBoxAnswered";
const char* const kWatchedProperty = "qzBoxWatched";
}  // namespace

void AnswerLettersAtOnce(QWidget* window) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box == nullptr) return;
    static LetterPress* letters = new LetterPress;  // lives with the program
    box->installEventFilter(letters);
    for (QAbstractButton* b : box->buttons()) PressAtOnceOnShortcut(b);
    // Shown (again): unanswered until a button is pressed.
    box->setProperty(kAnsweredProperty, QVariant());
    if (!box->property(kWatchedProperty).toBool()) {
        box->setProperty(kWatchedProperty, true);
        QObject::connect(box, &QMessageBox::buttonClicked, box, [box] { box->setProperty(kAnsweredProperty, true); });
    }
}

bool MessageBoxAnswered(const QWidget* window) {
    return qobject_cast<const QMessageBox*>(window) != nullptr && window->property(kAnsweredProperty).toBool();
}

std::vector<FileFilter> ParseFileFilter(const char* filter) {
    std::vector<FileFilter> filters;
    if (filter == nullptr) return filters;
    const CString text(filter);
    int start = 0;
    std::vector<CString> parts;
    for (;;) {
        const int bar = text.Find('|', start);
        if (bar < 0) {
            if (start < text.GetLength()) parts.push_back(text.Mid(start));
            break;
        }
        parts.push_back(text.Mid(start, bar - start));
        start = bar + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].IsEmpty()) break;  // the "||" end
        FileFilter f;
        f.name = parts[i];
        int pos = 0;
        for (CString p = parts[i + 1].Tokenize(";", pos); pos >= 0; p = parts[i + 1].Tokenize(";", pos)) {
            p.Trim();
            if (!p.IsEmpty()) f.patterns.push_back(p);
        }
        if (!f.patterns.empty()) filters.push_back(f);
    }
    return filters;
}

}  // namespace plat

// ---- CFileDialog ----

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_bOpenFileDialog(bOpenFileDialog),
      m_defExt(lpszDefExt),
      m_fileName(lpszFileName),
      m_filter(lpszFilter),
      m_pParentWnd(pParentWnd) {
    m_ofn.Flags = dwFlags;
    m_ofn.lpstrFilter = lpszFilter ? m_filter.GetString() : nullptr;
    m_ofn.lpstrDefExt = lpszDefExt ? m_defExt.GetString() : nullptr;
    m_ofn.lpstrFile = m_fileName.GetString();
}

INT_PTR CFileDialog::DoModal() {
    plat::FileDialogRequest request;
    request.open = m_bOpenFileDialog != FALSE;
    request.title = m_ofn.lpstrTitle ? CString(m_ofn.lpstrTitle) : CString(request.open ? "Open" : "Save As");
    request.initialDir = m_ofn.lpstrInitialDir;
    request.fileName = m_ofn.lpstrFile;
    request.defaultExt = m_ofn.lpstrDefExt;
    request.filters = plat::ParseFileFilter(m_ofn.lpstrFilter);
    request.filterIndex = int(m_ofn.nFilterIndex == 0 ? 1 : m_ofn.nFilterIndex);
    request.flags = m_ofn.Flags;

    CString chosen;
    int filterIndex = request.filterIndex;
    bool show = true;
    if (plat::IUiDriver* driver = plat::g_uiDriver.Installed()) {
        plat::FileDialogDriver view(request);
        driver->FileDialogOpened(view);
        show = view.Shows();
        if (!show && (!view.Answered() || view.Cancelled())) return IDCANCEL;
        chosen = view.Path();
        if (view.FilterIndex() > 0) filterIndex = view.FilterIndex();
    }
    if (show) {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return IDCANCEL;
        plat::WindowRec* owner = plat::FindWindowRec(m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
        if (owner == nullptr) owner = plat::FindWindowRec(AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
        plat::TypedNameFileDialog dlg(owner && owner->widget ? owner->widget->window() : nullptr, plat::ToQ(request.title),
                                      plat::ToQ(request.initialDir));
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        dlg.setFileMode(request.open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & OFN_OVERWRITEPROMPT));
        if (!request.defaultExt.IsEmpty()) dlg.setDefaultSuffix(plat::ToQ(request.defaultExt));
        QStringList names;
        for (const plat::FileFilter& f : request.filters) {
            QString name = plat::ToQ(f.name);
            const qsizetype paren = name.lastIndexOf(QLatin1Char('('));
            if (paren > 0 && name.endsWith(QLatin1Char(')'))) name = name.left(paren).trimmed();
            QStringList patterns;
            for (const CString& p : f.patterns) patterns << plat::ToQ(p);
            names << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
        }
        if (!names.isEmpty()) {
            dlg.setNameFilters(names);
            dlg.selectNameFilter(names.value(filterIndex - 1, names.front()));
        }
        if (!request.fileName.IsEmpty() && request.fileName.FindOneOf("*?") < 0) dlg.selectFile(plat::ToQ(request.fileName));
        dlg.setWindowModality(Qt::ApplicationModal);
        for (QAbstractButton* b : dlg.findChildren<QAbstractButton*>()) plat::PressAtOnceOnShortcut(b);
        dlg.Prepare();
        // The answer is shared with the dialog's handler, never a local of this call: the first
        // one stands, with the file and filter chosen when it was given.
        struct Answer {
            bool given = false;
            bool accepted = false;
            QString file;
            QString filter;
        };
        const auto answer = std::make_shared<Answer>();
        QFileDialog* const shown = &dlg;
        const QMetaObject::Connection finished =
            QObject::connect(&dlg, &QDialog::finished, &dlg, [answer, shown](int result) {
                if (answer->given) return;
                answer->given = true;
                const QStringList files = shown->selectedFiles();
                answer->accepted = result == QDialog::Accepted && !files.isEmpty();
                if (answer->accepted) answer->file = files.front();
                answer->filter = shown->selectedNameFilter();
            });
        const plat::OpenWindow onEnd([&dlg] { dlg.reject(); });
        dlg.show();
        plat::RunModalLoop([&] { return answer->given; });
        QObject::disconnect(finished);
        if (!answer->accepted) return IDCANCEL;
        chosen = plat::FromQ(answer->file);
        filterIndex = int(names.indexOf(answer->filter)) + 1;
    }
    if (chosen.IsEmpty()) return IDCANCEL;
    if (!m_defExt.IsEmpty() && plat::FileNameOf(chosen).Find('.') < 0) chosen += "." + m_defExt;
    m_path = chosen;
    m_ofn.nFilterIndex = DWORD(filterIndex > 0 ? filterIndex : 1);
    return IDOK;
}

CString CFileDialog::GetFileName() const { return plat::FileNameOf(m_path); }

CString CFileDialog::GetFileTitle() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}

CString CFileDialog::GetFileExt() const {
    const CString name = GetFileName();
    const int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString CFileDialog::GetFolderPath() const {
    const int slash = m_path.ReverseFind('/');
    return slash < 0 ? CString() : m_path.Left(slash);
}
