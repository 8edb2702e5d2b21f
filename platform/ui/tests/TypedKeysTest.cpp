// The typed-key rules on their own: sequences of key events as the X server sends them (a held
// key's repeat as a release and a press stamped at once, or a ms apart), windows coming up and
// ending between them, and what reaches its window.

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>

#include <string>
#include <vector>

#include "platform/ui/TypedKeys.h"

namespace {

using plat::kReactionMs;
using plat::TypedKeyEvent;
using plat::TypedKeyRules;

// The key codes as the toolkit numbers them. The steps pass them on as key.key, and a release and
// a press belong together when they carry the same code.
constexpr int kDelete = 0x01000007;
constexpr int kReturn = 0x01000004;
constexpr int kLetterT = 0x54;
constexpr int kLetterG = 0x47;
constexpr int kLetterO = 0x4f;
constexpr int kShift = 0x01000020;
// Besides telling two windows apart, these choose the time from which a window takes keys:
// RunSteps gives kMain 1000 and every other window 5000.
constexpr uint64_t kMain = 1;
constexpr uint64_t kBox = 2;

// One step: a key event, or a window covering the others (a box shown, a box ended).
struct Step {
    // A Covered step uses none of the fields below; it stands for a window coming up as well as
    // for one ending.
    enum Kind { Press, Release, Covered } kind;
    int key = 0;
    uint64_t at = 0;  // the stamp, on the clock the windows' times are on
    uint64_t window = kMain;
    bool reaches = true;  // for a key: what the rules must answer
    // Passed on as movesOrEdits: the key goes into text or moves within it rather than setting off
    // a command. Such a key need not wait out the reaction time.
    bool edits = false;
    // The window system's own sign for a repeat. Press and Release leave it false, so a case that
    // needs it writes the step out or uses a helper.
    bool markedRepeat = false;
};

// The values are given by position, in the order of Step's members; markedRepeat keeps its
// default. Moving a member in Step would silently change what the cases say.
Step Press(int key, uint64_t at, uint64_t window, bool reaches, bool edits = false) {
    return {Step::Press, key, at, window, reaches, edits};
}
// Expects the release to reach its window unless told otherwise.
Step Release(int key, uint64_t at, uint64_t window, bool reaches = true) { return {Step::Release, key, at, window, reaches}; }
Step Cover() { return {Step::Covered}; }

struct RulesCase {
    const char* what;
    std::vector<Step> steps;
};

// The main window and the box took keys at 1000 and 5000.
void RunSteps(const RulesCase& c) {
    SCOPED_TRACE(c.what);
    // One rules object for the whole sequence, since an answer depends on the presses, releases
    // and covers before it. A new case starts without any history.
    TypedKeyRules rules;
    int n = 0;
    for (const Step& s : c.steps) {
        ++n;
        if (s.kind == Step::Covered) {
            // Covering gives no answer to compare, but it still counts as a step in the failure
            // message.
            rules.Covered();
            continue;
        }
        TypedKeyEvent key;
        key.release = s.kind == Step::Release;
        key.key = s.key;
        key.stamp = s.at;
        // The time of the press and the server's stamp come from the same number here, so the two
        // clocks agree in these cases.
        key.pressed = int64_t(s.at);
        key.markedRepeat = s.markedRepeat;
        key.window = s.window;
        key.movesOrEdits = s.edits;
        // A key in the box stamped 5010 is thus 10 ms after the box began to take keys, while one
        // in the main window at 2000 is a full second after.
        key.windowFrom = s.window == kMain ? 1000 : 5000;
        EXPECT_EQ(rules.Reaches(key), s.reaches) << "step " << n;
    }
}

TEST(TypedKeyRulesTest, AHeldKeysRepeatsActOnlyWhereItsPressActedAndUntilAWindowCovers) {
    // A release and a press with one stamp are a repeat: Delete down at 2000, then both at 2660.
    // Repeats go on acting until a Cover, and after it they act in no window, also once the box is
    // gone: 5300 in the box, 6040 and 7040 in the main window. A release at 3000 and a press at
    // 3300 are a new press, which acts again. In the last case the g's release shares its stamp
    // with presses of Shift and G, but it has already been followed by another key, so G is no
    // repeat.
    const RulesCase cases[] = {
        {"Delete held in the main window: its repeats act there",
         {Press(kDelete, 2000, kMain, true), Release(kDelete, 2660, kMain), Press(kDelete, 2660, kMain, true),
          Release(kDelete, 2700, kMain), Press(kDelete, 2700, kMain, true)}},
        {"the box its press opened: the repeats reach neither the box nor, once it has ended, the main window",
         {Press(kDelete, 2000, kMain, true), Cover(), Release(kDelete, 5300, kBox), Press(kDelete, 5300, kBox, false), Cover(),
          Release(kDelete, 6040, kMain), Press(kDelete, 6040, kMain, false), Release(kDelete, 7040, kMain),
          Press(kDelete, 7040, kMain, false)}},
        {"the box ended before the first repeat: the first repeat a second later acts nowhere",
         {Press(kDelete, 2000, kMain, true), Cover(), Cover(), Release(kDelete, 3660, kMain), Press(kDelete, 3660, kMain, false)}},
        {"let go and pressed again, the key acts again",
         {Press(kDelete, 2000, kMain, true), Cover(), Cover(), Release(kDelete, 3000, kMain), Press(kDelete, 3300, kMain, true)}},
        {"a repeat the window system marked, whatever its stamps",
         {Press(kDelete, 2000, kMain, true), Cover(), Cover(), {Step::Press, kDelete, 4000, kMain, false, false, true}}},
        {"a letter typed twice at once into an edit reaches it both times",
         {Press(kLetterT, 2000, kMain, true, true), Release(kLetterT, 2001, kMain), Press(kLetterT, 2002, kMain, true, true)}},
        {"g, then Shift and G stamped as g's release: no repeat of g, G reaches the edit",
         {Press(kLetterG, 2000, kMain, true, true), Release(kLetterG, 2003, kMain), Press(kShift, 2003, kMain, true, true),
          Press(kLetterG, 2003, kMain, true, true)}},
    };
    // The text of each case goes into the trace, so a failure names the case as well as the step.
    for (const RulesCase& c : cases) RunSteps(c);
}

TEST(TypedKeyRulesTest, AKeyThatActsWaitsAReactionTimeAndWhatFollowsItThereIsWithheld) {
    // The last millisecond at which a key that acts is still withheld from the box; one
    // millisecond later, at 5000 + kReactionMs, the second case expects it to act.
    const uint64_t soon = 5000 + kReactionMs - 1;
    // The letter at 5030 shows the second half of the rule: text alone would reach the box even at
    // 5001, but once Return has been withheld there, the letter behind it is withheld too. The
    // hold belongs to that window: Return at 5020 acts in the main window, which has taken keys
    // since 1000. A withheld press also rules its repeats, so the pair at 5670 acts nowhere
    // although the reaction time is counted from 5000.
    const RulesCase cases[] = {
        {"Return in the box before it could be seen: withheld, and a letter after it there too",
         {Press(kReturn, 5010, kBox, false), Release(kReturn, 5020, kBox, false), Press(kLetterT, 5030, kBox, false, true),
          Press(kReturn, soon, kBox, false)}},
        {"Return a reaction time after the box came: it acts", {Press(kReturn, 5000 + kReactionMs, kBox, true)}},
        {"text typed into the box's edit as it comes up reaches it", {Press(kLetterT, 5001, kBox, true, true)}},
        {"what was withheld in the box holds no other window", {Press(kReturn, 5010, kBox, false), Press(kReturn, 5020, kMain, true)}},
        {"a withheld key's repeats act nowhere",
         {Press(kReturn, 5010, kBox, false), Release(kReturn, 5670, kBox), Press(kReturn, 5670, kBox, false)}},
    };
    for (const RulesCase& c : cases) RunSteps(c);
}

// A key let go and pressed again at once comes as the window system's auto-repeat does: its
// release and press paired (Qt marks both) or stamped alike. The keys of a burst come so too: the
// menu's `o` let go, sent again to the Open dialog with its stamp, right before the name's `o`.
TEST(TypedKeyRulesTest, AKeyLetGoAndPressedAgainAtOnceRepeatsOnlyOnceDownARepeatsDelay) {
    // Builds a step that carries the window system's repeat sign, for releases as well as presses,
    // because the toolkit marks both halves of a pair.
    const auto marked = [](Step::Kind kind, int key, uint64_t at, uint64_t window, bool reaches, bool edits) {
        return Step{kind, key, at, window, reaches, edits, true};
    };
    // The dividing line: a pair this long or longer after the key's press is a repeat, a shorter
    // one is the key typed again.
    const uint64_t delay = plat::kShortestRepeatDelayMs;
    // The o goes down at 5100 and its pair is stamped 5101, 1 ms later, so it counts as typed
    // again and reaches the box, marked or not. For Delete the pair at 2000 + delay is withheld
    // and the one at 1999 + delay acts. Once a key repeats, short gaps no longer make it a new
    // press: 2700 is 40 ms after the repeat at 2660 and stays a repeat, withheld after the Cover.
    // A pair for a key whose press was never seen counts as a repeat too.
    const RulesCase cases[] = {
        {"the menu's o, then o in the dialog's name box, paired by the toolkit: the name's o reaches the box",
         {Press(kLetterO, 5100, kMain, true), Cover(), marked(Step::Release, kLetterO, 5101, kBox, true, true),
          marked(Step::Press, kLetterO, 5101, kBox, true, true)}},
        {"the same paired by their stamps alone",
         {Press(kLetterO, 5100, kMain, true), Cover(), {Step::Release, kLetterO, 5101, kBox, true, true},
          Press(kLetterO, 5101, kBox, true, true)}},
        {"a pair a repeat's delay after the press is the key's repeat: it acts nowhere once a box came",
         {Press(kDelete, 2000, kMain, true), Cover(), marked(Step::Release, kDelete, 2000 + delay, kMain, false, false),
          marked(Step::Press, kDelete, 2000 + delay, kMain, false, false)}},
        {"a pair 1 ms sooner is a key typed again",
         {Press(kDelete, 2000, kMain, true), Cover(), marked(Step::Release, kDelete, 1999 + delay, kMain, true, false),
          marked(Step::Press, kDelete, 1999 + delay, kMain, true, false)}},
        {"held Delete: its repeats stay repeats, however many came",
         {Press(kDelete, 2000, kMain, true), Release(kDelete, 2660, kMain), Press(kDelete, 2660, kMain, true), Cover(),
          Release(kDelete, 2700, kMain), Press(kDelete, 2700, kMain, false)}},
        {"the repeat of a key pressed before the program saw it acts nowhere",
         {Release(kDelete, 3000, kMain), Press(kDelete, 3000, kMain, false)}},
    };
    for (const RulesCase& c : cases) RunSteps(c);
}

}  // namespace

