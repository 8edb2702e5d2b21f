#pragma once
// The test driver: a test installs a driver that is called when a modal dialog, a message box
// or a file dialog opens. The driver works the window as a person would, by control id: it
// reads and sets texts, clicks buttons, selects items, moves the focus, and closes it. Without a
// driver these windows wait for a person.
//
// Tests normally use plat::ScriptedUi (testing/platform/ScriptedUi.h).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/MessageBox.h"
#include "platform/ui/StdDialogs.h"
#include "platform/ui/Wnd.h"

namespace plat {

// A dialog (modal or modeless) as a person sees it.
class DialogDriver {
public:
    explicit DialogDriver(CWnd* dialog);

    CWnd* Window() const { return m_dialog; }
    bool IsOpen() const;  // exists and is shown
    CString Caption() const;
    bool Exists(int id) const;
    bool IsEnabled(int id) const;
    bool IsVisible(int id) const;
    // An edit (or an editable combo box) that shows its text but takes no typing (ES_READONLY).
    bool IsReadOnly(int id) const;

    CString Text(int id) const;
    // Something was drawn over the control from outside its own painting (a client DC's drawing
    // that stays until the control is invalidated).
    bool DrawnOver(int id) const;
    // Replaces the text of an edit or editable combo box as typed (EN_CHANGE, CBN_EDITCHANGE);
    // the edit's rules apply (ES_NUMBER, length limit). An IP address control takes "a.b.c.d"
    // field by field, each field finished as a person does (IPN_FIELDCHANGED when it changed).
    void SetText(int id, const char* text);
    // Types the characters one by one at the caret (one EN_CHANGE each); '\b' is a backspace.
    void Type(int id, const char* chars);
    void Focus(int id);  // kill-focus and set-focus notifications
    // A push button, check box or radio button: focus, then click (BN_CLICKED). A disabled or
    // hidden button does nothing.
    void Click(int id);
    // A click on the button that waits in the input queue (press and release posted, not yet
    // delivered): what a person's click is while the program is busy.
    void PostClick(int id);
    int Checked(int id) const;  // BST_ value
    // Combo box or list box: the user picks the item (CBN_SELCHANGE, LBN_SELCHANGE). Tab
    // control: the user clicks the caption (focus, TCN_SELCHANGING, TCN_SELCHANGE).
    void Select(int id, int index);
    bool Select(int id, const char* text);  // the item with exactly that text
    // Tab control: a click on the caption that waits in the input queue (press and release
    // posted, not yet delivered), as PostClick; an index past the last caption clicks the last.
    void PostSelect(int id, int index);
    void Toggle(int id, int index);         // multiple-selection list box: flips one item
    void DoubleClick(int id, int index);    // list box: select, then LBN_DBLCLK
    // A key pressed in the control that has the focus then (VK_ codes: VK_UP, VK_DOWN,
    // VK_RETURN, VK_DELETE ...), as a person types it.
    void Key(int id, UINT vk);
    // The mouse wheel turned over the control, in notches (positive: away from the user, up).
    void Wheel(int id, int notches);
    int Selection(int id) const;               // -1 when none; a tab control's page too
    std::vector<CString> Items(int id) const;  // a tab control's captions too
    // List box: the item's full height is in view, not under a scroll bar or beyond the box.
    bool ItemShownWhole(int id, int index) const;
    void Spin(int id, int steps);              // arrow clicks on a spin button (up for positive steps)
    // Scroll bar: the person's action (SB_LINEUP ... SB_BOTTOM; the thumb codes with a position).
    void Scroll(int id, UINT code, int position = 0);
    int Position(int id) const;  // spin button, progress bar or scroll bar
    // Grid: a cell's text, and selecting with the mouse from (row, col) to (rowSel, colSel).
    CString Cell(int id, int row, int col) const;
    void SelectCells(int id, int row, int col, int rowSel, int colSel);
    // Grid: the left button pressed at (row, column 1); when the dialog starts a drag there, the
    // mouse moves over the rows of the steps (a grid of the dialog and its row each, one
    // drag-over event per step) and drops on the last one, or lets go without a drop; then the
    // button is released.
    struct DragStep {
        int id;
        int row;
    };
    void DragRows(int id, int row, const std::vector<DragStep>& steps, bool drop = true);
    void Close();  // the close box
    bool Screenshot(const std::string& path) const;
    // The dialog stays open for the person at the keyboard (keys typed ahead) to work it.
    void LeaveToKeyboard() { m_keyboard = true; }
    bool LeftToKeyboard() const { return m_keyboard; }

private:
    HWND Item(int id) const;
    CWnd* m_dialog;
    bool m_keyboard = false;
};

// A message box as a person sees it.
class MessageBoxDriver {
public:
    MessageBoxDriver(HWND box, const MessageBoxRequest& request);

