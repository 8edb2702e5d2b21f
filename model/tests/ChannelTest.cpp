// Channel classes and the HART parameter record: what copy, assignment, comparison and reset
// do with each field, per class, from one table of fields per class part; status texts and
// signal percentages.

#include "model/AnalogChannel.h"
#include "model/Channel.h"
#include "model/HartParam.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// The overloads bring field values of different types to one text form, so a single table can hold
// them. Integers give plain digits.
std::string Text(int v) { return std::to_string(v); }
// Takes floats as well and prints six decimals, so 1.8 becomes 1.800000. Expected values of such
// fields therefore go through Text too, as in Text(1.8).
std::string Text(double v) { return std::to_string(v); }
// The quotes keep an empty string visible in a failure message.
std::string Text(const CString& s) { return '"' + s.Str() + '"'; }

// What the operations do with one field.
struct Rules {
    bool copied = true;    // the copy constructor takes the source's value (else: initial value)
    bool assigned = true;  // assignment takes the source's value (else: the target keeps its own)
    bool compared = true;  // IsEqual sees a difference
    bool reset = true;     // SetDefaults restores the initial value (else: the value stays)
};
// An ordinary setting: it follows the source in copy and assignment, counts in comparison and goes
// back to its initial value. Rows that name no rules get this one.
constexpr Rules kSetting{};
// Positional, in the order copied, assigned, compared, reset. Tag number, active flag and cycle
// time use it: they are carried along, but two objects that differ only there are equal.
constexpr Rules kNotCompared{true, true, false, true};
// For the direction of a channel, which SetDefaults must leave alone: an output stays an output
// when its settings are reset.
constexpr Rules kDirection{true, true, true, false};
// For the status bits, which only the copy constructor takes over. Assignment, comparison and
// reset leave them out.
constexpr Rules kDeviceStatus{true, false, false, false};
// For a measured value, which belongs to the one object: a copy starts at the initial value and an
// assigned target keeps its own.
constexpr Rules kMeasurement{false, false, false, false};

template <class T>
struct Field {
    std::string name;
    // Empty when T has no means to change the field. Such a row serves the check of initial values
    // only, since Changeable leaves it out.
    std::function<void(T&)> change;  // gives the field a value other than its initial one
    std::function<std::string(const T&)> read;
    // Compared with the result of read as text, so it must be written the way Text formats the
    // field's type.
    std::string initial;  // the value of a new object
    Rules rules = kSetting;
};

template <class T>
using Fields = std::vector<Field<T>>;

// The rows of a part (base class or embedded record) reached from T through proj.
template <class T, class Part, class Proj>
Fields<T> Project(const Fields<Part>& rows, Proj proj) {
    // Rewraps each row so that it works on a T. Name, initial value and rules pass through
    // unchanged, so a derived class is held to what its base promises unless Override changes a
    // row.
    Fields<T> out;
    for (const Field<Part>& f : rows) {
        std::function<void(T&)> change;
        // An empty change has to stay empty. Wrapped in a lambda it would count as set, Changeable
        // would let it through, and calling it would throw std::bad_function_call.
        if (f.change) change = [c = f.change, proj](T& t) { c(proj(t)); };
        // The accessors and proj are captured by value, because the rows passed in are often
        // temporaries that are gone when the tests run.
        out.push_back({f.name, change, [r = f.read, proj](const T& t) { return r(proj(t)); },
                       f.initial, f.rules});
    }
    return out;
}

// Joins the rows of the base class with those T adds, base rows first. Each derived class is
// thereby tested on its inherited fields too, which catches a copy, assignment or comparison that
// leaves out the base part.
template <class T, class Base>
Fields<T> Inherit(const Fields<Base>& rows, Fields<T> own) {
    // The projection returns the object itself; the reference to T converts to one to Base when
    // the base row's function is called.
    Fields<T> out = Project<T>(
        rows, [](auto& t) -> auto& { return t; });
    out.insert(out.end(), own.begin(), own.end());
    return out;
}