// ---- the keys of the keyboard ----

namespace key_kinds {

using plat::KeyKind;

// X key symbols.
constexpr uint32_t kA = 0x61, kCapitalA = 0x41, kSpace = 0x20, kTab = 0xff09, kLeftTab = 0xfe20, kReturn = 0xff0d,
                   kEscape = 0xff1b, kDelete = 0xffff, kRight = 0xff53, kF5 = 0xffc2, kF10 = 0xffc7, kMenu = 0xff67,
                   kShiftL = 0xffe1, kControlL = 0xffe3, kAltL = 0xffe9, kLevel3 = 0xfe03, kNumLock = 0xff7f,
                   kDeadAcute = 0xfe51, kCyrillicZhe = 0x6d6, kEuroUnicode = 0x10020ac, kKeypadEnter = 0xff8d,
                   kKeypadTab = 0xff89, kKeypadF1 = 0xff91, kKeypadHome = 0xff95, kKeypadLeft = 0xff96, kKeypad4 = 0xffb4,
                   kKeypadBegin = 0xff9d, kKeypad5 = 0xffb5, kKeypadInsert = 0xff9e, kKeypad0 = 0xffb0, kKeypadDelete = 0xff9f,
                   kKeypadDecimal = 0xffae, kKeypadAdd = 0xffab, kKeypadEqual = 0xffbd, kSelect = 0xff60;
// Single bits that the cases join with |, as in kNum | kShift.
constexpr uint16_t kShift = plat::kShiftHeld, kCtrl = plat::kControlHeld, kAlt = plat::kAltHeld, kNum = plat::kNumLockOn;

// KeyKind is filled by position: text, modifier, actsOnRelease, movesMenus. The constants and the
// kinds written out in the cases depend on that order.
constexpr KeyKind kNone{};
constexpr KeyKind kText{true};
constexpr KeyKind kModifier{false, true};
// Keys the toolkit may use to open, close or move in a menu; the queue holds what is typed behind
// them.
constexpr KeyKind kMenus{false, false, false, true};

// A key of the keyboard: its first two symbols (as the server's keymap gives them) and the
// modifiers held; what it is.
struct KindCase {
    const char* what;
    uint32_t plain;
    // Zero where a case gives no second symbol.
    uint32_t shifted;
    uint16_t state;
    KeyKind kind;
};

TEST(KeyKindTest, TheKeysOfTheKeyboardByTheirSymbolsAndTheModifiersHeld) {
    // The keypad cases show that Num Lock and Shift cancel each other. For the key with Left and
    // 4, either one alone gives the 4, which is text; both or neither give Left, which moves in
    // menus. Ctrl takes the text away: with Num Lock on, Ctrl and 4 is nothing special, just as
    // Ctrl+A is. Alt turns a letter into a menu's letter instead. Space is both text and a key
    // that acts when let go, and Alt itself is a modifier that acts when let go.
    const KindCase cases[] = {
        {"a", kA, kCapitalA, 0, kText},
        {"A with Shift", kA, kCapitalA, kShift, kText},
        {"a with Num Lock on", kA, kCapitalA, kNum, kText},
        {"Ctrl+A", kA, kCapitalA, kCtrl, kNone},
        {"Alt+A: a menu's letter", kA, kCapitalA, kAlt, kMenus},
        {"a Cyrillic letter", kCyrillicZhe, 0x6f6, 0, kText},
        {"a symbol given in Unicode", kEuroUnicode, 0, 0, kText},
        {"a dead key: it composes a letter", kDeadAcute, 0, 0, kText},
        {"Space: a button clicks when it is let go", kSpace, 0, 0, {true, false, true}},
        {"Select, as Space", kSelect, 0, 0, {false, false, true}},
        {"Tab", kTab, kLeftTab, 0, kNone},
        {"Shift+Tab", kTab, kLeftTab, kShift, kNone},
        {"Return", kReturn, 0, 0, kMenus},
        {"Escape", kEscape, 0, 0, kMenus},
        {"Right", kRight, 0, 0, kMenus},
        {"Delete", kDelete, 0, 0, kNone},
        {"F5", kF5, 0, 0, kNone},
        {"F10: the menu bar", kF10, 0, 0, kMenus},
        {"the menu key", kMenu, 0, 0, kMenus},
        {"Shift", kShiftL, 0, 0, kModifier},
        {"Ctrl", kControlL, 0, kShift, kModifier},
        {"Alt: the menu bar when it is let go", kAltL, 0, 0, {false, true, true}},
        {"AltGr", kLevel3, 0, 0, kModifier},
        {"Num Lock", kNumLock, 0, 0, kModifier},
        {"the keypad's Enter", kKeypadEnter, 0, 0, kMenus},
        {"the keypad's Enter with Num Lock on", kKeypadEnter, 0, kNum, kMenus},
        {"the keypad's Tab", kKeypadTab, 0, 0, kNone},
        {"the keypad's F1", kKeypadF1, 0, 0, kNone},
        {"the keypad's 7 with Num Lock off: Home", kKeypadHome, 0xffb7, 0, kNone},
        {"the keypad's 4 with Num Lock off: Left", kKeypadLeft, kKeypad4, 0, kMenus},
        {"the keypad's 4 with Num Lock on", kKeypadLeft, kKeypad4, kNum, kText},
        {"the keypad's 4 with Num Lock on and Shift: Left", kKeypadLeft, kKeypad4, kNum | kShift, kMenus},
        {"the keypad's 4 with Num Lock off and Shift: 4", kKeypadLeft, kKeypad4, kShift, kText},
        {"the keypad's 5 with Num Lock off: Begin", kKeypadBegin, kKeypad5, 0, kNone},
        {"the keypad's 0 with Num Lock off: Insert", kKeypadInsert, kKeypad0, 0, kNone},
        {"the keypad's 0 with Num Lock on", kKeypadInsert, kKeypad0, kNum, kText},
        {"the keypad's decimal point with Num Lock off: Delete", kKeypadDelete, kKeypadDecimal, 0, kNone},
        {"the keypad's decimal point with Num Lock on", kKeypadDelete, kKeypadDecimal, kNum, kText},
        {"the keypad's +", kKeypadAdd, kKeypadAdd, 0, kText},
        {"the keypad's =", kKeypadEqual, 0, 0, kText},
        {"the keypad's 4 with Num Lock on and Ctrl", kKeypadLeft, kKeypad4, kNum | kCtrl, kNone},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Two steps, and both need the modifiers: first they choose between the key's two symbols,
        // then they decide what the chosen symbol does, as with Ctrl or Alt and a letter.
        const KeyKind kind = plat::KindOfKey(plat::SymbolOfKey(c.plain, c.shifted, c.state), c.state);
        // The members are compared one at a time, so a failure tells which property is wrong.
        EXPECT_EQ(kind.text, c.kind.text);
        EXPECT_EQ(kind.modifier, c.kind.modifier);
        EXPECT_EQ(kind.actsOnRelease, c.kind.actsOnRelease);
        EXPECT_EQ(kind.movesMenus, c.kind.movesMenus);
    }
}

}  // namespace key_kinds

