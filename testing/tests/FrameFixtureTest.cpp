// The frame a test hands to a device type manager: the context with its descriptors and
// handles, the user-interface object, and the value helpers the fakes show values with.
#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/ComValues.h"
#include "testing/FdtModelFixture.h"
#include "testing/FrameFixture.h"

namespace qz::testing {
namespace {

// Two IUnknown pointers of the same object.
bool SameObject(IUnknown* a, IUnknown* b) {
    // COM identity rule: QueryInterface for IUnknown gives the same pointer for one object,
    // whichever interface the caller started from, so comparing these two is reliable where
    // comparing a and b directly is not. The smart pointers release the references that
    // QueryInterface added. A null argument leaves its pointer empty, and two nulls give false, so
    // an unset handle cannot pass as a match.
    IUnknownPtr ua, ub;
    if (a) a->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&ua));
    if (b) b->QueryInterface(IUnknown::iid, reinterpret_cast<void**>(&ub));
    return ua && ua.GetInterfacePtr() == ub.GetInterfacePtr();
}

class ZunFrameTest : public FrameFixture {
protected:
    // The journal and context tests below expect this exact text, so it has to change together
    // with them.
    std::string InitialDeviceName() const override { return "0485-Zun(bin. MC)"; }
};

TEST_F(ZunFrameTest, ContextCarriesTheDescriptorsAndTheFakesAndOneInstance) {
    IFdtContext* context = Context();
    EXPECT_EQ(context->Getm_dtm()->Getm_device().Utf8(), "0485-Zun(bin. MC)");
    EXPECT_EQ(context->Getm_dtm()->Getm_category(), FDT_PROFIBUS);
    EXPECT_EQ(context->Getm_communication()->Getm_category(), FDT_PROFIBUS);
    EXPECT_TRUE(context->Getm_instanceData());
    EXPECT_TRUE(context->Getm_dcs());
    EXPECT_TRUE(SameObject(context->Getm_instanceDataHandle(), frame->store.GetInterfacePtr()));
    EXPECT_TRUE(SameObject(context->Getm_communicationHandle(), frame->channel.GetInterfacePtr()));
    EXPECT_TRUE(SameObject(context->Getm_dcsHandle(), frame->ui.GetInterfacePtr()));
    EXPECT_FALSE(context->Getm_dtmHandle()) << "the device type manager under test puts itself there";

    // The instance exists before the test body runs, but it holds no values, and creating it left
    // no line in the journal.
    EXPECT_EQ(Store().InstanceIds(), std::vector<std::string>{Id()});
    EXPECT_TRUE(Store().Names(Id()).empty());
    EXPECT_TRUE(Store().JournalLines().empty()) << "tests start with an empty journal";

    // The context fetched at the start must show the new name as well, so whoever already holds it
    // sees a rename without asking for it again.
    ASSERT_EQ(frame->SetDeviceName("1710-Qel"), S_OK);
    EXPECT_EQ(frame->DeviceName(), "1710-Qel");
    EXPECT_EQ(context->Getm_dtm()->Getm_device().Utf8(), "1710-Qel");
}

TEST_F(ZunFrameTest, CreateJournalsTheDescriptorsItWasGiven) {
    IFdtCommunicationDescriptorPtr hart;
    ASSERT_EQ(hart.CreateInstance(CLSID_FdtCommunicationDescriptor, nullptr, CLSCTX_INPROC_SERVER), S_OK);
    ASSERT_EQ(hart->put_m_name(_bstr_t("Mirex HartTunnel")), S_OK);
    ASSERT_EQ(hart->put_m_category(FDT_HART), S_OK);
    // The new id comes back as a BSTR that the caller owns. The _bstr_t below attaches to it
    // (false: no copy) and frees it at the end of the test.
    BSTR id = nullptr;
    ASSERT_EQ(frame->store->raw_Create(Context(), Context()->Getm_dtm(), hart, &id), S_OK);
    const _bstr_t created(id, false);
    // The id is not known beforehand, so the expected line is built from the returned one. The
    // device name comes from the context's own descriptor, and FDT_HART is journaled as its
    // number, 3.
    EXPECT_EQ(Store().JournalLines(), std::vector<std::string>{"Create " + created.Utf8() +
                                                               " device=\"0485-Zun(bin. MC)\" communication=\"Mirex "
                                                               "HartTunnel\" category=3 -> 0x00000000 (S_OK)"});
}

