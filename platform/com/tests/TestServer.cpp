// The in-process server of the tests: TestThing, and TestBroken whose creation fails.
#include "platform/com/Object.h"
#include "platform/com/tests/TestThing.h"

namespace {

// Keeps each property in a member it owns: getters hand out a copy or an added reference, and
// setters store their own, so the caller's BSTR, VARIANT or pointer stays the caller's to free. A
// null out pointer gives E_POINTER.
class TestThing : public plat::com::ComObject<TestThing, plat::com::DispatchImpl<ITestThing>> {
public:
    // Frees what the setters stored. SysFreeString accepts null and VariantClear accepts an empty
    // VARIANT, so only the child needs a test.
    ~TestThing() override {
        SysFreeString(m_name);
        VariantClear(&m_value);
        if (m_child) m_child->Release();
    }
    HRESULT get_m_name(BSTR* p) override {
        if (!p) return E_POINTER;
        *p = SysAllocStringLen(m_name, SysStringLen(m_name));
        return S_OK;
    }
    HRESULT put_m_name(BSTR v) override {
        SysFreeString(m_name);
        m_name = v ? SysAllocStringLen(v, plat::com::BstrTextLen(v)) : nullptr;
        return S_OK;
    }
    HRESULT get_m_count(LONG* p) override {
        if (!p) return E_POINTER;
        *p = m_count;
        return S_OK;
    }
    HRESULT put_m_count(LONG v) override {
        m_count = v;
        return S_OK;
    }
    HRESULT get_m_flag(VARIANT_BOOL* p) override {
        if (!p) return E_POINTER;
        *p = m_flag;
        return S_OK;
    }
    HRESULT put_m_flag(VARIANT_BOOL v) override {
        m_flag = v;
        return S_OK;
    }
    HRESULT get_m_value(VARIANT* p) override {
        if (!p) return E_POINTER;
        // VariantCopy clears its destination before writing, so the caller's raw memory must first
        // become a valid empty VARIANT; otherwise garbage in it could be freed.
        VariantInit(p);
        return VariantCopy(p, &m_value);
    }
    // VariantCopy releases the old content of m_value itself, so no separate clear is needed.
    HRESULT put_m_value(VARIANT v) override { return VariantCopy(&m_value, &v); }
    HRESULT get_m_child(ITestThing** p) override {
        if (!p) return E_POINTER;
        *p = m_child;
        // The returned pointer carries its own reference, which the caller must release. A missing
        // child is reported as null with S_OK.
        if (m_child) m_child->AddRef();
        return S_OK;
    }
    HRESULT put_m_child(ITestThing* v) override {
        // The new reference is taken before the old one is dropped: if v is already the child and
        // this holds its last reference, the reverse order would destroy it.
        if (v) v->AddRef();
        if (m_child) m_child->Release();
        m_child = v;
        return S_OK;
    }
    HRESULT raw_Add(LONG a, LONG b, LONG* sum) override {
        if (!sum) return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    // Hands the caller's number back as the HRESULT, so a test can choose which failure it gets; 0
    // comes back as S_OK.
    HRESULT raw_Fail(LONG code) override { return static_cast<HRESULT>(code); }
    HRESULT raw_Names(SAFEARRAY** names) override {
        if (!names) return E_POINTER;
        *names = SafeArrayCreateVector(VT_BSTR, 0, 2);
        const char16_t* texts[] = {u"one", u"two"};
        for (LONG i = 0; i < 2; ++i) {
            BSTR b = SysAllocString(texts[i]);
            SafeArrayPutElement(*names, &i, b);
            // SafeArrayPutElement stores its own copy of a BSTR, so the local one has to be freed
            // on each pass.
            SysFreeString(b);
        }
        return S_OK;
    }

private:
    BSTR m_name = nullptr;
    LONG m_count = 0;
    VARIANT_BOOL m_flag = VARIANT_FALSE;
    // Zero initialisation yields VT_EMPTY, so VariantCopy and VariantClear can work on it even if
    // no value was ever put.
    VARIANT m_value{};
    ITestThing* m_child = nullptr;
};

// FinalConstruct returns E_ACCESSDENIED, a code no other method here uses, which tells a creation
// failure from a call that got through. The E_NOTIMPL bodies only make the class concrete.
class TestBroken : public plat::com::ComObject<TestBroken, plat::com::DispatchImpl<ITestThing>> {
public:
    HRESULT FinalConstruct() { return E_ACCESSDENIED; }
    HRESULT get_m_name(BSTR*) override { return E_NOTIMPL; }
    HRESULT put_m_name(BSTR) override { return E_NOTIMPL; }
    HRESULT get_m_count(LONG*) override { return E_NOTIMPL; }
    HRESULT put_m_count(LONG) override { return E_NOTIMPL; }
    HRESULT get_m_flag(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_m_flag(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_m_value(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_m_value(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_m_child(ITestThing**) override { return E_NOTIMPL; }
    HRESULT put_m_child(ITestThing*) override { return E_NOTIMPL; }
    HRESULT raw_Add(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT raw_Fail(LONG) override { return E_NOTIMPL; }
    HRESULT raw_Names(SAFEARRAY**) override { return E_NOTIMPL; }
};

// Each row joins a class description, its two ProgIDs and its factory. The index into
// kTestLib.classes must follow the order of kClasses in TestThing.cpp, or a row would pair one
// class's factory with the other's CLSID.
const plat::com::ClassEntry kEntries[] = {
    {&kTestLib.classes[0], "ComTest.TestThing.1", "ComTest.TestThing", "Apartment", &TestThing::CreateInstance},
    {&kTestLib.classes[1], "ComTest.TestBroken.1", "ComTest.TestBroken", nullptr, &TestBroken::CreateInstance},
};

plat::com::ComModule g_module(kEntries, std::size(kEntries), &kTestLib);

}  // namespace

QZ_COM_MODULE(g_module)
QZ_COM_SERVER_EXPORTS(g_module)
