// Shared pieces of the tests of the store's calls in their order: a call as a short step, the
// steps of the journal, and the trace lines of a family.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "model/tests/ModulTestSupport.h"
#include "testing/FakeInstanceStore.h"

namespace storesteps {

using qz::testing::StoreCall;

// The parts one after the other.
inline std::vector<std::string> Joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// "Method name" for a call of one name, "Method first..last (n)" for a list; " !" when refused.
inline std::string StepOf(const StoreCall& call) {
    std::string text = call.method;
    if (call.names.size() == 1) text += " " + call.names[0];
    if (call.names.size() > 1)
        text += " " + call.names.front() + ".." + call.names.back() + " (" + std::to_string(call.names.size()) + ")";
    return FAILED(call.result) ? text + " !" : text;
}

// A list step as StepOf gives it.
inline std::string ListStep(const std::string& method, const std::vector<std::string>& names, bool refused = false) {
    return method + " " + names.front() + ".." + names.back() + " (" + std::to_string(names.size()) + ")" +
           (refused ? " !" : "");
}

// "Method name" for each name.
inline std::vector<std::string> Each(const std::string& method, const std::vector<std::string>& names) {
    std::vector<std::string> steps;
    for (const std::string& name : names) steps.push_back(method + " " + name);
    return steps;
}

// A refused call's step without its mark.
inline std::vector<std::string> Unmarked(std::vector<std::string> steps) {
    for (std::string& s : steps)
        if (s.size() > 2 && s.compare(s.size() - 2, 2, " !") == 0) s.resize(s.size() - 2);
    return steps;
}

// An HRESULT as the trace lines give it ("%X").
inline std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", unsigned(hr));
    return text;
}

// The four cable texts of each terminal, terminal by terminal ("M03C:2 Cable from", ...).
inline std::vector<std::string> CableNames(const std::string& prefix, const std::vector<int>& terminals) {
    std::vector<std::string> names;
    for (int t : terminals)
        for (const char* text : {" Cable from", " Description", " Wire-No.", " Cable Name"})
            names.push_back(prefix + "C:" + std::to_string(t) + text);
    return names;
}

// The twelve values of a binary channel (switch amplifiers, valve driver, binary outputs) in
// table order, the channel number left off.
inline const std::vector<std::string> kBinaryChannelValues = {
    "TagNo. K",     "A-Mode Ch",      "F-Mode Ch",    "Simulation Status Ch", "Fail Safe Status Ch", "Simulation Ch",
    "Fail Safe Ch", "Input Logic Ch", "LFD Channel ", "Delay On Ch",          "Delay Off Ch",        "Contact Mode Ch"};

// The names of every channel from 1 to n, channel by channel.
template <class NamesOf>
std::vector<std::string> ChannelByChannel(int n, NamesOf namesOf) {
    std::vector<std::string> all;
    for (int c = 1; c <= n; ++c) {
        const std::vector<std::string> channel = namesOf(c);
        all.insert(all.end(), channel.begin(), channel.end());
    }
    return all;
}

// The journal's steps over a fixture with the fake store, and the trace lines.
template <class Fixture>
class Journaled : public Fixture {
protected:
    // The steps of the calls of the methods given (all: none given), from the first naming
    // `from` on (all: empty).
    std::vector<std::string> Steps(std::initializer_list<const char*> methods = {}, const std::string& from = {}) const {
        std::vector<std::string> steps;
        bool started = from.empty();
        const auto journal = this->Store().Calls();
        for (const StoreCall& call : journal.All()) {
            if (!started && std::find(call.names.begin(), call.names.end(), from) == call.names.end()) continue;
            started = true;
            if (methods.size() != 0 &&
                std::find_if(methods.begin(), methods.end(), [&](const char* m) { return call.method == m; }) ==
                    methods.end())
                continue;
            steps.push_back(StepOf(call));
        }
        return steps;
    }
    // What a full write of `m` sends after the module group `moduleGroup`.
    template <class M>
    std::vector<std::string> FullWriteAfterGroups(M& m, const std::string& moduleGroup) {
        this->Store().ClearJournal();
        EXPECT_EQ(m.DTMWriteModul(this->InstanceId(), this->Context()), S_OK);
        return Steps({"WriteParameterInfo", "WriteList"}, moduleGroup);
    }
    // The trace lines that begin with `prefix`, each after its level.
    std::vector<std::string> Traces(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& [level, line] : traces.lines)
            if (line.rfind(prefix, 0) == 0) out.push_back(std::to_string(level) + " " + line);
        return out;
    }
    modultest::TraceLines traces;
};

}  // namespace storesteps