// ---- the order of keys ----

// The names of this part are its own (the tests are compiled in batches).
namespace typed_key_queue {

using plat::KeyboardNow;
using plat::KeyDecision;
using plat::QueuedKey;
using plat::TypedKeyQueue;

// The windows of the sequences, by their window system's numbers.
constexpr uint64_t kMainWindow = 1;
// The numbers appear in the expected texts: "send +b to 2" means the dialog.
constexpr uint64_t kDialog = 2;  // Save As, Open, the Login
constexpr uint64_t kQuestion = 3;  // a box
constexpr uint64_t kMenu = 4;  // a menu's popup
constexpr uint64_t kNextMenu = 5;  // the menu beside it in the menu bar

// The program's windows at a step: the window with the keyboard, a modal window waiting for it, a
// command running, the windows on screen, whether the keyboard's widget takes text.
const KeyboardNow kIdle{kMainWindow, 0, 0, {kMainWindow}};
// The fifth value says that the widget with the keyboard takes text. With it a character goes
// straight on; without it, as in kIdle, a character may act and the next key waits.
const KeyboardNow kIdleInAnEdit{kMainWindow, 0, 0, {kMainWindow}, true};
// The third value names the window whose command is still running; keys typed meanwhile are held
// until it is zero again.
const KeyboardNow kCommandRuns{kMainWindow, 0, kMainWindow, {kMainWindow}};
const KeyboardNow kMenuOpen{kMainWindow, 0, 0, {kMainWindow, kMenu}};
const KeyboardNow kNextMenuOpen{kMainWindow, 0, 0, {kMainWindow, kNextMenu}};
const KeyboardNow kMenuOverAnEdit{kMainWindow, 0, 0, {kMainWindow, kMenu}, true};
// The dialog is up but the main window still has the keyboard, the moment in which held keys have
// to wait for Moved.
const KeyboardNow kDialogUp{kMainWindow, kDialog, 0, {kMainWindow, kDialog}};
const KeyboardNow kDialogHasIt{kDialog, 0, 0, {kMainWindow, kDialog}, true};
// No window has the keyboard although the dialog is shown and takes text. Keys held for the dialog
// are still sent to it.
const KeyboardNow kDialogNoKeyboard{0, 0, 0, {kMainWindow, kDialog}, true};
const KeyboardNow kQuestionUp{kMainWindow, kQuestion, 0, {kMainWindow, kQuestion}};
const KeyboardNow kQuestionHasIt{kQuestion, 0, 0, {kMainWindow, kQuestion}};
const KeyboardNow kQuestionOverDialog{kQuestion, 0, 0, {kMainWindow, kDialog, kQuestion}};
// The last two values name the dialog and the windows it covers. A key the server sent to the main
// window is then held and sent on to the dialog, where a plain kDialogHasIt says nothing about
// such windows.
const KeyboardNow kDialogOverMain{kDialog, 0, 0, {kMainWindow, kDialog}, true, kDialog, {kMainWindow}};
const KeyboardNow kDialogOverMainNoKeyboard{0, 0, 0, {kMainWindow, kDialog}, true, kDialog, {kMainWindow}};
const KeyboardNow kNoKeyboard{0, 0, 0, {kMainWindow}};
// With no window on screen, held keys have nowhere to go and are dropped.
const KeyboardNow kNothingShown{0, 0, 0, {}};

// One step of a sequence: a key from the server ("+s" its press, "-s" its release, sent to
// `window`; "ctrl", "alt", "shift" alone, "^s" a letter with Ctrl or Alt held, "Return", "Escape",
// "Right", "Delete", "F5" and "space" as named, "click" a pointer button, any other a character), a
// key sent again back (the oldest on its way), the toolkit done with its key, the keyboard moved,
// keys sent again lost or not back after a while (`waited` ms, their window still there or not);
// and what the queue must decide, in words: "pass", "hold", "send +s -s to 2", "drop +y -y", joined by ", ".
struct QueueStep {
    enum Kind { Fresh, Back, Settled, Moved, Lost, NotBack } kind;
    const char* key;
    // The windows as they are when the step happens, given anew for each step, since the queue is
    // told the state with every call.
    KeyboardNow now;
    const char* expect;
    uint64_t window = kMainWindow;
    // Read for NotBack steps alone, like windowLives below.
    int64_t waited = 0;
    bool windowLives = true;
};

// The window is where the server sent the key, which may differ from the one with the keyboard in
// now.
QueueStep Key(const char* key, const KeyboardNow& now, const char* expect, uint64_t window = kMainWindow) {
    return {QueueStep::Fresh, key, now, expect, window};
}
// A key that comes back is normally let through to the toolkit, hence the default. Some steps
// expect a send as well, when its return frees the next key.
QueueStep Back(const KeyboardNow& now, const char* expect = "pass") { return {QueueStep::Back, "", now, expect}; }
QueueStep Settled(const KeyboardNow& now, const char* expect) { return {QueueStep::Settled, "", now, expect}; }
QueueStep Moved(const KeyboardNow& now, const char* expect) { return {QueueStep::Moved, "", now, expect}; }
QueueStep Lost(const KeyboardNow& now, const char* expect) { return {QueueStep::Lost, "", now, expect}; }
// kMainWindow merely fills the place before waited and windowLives; a NotBack step does not use
// it.
QueueStep NotBack(int64_t waited, bool windowLives, const KeyboardNow& now, const char* expect) {
    return {QueueStep::NotBack, "", now, expect, kMainWindow, waited, windowLives};
}

struct QueueCase {
    const char* what;
    std::vector<QueueStep> steps;
};

// The queue carries raw along without change, so the name QueueKey wrote into it can be read back
// from the keys in a decision.
std::string NameOf(const QueuedKey& key) { return std::string(reinterpret_cast<const char*>(key.raw.data())); }

// Puts a decision into the words of the cases, in a fixed order: pass or hold, then drop, then
// send. A held key that also frees others reads "hold, send +a to 2". Just a fresh key can be said
// to be held; for the other steps a decision with nothing in it gives an empty text.
std::string Said(const KeyDecision& d, bool fresh) {
    std::vector<std::string> parts;
    if (d.pass) parts.push_back("pass");
    if (fresh && !d.pass) parts.push_back("hold");
    if (!d.dropped.empty()) {
        std::string drop = "drop";
        for (const QueuedKey& k : d.dropped) drop += " " + NameOf(k);
        parts.push_back(drop);
    }
    if (!d.sent.empty()) {
        std::string send = "send";
        for (const QueuedKey& k : d.sent) send += " " + NameOf(k);
        parts.push_back(send + " to " + std::to_string(d.sendTo));
    }
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : ", ") + p;
    return text;
}

