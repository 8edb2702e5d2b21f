// Every member of every module class through every form that carries it, driven by the kinds'
// own tables: for each code of the simulator's demo plant and every variant its kinds list, each
// number parameter (store and file-only) of the kind is given its domain's bounds, a typical value,
// the fields' own extremes, values just outside and, for reals, NaN and the infinities. A value
// the domain holds comes back identical through the data sections, the store, the station file,
// the module file and the text record of both layouts; any other value is refused by each of them the way it
// refuses (the section and the store keep the member, the file loads the key's default, the text
// import names the field), or clamped where the member's rule clamps. A new kind is covered by its
// tables alone.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "model/MirexFileKinds.h"
#include "model/ModFile.h"
#include "model/ModulFactory.h"
#include "model/ModulList.h"
#include "model/ProfileFile.h"
#include "model/tests/StationFileTestSupport.h"
#include "modules/analog/OutputIsolator.h"
#include "modules/analog/Transmitter.h"
#include "modules/binary/CModulBinOut.h"
#include "modules/counter/CModulCounter.h"
#include "modules/family/FamilyModul.h"
#include "modules/family/TextRecord.h"
#include "modules/temperature/CModulTemp.h"
#include "modules/tests/SwitchAmpTestSupport.h"
#include "tools/stationSim/StationSim.h"