    const MessageBoxRequest& Request() const { return m_request; }
    HWND Window() const { return m_box; }
    bool IsOpen() const;
    CString Text() const;     // as shown
    CString Caption() const;  // as shown
    std::vector<int> Buttons() const;
    int DefaultButton() const;
    void Press(int answer);  // clicks the button of that answer (IDOK ... IDNO)
    // Declines the box: Cancel, else No; a box with neither gets its default button.
    void Decline();
    bool Screenshot(const std::string& path) const;
    // The box stays open for the person at the keyboard (keys typed ahead) to answer it.
    void LeaveToKeyboard() { m_keyboard = true; }
    bool LeftToKeyboard() const { return m_keyboard; }

private:
    HWND m_box;
    const MessageBoxRequest& m_request;
    bool m_keyboard = false;
};

struct FileDialogRequest {
    bool open = true;
    CString title;
    CString initialDir;
    CString fileName;  // the initial name ("*.rsx" and the like included)
    CString defaultExt;
    std::vector<FileFilter> filters;
    int filterIndex = 1;
    DWORD flags = 0;
};

class FileDialogDriver {
public:
    explicit FileDialogDriver(const FileDialogRequest& request) : m_request(request) {}
    const FileDialogRequest& Request() const { return m_request; }
    void Answer(const char* path, int filterIndex = 0);
    void Cancel();
    // The dialog itself shows, for the person at the keyboard (keys typed ahead) to work it.
    void Show() { m_show = true; }
    bool Shows() const { return m_show; }
    bool Answered() const { return m_answered; }
    bool Cancelled() const { return m_cancelled; }
    const CString& Path() const { return m_path; }
    int FilterIndex() const { return m_filterIndex; }

private:
    const FileDialogRequest& m_request;
    bool m_show = false;
    bool m_answered = false;
    bool m_cancelled = false;
    CString m_path;
    int m_filterIndex = 0;
};

// A context menu (CMenu::TrackPopupMenu) as a person sees it, shown while the driver works it.
// Entries are named by their texts; an entry of a popup by "popup text/entry text".
class PopupMenuDriver {
public:
    PopupMenuDriver(HMENU menu, HWND owner, CPoint screenPoint);
    ~PopupMenuDriver();
    PopupMenuDriver(const PopupMenuDriver&) = delete;
    PopupMenuDriver& operator=(const PopupMenuDriver&) = delete;

    HWND Owner() const { return m_owner; }
    CPoint Point() const { return m_point; }
    // The texts of the entries, popups' entries after their popup (separators left out).
    std::vector<CString> Items() const;
    bool IsEnabled(UINT id) const;
    // Chooses the command (nothing for a disabled or unknown one); the menu closes.
    void Choose(UINT id);
    UINT Chosen() const { return m_chosen; }
    // Opens the popup at that position, as a person pointing at it.
    void OpenPopup(int position);
    // An image of the window `background` with the menu (and the opened popup) over it.
    bool Screenshot(const std::string& path, HWND background) const;

    struct Shown;

private:
    HMENU m_menu;
    HWND m_owner;
    CPoint m_point;
    UINT m_chosen = 0;
    std::unique_ptr<Shown> m_shown;
};

class IUiDriver {
public:
    virtual ~IUiDriver() = default;
    virtual void DialogOpened(DialogDriver& dialog) = 0;
    virtual void MessageBoxOpened(MessageBoxDriver& box) = 0;
    virtual void FileDialogOpened(FileDialogDriver& dialog) = 0;
    // A context menu; a driver that does not work it leaves it without a choice.
    virtual void PopupMenuOpened(PopupMenuDriver&) {}
};

// The driver in use; without one the windows wait for a person.
extern Seam<IUiDriver> g_uiDriver;

// Writes an image of the window (with its children) to a PNG file; false on failure (errno
// set when the file could not be written).
bool SaveWindowImage(HWND hwnd, const std::string& path);
// What a program says of its screenshot: "screenshot written to <path>", or "could not write
// <path>" with why, from `error` (the errno of the failed write; 0 when no file was tried):
// what stands there (a folder, a pipe or device) or the system's text.
std::string ScreenshotResult(bool saved, const std::string& path, int error);
// The colour of the window's pixel at the point (client coordinates) as it is drawn now;
// kNoPixel for a point outside it or a window that is gone.
constexpr COLORREF kNoPixel = 0xFFFFFFFF;
COLORREF WindowPixel(HWND hwnd, CPoint point);

// Writes an image of the frame window's menu bar with every popup drawn open below its title
// and cascaded popups beside their item, each popup updated by the window first as when it
// opens (WM_INITMENUPOPUP), to a PNG file; false without a menu bar or on failure.
bool SaveMenuBarImage(HWND frame, const std::string& path);
// The MessageBeep calls of the process so far.
int MessageBeepCount();
// The screen size GetSystemMetrics reports in place of the primary screen's (0, 0: the screen's
// own again).
void SetScreenSize(int width, int height);

// The frame window's menu bar as shown, in screen coordinates; empty without a menu bar.
CRect MenuBarRect(HWND frame);

// Moves the pointer onto the command's item in the frame window's menu bar as a person does: the
// popups on the way open (each updated by the window first); false when no item carries it.
bool HoverMenuCommand(HWND frame, UINT id);
// Closes the popups of the frame window's menu bar.
void CloseMenus(HWND frame);
// What the frame window's menu bar shows of the command when the user opens the popups on the
// way to it (each updated by the window first): 1 enabled, 0 grey, -1 no item carries it. The
// popups are closed again.
int MenuCommandShown(HWND frame, UINT id);
// Moves the pointer onto the toolbar's button of the command (false when it has none), and off
// the toolbar again.
bool HoverToolBarButton(HWND toolBar, UINT id);
void LeaveToolBar(HWND toolBar);

// A key pressed and released in the window (it gets the focus first) as a person types it: a
// virtual key code (VK_DELETE, VK_INSERT ...) or an upper-case letter, with the modifiers
// FSHIFT, FCONTROL and FALT held. The menu key: the context menu request it makes.
void PressKey(HWND window, UINT vk, BYTE modifiers = 0);
void PressMenuKey(HWND window);

// Deletes the widgets of windows destroyed while their handlers ran (normally the message loop
// does this); tests call it before they end.
void FlushDestroyedWindows();

}  // namespace plat
