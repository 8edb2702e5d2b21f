// The DPV1 connection state through its transitions: what is current, whether it is connected
// and which references the end must still close.

#include "model/Dpv1Connection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using model::Dpv1Connection;

// One row of the table: steps run on a fresh connection, and the other fields give the state
// expected after the last step only.
struct TransitionCase {
    std::string name;
    std::function<void(Dpv1Connection&)> steps;
    int current;
    bool connected;
    // Expected comRef values in the order StillOpen() yields them, since the vectors are compared
    // element by element.
    std::vector<int> stillOpen;
};

std::vector<int> HeldReferences(const Dpv1Connection& link) {
    std::vector<int> refs;
    for (const Dpv1Connection::Reference& r : link.StillOpen()) refs.push_back(r.comRef);
    return refs;
}

TEST(Dpv1ConnectionTest, Transitions) {
    const std::vector<TransitionCase> cases = {
        {"nothing yet", [](Dpv1Connection&) {}, 0, false, {}},
        {"opened", [](Dpv1Connection& c) { c.Opened(7, 1); }, 1, true, {1}},
        {"connecting: the frame's reference, not connected",
         [](Dpv1Connection& c) { c.Connecting(1); }, 1, false, {}},
        {"failed connect: its reference, never opened, stays current for the next disconnect",
         [](Dpv1Connection& c) {
             c.Connecting(1);
             c.Failed();
         },
         1, false, {}},
        {"failed connect, then its disconnect",
         [](Dpv1Connection& c) {
             c.Connecting(1);
             c.Failed();
             // Reference 1 was never held, yet closing it must still clear it as the current one:
             // Current() goes from 1 to 0, the value for no reference.
             c.Closed(1);
         },
         0, false, {}},
        {"failed connect over an open reference: that one stays held, the failed one is current",
         [](Dpv1Connection& c) {
             c.Opened(7, 1);
             // From here 2 is current while only 1 is held, so 1 can be found through StillOpen()
             // but no longer through Current().
             c.Connecting(2);
             c.Failed();
         },
         2, false, {1}},
        {"connect refused before the frame gave a reference: the open one stays current",
         [](Dpv1Connection& c) {
             c.Opened(7, 1);
             // No Connecting() came before, so there is no new number to take over: 1 stays
             // current and held, and only the connected state is lost.
             c.Failed();
         },
         1, false, {1}},
        {"closed", [](Dpv1Connection& c) {
             c.Opened(7, 1);
             c.Closed(1);
         },
         0, false, {}},
        {"an older reference closed: the current one stays",
         [](Dpv1Connection& c) {
             c.Opened(7, 1);
             // The failed close keeps 1 held, so opening 2 makes the held list {1, 2}. Closing 1
             // then removes just that entry, because 2 is current by then.
             c.ClosingFailed(1);
             c.Opened(7, 2);
             c.Closed(1);
         },
         2, true, {2}},
        {"closing failed: still current and held",
         [](Dpv1Connection& c) {
             c.Opened(7, 1);
             c.ClosingFailed(1);
         },
         1, true, {1}},
        {"given up: not connected, the reference stays current and held",
         [](Dpv1Connection& c) {
             c.Opened(7, 1);
             c.GaveUp();
         },
         1, false, {1}},
        {"given up, then a transfer answered",
         [](Dpv1Connection& c) {
             c.Opened(7, 1);
             c.GaveUp();
             // Reference 1 is still held after giving up, so an answer is enough to count as
             // connected again without another Opened().
             c.Answered();
         },
         1, true, {1}},
        {"given up, then closed",
         [](Dpv1Connection& c) {
             c.Opened(7, 1);
             c.GaveUp();
             c.Closed(1);
         },
         0, false, {}},
        {"an answer over a failed connect's reference connects nothing",
         [](Dpv1Connection& c) {
             c.Connecting(1);
             c.Failed();
             // Unlike the row where a transfer answers after giving up, reference 1 is current
             // here but was never opened, so the answer must not turn the state to connected.
             c.Answered();
         },
         1, false, {}},
    };
    for (const TransitionCase& t : cases) {
        SCOPED_TRACE(t.name);
        // A new object for each row keeps references held by one case out of the next.
        Dpv1Connection link;
        t.steps(link);
        EXPECT_EQ(link.Current(), t.current);
        EXPECT_EQ(link.IsConnected(), t.connected);
        EXPECT_EQ(HeldReferences(link), t.stillOpen);
        // AnyOpen() must follow the held list and not the connected state: after giving up,
        // IsConnected() is false while AnyOpen() is true.
        EXPECT_EQ(link.AnyOpen(), !t.stillOpen.empty());
    }
}

}  // namespace