// A field whose initial value differs in T, or that T gives no means to change.
template <class T>
Fields<T> Override(Fields<T> rows, const std::string& name, const std::string& initial,
                   bool changeable = true) {
    // Works on its own copy of the rows, so the base table keeps its value. A name that matches no
    // row changes nothing and gives no error, so it must be spelled as in the table.
    for (Field<T>& f : rows) {
        if (f.name == name) {
            f.initial = initial;
            // Takes the field out of the copy, assignment, comparison and reset tests; the initial
            // value is still checked.
            if (!changeable) f.change = nullptr;
        }
    }
    return rows;
}

// One row: a setter given a value other than the initial one, and the matching getter.
template <class C, class Obj, class R, class A, class G, class V>
Field<C> Row(const char* name, R (Obj::*set)(A), G (Obj::*get)() const, V value,
             std::string initial, Rules rules = kSetting) {
    // C and Obj are separate parameters because the address of an inherited setter has the type of
    // the base class that declares it. The value likewise has its own type and converts to the
    // setter's argument at the call.
    return {name, [set, value](C& c) { (c.*set)(value); },
            [get](const C& c) { return Text((c.*get)()); }, std::move(initial), rules};
}

// Declared without a body, so a class that is put into the type list without a table of its own
// does not compile.
template <class T>
struct Table;

// The HART record stands alone here, and its rows are used again by CAnalogHartChannel, which
// reaches the record through a projection.
template <>
struct Table<CHartParam> {
    static constexpr const char* kName = "CHartParam";
    static Fields<CHartParam> Rows() {
        using C = CHartParam;
        // Each row gives the setter a value and then the initial one as text; the two must differ
        // or the copy test stops. Retry, for instance, is set to 5 and starts at 3.
        return {
            Row<C>("HartOn", &C::SetHartOn, &C::GetHartOn, 0, "1"),
            Row<C>("Retry", &C::SetRetry, &C::GetRetry, 5, "3"),
            Row<C>("Preambles", &C::SetPreambles, &C::GetPreambles, 20, "15"),
            Row<C>("InternalScan", &C::SetInternalScan, &C::GetInternalScan, 0, "1"),
        };
    }
};

// The rows here flow into each channel table below through Inherit, so a change to one of them
// changes what is expected of every channel class.
template <>
struct Table<CChannel> {
    static constexpr const char* kName = "CChannel";
    static Fields<CChannel> Rows() {
        using C = CChannel;
        // Output is spelled out by hand because SetOutput takes no argument and so does not fit
        // Row. Its initial 0 means a new base channel is an input.
        return {
            Row<C>("AMode", &C::SetAMode, &C::GetAMode, 2, "0"),
            Row<C>("FMode", &C::SetFMode, &C::GetFMode, 1, "0"),
            Row<C>("FailSafeValue", &C::SetFailSafeValue, &C::GetFailSafeValue, 12.5, Text(0.0)),
            Row<C>("SimulationValue", &C::SetSimulationValue, &C::GetSimulationValue, 33.25,
                   Text(0.0)),
            Row<C>("LfdOn", &C::SetLfdOn, &C::GetLfdOn, 0, "1"),
            Row<C>("FailSafeStatus", &C::SetFailSafeStatus, &C::GetFailSafeStatus, 0x80, "2"),
            Row<C>("SimulationStatus", &C::SetSimulationStatus, &C::GetSimulationStatus, 0x81,
                   "2"),
            Row<C>("TagNo", &C::SetTagNo, &C::GetTagNo, CString("TI-101"), Text(CString()),
                   kNotCompared),
            {"Output", [](C& c) { c.SetOutput(); }, [](const C& c) { return Text(c.IsOutput()); },
             "0", kDirection},
            Row<C>("Active", &C::SetActive, &C::IsActive, 0, "1", kNotCompared),
            Row<C>("Status", &C::SetStatus, &C::GetStatus, 3, "0", kDeviceStatus),
        };
    }
};