using FrameUiTest = FrameFixture;

TEST_F(FrameUiTest, NotificationsAreRecorded) {
    IFbUI* ui = frame->ui;
    ASSERT_EQ(ui->raw_Notify(Context(), FDT_COMM_ERROR, _bstr_t("Communication Error.\nCheck connections.")), S_OK);
    ASSERT_EQ(ui->raw_Notify(Context(), FDT_DTM_FINISHED, _bstr_t("")), S_OK);
    // A null BSTR is a valid empty string in COM, so this message must be recorded as "" just like
    // the empty one before it.
    ASSERT_EQ(ui->raw_Notify(Context(), FDT_DTM_EXIT, nullptr), S_OK);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_COMM_ERROR, "Communication Error.\nCheck connections."},
                                                               {FDT_DTM_FINISHED, ""},
                                                               {FDT_DTM_EXIT, ""}}));
    // The line break in the message is journaled as the two characters \n, which keeps one call on
    // one line.
    EXPECT_EQ(Ui().JournalLines()[0], "Notify 8 \"Communication Error.\\nCheck connections.\" -> 0x00000000 (S_OK)");

    Ui().Answer("Notify", 1, E_FAIL);
    // The call is counted and returns the prepared result, but its message is not stored: three
    // notifications remain after four calls.
    EXPECT_EQ(ui->raw_Notify(Context(), FDT_DTM_ERROR, _bstr_t("refused")), E_FAIL);
    EXPECT_EQ(Ui().Notifications().size(), 3u) << "a refused notification is journaled only";
    EXPECT_EQ(Ui().Calls().Count("Notify"), 4u);
}

TEST_F(FrameUiTest, GetCommunicationHandsOutTheChannelsContext) {
    IFbUI* ui = frame->ui;
    IFdtCommunicationContextPtr communication;
    ASSERT_EQ(ui->raw_GetCommunication(Context(), InstanceId(), &communication), S_OK);
    EXPECT_TRUE(SameObject(communication->Getm_communicationHandle(), frame->channel.GetInterfacePtr()));
    EXPECT_EQ(communication->Getm_communication()->Getm_category(), FDT_PROFIBUS);
    EXPECT_EQ(Ui().JournalLines("GetCommunication"), std::vector<std::string>{"GetCommunication " + Id() + " -> 0x00000000 (S_OK)"});

    // The two failures differ: a missing out pointer is E_POINTER, while having no communication
    // context to hand out is E_FAIL and leaves the caller's pointer null.
    EXPECT_EQ(ui->raw_GetCommunication(Context(), InstanceId(), nullptr), E_POINTER);
    Ui().SetCommunication(nullptr);
    IFdtCommunicationContext* none = nullptr;
    EXPECT_EQ(ui->raw_GetCommunication(Context(), InstanceId(), &none), E_FAIL);
    EXPECT_EQ(none, nullptr);
}

