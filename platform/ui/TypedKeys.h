#pragma once
// The rules for the keys a person types: which window a key reaches and from when. A key carries
// the time it was pressed, stamped by the window system on a clock of its own (the X server's
// milliseconds), which the layer turns into InputClockMs.
// - A key that moves or edits (text typed into an edit, Tab, an edit's own Ctrl keys) reaches
//   the window it was typed for, whenever it was pressed.
// - A box's answer letter reaches the box once it is on screen.
// - Any other key (Enter, Escape, Space, a button's letter, an accelerator) acts in a window only
//   when pressed kReactionMs after the window came on screen or the modal window over it ended:
//   sooner, it was meant for the window before. Such a key is withheld (dropped, never sent on
//   later), and so is every key typed after it into that window before that time.
// - A held key's auto-repeat reaches the window its press reached, until a window comes up or a
//   modal window ends; from then on its repeats act nowhere until it is let go.
// This file holds the rules and their state, free of the window system; TypedKeys.cpp applies
// them to Qt's key events, one state object for the program.

#include <cstdint>

namespace plat {

constexpr int64_t kReactionMs = 250;  // a person's time to see a window and act on it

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
    bool answerLetter = false;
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
    uint64_t m_coverings = 0;
    HeldKey m_held;          // the key last pressed that reached a window, and where
    WithheldIn m_withheld;   // the window a key was withheld in, and until when keys are dropped there
    Release m_lastRelease;   // the last key let go (or the first half of a repeat)
};

}  // namespace plat
