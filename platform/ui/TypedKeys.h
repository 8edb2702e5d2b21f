#pragma once
// The rules for the keys a person types: which window a key reaches and from when. A key carries
// the time it was pressed, stamped by the window system on a clock of its own (the X server's
// milliseconds), which the layer turns into InputClockMs.
// - A key that moves or edits (text typed into an edit, Tab, an edit's own Ctrl keys) reaches
//   the window it was typed for, whenever it was pressed.
// - Any other key (Enter, Escape, Space, a button's letter, a box's answer letter, an
//   accelerator) acts in a window only when pressed kReactionMs after the window was shown or the
//   modal window over it ended: sooner, the person could not have seen it. Such a key is withheld
//   (dropped, never sent on later), and so is every key typed after it into that window before
//   that time.
// - A held key's auto-repeat reaches the window its press reached, until a window comes up or a
//   modal window ends; from then on its repeats act nowhere until it is let go. A key let go and
//   pressed again at once is a repeat only once it has been down a repeat's delay: keys typed in
//   a burst come alike.
// - Keys reach the toolkit one at a time, in the order they were pressed (TypedKeyQueue): a key
//   pressed after one that starts a command waits until the command has opened its window (the
//   key then goes there) or has ended, however quickly the keys came; keys that waited for a
//   modal window that ended, or that another window took the keyboard from, are dropped.
// This file holds the rules and their state, free of the window system; TypedKeys.cpp applies
// them to Qt's key events and the X server's, one state object for the program.

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace plat {

constexpr int64_t kReactionMs = 250;  // a person's time to see a window and act on it
// No keyboard repeats a held key sooner (the X server's own delay is 660 ms).
constexpr int64_t kShortestRepeatDelayMs = 100;

// One key event as the rules see it.
struct TypedKeyEvent {
    bool release = false;
    int key = 0;
    uint64_t stamp = 0;  // the window system's stamp of the event
    int64_t pressed = 0;  // that stamp on InputClockMs
    // The window system (or a test) marked it as an auto-repeat. Where it marks every repeat
    // (`marksEveryRepeat`, the tests' virtual clock) that is the whole answer; the X server's
    // repeat is also told by its release and press stamped alike, with no other key between.
    bool markedRepeat = false;
    bool marksEveryRepeat = false;
    uint64_t window = 0;  // the window it was typed for: a number the window keeps for its life
    bool movesOrEdits = false;
    bool hidden = false;  // the window is off screen (a menu that has closed): no key reaches it
    int64_t windowFrom = -1;  // when the window came on screen or the modal over it ended; -1: never
};

class TypedKeyRules {
public:
    // Whether the key reaches its window; learns from it (the key held, the window withheld in).
    bool Reaches(const TypedKeyEvent& key);
    // A window came up or a modal window ended: the keys held down until now repeat nowhere.
    void Covered() { ++m_coverings; }

private:
    bool IsRepeat(const TypedKeyEvent& key);

    struct HeldKey {
        int key = 0;
        uint64_t window = 0;
        uint64_t coverings = 0;
    };
    struct WithheldIn {
        uint64_t window = 0;
        int64_t until = 0;
    };
    struct Release {
        int key = 0;
        uint64_t stamp = 0;
    };
    struct Down {
        int key = 0;
        int64_t pressed = 0;
    };
    uint64_t m_coverings = 0;
    HeldKey m_held;          // the key last pressed that reached a window, and where
    WithheldIn m_withheld;   // the window a key was withheld in, and until when keys are dropped there
    Release m_lastRelease;   // the last key let go (or the first half of a repeat)
    std::vector<Down> m_down;  // the keys last pressed (not repeats), and when
};

// ---- the order of keys ----

// A key as the window system sent it, kept while it waits its turn.
struct QueuedKey {
    bool release = false;
    uint32_t stamp = 0;                   // the window system's stamp
    uint64_t window = 0;                  // the window system's window it was sent to
    bool text = false;                    // it writes a character (no Ctrl, Alt or Super held)
    bool modifier = false;                // Shift, Ctrl, Alt ... alone
    bool actsOnRelease = false;           // Space (a button clicks when it is let go), Alt (the menu bar)
    bool movesMenus = false;              // it may open, close or move between menus (KeyKind)
    bool click = false;  // a pointer button's press or release, sent to the window it was made in
    std::array<unsigned char, 32> raw{};  // the event itself, sent again as it came
};

// ---- the keys of the keyboard ----

// The modifiers in the state of the window system's key event (X11's bits; Num Lock is on the
// second of the five free modifiers in the X servers' keymaps).
constexpr uint16_t kShiftHeld = 0x01, kControlHeld = 0x04, kAltHeld = 0x08, kNumLockOn = 0x10, kSuperHeld = 0x40;

// What a key is, from its symbol (the window system's: X keysyms) and the modifiers held.
struct KeyKind {
    bool text = false;           // it writes a character: no Ctrl, Alt or Super held
    bool modifier = false;       // Shift, Ctrl, Alt, the locks ... alone
    bool actsOnRelease = false;  // Space and Select (a button clicks when it is let go), Alt and Meta (the menu bar)
    bool movesMenus = false;     // it opens, closes or moves between menus: the arrows, Escape, Enter, the
                                 // menu key, F10, any key with Alt held (a menu's letter)
    bool operator==(const KeyKind&) const = default;
};
KeyKind KindOfKey(uint32_t symbol, uint16_t state);
// The symbol a key gives with the modifiers held, from its first two (`plain`, `shifted`): the
// keypad's digits with Num Lock on (Shift gives the moves then), the second with Shift.
uint32_t SymbolOfKey(uint32_t plain, uint32_t shifted, uint16_t state);

// What the layer sees of its windows when a key comes, a key is done with or the keyboard moves.
struct KeyboardNow {
    uint64_t keyboard = 0;      // the window with the keyboard; 0: none of the program's
    uint64_t modalWaiting = 0;  // a modal window on screen that does not have the keyboard yet
    uint64_t commandIn = 0;     // the window whose key's command still runs with the keyboard there
    std::vector<uint64_t> shown;  // the program's windows on screen: a key sent to one comes back
    bool edits = false;  // the keyboard's widget takes text (an edit, not a menu or a button)
    uint64_t modal = 0;  // the modal window on screen, 0: none
    std::vector<uint64_t> blocked;  // the windows it blocks: the toolkit drops the keys sent to them
};

// A key that cannot start a command where the keyboard is: a release (but of Space or Alt), a
// modifier alone, a character typed into an edit. A key that moves between menus may start one
// wherever it is; so may a click's press and release each.
bool StartsNoCommand(const QueuedKey& key, const KeyboardNow& now);

// What to do: with the key just seen (pass it on, or it is held), and with the held keys (send
// one again to a window, drop some).
struct KeyDecision {
    bool pass = false;
    std::vector<QueuedKey> sent;
    uint64_t sendTo = 0;
    std::vector<QueuedKey> dropped;
    std::string why;  // for the trace
};

// The order in which keys reach the toolkit, free of the window system. A key that may start a
// command stays in the toolkit's hands until it is done with it (handled it, or the command has
// opened its window); a key that comes meanwhile, or while keys are held, a command runs in the
// window with the keyboard or a modal window waits for the keyboard, is held. Held keys are sent
// again (through the window system, so that the toolkit reads them as typed keys, with their
// stamps) once nothing waits, in order, up to and with the next that may start a command: to the
// window with the keyboard; keys held for a modal window go to it, with the keyboard or while no
// window has it, and are dropped once it has ended or another window has the keyboard. A key the
// window system sent to a window a modal window blocks (typed before the modal window had the
// keyboard) goes to the modal window the same way: the toolkit would drop it.
// A click is input in the same order: made while keys are held or in the toolkit's hands, it is
// held behind them and sent again after them, alone, to the window it was made in (a click is
// not lost with keys dropped for a modal window; only a window that has gone drops it). With no
// key before it, it passes as it comes.
class TypedKeyQueue {
public:
    // A key from the window system.
    KeyDecision Fresh(const QueuedKey& key, const KeyboardNow& now);
    // A key sent again is back from the window system: on to the toolkit.
    KeyDecision Back(const QueuedKey& key, const KeyboardNow& now);
    // The toolkit is done with the key it was given (handled it, or its command has opened a window
    // or runs on).
    KeyDecision Settled(const KeyboardNow& now);
    // The keyboard moved, a command ended or a window went: held keys may go now.
    KeyDecision Moved(const KeyboardNow& now);
    // The keys sent again did not come back in time (their window went meanwhile).
    KeyDecision Lost(const KeyboardNow& now);
    // The keys sent again are not back after `waitedMs`; `windowLives`: the window they were sent
    // to is still there. Keys sent to a window that lives come back however busy the program is,
    // but they are not waited for beyond kSentBackBoundMs: then they count as lost. Decides
    // nothing (and they are waited for on) while OnTheWay() stays true.
    KeyDecision NotBack(int64_t waitedMs, bool windowLives, const KeyboardNow& now);
    static constexpr int64_t kSentBackBoundMs = 10000;

    bool Holds() const { return !m_held.empty(); }
    bool InHands() const { return m_inHands; }
    bool OnTheWay() const { return m_onTheWay > 0; }
    uint64_t LastSentTo() const { return m_lastSentTo; }  // where the window system sent the last key

private:
    void Next(const KeyboardNow& now, KeyDecision& d);
    void NextClick(const KeyboardNow& now, KeyDecision& d);
    void DropHeld(KeyDecision& d, const std::string& why);

    std::deque<QueuedKey> m_held;
    uint64_t m_heldFor = 0;  // the modal window the held keys wait for; 0: they wait their turn only
    bool m_inHands = false;  // the toolkit has a key that may start a command and is not done with it
    size_t m_onTheWay = 0;   // keys sent again on their way back
    uint64_t m_lastSentTo = 0;  // where the window system sent the last key
};

}  // namespace plat