template <>
struct Table<CBinChannel> {
    static constexpr const char* kName = "CBinChannel";
    static Fields<CBinChannel> Rows() {
        using C = CBinChannel;
        // The four settings of the binary class are plain ones and take part in copy, assignment,
        // comparison and reset alike.
        return Inherit<C>(Table<CChannel>::Rows(),
                          {
                              Row<C>("InputLogic", &C::SetInputLogic, &C::GetInputLogic, 1, "0"),
                              Row<C>("DelayOn", &C::SetDelayOn, &C::GetDelayOn, 250, "0"),
                              Row<C>("DelayOff", &C::SetDelayOff, &C::GetDelayOff, 500, "0"),
                              Row<C>("ContactMode", &C::SetContactMode, &C::GetContactMode, 2, "0"),
                          });
    }
};

template <>
struct Table<CAdvBinChannel> {
    static constexpr const char* kName = "CAdvBinChannel";
    static Fields<CAdvBinChannel> Rows() {
        using C = CAdvBinChannel;
        // Builds on the binary table, which already contains the channel rows, so three levels of
        // classes are covered. The initial limits are not zero, so a reset that merely cleared
        // them would be noticed.
        return Inherit<C>(Table<CBinChannel>::Rows(),
                          {
                              Row<C>("LineBreakLimit", &C::SetLineBreakLimit,
                                     &C::GetLineBreakLimit, 2.5, Text(1.8)),
                              Row<C>("ShortCircuitLimit", &C::SetShortCircuitLimit,
                                     &C::GetShortCircuitLimit, 50.0, Text(70.0)),
                          });
    }
};

template <>
struct Table<CAnalogChannel> {
    static constexpr const char* kName = "CAnalogChannel";
    static Fields<CAnalogChannel> Rows() {
        using C = CAnalogChannel;
        // SignalPercent pairs the setter of one quantity with the getter of another: the raw value
        // goes in and the percentage of the scale comes out. Its expected 0 for a copy follows
        // from the measurement rules, while the scale limits themselves are ordinary settings.
        return Inherit<C>(
            Table<CChannel>::Rows(),
            {
                Row<C>("ScaleStatus", &C::SetScaleStatus, &C::GetScaleStatus, 0, "1"),
                Row<C>("LowerScaleLimit", &C::SetLowerScaleLimit, &C::GetLowerScaleLimit, 4000,
                       "10000"),
                Row<C>("UpperScaleLimit", &C::SetUpperScaleLimit, &C::GetUpperScaleLimit, 20000,
                       "50000"),
                Row<C>("LowerValueLimit", &C::SetLowerValueLimit, &C::GetLowerValueLimit, 100,
                       "0"),
                Row<C>("UpperValueLimit", &C::SetUpperValueLimit, &C::GetUpperValueLimit, 65000,
                       "60000"),
                Row<C>("Filter", &C::SetFilter, &C::GetFilter, 5, "0"),
                Row<C>("FailSafeWithStatus", &C::SetFailSafeWithStatus,
                       &C::GetFailSafeWithStatus, 0, "1"),
                Row<C>("SimulationWithStatus", &C::SetSimulationWithStatus,
                       &C::GetSimulationWithStatus, 0, "1"),
                Row<C>("MeasurementMethode", &C::SetMeasurementMethode,
                       &C::GetMeasurementMethode, 3, "0"),
                // 30000 is 50 % of the default scale
                Row<C>("SignalPercent", &C::SetRawValue, &C::GetSignalPercent, 30000u, Text(0.0),
                       kMeasurement),
            });
    }
};

template <>
struct Table<CAdvAnalogChannel> {
    static constexpr const char* kName = "CAdvAnalogChannel";
    static Fields<CAdvAnalogChannel> Rows() {
        using C = CAdvAnalogChannel;
        // CycleTime is the exception among these rows: it is copied, assigned and reset, but two
        // channels that differ only in it compare as equal.
        return Inherit<C>(
            Table<CAnalogChannel>::Rows(),
            {
                Row<C>("LfdDelay", &C::SetLfdDelay, &C::GetLfdDelay, 20, "10"),
                Row<C>("LowerRange", &C::SetLowerRange, &C::GetLowerRange, -50.0f, Text(0.0)),
                Row<C>("UpperRange", &C::SetUpperRange, &C::GetUpperRange, 150.0f, Text(100.0)),
                Row<C>("CycleTime", &C::SetCycleTime, &C::GetCycleTime, 100, "0", kNotCompared),
            });
    }
};