// Every object the fakes hand out is the caller's: once the caller and the frame have let go,
// no fake is left and FdtModel can unload (none of its objects is left either).
TEST(TestFrameLifetimeTest, NothingOutlivesTheFrame) {
    // Declared outside the inner block so that it is still in place when the frame has gone and
    // the unload is checked.
    FdtModelRegistry fdtModel;
    ASSERT_EQ(fdtModel.Result(), S_OK);
    {
        TestFrame frame;
        ASSERT_EQ(frame.Result(), S_OK);
        // Shows that the fakes do count as module locks; without this the check for 0 at the end
        // could pass without proving anything.
        EXPECT_GT(plat::com::ThisModule().GetLockCount(), 0);
        IFbInstanceData* store = frame.store;
        // A second reference of the caller's own, given back at the end of the block while the
        // frame still holds the store, so the frame's reference is the last of the two.
        store->AddRef();
        frame.store->PutValue(frame.Id(), "B01Slot", _variant_t(LONG(0)));
        {
            IFdtParameterPtr record;
            // This inner block collects one result of each kind the fakes hand out: a parameter
            // record, an id, an array and a communication context. The smart pointers and the
            // _bstr_t let go of theirs at its end, before the store is released.
            ASSERT_EQ(store->raw_ReadParameterInfo(frame.context, frame.instanceId, _bstr_t("B01Slot"), &record), S_OK);
            BSTR sub = nullptr;
            ASSERT_EQ(store->raw_Create(frame.context, nullptr, nullptr, &sub), S_OK);
            const _bstr_t subId(sub, false);
            ASSERT_EQ(store->raw_AddInstanceDataReference(frame.context, frame.instanceId, _bstr_t("M03Ch_1"), subId), S_OK);
            SAFEARRAY* refs = nullptr;
            ASSERT_EQ(store->raw_GetSubInstanceData(frame.context, frame.instanceId, &refs), S_OK);
            // The array belongs to the caller, and destroying it also frees its elements.
            SafeArrayDestroy(refs);
            IFdtCommunicationContextPtr communication;
            ASSERT_EQ(frame.ui->raw_GetCommunication(frame.context, frame.instanceId, &communication), S_OK);
        }
        store->Release();
    }
    EXPECT_EQ(plat::com::ThisModule().GetLockCount(), 0) << "a fake was not released";
    // COM unloads only servers that report no remaining objects or locks, so FdtModel still being
    // loaded afterwards means that something holds one of its objects.
    CoFreeUnusedLibraries();
    char path[4096];
    // Resolves symbolic links and relative parts, so that the path compared with the loaded
    // libraries is the real one.
    ASSERT_TRUE(realpath(FdtModelPath().c_str(), path));
    EXPECT_FALSE(plat::com::IsServerLoaded(path)) << "an FdtModel object was not released";
}

// ---- Value helpers

TEST(ComValuesTest, EqualityNeedsTheSameTypeAndEveryElement) {
    // The pairs that differ cover one reason each: the same number 3 in another type, a longer
    // string, one changed byte, and an extra trailing zero byte. VARIANT_TRUE is -1, so true
    // equals a VT_BOOL built from SHORT(-1), and two empty variants are equal.
    const struct {
        _variant_t a, b;
        bool equal;
    } cases[] = {
        {_variant_t(SHORT(3)), _variant_t(SHORT(3)), true},
        {_variant_t(SHORT(3)), _variant_t(LONG(3)), false},
        {_variant_t("ab"), _variant_t("ab"), true},
        {_variant_t("ab"), _variant_t("abc"), false},
        {ByteArrayValue({1, 2}), ByteArrayValue({1, 2}), true},
        {ByteArrayValue({1, 2}), ByteArrayValue({1, 3}), false},
        {ByteArrayValue({1, 2}), ByteArrayValue({1, 2, 0}), false},
        {_variant_t(true), _variant_t(SHORT(-1), VT_BOOL), true},
        {_variant_t(), _variant_t(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(VariantText(c.a) + " / " + VariantText(c.b));
        EXPECT_EQ(VariantEquals(c.a, c.b), c.equal);
    }
}

TEST(ComValuesTest, TextsShowTypeAndValue) {
    EXPECT_EQ(VariantText(_variant_t(SHORT(-1))), "VT_I2 -1");
    EXPECT_EQ(VariantText(_variant_t(BYTE(12))), "VT_UI1 12");
    // Quotes, backslash-r and backslash-n come out escaped, so a text with line breaks still fits
    // on one line of output.
    EXPECT_EQ(VariantText(_variant_t("a\"b\r\n")), "VT_BSTR \"a\\\"b\\r\\n\"");
    EXPECT_EQ(VariantText(ByteArrayValue({0x00, 0xFF})), "VT_ARRAY|VT_UI1 [00 FF]");
    SafeArrayPtr names(NewBstrArray({"x", "y"}));
    EXPECT_EQ(Strings(names.get()), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(Bytes(names.get()).empty()) << "an array of another type reads as nothing";
    EXPECT_EQ(VtName(VT_ARRAY | VT_BSTR), "VT_ARRAY|VT_BSTR");
}

}  // namespace
}  // namespace qz::testing
