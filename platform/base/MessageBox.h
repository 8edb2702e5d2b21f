#pragma once
// Message boxes. AfxMessageBox and MessageBox hand each request (text, caption, type) to the
// message-box service (plat::g_messageBoxes) and answer what it answers. The window layer
// installs the service that shows real boxes; tests install plat::ScriptedMessageBoxes
// (testing/platform/ScriptedMessageBoxes.h). With no
// service installed the text goes to stderr and the box answers its default button.

#include <optional>
#include <string>
#include <vector>

#include "platform/base/CString.h"
#include "platform/base/Seam.h"
#include "platform/base/Types.h"

// A window handle: opaque, owned by the window layer.
#ifndef QZ_HWND_DEFINED
#define QZ_HWND_DEFINED
struct HWND__;
typedef HWND__* HWND;
#endif

// Buttons (the low four bits of the type).
constexpr UINT MB_OK = 0x0000;
constexpr UINT MB_OKCANCEL = 0x0001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x0002;
constexpr UINT MB_YESNOCANCEL = 0x0003;
constexpr UINT MB_YESNO = 0x0004;
constexpr UINT MB_RETRYCANCEL = 0x0005;
constexpr UINT MB_TYPEMASK = 0x000F;
// Icons.
constexpr UINT MB_ICONHAND = 0x0010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x0020;
constexpr UINT MB_ICONEXCLAMATION = 0x0030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x0040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0x00F0;
// Default button.
constexpr UINT MB_DEFBUTTON1 = 0x0000;
constexpr UINT MB_DEFBUTTON2 = 0x0100;
constexpr UINT MB_DEFBUTTON3 = 0x0200;
constexpr UINT MB_DEFMASK = 0x0F00;
// Modality and placement.
constexpr UINT MB_APPLMODAL = 0x0000;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_MODEMASK = 0x3000;
constexpr UINT MB_SETFOREGROUND = 0x00010000;
constexpr UINT MB_TOPMOST = 0x00040000;

// Answers.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

namespace plat {

struct MessageBoxRequest {
    HWND owner = nullptr;
    CString text;
    // No caption: the box shows the program's title (AfxMessageBox, or MessageBox with a null
    // caption). An empty caption is shown empty.
    std::optional<CString> caption;
    UINT type = MB_OK;
    UINT helpId = 0;
};

class IMessageBoxService {
public:
    virtual ~IMessageBoxService() = default;
    // Shows the box and answers the button pressed (IDOK ... IDNO).
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// The message-box service: the installed one, else the default, which cannot show a box: it
// writes the text to stderr and answers the default button.
extern Seam<IMessageBoxService> g_messageBoxes;

// The buttons a type offers, in the order shown (e.g. MB_YESNO: IDYES, IDNO).
std::vector<int> MessageBoxButtons(UINT type);
// The answer of the default button (MB_DEFBUTTONn; the first button when n is beyond them).
int MessageBoxDefaultAnswer(UINT type);
// The answer that lets nothing happen that the user did not confirm: Cancel, else No, else
// Abort, else OK (the box's only button).
int MessageBoxSafeAnswer(UINT type);

// While one lives, every box answers its safe answer at once, shows nothing and leaves its text
// in the trace: the work it would ask about has ended (the DTM's end).
class SafeAnswersOnly {
public:
    SafeAnswersOnly();
    ~SafeAnswersOnly();
    SafeAnswersOnly(const SafeAnswersOnly&) = delete;
    SafeAnswersOnly& operator=(const SafeAnswersOnly&) = delete;
};
// Short name of an answer ("IDOK" ...), for test output.
const char* MessageBoxAnswerName(int answer);

}  // namespace plat

// The program's message box: the caption is the program's title.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
// The same with the text loaded from the string table; the help id (UINT)-1 stands for the
// string id itself.
int AfxMessageBox(UINT idPrompt, UINT type = MB_OK, UINT helpId = UINT(-1));
// A box with an owner window and a caption (nullptr: the program's title).
int MessageBox(HWND owner, LPCTSTR text, LPCTSTR caption, UINT type);