namespace {

using modules::CFamilyModul;
using modules::MemberDomain;
using modules::OutOfRange;
using modules::ParamSpec;

// The forms a member takes besides the module.
enum class Form { Section, Store, File, ModuleFile, Text0, Text2 };

// A member a form carries only in part: the bits of it that come back (0: none, what comes back
// is the form's own). The voltage converter's "Module Options" keeps the temperature scale (bit
// 2) in the store, but its data sections send it and bring it back as 0; the counter's read of
// the store takes the mode read as its "Runswap Last Mode".
struct PartlyCarried {
    int thousands;  // the type code's first digit
    int digit;      // and its last
    UINT paramId;
    Form form;
    int bits;
};
constexpr PartlyCarried kPartlyCarried[] = {{5, 6, 63597, Form::Section, 0x08}, {1, 3, 63617, Form::Store, 0}};
int CarriedBits(int code, UINT paramId, Form form) {
    for (const PartlyCarried& p : kPartlyCarried)
        if (code / 1000 == p.thousands && code % 10 == p.digit && p.paramId == paramId && p.form == form) return p.bits;
    return -1;
}
constexpr Form kForms[] = {Form::Section, Form::Store, Form::File, Form::ModuleFile, Form::Text0, Form::Text2};
const char* NameOf(Form form) {
    switch (form) {
        case Form::Section: return "data sections";
        case Form::Store: return "store";
        case Form::File: return "station file";
        case Form::ModuleFile: return "module file";
        case Form::Text0: return "text record, layout 0";
        case Form::Text2: return "text record, layout 2";
    }
    return "?";
}

// A typical value of the domain: the one between its bounds, on its grid; a whole number where the
// domain has no grid (a current the section carries in 1/625 mA).
double Typical(const MemberDomain& domain) {
    const double middle = (domain.min + domain.max) / 2;
    return domain.Kept(domain.scale > 0 ? middle : std::round(middle));
}

// The values a member is tried with: its domain's bounds and a value between, the fields' own
// extremes, a step outside each bound and, for a real member, NaN and the infinities.
std::vector<double> TrialValues(const MemberDomain& domain, bool real) {
    const double step = domain.scale > 0 ? 1 / domain.scale : 1;
    std::vector<double> values = {domain.min, domain.max, Typical(domain),
                                  0x7FFF, 0xFFFF, 0x7FFFFFFF, -2147483648.0,
                                  domain.min - step, domain.max + step};
    if (real) {
        values.push_back(0x7FFF / 100.0);
        values.push_back(0x7FFFFFFF / 1000.0);
        values.push_back(std::numeric_limits<double>::quiet_NaN());
        values.push_back(HUGE_VAL);
        values.push_back(-HUGE_VAL);
    }
    std::vector<double> out;
    for (double v : values) {
        // A whole-number member is set through int: a trial must lie within int.
        if (!real && !(v >= INT_MIN && v <= INT_MAX)) continue;
        if (std::none_of(out.begin(), out.end(), [v](double o) { return o == v || (o != o && v != v); }))
            out.push_back(v);
    }
    return out;
}

std::string Text(double v) {
    std::ostringstream s;
    s.precision(17);
    s << v;
    return s.str();
}

bool Same(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// The kinds of the long round trip are tried in this many parts (TEST_P below), which CTest runs
// on several cores (modules_tests is sharded).
constexpr int kParts = 6;

class MemberDomainRoundTripTest : public switchamp::SwitchAmpFixture {
protected:
    // The files of the forms go to memory where the machine has it: each form's save writes,
    // syncs and renames a file, thousands of times in a run.
    filetest::TempDir dir{filetest::TempDir::InMemory()};
    CProfileFile profile;
    plat::ScopedInstall<CProfileFile> installProfile{model::g_profileFile, profile};

    // The codes to try: the demo plant's modules and every variant their kinds list.
    static std::vector<int> Codes() {
        std::set<int> codes;
        for (const stationsim::StationSpec& station : stationsim::Simulator::DemoPlant())
            for (const stationsim::ModuleSpec& m : station.modules) codes.insert(m.typeCode);
        return {codes.begin(), codes.end()};
    }

    std::unique_ptr<CModul> Fresh(int code) {
        std::unique_ptr<CModul> m(model::BuildModul(code));
        if (m != nullptr) m->SetSlot(5);
        return m;
    }

    // The member's value after `form` took it from `source` into `target`; `refused` is set when
    // the form said so (the text import's problem).
    void Carry(Form form, CModul& source, CModul& target, bool& refused) {
        refused = false;
        switch (form) {
            case Form::Section:
                for (int s = 0; s < source.GetSectionCount(); ++s)
                    ASSERT_EQ(switchamp::Decode(target, s, switchamp::Encoded(source, s)), S_OK) << "section " << s;
                break;
            case Form::Store:
                Store().ClearJournal();
                ASSERT_EQ(source.DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
                ASSERT_EQ(target.DTMReadModulFromDatabase(InstanceId(), Context(), source.GetParameterPrefix(), 0), S_OK);
                break;
            case Form::File: {
                const std::string path = dir / "m.rsx";
                std::remove(path.c_str());
                profile.SetFile(path.c_str());
                source.SaveToStationFile("MODUL5");
                ASSERT_TRUE(profile.SaveFile());
                profile.SetFile(path.c_str());
                target.LoadFromStationFile("MODUL5", 0);
                break;
            }
            case Form::ModuleFile: {
                // The module file a user saves and loads from the module's dialog: the same keys
                // under the kind's own section, loaded in place.
                const std::string path = dir / "m.mod";
                std::remove(path.c_str());
                profile.SetFile(path.c_str());
                source.SaveCommonToStationFile(model::GetModulFileInfo(source.GetTyp()).m_strSection);
                ASSERT_TRUE(profile.SaveFile());
                profile.SetFile(path.c_str());
                CString section;
                ASSERT_TRUE(model::CheckModulFile(profile, target.GetTyp(), nullptr, &section));
                model::LoadModulFileKeepingPlace(target, section);
                break;
            }
            case Form::Text0:
            case Form::Text2: {
                const int layout = form == Form::Text0 ? 0 : 2;
                const std::string record = switchamp::ExportedRecord(source, dir / "record.txt", layout);
                CModFile file((dir / "unused.txt").c_str(), CModFile::modeCreate | CModFile::modeReadWrite, ';');
                CString buffer(record.substr(record.find(';') + 1).c_str());
                target.ImportFromTextFile(&file, buffer, layout, nullptr);
                refused = !target.GetImportProblem().IsEmpty();
                break;
            }
        }
    }

    // One member of a kind: its parameter, the data channel tried (the last one: its place in
    // every form depends on the channels before it; 0 for a module parameter) and whether the
    // store keeps it.
    template <class Ch>
    struct Member {
        const ParamSpec<Ch>* p;
        int d;
        bool inStore;
        std::map<Form, bool> carried;
        // The forms that show the member in a place of its own (a key, a text field, a store
        // parameter), so that a value outside its domain can be refused there; a member a form
        // keeps only inside another member's word (a status byte in a status word) is not.
        std::set<Form> own;
        double fileDefault = 0;
        std::string name;
    };

    template <class Ch>
    static double ValueOf(CModul& m, const Member<Ch>& member) {
        auto& family = dynamic_cast<CFamilyModul<Ch>&>(m);
        return modules::ParamNumber(*member.p, m, family.DataChannels(), member.d);
    }
    template <class Ch>
    static void SetValue(CModul& m, const Member<Ch>& member, double v) {
        auto& family = dynamic_cast<CFamilyModul<Ch>&>(m);
        modules::SetParamNumber(*member.p, m, family.DataChannels(), member.d, v);
    }
    // Whether the kind's rule over a channel's settings holds for the member's channel.
    template <class Ch>
    static bool RuleHolds(CModul& m, const Member<Ch>& member) {
        auto& family = dynamic_cast<CFamilyModul<Ch>&>(m);
        const auto& rule = family.GetKind().channelRule;
        if (rule.holds == nullptr || member.p->scope == modules::ParamScope::Module) return true;
        return rule.holds(family.DataChannels()[size_t(member.d)]);
    }

    // A module of the code with every member set to the value `valueOf` gives it.
    template <class Ch, class ValueOfMember>
    std::unique_ptr<CModul> Filled(int code, std::vector<Member<Ch>>& members, ValueOfMember valueOf) {
        auto m = Fresh(code);
        for (Member<Ch>& member : members) SetValue(*m, member, valueOf(member));
        return m;
    }

    // Which forms carry which member: what a new module takes differs between modules whose
    // members all hold their domain's minimum, maximum or middle.
    template <class Ch>
    void FindCarried(int code, std::vector<Member<Ch>>& members) {
        std::vector<std::unique_ptr<CModul>> sources;
        sources.push_back(Filled(code, members, [](const Member<Ch>& m) { return m.p->Domain().min; }));
        sources.push_back(Filled(code, members, [](const Member<Ch>& m) { return m.p->Domain().max; }));
        sources.push_back(Filled(code, members, [](const Member<Ch>& m) { return Typical(m.p->Domain()); }));
        for (Form form : kForms) {
            std::vector<std::vector<double>> seen(members.size());
            for (auto& source : sources) {
                auto target = Fresh(code);
                bool refused = false;
                Carry(form, *source, *target, refused);
                for (size_t k = 0; k < members.size(); ++k) seen[k].push_back(ValueOf(*target, members[k]));
            }
            for (size_t k = 0; k < members.size(); ++k) {
                const bool differs = std::any_of(seen[k].begin(), seen[k].end(),
                                                 [&](double v) { return !Same(v, seen[k][0]); });
                members[k].carried[form] = differs && (form != Form::Store || members[k].inStore);
            }
        }
        // A module file holds the station file's keys of the module; a form that gives the member
        // a place of its own must carry it where any form does (a dropped field would otherwise
        // look like one the form never had; a variant may fix a member for every form).
        for (const Member<Ch>& member : members) {
            EXPECT_EQ(member.carried.at(Form::ModuleFile), member.carried.at(Form::File)) << code << " " << member.name;
            const bool held = std::any_of(member.carried.begin(), member.carried.end(), [](const auto& c) { return c.second; });
            for (Form form : member.own)
                EXPECT_TRUE(!held || member.carried.at(form)) << code << " " << member.name << " has a place of its own in "
                                                              << NameOf(form) << " but does not come back through it";
        }
        filetest::WriteBytes(dir / "empty.rsx", "[MODUL5]\r\n");
        profile.SetFile((dir / "empty.rsx").c_str());
        auto empty = Fresh(code);
        empty->LoadFromStationFile("MODUL5", 0);
        for (Member<Ch>& member : members) member.fileDefault = ValueOf(*empty, member);
    }

    // Every form from `source` into a new module: each member in `expectIdentical` must come back
    // as the source holds it; `refusedMember` (when set) is held outside its domain and must be
    // refused. The problems found, one per line.
    template <class Ch>
    std::string Check(int code, CModul& source, std::vector<Member<Ch>>& members, const Member<Ch>* refusedMember) {
        std::string problems;
        for (Form form : kForms) {
            if (refusedMember != nullptr &&
                (form == Form::Section || !refusedMember->carried.at(form) || refusedMember->own.count(form) == 0))
                continue;
            auto target = Fresh(code);
            std::vector<double> before;
            for (const Member<Ch>& member : members) before.push_back(ValueOf(*target, member));
            bool refused = false;
            Carry(form, source, *target, refused);
            for (size_t k = 0; k < members.size(); ++k) {
                const Member<Ch>& member = members[k];
                if (!member.carried.at(form)) continue;
                const double held = ValueOf(source, member);
                const double got = ValueOf(*target, member);
                bool ok = true;
                if (&member == refusedMember) {
                    const MemberDomain domain = member.p->Domain();
                    const double clamped = domain.Kept(std::clamp(held, domain.min, domain.max));
                    const bool clamps = member.p->outOfRange == OutOfRange::Clamp && !std::isnan(held);
                    switch (form) {
                        case Form::Store: ok = Same(got, before[k]) || (clamps && Same(got, clamped)); break;
                        case Form::File:
                        case Form::ModuleFile:
                            ok = Same(got, member.fileDefault) || (clamps && Same(got, clamped));
                            break;
                        // A record that cannot hold the value (a NaN written as a whole number)
                        // must at least leave the member as it was.
                        default: ok = refused || Same(got, before[k]); break;
                    }
                } else if (refusedMember == nullptr) {
                    const int bits = CarriedBits(code, member.p->nameId, form);
                    ok = !refused && (bits == 0 || Same(got, bits < 0 ? held : double(int(held) & bits)));
                }
                if (!ok)
                    problems += std::string(NameOf(form)) + ": " + member.name + (&member == refusedMember ? " outside," : "") +
                                " held " + Text(held) + " came back " + Text(got) + (refused ? " (refused)" : "") + "\n";
            }
        }
        return problems;
    }

    template <class Ch>
    std::string TryMembers(int code, std::vector<Member<Ch>>& members) {
        FindCarried(code, members);
        std::string problems;
        // A channel whose settings break the kind's rule is refused as a whole: such a round says
        // nothing of identity.
        auto checkAllAtOnce = [&](CModul& source) {
            if (std::all_of(members.begin(), members.end(), [&](const Member<Ch>& m) { return RuleHolds(source, m); }))
                problems += Check(code, source, members, static_cast<const Member<Ch>*>(nullptr));
        };
        // Values every domain holds, all members at once: trial k of each member where its domain
        // holds it, else its minimum.
        std::vector<std::vector<double>> trials;
        size_t rounds = 0;
        for (const Member<Ch>& member : members) {
            trials.push_back(TrialValues(member.p->Domain(), member.p->vt == VT_R4 || member.p->vt == VT_R8));
            rounds = std::max(rounds, trials.back().size());
        }
        for (size_t round = 0; round < rounds; ++round) {
            auto source = Fresh(code);
            for (size_t k = 0; k < members.size(); ++k) {
                const MemberDomain domain = members[k].p->Domain();
                double v = round < trials[k].size() ? trials[k][round] : domain.min;
                double taken = v;
                if (!domain.Take(taken) || !Same(taken, v)) v = domain.min;
                SetValue(*source, members[k], v);
            }
            checkAllAtOnce(*source);
        }
        // Every member a value of its own within its domain, so that two members of one domain
        // taken for each other do not come back looking right.
        {
            auto source = Filled(code, members, [&](const Member<Ch>& member) {
                const MemberDomain domain = member.p->Domain();
                const double share = double(&member - members.data() + 1) / double(members.size() + 1);
                const double between = domain.min + (domain.max - domain.min) * share;
                return domain.Kept(domain.scale > 0 ? between : std::round(between));
            });
            checkAllAtOnce(*source);
        }
        // Values outside a domain, one member at a time, the others at their minimum.
        for (const Member<Ch>& member : members) {
            for (double v : trials[size_t(&member - members.data())]) {
                auto source = Filled(code, members, [](const Member<Ch>& m) { return m.p->Domain().min; });
                SetValue(*source, member, v);
                const double held = ValueOf(*source, member);
                double taken = held;
                if (member.p->Domain().Take(taken) && Same(taken, held)) continue;
                problems += Check(code, *source, members, &member);
            }
        }
        return problems;
    }

    // Every member of the code's kind, unless a code of the same class with the same tables was
    // tried (each class once: the group variants share their tables but not their defaults).
    template <class Ch>
    bool TryKind(int code, std::set<std::vector<const void*>>& kinds, std::string& problems, int part) {
        auto probe = Fresh(code);
        auto* family = dynamic_cast<CFamilyModul<Ch>*>(probe.get());
        if (family == nullptr) return false;
        const auto& kind = family->GetKind();
        const std::vector<const void*> tables = {&kind, kind.params.data(), kind.fileOnlyParams.data(), kind.fileKeys.data(),
                                                 kind.textLayout0.data(), kind.textLayout2.data(),
                                                 kind.channelFields.data(), kind.sections.data(),
                                                 kind.moduleFields.data(), kind.dataOrder.data()};
        if (!kinds.insert(tables).second) return true;
        // The kinds are tried in parts that run side by side: this part tries every kParts-th.
        if (int(kinds.size() - 1) % kParts != part) return true;
        const int last = int(family->DataChannels().size()) - 1;
        std::vector<Member<Ch>> members;
        // Every number member of the kind.
        auto add = [&](const ParamSpec<Ch>& p, bool inStore) {
            if (p.vt == VT_BSTR || p.readOnly) return;
            const int d = p.scope == modules::ParamScope::Module ? 0 : last;
            std::string name = LoadTextOf(p.nameId);
            if (name.empty()) name = "#" + std::to_string(p.nameId);
            std::set<Form> own;
            if (inStore) own.insert(Form::Store);
            for (const modules::FileKeySpec& key : kind.fileKeys)
                if (key.paramId == p.nameId || (key.value == modules::FileValue::StatusWord && key.flagParamId == p.nameId))
                    own.insert({Form::File, Form::ModuleFile});
            for (const auto& [form, runs] : {std::pair{Form::Text0, kind.textLayout0}, std::pair{Form::Text2, kind.textLayout2}})
                // A parameter field, or a fixed field (delays, LFD, fail-safe ...), of the member's channel.
                modules::detail::ForEachTextField(runs, last + 1, [&](modules::TextField field, int channel, UINT paramId) {
                    const UINT id = field == modules::TextField::Param ? paramId : modules::LimitsOfTextField(field, 0).paramId;
                    if (channel == d && id == p.nameId) own.insert(form);
                });
            members.push_back(Member<Ch>{&p, d, inStore, {}, own, 0, name + " [" + std::to_string(d) + "]"});
        };
        for (const ParamSpec<Ch>& p : kind.params) add(p, true);
        for (const ParamSpec<Ch>& p : kind.fileOnlyParams) add(p, false);
        problems += TryMembers(code, members);
        return true;
    }

    static std::string LoadTextOf(UINT id) { return modules::LoadText(id).Str(); }

    // The kind's variant codes, for the codes' kinds.
    template <class Ch>
    static void AddVariants(CModul& m, std::set<int>& codes) {
        if (auto* family = dynamic_cast<CFamilyModul<Ch>*>(&m))
            for (const modules::VariantRow& row : family->GetKind().variants)
                if (row.code != modules::kAnyOtherCode) codes.insert(row.code);
    }
};

#define QZ_CHANNEL_CLASSES(X) \
    X(CBinChannel) X(CAdvBinChannel) X(CAdvAnalogChannel) X(CCurrentOutputChannel) X(CTransmitterChannel) \
    X(CThermoChannel) X(CThermoSpgChannel)

// Each part takes its share of the kinds (TryKind); all parts together try every kind once.
class MemberDomainRoundTripPartTest : public MemberDomainRoundTripTest, public ::testing::WithParamInterface<int> {};

TEST_P(MemberDomainRoundTripPartTest, EveryMemberComesBackOrIsRefusedOnEveryForm) {
    std::set<int> codes;
    for (int code : Codes()) {
        codes.insert(code);
        auto m = Fresh(code);
        ASSERT_NE(m, nullptr) << code;
#define QZ_ADD(CH) AddVariants<CH>(*m, codes);
        QZ_CHANNEL_CLASSES(QZ_ADD)
#undef QZ_ADD
    }
    std::set<std::vector<const void*>> kinds;
    for (int code : codes) {
        SCOPED_TRACE(code);
        std::string problems;
        bool known = false;
#define QZ_TRY(CH) known = known || TryKind<CH>(code, kinds, problems, GetParam());
        QZ_CHANNEL_CLASSES(QZ_TRY)
#undef QZ_TRY
        EXPECT_TRUE(known) << "code " << code << " is no module family this test knows";
        EXPECT_EQ(problems, "") << "code " << code;
    }
    // Every part sees every kind: at least one kind per part, so that no part passes empty.
    EXPECT_GE(int(kinds.size()), kParts);
}
INSTANTIATE_TEST_SUITE_P(Kinds, MemberDomainRoundTripPartTest, ::testing::Range(0, kParts));

// The members every module class keeps in its section 0 (the active bit, the Runswap marks, the
// Modbus mapping offsets), through the station file and the module file of every class: a value
// of the domain comes back, any other loads the key's default and is traced.
TEST_F(MemberDomainRoundTripTest, TheCommonMembersComeBackOrLoadTheirDefaultsOnEveryClass) {
    struct Common {
        const char* key;
        long max;
        long def;
        bool inModuleFile;  // the module file keeps the station's mapping offsets
        long (*get)(const CModul&);
    };
    const Common commons[] = {
        {"Active", 1, 1, true, [](const CModul& m) { return long(m.IsActive()); }},
        {"Runswap Status Delete", 1, 0, true, [](const CModul& m) { return long(m.GetRunswapStatus() & 0xFF); }},
        {"Runswap Status Insert", 1, 0, true, [](const CModul& m) { return long(m.GetRunswapStatus() >> 8); }},
        {"Map Offset Out", 0xFFFF, 0, false, [](const CModul& m) { return long(m.GetModbusAdressOut()); }},
        {"Map Offset In", 0xFFFF, 0, false, [](const CModul& m) { return long(m.GetMapOffsetIn()); }},
    };
    for (int code : Codes()) {
        auto source = Fresh(code);
        ASSERT_NE(source, nullptr) << code;
        if (CModulList::IsCommUnit(source.get())) continue;  // the comm unit's keys have their own table
        const CString section = model::GetModulFileInfo(code).m_strSection;
        for (const Common& c : commons) {
            for (const bool moduleFile : {false, true}) {
                if (moduleFile && !c.inModuleFile) continue;
                const std::string path = dir / (moduleFile ? "m.mod" : "m.rsx");
                std::remove(path.c_str());
                profile.SetFile(path.c_str());
                source->SaveCommonToStationFile(moduleFile ? section : CString("MODUL5"));
                ASSERT_TRUE(profile.SaveFile());
                const std::string saved = filetest::ReadBytes(path);
                const size_t at = saved.find(std::string("\r\n") + c.key + "=");
                ASSERT_NE(at, std::string::npos) << c.key;
                const size_t valueAt = at + 3 + std::strlen(c.key);
                const size_t end = saved.find("\r\n", valueAt);
                for (const std::string& text : {std::string("0"), std::to_string(c.max), std::string("-1"),
                                                std::to_string(c.max + 1), std::string("4294967295"), std::string("x")}) {
                    SCOPED_TRACE(std::to_string(code) + (moduleFile ? " module file " : " station file ") + c.key + "=" + text);
                    filetest::WriteBytes(path, saved.substr(0, valueAt) + text + saved.substr(end));
                    traces.lines.clear();
                    auto target = Fresh(code);
                    profile.SetFile(path.c_str());
                    if (moduleFile) {
                        CString found;
                        ASSERT_TRUE(model::CheckModulFile(profile, code, nullptr, &found));
                        model::LoadModulFileKeepingPlace(*target, found);
                    } else {
                        target->LoadCommonFromStationFile("MODUL5", 0);
                    }
                    const bool held = text != "x" && std::stol(text) >= 0 && std::stol(text) <= c.max;
                    EXPECT_EQ(c.get(*target), held ? std::stol(text) : c.def);
                    bool traced = false;
                    for (const auto& [level, line] : traces.lines) traced = traced || line.find(c.key) != std::string::npos;
                    EXPECT_EQ(traced, !held);
                }
            }
        }
    }
}

// ---- the values that were lost --------------------------------------------------------------------

// Every form of a module the test knows: into a new module of the code, through `form`.
class LostValuesTest : public MemberDomainRoundTripTest {
protected:
    std::unique_ptr<CModul> Through(Form form, CModul& source, bool& refused) {
        auto target = Fresh(model::ModulCodeFromDevice(source));
        Carry(form, source, *target, refused);
        return target;
    }
    static _variant_t Single(float value) {
        _variant_t v;
        v.vt = VT_R4;
        v.fltVal = value;
        return v;
    }
    std::string Traced() const {
        std::string all;
        for (const auto& [level, line] : traces.lines) all += line;
        return all;
    }
};

// The counter's pre-divider (code 0 to 65534: the divider 1 to 65535) and LFD delay (a 16-bit
// word) beyond 32767: the section carries them; the store keeps them whole (VT_I4 beyond 16 bits),
// the station file and the text record take them.
TEST_F(LostValuesTest, CounterPreDividerAndLfdDelayBeyond32767ComeBackOnEveryForm) {
    for (int code : {1103, 1003}) {
        SCOPED_TRACE(code);
        auto source = Fresh(code);
        auto& counter = dynamic_cast<CModulCounter&>(*source);
        for (const auto& [preDivider, delay] : {std::pair{39999, 40000}, std::pair{65534, 65535}, std::pair{32768, 32768}}) {
            counter.SetPreDivider(preDivider);
            counter.GetChannel1()->SetLfdDelay(delay);
            for (Form form : kForms) {
                SCOPED_TRACE(NameOf(form));
                bool refused = false;
                auto back = Through(form, *source, refused);
                auto& got = dynamic_cast<CModulCounter&>(*back);
                EXPECT_FALSE(refused) << back->GetImportProblem().Str();
                EXPECT_EQ(got.GetPreDivider(), preDivider);
                EXPECT_EQ(got.GetChannel1()->GetLfdDelay(), delay);
            }
        }
        // A value beyond 16 bits is stored as VT_I4; one within as VT_I2, as before.
        counter.SetPreDivider(39999);
        counter.GetChannel1()->SetLfdDelay(10);
        ASSERT_EQ(source->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
        EXPECT_EQ(Store().Value(Id(), "M05Pre-Divider").value_or(_variant_t()).vt, VT_I4);
        EXPECT_EQ(Store().Value(Id(), "M05LFD Delay").value_or(_variant_t()).vt, VT_I2);
    }
    // "Pre-Divider=39999" as a file holds it; 65535 (a divider of 65536) is no pre-divider.
    filetest::WriteBytes(dir / "in.rsx", "[MODUL5]\r\nPre-Divider=39999\r\nLFD Delay=40000\r\n[MODUL6]\r\nPre-Divider=65535\r\n");
    profile.SetFile((dir / "in.rsx").c_str());
    auto loaded = Fresh(1103);
    loaded->LoadFromStationFile("MODUL5", 0);
    EXPECT_EQ(dynamic_cast<CModulCounter&>(*loaded).GetPreDivider(), 39999);
    EXPECT_EQ(dynamic_cast<CModulCounter&>(*loaded).GetChannel1()->GetLfdDelay(), 40000);
    traces.lines.clear();
    loaded->LoadFromStationFile("MODUL6", 0);
    EXPECT_EQ(dynamic_cast<CModulCounter&>(*loaded).GetPreDivider(), 0);
    EXPECT_NE(Traced().find("Pre-Divider=65535 out of range, 0 taken"), std::string::npos) << Traced();
}

// The binary fail-safe and simulation values are one bit of the device: 0 or 1 on every form. A
// store value of 200 is kept out (the section would send bit 0 of it, off), traced.
TEST_F(LostValuesTest, BinaryFailSafeAndSimulationValuesAreOffOrOnOnEveryForm) {
    auto source = Fresh(1102);
    ASSERT_EQ(source->DTMWriteModulInDatabase(nullptr, InstanceId(), Context(), 0, 0), S_OK);
    ASSERT_TRUE(Store().PutValue(Id(), "M05Fail Safe Ch1", Single(200.0f)));
    Store().PutValue(Id(), "M05Simulation Ch3", Single(0.5f));
    Store().PutValue(Id(), "M05Fail Safe Ch2", Single(1.0f));
    auto target = Fresh(1102);
    traces.lines.clear();
    ASSERT_EQ(target->DTMReadModulFromDatabase(InstanceId(), Context(), "M05", 0), S_OK);
    EXPECT_EQ(target->GetChannel(0)->GetFailSafeValue(), 0.0);
    EXPECT_EQ(target->GetChannel(2)->GetSimulationValue(), 0.0);
    EXPECT_EQ(target->GetChannel(1)->GetFailSafeValue(), 1.0);
    EXPECT_NE(Traced().find("M05Fail Safe Ch1 = 200 outside 0..1, kept 0"), std::string::npos) << Traced();
    EXPECT_NE(Traced().find("M05Simulation Ch3 = 0.5 outside 0..1, kept 0"), std::string::npos) << Traced();
    // What the store took survives every other form (the two-channel relay's record carries
    // the fail-safe values, the switch amplifier's does not).
    for (int code : {1102, 6101}) {
        auto source = Fresh(code);
        source->GetChannel(1)->SetFailSafeValue(1.0);
        for (Form form : kForms) {
            SCOPED_TRACE(NameOf(form));
            if (code == 1102 && (form == Form::Text0 || form == Form::Text2)) continue;
            bool refused = false;
            auto back = Through(form, *source, refused);
            EXPECT_FALSE(refused);
            EXPECT_EQ(back->GetChannel(1)->GetFailSafeValue(), 1.0);
        }
    }
}

// Bounds hold for the value as the store keeps it: 327.67 % (0x7FFF hundredths) is the VT_R4
// 327.670013 and comes back as 327.67; an upper range of 0x7FFFFFFF mHz is the float 2147483.75
// and comes back as it is.
TEST_F(LostValuesTest, BoundsHoldForTheValueAsEachFormKeepsIt) {
    struct Case {
        int code;
        double percent;
    };
    for (const Case& c : {Case{1103, 327.67}, Case{1103, -327.68}, Case{3102, 327.67}, Case{4101, -327.68},
                          Case{5101, 327.67}, Case{5105, -327.68}}) {
        SCOPED_TRACE(c.code);
        auto source = Fresh(c.code);
        CModul& m = *source;
        m.GetChannel(0)->SetFailSafeValue(c.percent);
        m.GetChannel(0)->SetSimulationValue(-c.percent);
        if (auto* counter = dynamic_cast<CModulCounter*>(&m)) {
            counter->GetChannel1()->SetFailSafeValue(c.percent);
            counter->GetChannel1()->SetSimulationValue(-c.percent == 327.68 ? 327.67 : -c.percent);
            counter->GetChannel1()->SetUpperRange(float(0x7FFFFFFF / 1000.0));
            counter->GetChannel1()->SetLowerRange(float(-2147483.648));
        }
        for (Form form : kForms) {
            SCOPED_TRACE(NameOf(form));
            bool refused = false;
            auto back = Through(form, m, refused);
            EXPECT_FALSE(refused) << back->GetImportProblem().Str();
            const bool text = form == Form::Text0 || form == Form::Text2;  // no percentages in a record
            if (auto* counter = dynamic_cast<CModulCounter*>(back.get())) {
                const auto* want = dynamic_cast<CModulCounter&>(m).GetChannel1();
                if (!text) {
                    EXPECT_EQ(counter->GetChannel1()->GetFailSafeValue(), want->GetFailSafeValue());
                    EXPECT_EQ(counter->GetChannel1()->GetSimulationValue(), want->GetSimulationValue());
                }
                EXPECT_EQ(counter->GetChannel1()->GetUpperRange(), 2147483.75f);
                EXPECT_EQ(counter->GetChannel1()->GetLowerRange(), want->GetLowerRange());
            } else if (!text) {
                EXPECT_EQ(back->GetChannel(0)->GetFailSafeValue(), c.percent);
            }
        }
    }
}

}  // namespace

// The fail-safe and simulation status keys of every class take what the section's status byte and
// "with status" bit hold: a status word beyond them (-1 once came back as 511) loads as a missing
// key does, traced; 511 itself is kept where the key holds a word.
TEST_F(MemberDomainRoundTripTest, StatusKeysBeyondTheStatusWordLoadTheirDefaults) {
    int keysSeen = 0;
    for (int code : Codes()) {
        auto source = Fresh(code);
        ASSERT_NE(source, nullptr) << code;
        const std::string path = dir / "m.rsx";
        std::remove(path.c_str());
        profile.SetFile(path.c_str());
        source->SaveToStationFile("MODUL5");
        ASSERT_TRUE(profile.SaveFile());
        const std::string saved = filetest::ReadBytes(path);
        // The key's value after a load of `text` in place of the saved value and a save.
        const auto loadSave = [&](size_t lineAt, size_t valueAt, size_t end, const std::string* text,
                                  const std::string& key) {
            filetest::WriteBytes(path, text != nullptr ? saved.substr(0, valueAt) + *text + saved.substr(end)
                                                       : saved.substr(0, lineAt) + saved.substr(end));
            traces.lines.clear();
            auto target = Fresh(code);
            profile.SetFile(path.c_str());
            target->LoadFromStationFile("MODUL5", 0);
            const std::string again = dir / "again.rsx";
            std::remove(again.c_str());
            profile.SetFile(again.c_str());
            target->SaveToStationFile("MODUL5");
            EXPECT_TRUE(profile.SaveFile());
            const std::string back = filetest::ReadBytes(again);
            const size_t at = back.find("\r\n" + key + "=");
            if (at == std::string::npos) return std::string("(no key)");
            const size_t from = at + 3 + key.size();
            return back.substr(from, back.find("\r\n", from) - from);
        };
        for (size_t at = saved.find("\r\n"); at != std::string::npos; at = saved.find("\r\n", at + 2)) {
            const size_t eq = saved.find('=', at);
            const size_t end = saved.find("\r\n", at + 2);
            if (eq == std::string::npos || end == std::string::npos || eq > end) continue;
            const std::string key = saved.substr(at + 2, eq - at - 2);
            if (key.rfind("Fail Safe Status", 0) != 0 && key.rfind("Simulation Status", 0) != 0) continue;
            ++keysSeen;
            const std::string missing = loadSave(at + 2, eq + 1, end + 2, nullptr, key);
            for (const std::string text : {"-1", "512", "65535", "4294967295"}) {
                SCOPED_TRACE(std::to_string(code) + " " + key + "=" + text);
                EXPECT_EQ(loadSave(at, eq + 1, end, &text, key), missing);
                bool traced = false;
                for (const auto& [level, line] : traces.lines) traced = traced || line.find(key) != std::string::npos;
                EXPECT_TRUE(traced);
            }
        }
    }
    EXPECT_GT(keysSeen, 0);
}

// The macros above are this file's own.
#undef QZ_CHANNEL_CLASSES