// Derives from the name what the real program learns from the key's symbol. The first character is
// the sign, so a name has at least two characters.
QueuedKey QueueKey(const std::string& name, uint32_t stamp, uint64_t window) {
    QueuedKey key;
    key.release = name[0] == '-';
    key.stamp = stamp;
    key.window = window;
    const std::string what = name.substr(1);
    key.click = what == "click";
    key.modifier = what == "ctrl" || what == "alt" || what == "shift";
    // Both act when let go: Space may click a button, Alt may open the menu bar. "space" is also
    // text by the rule below, as in the key kinds above.
    key.actsOnRelease = what == "alt" || what == "space";
    key.movesMenus = what == "Return" || what == "Escape" || what == "Right";
    // Whatever is left over is text, so a new named key that types nothing has to be excluded
    // here. "slash" and "B" count as text; "^s", "Delete" and "F5" do not.
    key.text = !key.modifier && !key.click && !key.movesMenus && what[0] != '^' && what != "Delete" && what != "F5";
    // The size limit keeps the name and its closing zero within raw.
    std::snprintf(reinterpret_cast<char*>(key.raw.data()), key.raw.size(), "%s", name.c_str());
    return key;
}

// Plays the part of the program around the queue. The keys the queue sends are kept in onTheWay,
// and a Back step returns the oldest of them, as the server would deliver them in order. The
// decision of each step is compared in words.
void RunQueue(const QueueCase& c) {
    SCOPED_TRACE(c.what);
    TypedKeyQueue queue;
    uint32_t stamp = 1000;
    std::deque<QueuedKey> onTheWay;
    int n = 0;
    for (const QueueStep& s : c.steps) {
        ++n;
        KeyDecision d;
        switch (s.kind) {
            case QueueStep::Fresh:
                // Each fresh key gets the next stamp, so no two in a sequence are alike.
                d = queue.Fresh(QueueKey(s.key, stamp++, s.window), s.now);
                break;
            case QueueStep::Back:
                // A case with more Back steps than keys sent is a mistake in the case. Reading the
                // front of an empty deque is undefined, so the case ends here with a failure.
                if (onTheWay.empty()) {
                    ADD_FAILURE() << "step " << n << ": nothing on its way";
                    return;
                }
                d = queue.Back(onTheWay.front(), s.now);
                onTheWay.pop_front();
                break;
            case QueueStep::Settled:
                d = queue.Settled(s.now);
                break;
            case QueueStep::Moved:
                d = queue.Moved(s.now);
                break;
            case QueueStep::Lost:
                d = queue.Lost(s.now);
                // The lost keys will not come back, so a later Back has to mean a key sent after
                // this point.
                onTheWay.clear();
                break;
            case QueueStep::NotBack:
                d = queue.NotBack(s.waited, s.windowLives, s.now);
                if (!queue.OnTheWay()) onTheWay.clear();
                break;
        }
        // Done after the switch, so a key sent by this step can come back in the next one at the
        // earliest.
        onTheWay.insert(onTheWay.end(), d.sent.begin(), d.sent.end());
        EXPECT_EQ(Said(d, s.kind == QueueStep::Fresh), s.expect) << "step " << n << " " << s.key;
    }
}

