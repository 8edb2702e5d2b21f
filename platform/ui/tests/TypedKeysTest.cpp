// The typed-key rules on their own: sequences of key events as the X server sends them (a held
// key's repeat as a release and a press stamped at once, or a ms apart), windows coming up and
// ending between them, and what reaches its window.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/TypedKeys.h"

namespace {

using plat::kReactionMs;
using plat::TypedKeyEvent;
using plat::TypedKeyRules;

constexpr int kDelete = 0x01000007;
constexpr int kReturn = 0x01000004;
constexpr int kLetterT = 0x54;
constexpr int kLetterG = 0x47;
constexpr int kShift = 0x01000020;
constexpr uint64_t kMain = 1;
constexpr uint64_t kBox = 2;

// One step: a key event, or a window covering the others (a box shown, a box ended).
struct Step {
    enum Kind { Press, Release, Covered } kind;
    int key = 0;
    uint64_t at = 0;  // the stamp, on the clock the windows' times are on
    uint64_t window = kMain;
    bool reaches = true;  // for a key: what the rules must answer
    bool edits = false;
    bool markedRepeat = false;
};

Step Press(int key, uint64_t at, uint64_t window, bool reaches, bool edits = false) {
    return {Step::Press, key, at, window, reaches, edits};
}
Step Release(int key, uint64_t at, uint64_t window, bool reaches = true) { return {Step::Release, key, at, window, reaches}; }
Step Cover() { return {Step::Covered}; }

struct RulesCase {
    const char* what;
    std::vector<Step> steps;
};

// The main window and the box took keys at 1000 and 5000.
void RunSteps(const RulesCase& c) {
    SCOPED_TRACE(c.what);
    TypedKeyRules rules;
    int n = 0;
    for (const Step& s : c.steps) {
        ++n;
        if (s.kind == Step::Covered) {
            rules.Covered();
            continue;
        }
        TypedKeyEvent key;
        key.release = s.kind == Step::Release;
        key.key = s.key;
        key.stamp = s.at;
        key.pressed = int64_t(s.at);
        key.markedRepeat = s.markedRepeat;
        key.window = s.window;
        key.movesOrEdits = s.edits;
        key.windowFrom = s.window == kMain ? 1000 : 5000;
        EXPECT_EQ(rules.Reaches(key), s.reaches) << "step " << n;
    }
}

TEST(TypedKeyRulesTest, AHeldKeysRepeatsActOnlyWhereItsPressActedAndUntilAWindowCovers) {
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
    for (const RulesCase& c : cases) RunSteps(c);
}

TEST(TypedKeyRulesTest, AKeyThatActsWaitsAReactionTimeAndWhatFollowsItThereIsWithheld) {
    const uint64_t soon = 5000 + kReactionMs - 1;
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

}  // namespace
