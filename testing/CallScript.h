// Test support shared by the fakes of the test frame: scripted answers chosen by method, key and
// call number, and the journal of the calls a fake received.
#pragma once

#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ComError.h"

namespace qz::testing {

// One scripted answer: the calls of `method` (every method when empty) that name `key` (any
// key when empty) answer `hr`; only the nth of those calls (counted from 1), or every one when
// nth is 0. A failure code replaces the call (nothing changes); a success code is returned in
// place of the call's own S_OK after the call has done its work.
struct ScriptedAnswer {
    std::string method;
    std::string key;
    int nth = 0;
    HRESULT hr = E_FAIL;
};

class AnswerScript {
public:
    void Add(ScriptedAnswer answer) { m_rules.push_back({std::move(answer), 0}); }
    void Clear() { m_rules.clear(); }

    // Counts the call for every rule whose method and key match (one of `keys`; a call without
    // keys matches only rules without a key) and returns the answer of the first rule that fires.
    std::optional<HRESULT> Match(std::string_view method, const std::vector<std::string>& keys);

private:
    struct Rule {
        ScriptedAnswer answer;
        int seen;
    };
    std::vector<Rule> m_rules;
};

// The calls a fake received, in order. Call has a `method` member and a Text() line.
template <class Call>
class Journal {
public:
    void Add(Call call) { m_calls.push_back(std::move(call)); }
    void Clear() { m_calls.clear(); }
    const std::vector<Call>& All() const { return m_calls; }

    // The calls of one method.
    std::vector<Call> Of(std::string_view method) const {
        std::vector<Call> out;
        for (const Call& c : m_calls)
            if (c.method == method) out.push_back(c);
        return out;
    }
    size_t Count(std::string_view method) const { return Of(method).size(); }

    // One text line per call; with a method, the lines of that method only.
    std::vector<std::string> Lines(std::string_view method = {}) const {
        std::vector<std::string> out;
        for (const Call& c : m_calls)
            if (method.empty() || c.method == method) out.push_back(c.Text());
        return out;
    }

private:
    std::vector<Call> m_calls;
};

// Runs one call of a fake and journals it with its result. prepare(call, keys) takes the
// arguments into the call and names the keys the script matches; a failure of it (a bad
// argument) is the result unless the script answers first. A scripted failure is the result
// without running body(call); a scripted success code replaces the S_OK of a body that
// succeeded. Exceptions become their HRESULT (E_OUTOFMEMORY for lack of memory).
template <class Call, class Prepare, class Body>
HRESULT RunCall(AnswerScript& script, Journal<Call>& journal, Call call, Prepare&& prepare, Body&& body) {
    HRESULT hr = S_OK;
    try {
        std::vector<std::string> keys;
        const HRESULT argHr = prepare(call, keys);
        const std::optional<HRESULT> scripted = script.Match(call.method, keys);
        if (scripted && FAILED(*scripted)) hr = *scripted;
        else if (FAILED(argHr)) hr = argHr;
        else {
            hr = body(call);
            if (scripted && hr == S_OK) hr = *scripted;
        }
    } catch (const _com_error& e) {
        hr = e.Error();
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    call.result = hr;
    journal.Add(std::move(call));
    return hr;
}

// The part every fake shares: its lock, its scripted answers and its journal. A fake guards
// its own state with the same lock.
template <class Call>
class CallRecorder {
public:
    Journal<Call> Calls() const {
        std::lock_guard lock(m_mutex);
        return m_journal;
    }
    std::vector<std::string> JournalLines(const std::string& method = {}) const {
        std::lock_guard lock(m_mutex);
        return m_journal.Lines(method);
    }
    void ClearJournal() {
        std::lock_guard lock(m_mutex);
        m_journal.Clear();
    }
    void ClearAnswers() {
        std::lock_guard lock(m_mutex);
        m_script.Clear();
    }

protected:
    void AddAnswer(ScriptedAnswer answer) {
        std::lock_guard lock(m_mutex);
        m_script.Add(std::move(answer));
    }
    // RunCall under the lock.
    template <class Prepare, class Body>
    HRESULT RunRecorded(Call call, Prepare&& prepare, Body&& body) {
        std::lock_guard lock(m_mutex);
        return RunCall(m_script, m_journal, std::move(call), prepare, body);
    }

    mutable std::recursive_mutex m_mutex;

private:
    AnswerScript m_script;
    Journal<Call> m_journal;
};

}  // namespace qz::testing
