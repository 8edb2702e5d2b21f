// The connection data read from the frame's store, the lists for the DP master, the
// identification answer, and the two lookups through the frame.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "hartTunnel/Connect.h"
#include "hartTunnel/tests/HartFrame.h"
#include "testing/platform/VirtualClock.h"

namespace hart::testing {
namespace {

// Each test builds its connection through Make, which runs the real CConnect::Create against the
// frame's store, and compares the lists it gets back as plain number pairs from Items. Stations
// must be added before Make is called, because Create already reads the station's ident from the
// store.
class ConnectTest : public HartFrameTest {
protected:
    // A connection for a request of the station with this reference name.
    HRESULT Make(const std::string& station, const std::string& reference, std::unique_ptr<CConnect>& connection) {
        // These strings are freed when Make returns, while the tests go on to query the connection
        // afterwards.
        _bstr_t device("device"), rio(station.c_str()), name(reference.c_str());
        CDataContainer request(0, foConnectRequest, mdAsynchron, frame->context, device, rio, name, 0, nullptr,
                               nullptr, nullptr, nullptr);
        return CConnect::Create(request, connection);
    }
    // The (type, value) pairs of a list the connection built.
    static std::vector<std::pair<int, long>> Items(SAFEARRAY* list, bool connect = false) {
        // EXPECT_EQ does not stop the function, so a list that could not be read still reaches the
        // null check below and comes back as an empty vector.
        FdtItemList items;
        EXPECT_EQ(connect ? ReadConnectList(list, items) : ReadAddressList(list, items), S_OK);
        std::vector<std::pair<int, long>> out;
        if (items)
            for (const FdtItem& item : *items) {
                _variant_t number;
                // Values of different integer widths, such as BYTE and LONG, are brought to VT_I4
                // so that one table of longs can be compared with them all.
                VariantChangeType(&number, &item.value, 0, VT_I4);
                out.emplace_back(item.type, number.lVal);
            }
        return out;
    }

