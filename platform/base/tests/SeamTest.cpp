/*
 * Drives a Seam, a slot for a replaceable service, through scripted steps and compares its state
 * after each one. A case lists Install calls and the opening and closing of ScopedInstall objects;
 * one-letter names stand for the services, so a whole expected state fits in a few characters. One
 * parameterized test plays every case on a slot with or without a default, and a death test covers
 * the slot that has nothing to answer.
 */
#include "platform/base/Seam.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace plat {
namespace {

class IService {
public:
    virtual ~IService() = default;
    virtual char Name() const = 0;
};

class Service : public IService {
public:
    explicit Service(char name) : m_name(name) {}
    char Name() const override { return m_name; }

private:
    char m_name;
};

// The slot works with plain pointers, so the services are globals that outlive every slot. 'd' is
// reachable through Fallback() alone and marks the default in the tables.
Service g_a('a'), g_b('b'), g_fallback('d');
IService& Fallback() { return g_fallback; }

IService* ServiceOf(char name) {
    switch (name) {
        case 'a': return &g_a;
        case 'b': return &g_b;
        default: return nullptr;  // '-': none
    }
}

char NameOf(const IService* service) { return service != nullptr ? service->Name() : '-'; }

// One step on a slot and what is seen after it: the service installed ('-': none), the one
// Get() answers ('?': not asked, the slot has no default) and, for Install, its answer.
struct Step {
    char op;       // 'i' Install, 's' open a ScopedInstall, 'e' end the innermost scope
    char service;  // for 'i' and 's': 'a', 'b' or '-' (nullptr)
    char installed;
    char got;
    char replaced;  // for 'i': the service Install answered
};

struct Case {
    const char* name;
    bool withDefault;
    std::vector<Step> steps;
};

// Installed and got differ when the slot is empty but has a default: '-' against 'd'. A scope puts
// back what it found when it opened, so in the last case its end brings back "nothing" and also
// discards the 'a' installed in between.
const Case kCases[] = {
    {"InstallAnswersTheServiceItReplaces",
     true,
     {{'i', 'a', 'a', 'a', '-'}, {'i', 'b', 'b', 'b', 'a'}, {'i', '-', '-', 'd', 'b'}}},
    {"ScopesNestAndRestoreInReverseOrder",
     true,
     {{'s', 'a', 'a', 'a', 0}, {'s', 'b', 'b', 'b', 0}, {'e', 0, 'a', 'a', 0}, {'e', 0, '-', 'd', 0}}},
    {"AScopeRestoresAPlainInstallNotTheDefault",
     true,
     {{'i', 'a', 'a', 'a', '-'}, {'s', 'b', 'b', 'b', 0}, {'e', 0, 'a', 'a', 0}, {'i', '-', '-', 'd', 'a'}}},
    {"AScopeOfNothingUncoversTheDefault",
     true,
     {{'i', 'a', 'a', 'a', '-'}, {'s', '-', '-', 'd', 0}, {'e', 0, 'a', 'a', 0}, {'i', '-', '-', 'd', 'a'}}},
    {"WithoutADefaultNothingIsInstalledAtFirst",
     false,
     {{'s', 'b', 'b', 'b', 0}, {'i', 'a', 'a', 'a', 'b'}, {'e', 0, '-', '?', 0}}},
};

class SeamTest : public ::testing::TestWithParam<Case> {};

TEST_P(SeamTest, InstallAndScopedInstall) {
    const Case& c = GetParam();
    Seam<IService> withDefault{&Fallback};
    Seam<IService> without;
    Seam<IService>& seam = c.withDefault ? withDefault : without;
    EXPECT_EQ(seam.HasDefault(), c.withDefault);
    EXPECT_EQ(seam.Installed(), nullptr);
    // Each scope sits behind a unique_ptr so that a step can end it at a chosen moment; pop_back
    // ends the innermost one first.
    std::vector<std::unique_ptr<ScopedInstall<IService>>> scopes;
    for (size_t i = 0; i < c.steps.size(); ++i) {
        const Step& step = c.steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1));
        if (step.op == 'i') {
            EXPECT_EQ(NameOf(seam.Install(ServiceOf(step.service))), step.replaced);
        } else if (step.op == 's') {
            scopes.push_back(std::make_unique<ScopedInstall<IService>>(seam, ServiceOf(step.service)));
        } else {
            scopes.pop_back();
        }
        EXPECT_EQ(NameOf(seam.Installed()), step.installed);
        // Get() on an empty slot without a default aborts, so such steps are marked '?' and skip
        // the question.
        if (step.got != '?') {
            EXPECT_EQ(seam.Get().Name(), step.got);
        }
    }
    // Open scopes must end before the slot is emptied, since ending one installs its saved service
    // again.
    scopes.clear();
    seam.Install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Seam, SeamTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(SeamDeathTest, AskingASlotWithoutDefaultAndNothingInstalledAborts) {
    Seam<IService> without;
    // The call runs in a child process, and the text is matched against what that process writes
    // to stderr.
    EXPECT_DEATH(without.Get(), "without a default");
}

}  // namespace
}  // namespace plat