template <>
struct Table<CThermoChannel> {
    static constexpr const char* kName = "CThermoChannel";
    static Fields<CThermoChannel> Rows() {
        using C = CThermoChannel;
        // The rows are kept in a variable first, because one inherited initial value has to be
        // replaced before the table is complete.
        Fields<C> rows = Inherit<C>(
            Table<CAdvAnalogChannel>::Rows(),
            {
                Row<C>("LineFilter", &C::SetLineFilter, &C::GetLineFilter, 1, "0"),
                Row<C>("Fahrenheit", &C::SetFahrenheit, &C::IsFahrenheit, 1, "0"),
                Row<C>("Sensor", &C::SetSensor, &C::GetSensor, 4, "1"),
                Row<C>("ReferenceValue", &C::SetReferenceValue, &C::GetReferenceValue, 20.5f,
                       Text(0.0)),
            });
        // The inherited row starts at 0, this class at 2. The row's test value of 3 differs from
        // both, so it still counts as a change.
        return Override(rows, "MeasurementMethode", "2");
    }
};

template <>
struct Table<CThermoSpgChannel> {
    static constexpr const char* kName = "CThermoSpgChannel";
    static Fields<CThermoSpgChannel> Rows() {
        using C = CThermoSpgChannel;
        Fields<C> rows = Inherit<C>(
            Table<CThermoChannel>::Rows(),
            {Row<C>("ScanRate", &C::SetScanRate, &C::GetScanRate, 100, "10")});
        // Sets back to 0 what the table of the base class had raised to 2. Without this the row
        // inherited from CThermoChannel would expect the wrong start value.
        return Override(rows, "MeasurementMethode", "0");
    }
};

template <>
struct Table<CAnalogHartChannel> {
    static constexpr const char* kName = "CAnalogHartChannel";
    static Fields<CAnalogHartChannel> Rows() {
        using C = CAnalogHartChannel;
        // The HART fields live in an embedded record, not in a base class, so they are reached
        // through GetHartParam. The generic lambda serves both the const object for reading and
        // the mutable one for changing. The rows then demand that the channel's copy, assignment,
        // comparison and reset include the record.
        return Inherit<C>(Table<CAnalogChannel>::Rows(),
                          Project<C>(
                              Table<CHartParam>::Rows(),
                              [](auto& c) -> auto& { return *c.GetHartParam(); }));
    }
};

template <>
struct Table<CCurrentOutputChannel> {
    static constexpr const char* kName = "CCurrentOutputChannel";
    static Fields<CCurrentOutputChannel> Rows() {
        using C = CCurrentOutputChannel;
        Fields<C> rows = Inherit<C>(
            Table<CAnalogHartChannel>::Rows(),
            {Row<C>("MinCurrent", &C::SetMinCurrent, &C::GetMinCurrent, 2.5f, Text(1.0))});
        // This class is an output from the start, so SetOutput could not change anything and the
        // copy test would stop at the row. Passing false drops the change but keeps the expected
        // initial 1.
        return Override(rows, "Output", "1", false);
    }
};

template <>
struct Table<CTransmitterChannel> {
    static constexpr const char* kName = "CTransmitterChannel";
    static Fields<CTransmitterChannel> Rows() {
        using C = CTransmitterChannel;
        // Adds the alarm limits to the HART table, so the record's fields are checked through this
        // class as well.
        return Inherit<C>(Table<CAnalogHartChannel>::Rows(),
                          {
                              Row<C>("LowerAlarmLimit", &C::SetLowerAlarmLimit,
                                     &C::GetLowerAlarmLimit, 3.6f, Text(1.0)),
                              Row<C>("UpperAlarmLimit", &C::SetUpperAlarmLimit,
                                     &C::GetUpperAlarmLimit, 20.5f, Text(21.0)),
                          });
    }
};