// A burst: every key in one read, before the toolkit has handled the first.
TEST(TypedKeyQueueTest, KeysOfABurstReachTheWindowTheFirstKeysCommandOpens) {
    // In the first case Ctrl+S passes and all that follows is held. Settled sends nothing because
    // Save As is up without the keyboard; Moved then sends the keys as far as Return and stops
    // there, as Return may act. Its release and the later g wait for the five keys to come back
    // and for the toolkit to settle. If the awaited box ends first, or another window takes the
    // keyboard, the held keys are dropped, so that y does not land in the main window.
    const QueueCase cases[] = {
        {"Ctrl+S and a name: the name waits for Save As and reaches it whole, in order",
         {Key("+ctrl", kIdle, "pass"), Key("+^s", kIdle, "pass"), Key("-^s", kIdle, "hold"), Key("-ctrl", kIdle, "hold"),
          Key("+b", kIdle, "hold"), Key("-b", kIdle, "hold"), Key("+Return", kIdle, "hold"), Key("-Return", kIdle, "hold"),
          Settled(kDialogUp, ""), Moved(kDialogHasIt, "send -^s -ctrl +b -b +Return to 2"), Back(kDialogHasIt), Back(kDialogHasIt),
          Back(kDialogHasIt), Key("+g", kDialogHasIt, "hold", kDialog), Back(kDialogHasIt), Back(kDialogHasIt),
          Settled(kDialogHasIt, "send -Return +g to 2")}},
        {"a key typed while the command's dialog comes up waits for it with the keys before it",
         {Key("+ctrl", kIdle, "pass"), Key("+^s", kIdle, "pass"), Key("+b", kIdle, "hold"), Settled(kDialogUp, ""),
          Key("+g", kDialogUp, "hold"), Moved(kDialogHasIt, "send +b +g to 2")}},
        {"Alt+F, o and a path: o waits for the menu, the path for Open, not for the closed menu",
         {Key("+alt", kIdle, "pass"), Key("+^f", kIdle, "pass"), Key("-^f", kIdle, "hold"), Key("-alt", kIdle, "hold", kMenu),
          Key("+o", kIdle, "hold", kMenu), Key("+slash", kIdle, "hold", kMenu), Settled(kMenuOpen, "send -^f -alt to 1"),
          Back(kMenuOpen), Back(kMenuOpen), Settled(kMenuOpen, "send +o to 1"), Back(kMenuOpen), Settled(kDialogUp, ""),
          Moved(kDialogHasIt, "send +slash to 2")}},
        {"a menu's letter whose command opens nothing: the next key goes to the window with the keyboard",
         {Key("+o", kMenuOpen, "pass", kMenu), Key("+x", kMenuOpen, "hold", kMenu), Settled(kIdle, "send +x to 1")}},
        {"Delete and y: y waits for the box and goes to it (the rules then withhold it)",
         {Key("+Delete", kIdle, "pass"), Key("+y", kIdle, "hold"), Key("-y", kIdle, "hold"), Settled(kQuestionUp, ""),
          Moved(kQuestionHasIt, "send +y to 3"), Back(kQuestionHasIt), Settled(kQuestionHasIt, "send -y to 3")}},
        {"Delete and y, the box ended by a click before it had the keyboard: y acts nowhere",
         {Key("+Delete", kIdle, "pass"), Key("+y", kIdle, "hold"), Key("+Return", kIdle, "hold"), Settled(kQuestionUp, ""),
          Moved(kIdle, "drop +y +Return")}},
        {"keys typed while a command runs wait for its end and go on where the keyboard is",
         {Key("+F5", kIdle, "pass"), Settled(kCommandRuns, ""), Key("+a", kCommandRuns, "hold"), Moved(kCommandRuns, ""),
          Moved(kIdle, "send +a to 1")}},
        {"keys held for a dialog that another window takes the keyboard from are dropped",
         {Key("+^o", kIdle, "pass"), Key("+a", kIdle, "hold"), Settled(kDialogUp, ""), Moved(kQuestionOverDialog, "drop +a")}},
        {"keys held for a dialog with no window given the keyboard go to the dialog",
         {Key("+^o", kIdle, "pass"), Key("+a", kIdle, "hold"), Settled(kDialogUp, ""), Moved(kDialogNoKeyboard, "send +a to 2")}},
        {"keys the server sent to the main window before the login had the keyboard, read once it has: to the login",
         {Key("+a", kDialogOverMain, "hold, send +a to 2"), Key("-a", kDialogOverMain, "hold"), Back(kDialogOverMain, "pass, send -a to 2"),
          Key("+b", kDialogOverMain, "hold", kDialog), Back(kDialogOverMain, "pass, send +b to 2"), Back(kDialogOverMain)}},
        {"the same with no window given the keyboard",
         {Key("+a", kDialogOverMainNoKeyboard, "hold, send +a to 2"), Key("+b", kDialogOverMainNoKeyboard, "hold")}},
        {"a dialog replaced by another before it had the keyboard: its keys are not the other's",
         {Key("+^o", kIdle, "pass"), Key("+a", kIdle, "hold"), Settled(kDialogUp, ""), Key("+b", kQuestionUp, "hold, drop +a"),
          Moved(kQuestionHasIt, "send +b to 3")}},
    };
    // Each case runs on a new queue, so nothing held at the end of one sequence reaches the next.
    for (const QueueCase& c : cases) RunQueue(c);
}