    // Members are destroyed in reverse order, so the clock must be declared before installClock,
    // which refers to it.
    plat::VirtualClock clock{0};
    plat::ScopedInstall<plat::IClock> installClock{plat::g_clock, clock};
};

// The slot is read from the 2nd character on and the channel from the 8th: "M48_AI_3_GR" gives 48
// and 3. The cases pin the accepted ranges at slot 1 to 48 and channel 0 to 3, with 0, 49 and -3
// refused as slots and 4 and -1 as channels. "M03_AI_1" passes without its suffix, but "M03_AI_"
// ends before the 8th character and is refused.
TEST_F(ConnectTest, ReferenceNamesGiveSlotAndChannelOrAreRefused) {
    HartStation& station = AddStation(1);
    struct Case {
        const char* name;
        HRESULT hr;
        int slot, channel;
    } cases[] = {
        {"M03_AI_1_GR", S_OK, 3, 1},     {"M48_AI_3_GR", S_OK, 48, 3},    {"M01_AI_0_GR", S_OK, 1, 0},
        {"M05_AO_2_GR", S_OK, 5, 2},     {"M03_AI_1_G", S_OK, 3, 1},      {"M03_AI_1", S_OK, 3, 1},
        {"M3_AI_1_GR", S_OK, 3, 0},      // the 8th character starts no number: channel 0
        {"M00_AI_0_GR", E_INVALIDARG},   {"M49_AI_0_GR", E_INVALIDARG},   {"M03_AI_4_GR", E_INVALIDARG},
        {"M03_AI_", E_INVALIDARG},       {"garbage text", E_INVALIDARG},  {"M03_AI_-1_GR", E_INVALIDARG},
        {"", E_INVALIDARG},              {"M-3_AI_1_GR", E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CConnect> connection;
        EXPECT_EQ(Make(station.id, c.name, connection), c.hr);
        // The output pointer is checked together with the result: a refused name must leave no
        // connection behind.
        EXPECT_EQ(connection != nullptr, c.hr == S_OK);
        if (!connection) continue;
        EXPECT_EQ(connection->GetSlot(), c.slot);
        EXPECT_EQ(connection->GetChannel(), c.channel);
    }
    std::unique_ptr<CConnect> connection;
    // The reference name is one accepted above, so the refusal can come only from the station
    // argument.
    EXPECT_EQ(Make("", "M03_AI_1_GR", connection), E_INVALIDARG) << "no station";
}

// 5904 is 0x1710, the one low word that gives mode 1. 0x11710 has the same low word and also
// matches, while 0x0710 shares only the low byte and gives mode 0. Text and floating-point values
// are not converted; they refuse the connection with a type mismatch.
TEST_F(ConnectTest, HartModeFollowsTheLowWordOfTheCommUnitsIdent) {
    struct Case {
        _variant_t ident;
        HRESULT hr;
        int mode;
    } cases[] = {
        {_variant_t(short(5904)), S_OK, 1},       {_variant_t(LONG(0x1710)), S_OK, 1},
        {_variant_t(LONG(0x11710)), S_OK, 1},     {_variant_t(short(5903)), S_OK, 0},
        {_variant_t(LONG(5905)), S_OK, 0},        {_variant_t(short(0x0710)), S_OK, 0},
        {_variant_t("1710"), DISP_E_TYPEMISMATCH}, {_variant_t(1.5), DISP_E_TYPEMISMATCH},
    };
    for (const Case& c : cases) {
        HartStation& station = AddStation(c.ident, 1);
        // The name's channel counts from 0 and the store key from 1, so channel 1 is kept under
        // "Ch2". The value is stored in every case, so a count of 0 in mode 0 shows that it was
        // ignored rather than missing.
        frame->store->PutValue(station.id, "M03HART Praeamble Ch2", _variant_t(short(9)));
        std::unique_ptr<CConnect> connection;
        EXPECT_EQ(Make(station.id, "M03_AI_1_GR", connection), c.hr);
        if (!connection) continue;
        EXPECT_EQ(connection->GetHartMode(), c.mode);
        EXPECT_EQ(connection->GetNoOfPraeambles(), c.mode == 1 ? 9 : 0) << "preambles are read in HART mode 1 only";
    }
}

TEST_F(ConnectTest, AnIdentTheStoreDoesNotGiveRefusesTheConnect) {
    HartStation& station = AddStation(1);
    // The parameter is removed by editing a snapshot and restoring it, which makes it missing
    // altogether rather than present with an empty value.
    auto data = frame->store->Snapshot(station.id);
    data.parameters.erase("B01PB-DP ID");
    frame->store->Restore(station.id, data);
    std::unique_ptr<CConnect> connection;
    EXPECT_EQ(Make(station.id, "M03_AI_1_GR", connection), FDT_E_INVALID_NAME);
    EXPECT_EQ(connection, nullptr);
}

// The station's bus address is read at each list of a connect or disconnect, not when the
// connection is made: a station given another address is reached there, and an address the
// store does not give fails the list (the connection itself is made).
TEST_F(ConnectTest, TheBusAddressIsReadAtEveryConnectAndDisconnectList) {
    HartStation& station = AddStation(1);
    std::unique_ptr<CConnect> connection;
    ASSERT_EQ(Make(station.id, "M03_AI_1_GR", connection), S_OK);
    _bstr_t id(station.id.c_str());
    // Asks for the lists of one kind and returns the value of the first address item, or -1 when
    // no list was built. No valid bus address is negative, so -1 cannot be mistaken for one.
    const auto addressOf = [&](int kind, HRESULT expected) -> long {
        CSafeArray address, connect;
        EXPECT_EQ(connection->GetAdrAndConInfo(frame->context, kind, id, address.Address(), connect.Address()),
                  expected);
        if (!address) return -1;
        // Relies on the bus address, or the slot in the record lists, being the first item of the
        // list.
        return Items(address.Get()).front().second;
    };
    struct Case {
        const char* what;
        std::optional<_variant_t> value;  // nullopt: missing
        HRESULT hr;
        long address;
    } cases[] = {
        {"moved", _variant_t(short(9)), S_OK, 9},
        {"highest", _variant_t(BYTE(126)), S_OK, 126},
        {"missing", std::nullopt, FDT_E_INVALID_NAME, -1},
        {"over 126", _variant_t(short(127)), E_INVALIDARG, -1},
        {"negative", _variant_t(short(-1)), E_INVALIDARG, -1},
        {"text", _variant_t("3"), DISP_E_TYPEMISMATCH, -1},
    };
    // All cases share the one connection made above, so an address remembered from an earlier case
    // would show up as a wrong result here. The order is free, since PutValue also brings back a
    // parameter that the "missing" case erased.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.value) {
            frame->store->PutValue(station.id, "FDT_NETWORK_PARTICIPANT_NUMBER", *c.value);
        } else {
            auto data = frame->store->Snapshot(station.id);
            data.parameters.erase("FDT_NETWORK_PARTICIPANT_NUMBER");
            frame->store->Restore(station.id, data);
        }
        for (int kind : {CConnect::kConnectLists, CConnect::kDisconnectLists})
            EXPECT_EQ(addressOf(kind, c.hr), c.address) << kind;
        // Checked in each case, so record lists must still succeed while the address is missing or
        // invalid; 3 is the slot from "M03".
        EXPECT_EQ(addressOf(CConnect::kRecordLists3, S_OK), 3) << "the record lists carry the slot, no bus address";
    }
}

// The channel's own value wins over the module's, and 15 is used when neither gives a usable
// number. Usable means an integer from 1 to 255: 0, 256 and the text "5" all end at 15, while 255
// is taken as it is.
TEST_F(ConnectTest, PreamblesFromTheChannelThenTheModuleThenFifteen) {
    struct Case {
        std::optional<_variant_t> channel;
        std::optional<_variant_t> module;
        int preambles;
    } cases[] = {
        {_variant_t(short(7)), _variant_t(short(9)), 7},
        {std::nullopt, _variant_t(short(9)), 9},
        {std::nullopt, std::nullopt, 15},
        {_variant_t(short(0)), std::nullopt, 15},
        {_variant_t(LONG(256)), std::nullopt, 15},
        {_variant_t("5"), std::nullopt, 15},
        {std::nullopt, _variant_t("5"), 15},
        {_variant_t(short(255)), std::nullopt, 255},
    };
    for (const Case& c : cases) {
        // Each case needs a station of its own, because a value stored for an earlier case would
        // otherwise answer where this one expects none.
        HartStation& station = AddStation(1);
        if (c.channel) frame->store->PutValue(station.id, "M03HART Praeamble Ch2", *c.channel);
        if (c.module) frame->store->PutValue(station.id, "M03HART Praeamble", *c.module);
        std::unique_ptr<CConnect> connection;
        ASSERT_EQ(Make(station.id, "M03_AI_1_GR", connection), S_OK);
        EXPECT_EQ(connection->GetNoOfPraeambles(), c.preambles);
    }
}

// A preamble count the store does not give is no error the user sees: the line goes to the dump
// file only (level 5), never to the debugger output.
TEST_F(ConnectTest, PreambleReadFailuresAreTracedInTheDumpOnly) {
    StartDump();
    struct Case {
        const char* what;
        std::optional<_variant_t> channel;  // nullopt: missing (and no module-wide value)
        const char* line;
    } cases[] = {
        {"no value at all", std::nullopt, "*** Unspecified error in function 'CConnect::GetNoOfHartPraeamble'"},
        {"no number", _variant_t("5"), "*** COM-Error: Function 'CConnect::GetNoOfHartPraeamble'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HartStation& station = AddStation(1);
        if (c.channel) frame->store->PutValue(station.id, "M03HART Praeamble Ch2", *c.channel);
        // Cleared after the station is set up, so the texts checked below come only from making
        // the connection and reading its preamble count.
        output.Clear();
        std::unique_ptr<CConnect> connection;
        ASSERT_EQ(Make(station.id, "M03_AI_1_GR", connection), S_OK);
        EXPECT_EQ(connection->GetNoOfPraeambles(), 15);
        // The two cases expect different lines, so a line left in the dump by the first cannot
        // satisfy the second.
        EXPECT_THAT(DumpText(), ::testing::HasSubstr(c.line));
        for (const std::string& text : output.Texts()) EXPECT_THAT(text, ::testing::Not(::testing::HasSubstr(c.line)));
    }
}

// Kinds 0 and 1 address the station on the bus and come with a connect list; kinds 2 and 3 address
// a slot and index and have none. The HART mode changes only the latter: mode 1 uses the module's
// slot 3 with index 212, mode 0 uses slot 250 with index 0.
TEST_F(ConnectTest, ListsForTheMasterByKind) {
    for (int mode : {1, 0}) {
        SCOPED_TRACE(mode);
        HartStation& station = AddStation(mode);
        std::unique_ptr<CConnect> connection;
        ASSERT_EQ(Make(station.id, "M03_AI_1_GR", connection), S_OK);
        // A reference other than 0 separates the kinds: kind 0 must still send 0, while kinds 1 to
        // 3 must carry the 7.
        connection->SetComRefValue(7);
        _bstr_t id(station.id.c_str());
        const int slot = mode == 1 ? 3 : 250;
        const int index = mode == 1 ? 212 : 0;
        struct Case {
            int kind;
            std::vector<std::pair<int, long>> addresses;
            bool connect;
        } cases[] = {
            {0, {{FDT_NETWORKPARTICIPANTNUMBER, 3}, {FDT_API, 0}, {FDT_COMMUNICATION_REFERENCE, 0}}, true},
            {1, {{FDT_NETWORKPARTICIPANTNUMBER, 3}, {FDT_API, 0}, {FDT_COMMUNICATION_REFERENCE, 7}}, true},
            {2, {{FDT_SLOT, slot}, {FDT_INDEX, index}, {FDT_COMMUNICATION_REFERENCE, 7}}, false},
            {3, {{FDT_SLOT, slot}, {FDT_INDEX, index}, {FDT_COMMUNICATION_REFERENCE, 7}}, false},
        };
        for (const Case& c : cases) {
            CSafeArray address, connect;
            ASSERT_EQ(connection->GetAdrAndConInfo(frame->context, c.kind, id, address.Address(), connect.Address()),
                      S_OK);
            EXPECT_EQ(Items(address.Get()), c.addresses) << c.kind;
            EXPECT_EQ(bool(connect), c.connect);
            if (c.connect) {
                EXPECT_EQ(Items(connect.Get(), true), (std::vector<std::pair<int, long>>{{FDT_MASTER, 0}}));
            }
        }
        // Values on either side of the range 0 to 3 must fail and leave both lists unset.
        for (int kind : {4, -1}) {
            CSafeArray address, connect;
            EXPECT_EQ(connection->GetAdrAndConInfo(frame->context, kind, id, address.Address(), connect.Address()),
                      E_FAIL);
            EXPECT_FALSE(address);
            EXPECT_FALSE(connect);
        }
        // Contains compares whole texts here, so the line break at the end is part of the match.
        EXPECT_THAT(output.Texts(), ::testing::Contains("WARNING CConnect::GetAdrAndConInfo: No Modus found!\n"));
    }
}

TEST_F(ConnectTest, ComRefComesFromTheMastersListOrNotAtAll) {
    HartStation& station = AddStation(1);
    std::unique_ptr<CConnect> connection;
    ASSERT_EQ(Make(station.id, "M03_AI_1_GR", connection), S_OK);
    // A list without a communication reference and a null list are both turned down, and the
    // stored reference stays at 0.
    CSafeArray without(NewItemList({{BYTE(FDT_SLOT), _variant_t(LONG(3))}}));
    EXPECT_FALSE(connection->SetComRef(without.Get()));
    EXPECT_FALSE(connection->SetComRef(nullptr));
    EXPECT_EQ(connection->GetComRef(), 0);
    // The reference is placed second, behind an item with value 0, so it has to be found by its
    // type and not by its position.
    CSafeArray with(NewItemList({{BYTE(FDT_API), _variant_t(LONG(0))}, {BYTE(FDT_COMMUNICATION_REFERENCE), _variant_t(LONG(9))}}));
    EXPECT_TRUE(connection->SetComRef(with.Get()));
    EXPECT_EQ(connection->GetComRef(), 9);
}

// A frame that answers GetCommunication without a context: E_FAIL, with both texts filled.
TEST_F(ConnectTest, NullCommunicationContextFailsWithBothTextsFilled) {
    HartStation& station = AddStation(1);
    const std::string device = AddHartDevice(station, 3, 1, "PT-101");
    // Both the station's own entry and the one set without a station are cleared, so neither can
    // supply a context.
    frame->ui->SetCommunication(station.id, nullptr);
    frame->ui->SetCommunication(nullptr);
    frame->ui->SetAnswerWithoutContext(true);
    _bstr_t id(device.c_str());
    BSTR rio = nullptr, reference = nullptr;
    IFbCommunication* channel = nullptr;
    // The device added at slot 3, channel 1 must come back as "M03_AI_1_GR". Both texts are filled
    // even though the call fails, so the caller has to free them in that case too.
    EXPECT_EQ(CExeModule::GetIFBCommunicationPtr(frame->context, id, &rio, &reference, &channel), E_FAIL);
    EXPECT_EQ(channel, nullptr);
    // Passing false lets _bstr_t take over the string without copying it, so it is freed at the
    // end of this statement.
    EXPECT_EQ(_bstr_t(rio, false).Utf8(), station.id);
    EXPECT_EQ(_bstr_t(reference, false).Utf8(), "M03_AI_1_GR");
    EXPECT_THAT(output.Texts(), ::testing::Contains("pIFdtCommunicationContext is NULL-pointer! \n"));

    frame->ui->SetCommunication(station.id, frame->communication);
    // Both strings were already freed by the temporaries above; the pointers are reset so that no
    // stale value remains before the second call.
    rio = reference = nullptr;
    ASSERT_EQ(CExeModule::GetIFBCommunicationPtr(frame->context, id, &rio, &reference, &channel), S_OK);
    EXPECT_EQ(channel, static_cast<IFbCommunication*>(frame->channel.GetInterfacePtr()));
    // A successful call hands out a counted reference that the caller must release. The two
    // strings were not taken over by a _bstr_t this time, so they are freed by hand.
    channel->Release();
    SysFreeString(rio);
    SysFreeString(reference);
}

}  // namespace
}  // namespace hart::testing