// The fixture holds no objects. Each test makes new ones for every row, so a change to one field
// cannot hide or cause a difference in the next.
template <class T>
class ChannelSettings : public ::testing::Test {
protected:
    // The rows a test can act on. Rows without a change are left to the test of initial values,
    // which goes through the full table.
    static Fields<T> Changeable() {
        Fields<T> rows;
        for (const Field<T>& f : Table<T>::Rows()) {
            if (f.change) rows.push_back(f);
        }
        return rows;
    }
};

// Gives the typed tests the class name from the table in place of a running number; the index
// passed in is not used.
struct ClassName {
    template <class T>
    static std::string GetName(int) {
        return Table<T>::kName;
    }
};

using SettingClasses =
    ::testing::Types<CHartParam, CChannel, CBinChannel, CAdvBinChannel, CAnalogChannel,
                     CAdvAnalogChannel, CThermoChannel, CThermoSpgChannel, CAnalogHartChannel,
                     CCurrentOutputChannel, CTransmitterChannel>;
// To cover a further class, add it to the type list and give it a Table specialisation with kName
// and Rows.
TYPED_TEST_SUITE(ChannelSettings, SettingClasses, ClassName);

TYPED_TEST(ChannelSettings, NewObjectHasTheInitialValues) {
    const TypeParam fresh;
    // Uses the full table, so fields that cannot be changed, such as the direction of a current
    // output, are checked here too.
    for (const auto& f : Table<TypeParam>::Rows()) {
        EXPECT_EQ(f.read(fresh), f.initial) << f.name;
    }
}

TYPED_TEST(ChannelSettings, CopyConstructorTakesTheFieldsAndTheStatusBits) {
    for (const auto& f : this->Changeable()) {
        TypeParam source;
        f.change(source);
        // Guards the table itself. If the changed value equalled the initial one, the comparisons
        // in these tests would pass whatever the class did.
        ASSERT_NE(f.read(source), f.initial) << f.name << ": the table's change changes nothing";
        const TypeParam copy(source);
        // A field that is not copied must show the initial value of a new object, not a leftover
        // of the source.
        EXPECT_EQ(f.read(copy), f.rules.copied ? f.read(source) : f.initial) << f.name;
    }
}

TYPED_TEST(ChannelSettings, AssignmentTakesTheSettingsOnly) {
    for (const auto& f : this->Changeable()) {
        TypeParam source;
        f.change(source);
        TypeParam target;
        target = source;
        // The target is new, so the value it keeps for a field that is not assigned is the initial
        // one.
        EXPECT_EQ(f.read(target), f.rules.assigned ? f.read(source) : f.initial) << f.name;
    }
}

TYPED_TEST(ChannelSettings, IsEqualComparesTheSettingsOnly) {
    for (const auto& f : this->Changeable()) {
        const TypeParam plain;
        TypeParam changed;
        f.change(changed);
        // Asked in both directions, because an IsEqual that compares only part of the fields could
        // answer differently depending on the object it is called on.
        const bool seen = !plain.IsEqual(changed);
        const bool seenBackwards = !changed.IsEqual(plain);
        EXPECT_EQ(seen, f.rules.compared) << f.name;
        EXPECT_EQ(seenBackwards, f.rules.compared) << f.name;
    }
}

TYPED_TEST(ChannelSettings, SetDefaultsResetsTheSettings) {
    for (const auto& f : this->Changeable()) {
        TypeParam channel;
        f.change(channel);
        // Read before the reset, since a field that SetDefaults leaves alone must still show this
        // value afterwards.
        const std::string changed = f.read(channel);
        channel.SetDefaults();
        EXPECT_EQ(f.read(channel), f.rules.reset ? f.initial : changed) << f.name;
    }
}