// A key that opens, closes or moves between menus is the toolkit's until it is done with it: the
// keys behind it reach the menu it led to (the toolkit gives the window's keys to the menu on
// screen), whichever window the server sent them to.
TEST(TypedKeyQueueTest, KeysAfterAMenuKeyReachTheMenuItLedTo) {
    // A batch ends with the first key that may act, and the next batch waits for Settled. After
    // Alt+F the releases go out up to Alt's, then Right alone, then its release with the second
    // Right, then the next release with p. So p is judged when the second Right has done its work.
    // The keys are sent to window 1, which holds the keyboard, although the server had sent some
    // to the menu's popup; the toolkit gives them to the menu then on screen.
    const QueueCase cases[] = {
        {"Alt+F, Right, Right and p in one burst: p waits for the menu two to the right",
         {Key("+alt", kIdle, "pass"), Key("+^f", kIdle, "pass"), Key("-^f", kIdle, "hold"), Key("-alt", kIdle, "hold"),
          Key("+Right", kIdle, "hold"), Key("-Right", kIdle, "hold"), Key("+Right", kIdle, "hold"), Key("-Right", kIdle, "hold"),
          Key("+p", kIdle, "hold"), Settled(kMenuOpen, "send -^f -alt to 1"), Back(kMenuOpen), Back(kMenuOpen),
          Settled(kMenuOpen, "send +Right to 1"), Back(kMenuOpen), Key("-p", kMenuOpen, "hold", kMenu),
          Settled(kNextMenuOpen, "send -Right +Right to 1"), Back(kNextMenuOpen), Back(kNextMenuOpen),
          Settled(kNextMenuOpen, "send -Right +p to 1"), Back(kNextMenuOpen), Back(kNextMenuOpen), Settled(kIdle, "send -p to 1")}},
        {"Right in a menu over an edit holds the keys behind it as well",
         {Key("+Right", kMenuOverAnEdit, "pass", kMenu), Key("+p", kMenuOverAnEdit, "hold", kMenu), Settled(kNextMenuOpen, "send +p to 1")}},
        {"keys the server sent to the menu Right has left go on to the one it opened",
         {Key("+Right", kMenuOpen, "pass", kMenu), Settled(kNextMenuOpen, ""), Key("-Right", kNextMenuOpen, "hold, send -Right to 1", kMenu),
          Key("+p", kNextMenuOpen, "hold", kMenu), Back(kNextMenuOpen, "pass, send +p to 1"), Back(kNextMenuOpen)}},
        {"a letter the server sent to the menu Escape closed goes to the window's edit",
         {Key("+Escape", kMenuOpen, "pass", kMenu), Settled(kIdleInAnEdit, ""), Key("+x", kIdleInAnEdit, "hold, send +x to 1", kMenu),
          Back(kIdleInAnEdit)}},
    };
    // The last case has no key still being handled: x is held and sent on in the same step,
    // because the menu it was addressed to has closed and the edit's window has the keyboard.
    for (const QueueCase& c : cases) RunQueue(c);
}

