/*
 * Scans the scripted rules in the order they were added, counting and answering in one pass.
 */
#include "testing/CallScript.h"

#include <algorithm>

namespace qz::testing {

std::optional<HRESULT> AnswerScript::Match(std::string_view method, const std::vector<std::string>& keys) {
    std::optional<HRESULT> answer;
    for (Rule& rule : m_rules) {
        const ScriptedAnswer& a = rule.answer;
        if (!a.method.empty() && a.method != method) continue;
        if (!a.key.empty() && std::find(keys.begin(), keys.end(), a.key) == keys.end()) continue;
        // Counting goes on after an answer is found, so later rules keep their nth right.
        ++rule.seen;
        if (!answer && (a.nth == 0 || a.nth == rule.seen)) answer = a.hr;
    }
    return answer;
}

}  // namespace qz::testing