TYPED_TEST(ChannelSettings, AllSettingsChangedTogetherSurviveCopyAndAssignment) {
    TypeParam source;
    // Changing the fields together shows mistakes that single changes miss, such as one field
    // being assigned from another.
    for (const auto& f : this->Changeable()) f.change(source);
    TypeParam assigned;
    assigned = source;
    const TypeParam copied(source);
    // Holds although the status bits and the signal percentage were not assigned, since neither
    // takes part in the comparison.
    EXPECT_TRUE(assigned.IsEqual(source));
    EXPECT_TRUE(copied.IsEqual(source));
    EXPECT_FALSE(TypeParam().IsEqual(source));
}

TYPED_TEST(ChannelSettings, AssignedChannelKeepsItsOwnStatusBits) {
    // CHartParam is in the type list but is no channel and has no status. For it the body is
    // discarded at compile time and the test passes empty.
    if constexpr (std::is_base_of_v<CChannel, TypeParam>) {
        TypeParam target;
        target.SetStatus(1);
        TypeParam source;
        source.SetStatus(3);
        source.SetTagNo("FT-7");
        target = source;
        EXPECT_EQ(target.GetStatus(), 1);
        // The tag number does follow the source, which shows that the assignment took place and
        // left out only the status.
        EXPECT_EQ(target.GetTagNo(), "FT-7");
        target = target;  // self-assignment changes nothing
        EXPECT_EQ(target.GetStatus(), 1);
        // The states 1 and 3 still differ at this point, and the channels are equal all the same.
        EXPECT_TRUE(target.IsEqual(source));
    }
}

// ---- run-time classes ------------------------------------------------------------------------

struct ClassCase {
    std::function<std::unique_ptr<CChannel>()> make;
    const char* name;
    const char* base;
};

// Returns the derived object as a base pointer, so that Make<T> fits the make member of the tables
// and each row gets a new channel.
template <class T>
std::unique_ptr<CChannel> Make() {
    return std::make_unique<T>();
}

TEST(ChannelRunTimeClass, NamesAndBaseClasses) {
    const ClassCase cases[] = {
        {Make<CChannel>, "CChannel", "CObject"},
        {Make<CBinChannel>, "CBinChannel", "CChannel"},
        {Make<CAdvBinChannel>, "CAdvBinChannel", "CBinChannel"},
        {Make<CAnalogChannel>, "CAnalogChannel", "CChannel"},
        {Make<CAdvAnalogChannel>, "CAdvAnalogChannel", "CAnalogChannel"},
        {Make<CThermoChannel>, "CThermoChannel", "CAdvAnalogChannel"},
        {Make<CThermoSpgChannel>, "CThermoSpgChannel", "CThermoChannel"},
        {Make<CAnalogHartChannel>, "CAnalogHartChannel", "CAnalogChannel"},
        {Make<CCurrentOutputChannel>, "CCurrentOutputChannel", "CAnalogHartChannel"},
        {Make<CTransmitterChannel>, "CTransmitterChannel", "CAnalogHartChannel"},
    };
    for (const ClassCase& c : cases) {
        const std::unique_ptr<CChannel> channel = c.make();
        const CRuntimeClass* cls = channel->GetRuntimeClass();
        EXPECT_STREQ(cls->m_lpszClassName, c.name);
        // Checks the direct base class by name, so a run-time declaration that skips a level or
        // names the wrong parent is found.
        EXPECT_STREQ(cls->m_pBaseClass->m_lpszClassName, c.base) << c.name;
        // Looking the name up must lead to the very same class object, not just to one with an
        // equal name.
        EXPECT_EQ(plat::FindRuntimeClass(c.name), cls) << c.name;
        EXPECT_TRUE(channel->IsKindOf(RUNTIME_CLASS(CChannel))) << c.name;
    }
    // Kinship holds over several levels: CThermoSpgChannel reaches CAdvAnalogChannel by way of
    // CThermoChannel.
    EXPECT_TRUE(CAdvBinChannel().IsKindOf(RUNTIME_CLASS(CBinChannel)));
    EXPECT_TRUE(CThermoSpgChannel().IsKindOf(RUNTIME_CLASS(CAdvAnalogChannel)));
    // These are separate branches. The transmitter descends from CAnalogHartChannel, which shares
    // only CAnalogChannel with the advanced classes.
    EXPECT_FALSE(CTransmitterChannel().IsKindOf(RUNTIME_CLASS(CAdvAnalogChannel)));
    EXPECT_FALSE(CAnalogChannel().IsKindOf(RUNTIME_CLASS(CBinChannel)));
}