TEST(TypedKeyQueueTest, TextTypedIntoAnEditGoesStraightOn) {
    // In an edit a character passes with nothing waiting behind it, but without one the same a
    // makes its own release wait until the toolkit has settled. Return holds the next keys in an
    // edit too. For Space the press passes in a window without an edit and is settled first; then
    // its release passes, and as that may click a button, the a behind it is held until the next
    // Settled.
    const QueueCase cases[] = {
        {"characters, Shift and releases start no command: none waits for another",
         {Key("+a", kIdleInAnEdit, "pass"), Key("-a", kIdleInAnEdit, "pass"), Key("+shift", kIdleInAnEdit, "pass"),
          Key("+B", kIdleInAnEdit, "pass"), Key("-B", kIdleInAnEdit, "pass"), Key("-shift", kIdleInAnEdit, "pass")}},
        {"a character where nothing takes text may act (a list's letter): the next key waits for it",
         {Key("+a", kIdle, "pass"), Key("-a", kIdle, "hold"), Settled(kIdle, "send -a to 1"), Back(kIdle), Key("+b", kIdle, "pass")}},
        {"Return in an edit may act: the keys behind it wait",
         {Key("+x", kIdleInAnEdit, "pass"), Key("+Return", kIdleInAnEdit, "pass"), Key("-Return", kIdleInAnEdit, "hold"),
          Key("+y", kIdleInAnEdit, "hold"), Settled(kIdleInAnEdit, "send -Return +y to 1")}},
        {"Space let go may click a button; Alt let go may open the menu bar",
         {Key("+space", kIdle, "pass"), Settled(kIdle, ""), Key("-space", kIdle, "pass"), Key("+a", kIdle, "hold"),
          Settled(kIdle, "send +a to 1"), Back(kIdle), Settled(kIdle, ""), Key("-alt", kIdle, "pass"), Key("+b", kIdle, "hold")}},
    };
    // A Settled step with an empty expectation means that nothing was waiting; the toolkit is
    // done, and the next key can pass at once.
    for (const QueueCase& c : cases) RunQueue(c);
}

TEST(TypedKeyQueueTest, KeysWithNoWindowToGoToAreNotWaitedFor) {
    // A key sent again blocks those behind it until it comes back, but not without end. With the
    // window still there the queue keeps waiting at kSentBackBoundMs - 1 and gives up at
    // kSentBackBoundMs, sending F5; with the window gone it gives up after 1000 ms already. If the
    // key did come back in time, reaching the bound changes nothing and the next key is still held
    // until Settled. Without a keyboard window, keys go where the server had sent them, and they
    // are dropped if that window is gone.
    const QueueCase cases[] = {
        {"no window with the keyboard: where the server sent the key",
         {Key("+Delete", kNoKeyboard, "pass"), Key("+b", kNoKeyboard, "hold"), Settled(kNoKeyboard, "send +b to 1")}},
        {"its window gone: dropped, and the keys behind it too",
         {Key("+Delete", kNoKeyboard, "pass", kMenu), Key("+b", kNoKeyboard, "hold", kMenu), Key("+c", kNoKeyboard, "hold", kMenu),
          Settled(kNothingShown, "drop +b +c")}},
        {"keys sent again that never come back: the next ones go",
         {Key("+Delete", kIdle, "pass"), Key("+Return", kIdle, "hold"), Key("+F5", kIdle, "hold"), Settled(kIdle, "send +Return to 1"),
          Lost(kIdle, "send +F5 to 1"), Back(kIdle), Settled(kIdle, "")}},
        {"keys sent again to a window that lives but never come back: waited for a while, not for ever",
         {Key("+Delete", kIdle, "pass"), Key("+Return", kIdle, "hold"), Key("+F5", kIdle, "hold"), Settled(kIdle, "send +Return to 1"),
          NotBack(1000, true, kIdle, ""), NotBack(TypedKeyQueue::kSentBackBoundMs - 1, true, kIdle, ""),
          Key("+a", kIdle, "hold"), NotBack(TypedKeyQueue::kSentBackBoundMs, true, kIdle, "send +F5 to 1"), Back(kIdle),
          Settled(kIdle, "send +a to 1")}},
        {"keys sent again to a window that has gone: not waited for",
         {Key("+Delete", kIdle, "pass"), Key("+Return", kIdle, "hold"), Key("+F5", kIdle, "hold"), Settled(kIdle, "send +Return to 1"),
          NotBack(1000, false, kIdle, "send +F5 to 1")}},
        {"keys back in time: nothing is lost after them",
         {Key("+Delete", kIdle, "pass"), Key("+Return", kIdle, "hold"), Settled(kIdle, "send +Return to 1"), Back(kIdle),
          NotBack(TypedKeyQueue::kSentBackBoundMs, true, kIdle, ""), Key("+a", kIdle, "hold"), Settled(kIdle, "send +a to 1")}},
    };
    // In the case that waits, the a typed meanwhile stays behind F5: it goes out after F5 has come
    // back and been settled.
    for (const QueueCase& c : cases) RunQueue(c);
}

