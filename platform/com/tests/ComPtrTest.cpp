// The smart wrappers: reference counts of _com_ptr_t, sharing and conversions of _bstr_t and
// _variant_t, and the throwing side of the call wrappers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/com/ComPtr.h"
#include "platform/com/Object.h"

namespace {

struct ComPtrCounted final : IUnknown {
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IUnknown::iid) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
};

TEST(ComPtr, CountsReferences) {
    ComPtrCounted obj;
    {
        IUnknownPtr a(&obj);
        EXPECT_EQ(obj.refs, 2u);
        IUnknownPtr b = a;
        EXPECT_EQ(obj.refs, 3u);
        IUnknownPtr c = std::move(b);
        EXPECT_EQ(obj.refs, 3u);
        EXPECT_FALSE(b);
        c = nullptr;
        EXPECT_EQ(obj.refs, 2u);
        IUnknown* raw = a.Detach();
        EXPECT_EQ(obj.refs, 2u);
        a.Attach(raw);
    }
    EXPECT_EQ(obj.refs, 1u);
    IDispatchPtr none(static_cast<IUnknown*>(&obj));
    EXPECT_FALSE(none) << "QueryInterface for IDispatch fails";
    EXPECT_EQ(obj.refs, 1u);
    IUnknownPtr empty;
    EXPECT_THROW(empty->AddRef(), _com_error);
}

struct IPing : IUnknown {
    static constexpr IID iid = plat::com::Guid("{7D6F2A10-3B4C-4D5E-8F60-718293A4B5C6}");
    using Base = IUnknown;
    virtual LONG Ping() = 0;
};
_COM_SMARTPTR_TYPEDEF(IPing, IPing::iid);

// The test program's own module, which counts the locks of the objects below.
plat::com::ComModule g_testModule(nullptr, 0, nullptr);

class Pinger final : public plat::com::ComObject<Pinger, IPing> {
public:
    LONG Ping() override { return 1; }
};

// One object shared by many threads, each taking and dropping references (by copy and by
// QueryInterface): the count ends where it began, and the last Release frees it once (the
// module's lock count shows it).
TEST(ComObject, ReferencesFromManyThreadsAreCountedExactly) {
    const long locksBefore = plat::com::ThisModule().GetLockCount();
    IPingPtr shared;
    ASSERT_EQ(Pinger::CreateInstance(IPing::iid, reinterpret_cast<void**>(&shared)), S_OK);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                IPingPtr copy = shared;
                IUnknownPtr unknown(static_cast<IUnknown*>(copy.GetInterfacePtr()));
                copy->Ping();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(static_cast<Pinger*>(shared.GetInterfacePtr())->RefCount(), 1u);
    EXPECT_EQ(plat::com::ThisModule().GetLockCount(), locksBefore + 1);
    shared = nullptr;
    EXPECT_EQ(plat::com::ThisModule().GetLockCount(), locksBefore);
}

// The module tells its owner each time its last lock goes (an object released, a server lock
// dropped), from the thread that dropped it; a lock taken and dropped again tells anew, and a
// removed notice is not called.
TEST(ComObject, ModuleNoticesEachFallToZeroLocks) {
    plat::com::ComModule module(nullptr, 0, nullptr);
    std::atomic<int> notices{0};
    module.SetZeroLockNotice([&] { ++notices; });
    module.Lock();
    module.Lock();
    EXPECT_EQ(module.Unlock(), 1);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(module.Unlock(), 0);
    EXPECT_EQ(notices, 1);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 500; ++i) {
                module.Lock();
                module.Unlock();
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(module.GetLockCount(), 0);
    EXPECT_GE(notices, 2);
    module.SetZeroLockNotice(nullptr);
    const int before = notices;
    module.Lock();
    module.Unlock();
    EXPECT_EQ(notices, before);
}

}  // namespace

QZ_COM_MODULE(g_testModule)

namespace {

TEST(Bstr, WrapperSharesAndConverts) {
    _bstr_t a(
        "Stra\xC3\x9F"
        "e");
    _bstr_t b = a;
    EXPECT_EQ(a.GetBSTR(), b.GetBSTR());
    EXPECT_STREQ(static_cast<const char*>(b),
                 "Stra\xC3\x9F"
                 "e");
    EXPECT_EQ(a.length(), 6u);
    BSTR own = a.copy();
    EXPECT_NE(own, a.GetBSTR());
    SysFreeString(own);
    _bstr_t joined = a + _bstr_t("!");
    EXPECT_EQ(joined, _bstr_t("Stra\xC3\x9F"
                              "e!"));
    _bstr_t empty;
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(static_cast<const char*>(empty), nullptr);
    BSTR taken = joined.Detach();
    EXPECT_EQ(SysStringLen(taken), 7u);
    SysFreeString(taken);
}

TEST(Variant, WrapperConversions) {
    _variant_t i(LONG(300));
    EXPECT_EQ(i.vt, VT_I4);
    EXPECT_EQ(static_cast<LONG>(i), 300);
    EXPECT_THROW(static_cast<void>(static_cast<BYTE>(i)), _com_error) << "300 does not fit a byte";
    _variant_t s("12");
    EXPECT_EQ(static_cast<SHORT>(s), 12);
    _variant_t b(true);
    EXPECT_EQ(b.boolVal, VARIANT_TRUE);
    _variant_t e(LONG(E_FAIL), VT_ERROR);
    EXPECT_EQ(e.vt, VT_ERROR);
    _variant_t copy = s;
    EXPECT_NE(copy.bstrVal, s.bstrVal);
    EXPECT_STREQ(static_cast<const char*>(static_cast<_bstr_t>(i)), "300");
    VARIANT raw = copy.Detach();
    EXPECT_EQ(copy.vt, VT_EMPTY);
    VariantClear(&raw);
}

}  // namespace