// ---- behaviour through base-class references ----------------------------------------------

TEST(AdvBinChannel, ThroughABinaryChannelReferenceOnlyTheBinaryPartCounts) {
    CAdvBinChannel target;
    CAdvBinChannel source;
    source.SetDelayOn(100);
    source.SetLineBreakLimit(3.0);
    // The calls through these references use the CBinChannel versions of IsEqual and Assign,
    // although both objects are of the derived class.
    CBinChannel& binTarget = target;
    const CBinChannel& binSource = source;

    EXPECT_FALSE(binTarget.IsEqual(binSource));
    binTarget.Assign(binSource);
    EXPECT_EQ(target.GetDelayOn(), 100);
    // The base assignment brought the delay of 100 over but left the limit at its initial 1.8, not
    // the source's 3.0.
    EXPECT_EQ(target.GetLineBreakLimit(), 1.8);
    // The same pair is equal by the binary fields and unequal by the full class, because only the
    // line break limit still differs.
    EXPECT_TRUE(binTarget.IsEqual(binSource));
    EXPECT_FALSE(target.IsEqual(source));

    // The assignment of the derived class also takes the limits, after which both views agree.
    target = source;
    EXPECT_EQ(target.GetLineBreakLimit(), 3.0);
    EXPECT_TRUE(target.IsEqual(source));
}

TEST(AdvBinChannel, AssignThroughTheBaseKeepsTheStatusBits) {
    CBinChannel target;
    target.SetStatus(2);
    CBinChannel source;
    source.SetStatus(1);
    source.SetContactMode(1);
    // Calls Assign by name where the typed tests use the operator; both leave the target's status
    // bits alone.
    target.Assign(source);
    EXPECT_EQ(target.GetStatus(), 2);
    EXPECT_EQ(target.GetContactMode(), 1);
}

// ---- status texts --------------------------------------------------------------------------

struct StatusCase {
    // A factory and not an object, so each row starts with a channel in its initial state.
    std::function<std::unique_ptr<CChannel>()> make;
    bool output;
    int lfdOn;
    int status;
    const char* expected;
};

TEST(ChannelStatusText, ByClassDirectionLineFaultDetectionAndStatus) {
    // The rows with higher bits show which part of the status counts. For the analog classes 2, 3
    // and 6 are faults while 1 and 4 are not, so bit 1 decides. For a binary input 6 reads as 2
    // and 5 as 1. Switching line fault detection off turns the fault text into OK, except for
    // binary inputs.
    const StatusCase cases[] = {
        // analog and base channels: " OK" unless a line fault is detected
        {Make<CChannel>, false, 1, 0, " OK"},
        {Make<CAnalogChannel>, false, 1, 1, " OK"},
        {Make<CAnalogChannel>, false, 1, 2, "line fault"},
        {Make<CTransmitterChannel>, false, 1, 3, "line fault"},
        {Make<CThermoChannel>, false, 1, 6, "line fault"},
        {Make<CThermoSpgChannel>, false, 0, 3, " OK"},
        {Make<CCurrentOutputChannel>, true, 1, 2, "line fault"},
        {Make<CAdvAnalogChannel>, false, 1, 4, " OK"},
        // binary inputs: the two low bits, line-fault detection does not matter
        {Make<CBinChannel>, false, 1, 0, "0"},
        {Make<CBinChannel>, false, 1, 1, "1"},
        {Make<CBinChannel>, false, 1, 2, "Open Circuit"},
        {Make<CBinChannel>, false, 1, 3, "Short Circuit"},
        {Make<CBinChannel>, false, 1, 6, "Open Circuit"},
        {Make<CBinChannel>, false, 0, 3, "Short Circuit"},
        {Make<CAdvBinChannel>, false, 1, 5, "1"},
        // binary outputs: a fault answers as the base class
        {Make<CBinChannel>, true, 1, 0, "0"},
        {Make<CBinChannel>, true, 1, 1, "1"},
        {Make<CBinChannel>, true, 1, 2, "line fault"},
        {Make<CBinChannel>, true, 0, 2, " OK"},
        {Make<CAdvBinChannel>, true, 1, 3, "line fault"},
        {Make<CAdvBinChannel>, true, 0, 3, " OK"},
    };
    for (const StatusCase& c : cases) {
        const std::unique_ptr<CChannel> channel = c.make();
        // SetOutput is called only where the row asks for it, so the other channels keep the
        // direction of their class.
        if (c.output) channel->SetOutput();
        channel->SetLfdOn(c.lfdOn);
        channel->SetStatus(c.status);
        EXPECT_EQ(channel->GetStatusText(), c.expected)
            << channel->GetRuntimeClass()->m_lpszClassName << " output " << c.output << " lfd "
            << c.lfdOn << " status " << c.status;
    }
}