// A click is input in the order of keys: it never overtakes a key typed before it, and is not lost.
TEST(TypedKeyQueueTest, AClickWaitsBehindTheKeysTypedBeforeIt) {
    // A click keeps its own window while keys follow the keyboard: behind F5, a goes to window 2,
    // then the click to window 1, then b to window 2. It goes out when the keys before it have
    // come back, and what is behind it waits for Settled. If the awaited dialog ends, a and b are
    // dropped but the click between them is still sent. It is dropped when its own window has
    // gone. With nothing before it a click passes at once, even while a command runs, and holds
    // nothing up.
    const QueueCase cases[] = {
        {"Ctrl+A in an edit, a path and a click on the dialog's button: the click goes after the path, to its window",
         {Key("+ctrl", kDialogHasIt, "pass", kDialog), Key("+^a", kDialogHasIt, "pass", kDialog), Key("-^a", kDialogHasIt, "hold", kDialog),
          Key("-ctrl", kDialogHasIt, "hold", kDialog), Key("+x", kDialogHasIt, "hold", kDialog), Key("-x", kDialogHasIt, "hold", kDialog),
          Key("+click", kDialogHasIt, "hold", kDialog), Key("-click", kDialogHasIt, "hold", kDialog),
          Settled(kDialogHasIt, "send -^a -ctrl +x -x to 2"), Back(kDialogHasIt), Back(kDialogHasIt), Back(kDialogHasIt),
          Back(kDialogHasIt, "pass, send +click to 2"), Back(kDialogHasIt), Settled(kDialogHasIt, "send -click to 2"), Back(kDialogHasIt),
          Key("+y", kDialogHasIt, "hold", kDialog), Settled(kDialogHasIt, "send +y to 2")}},
        {"a click right behind a key in the toolkit's hands waits for it (BackSpace)",
         {Key("+Delete", kDialogHasIt, "pass", kDialog), Key("+click", kDialogHasIt, "hold", kDialog),
          Key("-click", kDialogHasIt, "hold", kDialog), Settled(kDialogHasIt, "send +click to 2"), Back(kDialogHasIt),
          Settled(kDialogHasIt, "send -click to 2")}},
        {"a click made in another window than the keyboard's goes there, after the keys",
         {Key("+F5", kDialogHasIt, "pass", kDialog), Key("+a", kDialogHasIt, "hold", kDialog), Key("+click", kDialogHasIt, "hold"),
          Key("+b", kDialogHasIt, "hold", kDialog), Settled(kDialogHasIt, "send +a to 2"), Back(kDialogHasIt, "pass, send +click to 1"),
          Back(kDialogHasIt), Settled(kDialogHasIt, "send +b to 2")}},
        {"a click behind keys held for a dialog: it waits for the dialog's keyboard with them, and goes after them",
         {Key("+^o", kIdle, "pass"), Key("+a", kIdle, "hold"), Key("+click", kIdle, "hold", kDialog), Settled(kDialogUp, ""),
          Moved(kDialogUp, ""), Moved(kDialogHasIt, "send +a to 2"), Back(kDialogHasIt, "pass, send +click to 2")}},
        {"keys held for a dialog that ended first are dropped; the click behind them is not",
         {Key("+^o", kIdle, "pass"), Key("+a", kIdle, "hold"), Key("+click", kIdle, "hold"), Key("+b", kIdle, "hold"),
          Settled(kDialogUp, ""), Moved(kIdle, "drop +a +b, send +click to 1")}},
        {"a click whose window has gone meanwhile is dropped; the keys behind it go",
         {Key("+Delete", kNoKeyboard, "pass"), Key("+click", kNoKeyboard, "hold", kMenu), Key("+b", kNoKeyboard, "hold"),
          Settled(kNoKeyboard, "drop +click, send +b to 1")}},
        {"with no key before it a click passes as it comes, and the keys after it do not wait for it",
         {Key("+click", kIdle, "pass"), Key("-click", kIdle, "pass"), Key("+a", kIdleInAnEdit, "pass"), Key("+click", kCommandRuns, "pass")}},
    };
    // The press and the release of a click are separate entries in the queue, so the cases check
    // that the release follows in a batch of its own.
    for (const QueueCase& c : cases) RunQueue(c);
}

}  // namespace typed_key_queue
