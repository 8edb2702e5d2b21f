// The DTM object as the frame meets it: its interfaces, the methods that answer at once, the
// guards every method shares, and its life from creation to the end of the DTM.

#include <functional>

#include "stationDtm/tests/DtmTestSupport.h"

namespace {

using dtmtest::DtmFixture;

class DtmObjectTest : public DtmFixture {};

TEST_F(DtmObjectTest, AnswersTheFourInterfacesAndNoOther) {
    const struct {
        IID iid;
        HRESULT expected;
    } cases[] = {
        {IUnknown::iid, S_OK},
        {IDispatch::iid, S_OK},
        {IFbDeviceTypeMgr::iid, S_OK},
        {IFbDTMQelZunRemote::iid, S_OK},
        {IFbInstanceData::iid, E_NOINTERFACE},
        {IFbUI::iid, E_NOINTERFACE},
        {IFdtContext::iid, E_NOINTERFACE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::com::GuidToString(c.iid));
        IUnknown* p = nullptr;
        EXPECT_EQ(dtm->QueryInterface(c.iid, reinterpret_cast<void**>(&p)), c.expected);
        EXPECT_EQ(p != nullptr, c.expected == S_OK);
        if (p != nullptr) p->Release();
    }
    // IDispatch is that of the object's own interface.
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(dtm->QueryInterface(IDispatch::iid, reinterpret_cast<void**>(&dispatch)), S_OK);
    IFbDTMQelZunRemote* own = nullptr;
    ASSERT_EQ(dtm->QueryInterface(IFbDTMQelZunRemote::iid, reinterpret_cast<void**>(&own)), S_OK);
    EXPECT_EQ(static_cast<IDispatch*>(own), dispatch);
    own->Release();
    dispatch->Release();
}

// The process serves one object: a second creation is refused, through the registered class
// object and through every other one handed out (the module library hands out one per request),
// also after the first object has gone; an outer object cannot aggregate it.
TEST_F(DtmObjectTest, OneObjectPerProcess) {
    IFbDeviceTypeMgrPtr second;
    EXPECT_EQ(second.CreateInstance(app::CLSID_FbDTMQelZunRemote, nullptr, CLSCTX_LOCAL_SERVER), CLASS_E_CLASSNOTAVAILABLE);
    IClassFactoryPtr factory;
    ASSERT_EQ(app::GetDtmClassObject(IClassFactory::iid, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* p = nullptr;
    EXPECT_EQ(factory->CreateInstance(dtm, IUnknown::iid, reinterpret_cast<void**>(&p)), CLASS_E_NOAGGREGATION);
    trace.Clear();
    EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, reinterpret_cast<void**>(&p)), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(trace.At(5, "DtmClassFactory::CreateInstance: refused").size(), 1u);
    dtm = nullptr;
    EXPECT_EQ(factory->CreateInstance(nullptr, IUnknown::iid, reinterpret_cast<void**>(&p)), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(p, nullptr);
}

// Creation builds document, window and views hidden.
TEST_F(DtmObjectTest, CreationBuildsTheHiddenWindow) {
    ASSERT_NE(MainWindow(), nullptr);
    EXPECT_FALSE(WindowVisible());
    ASSERT_NE(app->GetDocument(), nullptr);
    EXPECT_TRUE(Project().IsEmpty());
    EXPECT_FALSE(Object().IsExitDtmDone());
    EXPECT_FALSE(Object().IsBusy());
}

// The methods that answer at once: their results with every pointer given, with the
// pointer that must be written left null, and their trace lines.
TEST_F(DtmObjectTest, MethodsAnsweredAtOnce) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = 77;
    SAFEARRAY* array = nullptr;
    IFbType* type = nullptr;
    VARIANT_BOOL verified = 0;
    auto* d = &Object();
    IFdtContext* c = Context();
    BSTR id = Id();
    _bstr_t name("B01Device");
    const struct {
        const char* method;
        std::function<HRESULT()> call;
        HRESULT result;
        std::function<HRESULT()> nullCall;  // the written pointer null; empty: none
        unsigned traceLevel;
    } cases[] = {
        {"AddNode", [&] { return d->raw_AddNode(c, nullptr); }, E_NOTIMPL, nullptr, 7},
        {"RemoveNode", [&] { return d->raw_RemoveNode(c, nullptr); }, E_NOTIMPL, nullptr, 7},
        {"UploadParameter", [&] { return d->raw_UploadParameter(c, id, name, &value); }, E_NOTIMPL,
         [&] { return d->raw_UploadParameter(c, id, name, nullptr); }, 7},
        {"UploadGroup", [&] { return d->raw_UploadGroup(c, id, name, &array); }, E_NOTIMPL,
         [&] { return d->raw_UploadGroup(c, id, name, nullptr); }, 7},
        {"DownloadGroup", [&] { return d->raw_DownloadGroup(c, id, name, &array, &array); }, E_NOTIMPL,
         [&] { return d->raw_DownloadGroup(c, id, name, &array, nullptr); }, 7},
        {"UploadList", [&] { return d->raw_UploadList(c, id, &array, &array); }, E_NOTIMPL,
         [&] { return d->raw_UploadList(c, id, nullptr, &array); }, 7},
        {"DownloadList", [&] { return d->raw_DownloadList(c, id, &array, &array, &array); }, E_NOTIMPL,
         [&] { return d->raw_DownloadList(c, id, &array, nullptr, &array); }, 7},
        {"GetTypeInterface", [&] { return d->raw_GetTypeInterface(c, id, &type); }, E_NOTIMPL,
         [&] { return d->raw_GetTypeInterface(c, id, nullptr); }, 7},
        {"QueryContextMenue", [&] { return d->raw_QueryContextMenue(c, id, FDT_CONFIGURATION, &array); }, E_NOTIMPL,
         [&] { return d->raw_QueryContextMenue(c, id, FDT_CONFIGURATION, nullptr); }, 7},
        {"UpdateView", [&] { return d->raw_UpdateView(nullptr, nullptr); }, S_OK, nullptr, 8},
        {"Verify", nullptr, S_OK, [&] { return d->raw_Verify(c, id, nullptr); }, 7},
    };
    for (const auto& m : cases) {
        SCOPED_TRACE(m.method);
        trace.Clear();
        if (m.call) {
            EXPECT_EQ(m.call(), m.result);
        }
        if (m.nullCall) {
            EXPECT_EQ(m.nullCall(), E_POINTER);
        }
        EXPECT_FALSE(trace.At(m.traceLevel, std::string("CFbDTMQelZunRemote::raw_") + m.method + "\r\n").empty());
    }
    // Nothing was written through the pointers handed.
    EXPECT_EQ(value.vt, VT_I4);
    EXPECT_EQ(value.lVal, 77);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(type, nullptr);
    EXPECT_EQ(verified, 0);
}

// The guards: a null pointer first, then a visible window (an application runs).
TEST_F(DtmObjectTest, GuardsOfTheStationMethods) {
    auto* d = &Object();
    IFdtContext* c = Context();
    BSTR id = Id();
    _bstr_t name("M01Device");
    BSTR out = nullptr;
    VARIANT v;
    VariantInit(&v);
    SAFEARRAY* names = nullptr;
    SAFEARRAY* values = nullptr;
    const struct {
        const char* method;
        std::function<HRESULT()> nullPointer;
        std::function<HRESULT()> call;
    } cases[] = {
        {"CreateInstance", [&] { return d->raw_CreateInstance(c, nullptr, nullptr, nullptr); },
         [&] { return d->raw_CreateInstance(c, nullptr, nullptr, &out); }},
        {"WriteDefaultParameter", [&] { return d->raw_WriteDefaultParameter(c, nullptr); },
         [&] { return d->raw_WriteDefaultParameter(c, id); }},
        {"DownloadParameter", [&] { return d->raw_DownloadParameter(c, id, name, v, nullptr); },
         [&] { return d->raw_DownloadParameter(c, id, name, v, &v); }},
        {"UploadAllParameters", [&] { return d->raw_UploadAllParameters(c, id, nullptr, &values); },
         [&] { return d->raw_UploadAllParameters(c, id, &names, &values); }},
        {"DownloadAllParameters", [&] { return d->raw_DownloadAllParameters(c, id, &names, nullptr); },
         [&] { return d->raw_DownloadAllParameters(c, id, &names, &values); }},
        {"StartApplication", [&] { return d->raw_StartApplication(c, id, FDT_CONFIGURATION, nullptr); },
         [&] { return d->raw_StartApplication(c, _bstr_t("another"), FDT_CONFIGURATION, &names); }},
    };
    for (const auto& m : cases) {
        SCOPED_TRACE(m.method);
        EXPECT_EQ(m.nullPointer(), E_POINTER);
        MainWindow()->ShowWindow(SW_SHOWNORMAL);
        EXPECT_EQ(m.call(), E_FAIL);
        MainWindow()->ShowWindow(SW_HIDE);
    }
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(names, nullptr);
    EXPECT_TRUE(Store().JournalLines("LockInstance").empty()) << "no method reached the store";
}

}  // namespace