TEST(Channel, SetActiveStoresOneForPositiveArgumentsOnly) {
    const struct {
        int argument;
        int stored;
    } cases[] = {{-5, 0}, {0, 0}, {1, 1}, {7, 1}};
    for (const auto& c : cases) {
        CChannel channel;
        // The return value is the one stored, not the argument: 7 gives 1 and -5 gives 0.
        EXPECT_EQ(channel.SetActive(c.argument), c.stored) << c.argument;
        EXPECT_EQ(channel.IsActive(), c.stored) << c.argument;
    }
}

// ---- signal percentage ---------------------------------------------------------------------

TEST(AnalogChannelSignal, PercentOfTheScaleRange) {
    const struct {
        int lower;
        int upper;
        UINT raw;
        double percent;
    } cases[] = {
        {10000, 50000, 10000, 0.0},
        {10000, 50000, 30000, 50.0},
        {10000, 50000, 50000, 100.0},
        {10000, 50000, 60000, 125.0},
        {10000, 50000, 5000, -12.5},  // below the lower limit: negative
        {10000, 50000, 0, -25.0},
        {10000, 50000, 0xFFFFFFFFu, (4294967295.0 - 10000.0) * 100.0 / 40000.0},
        {50000, 10000, 40000, 25.0},  // falling scale
        {-1000, 1000, 0, 50.0},
        {20000, 20000, 30000, 0.0},  // equal limits: no range, 0 %
        {20000, 20000, 20000, 0.0},
    };
    for (const auto& c : cases) {
        CAnalogChannel channel;
        // Both limits are in place before the raw value is given; the opposite order is not
        // covered by this test.
        channel.SetLowerScaleLimit(c.lower);
        channel.SetUpperScaleLimit(c.upper);
        // The setter returns the channel itself, not a copy, so calls can be chained.
        EXPECT_EQ(&channel.SetRawValue(c.raw), &channel);
        // Allows for the rounding of float, which matters for the row with the largest raw value.
        EXPECT_FLOAT_EQ(channel.GetSignalPercent(), float(c.percent))
            << c.lower << ".." << c.upper << " raw " << c.raw;
    }
}

TEST(AnalogChannelSignal, CopyStartsAtZeroAndAssignmentKeepsTheTargetsValue) {
    CTransmitterChannel source;
    source.SetRawValue(30000);  // 50 %
    CTransmitterChannel target;
    target.SetRawValue(20000);  // 25 %

    const CTransmitterChannel copy(source);
    // The copy does not take the 50 % of the source and starts like a new channel.
    EXPECT_EQ(copy.GetSignalPercent(), 0.0f);

    target = source;
    // The target still shows its own value, (20000 - 10000) * 100 / 40000 = 25, though the source
    // stood at 50.
    EXPECT_EQ(target.GetSignalPercent(), 25.0f);
    // Resetting the settings does not touch the measured value either.
    target.SetDefaults();
    EXPECT_EQ(target.GetSignalPercent(), 25.0f);
}

}  // namespace
