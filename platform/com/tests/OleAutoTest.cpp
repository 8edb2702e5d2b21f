// BSTR, VARIANT, SAFEARRAY and GUID behaviour, with COM's ownership rules; the sanitizers catch
// any leak or double free.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/com/OleAuto.h"
#include "platform/com/Unknown.h"

namespace {

// A counted object to watch AddRef and Release from arrays and VARIANTs.
struct Counted final : IDispatch {
    // Starts at 1 for the test's own hold. Release does not delete, so the object can live on the
    // stack, and a count back at 1 shows that the references taken were given back.
    ULONG refs = 1;
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid == IUnknown::iid || riid == IDispatch::iid) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // The dispatch methods are stubs: the tests need a pointer that arrays and VARIANTs can hold
    // and count, not one that can be invoked.
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }
};

// Its destructor also runs when an ASSERT leaves the test early, so a simulated failure cannot
// reach the allocations of the next test. The value -1 switches the simulation off.
struct AllocFailureGuard {
    ~AllocFailureGuard() { plat::com::SetAllocationFailure(-1); }
};

TEST(Bstr, KeepsNulCharactersAndLength) {
    const char16_t text[] = {u'A', 0, u'B'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(SysStringLen(b), 3u);
    // Three characters of two bytes each; the terminator is not counted.
    EXPECT_EQ(SysStringByteLen(b), 6u);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], u'B');
    EXPECT_EQ(b[3], 0) << "terminated after its length";
    // SysStringLen reads the stored length, 3, but this count stops at the first NUL and gives 1.
    // The conversion to UTF-8 keeps the full length, so the expected string needs its explicit 3.
    EXPECT_EQ(plat::com::BstrTextLen(b), 1u);
    EXPECT_EQ(plat::com::Utf8FromBstr(b), std::string("A\0B", 3));
    SysFreeString(b);
}

TEST(Bstr, NullIsEmptyAndUtf8RoundTrips) {
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_EQ(plat::com::Utf8FromBstr(nullptr), "");
    SysFreeString(nullptr);
    // The literal is split because a hex escape takes in the hex digits that follow: the e would
    // become part of \x9F.
    BSTR b = plat::com::BstrFromUtf8(
        "Gr\xC3\xBC\xC3\x9F"
        "e \xE2\x82\xAC");
    // The 11 bytes of UTF-8 make 7 UTF-16 units: the two umlaut-range letters take two bytes each
    // and the euro sign three, but one unit each.
    EXPECT_EQ(SysStringLen(b), 7u);
    EXPECT_EQ(plat::com::Utf8FromBstr(b),
              "Gr\xC3\xBC\xC3\x9F"
              "e \xE2\x82\xAC");
    SysFreeString(b);
}

TEST(Bstr, ByteLengthStringsAndReallocation) {
    BSTR b = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    // Three bytes hold one whole 16-bit character, so 3 / 2 gives 1.
    EXPECT_EQ(SysStringLen(b), 1u);
    // Reallocation frees the old string and stores the new pointer in b, so a single free is left
    // to do at the end.
    EXPECT_TRUE(SysReAllocString(&b, u"longer text"));
    EXPECT_EQ(SysStringLen(b), 11u);
    SysFreeString(b);
}

TEST(Bstr, AllocationFailureGivesNull) {
    AllocFailureGuard guard;
    // The argument is the number of allocations that still succeed: with 1 the first string is
    // made and the second fails. With 0, as in the failed copy below, the next one fails.
    plat::com::SetAllocationFailure(1);
    BSTR ok = SysAllocString(u"x");
    BSTR failed = SysAllocString(u"y");
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(failed, nullptr);
    SysFreeString(ok);
}

TEST(Variant, CopyDuplicatesStringsAndAddsReferences) {
    Counted obj;
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_BSTR;
    a.bstrVal = SysAllocString(u"text");
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    EXPECT_NE(a.bstrVal, b.bstrVal);
    EXPECT_EQ(plat::com::Utf8FromBstr(b.bstrVal), "text");

    VARIANT d;
    VariantInit(&d);
    d.vt = VT_DISPATCH;
    d.pdispVal = &obj;
    // VariantClear(&d) will release one reference, so d has to own one; assigning the raw pointer
    // does not take it.
    obj.AddRef();
    ASSERT_EQ(VariantCopy(&b, &d), S_OK) << "the old string of b is freed";
    // One for the test, one for d and one for the copy in b. The two clears give back theirs and
    // leave 1.
    EXPECT_EQ(obj.refs, 3u);
    VariantClear(&b);
    VariantClear(&d);
    EXPECT_EQ(obj.refs, 1u);
    VariantClear(&a);
    EXPECT_EQ(a.vt, VT_EMPTY);
}

TEST(Variant, FailedCopyLeavesDestinationEmptyAndReportsIt) {
    AllocFailureGuard guard;
    VARIANT src, dst;
    VariantInit(&src);
    VariantInit(&dst);
    src.vt = VT_BSTR;
    src.bstrVal = SysAllocString(u"abc");
    // The destination starts with a number, so VT_EMPTY after the call shows that a failed copy
    // does not leave the old value behind.
    dst.vt = VT_I4;
    dst.lVal = 5;
    // Set after the source string was allocated, so the failure hits the allocation inside
    // VariantCopy.
    plat::com::SetAllocationFailure(0);
    EXPECT_EQ(VariantCopy(&dst, &src), E_OUTOFMEMORY);
    EXPECT_EQ(dst.vt, VT_EMPTY);
    plat::com::SetAllocationFailure(-1);
    VariantClear(&src);
}

TEST(Variant, ArrayCopyIsDeep) {
    VARIANT a, b;
    VariantInit(&a);
    VariantInit(&b);
    a.vt = VT_ARRAY | VT_UI1;
    a.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    static_cast<BYTE*>(a.parray->pvData)[2] = 0x42;
    ASSERT_EQ(VariantCopy(&b, &a), S_OK);
    // Two VARIANTs sharing one array would free it twice when both are cleared.
    ASSERT_NE(a.parray, b.parray);
    EXPECT_EQ(static_cast<BYTE*>(b.parray->pvData)[2], 0x42);
    VariantClear(&a);
    VariantClear(&b);
}

TEST(Variant, UnknownTypeIsRefused) {
    VARIANT v, w;
    VariantInit(&v);
    VariantInit(&w);
    v.vt = 0x0fff;
    // Without a known type neither call can tell which union member is in use, so both refuse.
    // Here v owns nothing, so the refused clear leaves nothing behind.
    EXPECT_EQ(VariantCopy(&w, &v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
}

// One row of the conversion table. The text is read when the source is VT_BSTR, the value
// otherwise. The expected number is compared just for rows that succeed, so the refused rows carry
// 0 there.
struct ChangeCase {
    const char* name;
    VARTYPE from;
    LONG value;
    const char16_t* text;
    VARTYPE to;
    HRESULT hr;
    LONG expected;
};

class VariantChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(VariantChange, ConvertsOrRefuses) {
    const ChangeCase& c = GetParam();
    VARIANT src, dst;
    VariantInit(&src);
    VariantInit(&dst);
    src.vt = c.from;
    if (c.from == VT_BSTR) src.bstrVal = SysAllocString(c.text);
    else if (c.from == VT_I2 || c.from == VT_BOOL) src.iVal = static_cast<SHORT>(c.value);
    else if (c.from == VT_UI1) src.bVal = static_cast<BYTE>(c.value);
    else src.lVal = c.value;
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, c.to), c.hr);
    if (SUCCEEDED(c.hr)) {
        EXPECT_EQ(dst.vt, c.to);
        LONG got = 0;
        // Reads the member that belongs to the target type. VariantInit does not promise a cleared
        // value, so after a 16-bit result the upper half of lVal may hold anything, and -1 has to
        // be read through iVal to keep its sign.
        switch (c.to) {
            case VT_UI1: got = dst.bVal; break;
            case VT_I2: got = dst.iVal; break;
            case VT_BOOL: got = dst.boolVal; break;
            default: got = dst.lVal; break;
        }
        EXPECT_EQ(got, c.expected);
    }
    VariantClear(&src);
    VariantClear(&dst);
}

// Out of range means refusal, not wrapping: 70000 is past 32767 and would wrap to 4464, and -1
// would become 255 as a byte. A true VARIANT_BOOL is -1, so it converts to the number -1, and the
// number 5 converts to -1 as well. Spaces around a number are accepted, a letter inside it is not.
INSTANTIATE_TEST_SUITE_P(
    Table, VariantChange,
    ::testing::Values(ChangeCase{"I4toI2", VT_I4, 1234, nullptr, VT_I2, S_OK, 1234},
                      ChangeCase{"I4toI2Overflow", VT_I4, 70000, nullptr, VT_I2, DISP_E_OVERFLOW, 0},
                      ChangeCase{"I4toUI1", VT_I4, 255, nullptr, VT_UI1, S_OK, 255},
                      ChangeCase{"NegativeToUI1", VT_I4, -1, nullptr, VT_UI1, DISP_E_OVERFLOW, 0},
                      ChangeCase{"BoolKeepsValueAsI2", VT_BOOL, -1, nullptr, VT_I2, S_OK, -1},
                      ChangeCase{"NumberToBool", VT_I4, 5, nullptr, VT_BOOL, S_OK, VARIANT_TRUE},
                      ChangeCase{"TextToI4", VT_BSTR, 0, u" 42 ", VT_I4, S_OK, 42},
                      ChangeCase{"BadTextToI4", VT_BSTR, 0, u"4x2", VT_I4, DISP_E_TYPEMISMATCH, 0},
                      ChangeCase{"EmptyToI4", VT_EMPTY, 0, nullptr, VT_I4, S_OK, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A float that is NaN or infinite (as a store or a peer may hand one over) fits no integer:
// refused as out of range, never turned into some number.
TEST(Variant, NanAndInfinityToIntegerAreRefused) {
    const double values[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (VARTYPE from : {VARTYPE(VT_R4), VARTYPE(VT_R8)}) {
        for (double value : values) {
            for (VARTYPE to : {VT_I1, VT_UI1, VT_I2, VT_UI2, VT_I4, VT_UI4}) {
                // Names the combination in a failure message, since 2 * 3 * 6 = 36 conversions run
                // through the same two checks.
                SCOPED_TRACE(std::to_string(from) + " " + std::to_string(value) + " to " + std::to_string(to));
                VARIANT src, dst;
                VariantInit(&src);
                VariantInit(&dst);
                src.vt = from;
                // The cast to float keeps NaN and both infinities, so one list of values serves
                // both widths.
                if (from == VT_R4) src.fltVal = static_cast<float>(value);
                else src.dblVal = value;
                // NaN compares false with both limits, so a test for too small or too large would
                // let it through, and casting it to an integer is undefined behaviour in C++.
                EXPECT_EQ(VariantChangeType(&dst, &src, 0, to), DISP_E_OVERFLOW);
                EXPECT_EQ(dst.vt, VT_EMPTY);
            }
        }
    }
}

TEST(Variant, NumberToTextAndDispatchToNumberRefused) {
    VARIANT src, dst;
    VariantInit(&src);
    VariantInit(&dst);
    src.vt = VT_I2;
    src.iVal = -17;
    ASSERT_EQ(VariantChangeType(&dst, &src, 0, VT_BSTR), S_OK);
    EXPECT_EQ(plat::com::Utf8FromBstr(dst.bstrVal), "-17");
    VariantClear(&dst);
    Counted obj;
    // Here src borrows the object without AddRef and is therefore not cleared. The count of 1
    // shows that the refused conversion kept no reference.
    src.vt = VT_DISPATCH;
    src.pdispVal = &obj;
    EXPECT_EQ(VariantChangeType(&dst, &src, 0, VT_I4), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(obj.refs, 1u);
}

TEST(SafeArray, LowerBoundAndIndexChecks) {
    // Lower bound 1 and three elements make 1 to 3 the valid indexes, so 0 and 4 are the nearest
    // ones that must fail.
    SAFEARRAY* psa = SafeArrayCreateVector(VT_I4, 1, 3);
    ASSERT_NE(psa, nullptr);
    LONG lb = 0, ub = 0;
    // The second argument is the dimension, which counts from 1.
    SafeArrayGetLBound(psa, 1, &lb);
    SafeArrayGetUBound(psa, 1, &ub);
    EXPECT_EQ(lb, 1);
    EXPECT_EQ(ub, 3);
    LONG v = 7;
    LONG i = 0;
    EXPECT_EQ(SafeArrayPutElement(psa, &i, &v), DISP_E_BADINDEX);
    i = 4;
    EXPECT_EQ(SafeArrayPutElement(psa, &i, &v), DISP_E_BADINDEX);
    i = 3;
    EXPECT_EQ(SafeArrayPutElement(psa, &i, &v), S_OK);
    LONG out = 0;
    EXPECT_EQ(SafeArrayGetElement(psa, &i, &out), S_OK);
    EXPECT_EQ(out, 7);
    EXPECT_EQ(SafeArrayGetDim(psa), 1u);
    VARTYPE vt = 0;
    SafeArrayGetVartype(psa, &vt);
    EXPECT_EQ(vt, VT_I4);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
}

TEST(SafeArray, OnlyOneDimension) {
    // Each bound holds the element count and then the lower bound. Two dimensions give a null
    // array, so callers must check the pointer.
    SAFEARRAYBOUND b[2] = {{2, 0}, {2, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_I4, 2, b), nullptr);
}

TEST(SafeArray, ElementsAreCopiedInAndOut) {
    Counted obj;
    SAFEARRAY* strings = SafeArrayCreateVector(VT_BSTR, 0, 2);
    SAFEARRAY* objects = SafeArrayCreateVector(VT_DISPATCH, 0, 1);
    SAFEARRAY* variants = SafeArrayCreateVector(VT_VARIANT, 0, 1);
    BSTR mine = SysAllocString(u"mine");
    LONG i = 1;
    // A BSTR element is passed as the string itself, not as its address. Reading it back takes the
    // address and yields a new copy that the caller frees.
    ASSERT_EQ(SafeArrayPutElement(strings, &i, mine), S_OK);
    SysFreeString(mine);  // the array keeps its own copy
    BSTR got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(strings, &i, &got), S_OK);
    EXPECT_EQ(plat::com::Utf8FromBstr(got), "mine");
    SysFreeString(got);

    i = 0;
    ASSERT_EQ(SafeArrayPutElement(objects, &i, static_cast<IDispatch*>(&obj)), S_OK);
    // One reference for the test and one for the array. The read below adds a third, which
    // back->Release() returns, and destroying the array drops the second.
    EXPECT_EQ(obj.refs, 2u);
    IDispatch* back = nullptr;
    ASSERT_EQ(SafeArrayGetElement(objects, &i, &back), S_OK);
    EXPECT_EQ(obj.refs, 3u);
    back->Release();

    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"in variant");
    ASSERT_EQ(SafeArrayPutElement(variants, &i, &v), S_OK);
    // Frees the test's own string, so the text read back next must come from the array's copy.
    VariantClear(&v);
    ASSERT_EQ(SafeArrayGetElement(variants, &i, &v), S_OK);
    EXPECT_EQ(plat::com::Utf8FromBstr(v.bstrVal), "in variant");
    VariantClear(&v);

    SafeArrayDestroy(strings);
    SafeArrayDestroy(objects);
    EXPECT_EQ(obj.refs, 1u);
    SafeArrayDestroy(variants);
}

TEST(SafeArray, LockedArrayIsNotDestroyed) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_UI1, 0, 64);
    void* data = nullptr;
    // Access locks the array until SafeArrayUnaccessData. Destroying it meanwhile would leave data
    // dangling, so the destroy is refused and the array stays usable.
    ASSERT_EQ(SafeArrayAccessData(psa, &data), S_OK);
    std::memset(data, 0xAB, 64);
    EXPECT_EQ(SafeArrayDestroy(psa), DISP_E_ARRAYISLOCKED);
    SafeArrayUnaccessData(psa);
    SAFEARRAY* copy = nullptr;
    ASSERT_EQ(SafeArrayCopy(psa, &copy), S_OK);
    // Index 63 is the last of the 64 bytes, so the copy reached the end of the data.
    EXPECT_EQ(static_cast<BYTE*>(copy->pvData)[63], 0xAB);
    EXPECT_EQ(SafeArrayDestroy(psa), S_OK);
    EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
}

TEST(SafeArray, RedimReleasesDroppedElements) {
    SAFEARRAY* psa = SafeArrayCreateVector(VT_BSTR, 0, 3);
    BSTR x = SysAllocString(u"x");
    // Each put stores its own copy, so x can be freed while the array owns three strings.
    for (LONG i = 0; i < 3; ++i) SafeArrayPutElement(psa, &i, x);
    SysFreeString(x);
    // Shrinking from 3 elements to 1 must free the strings at indexes 1 and 2, which nothing could
    // reach afterwards.
    SAFEARRAYBOUND smaller{1, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &smaller), S_OK);
    EXPECT_EQ(plat::com::SafeArrayCount(psa), 1u);
    SAFEARRAYBOUND larger{5, 0};
    ASSERT_EQ(SafeArrayRedim(psa, &larger), S_OK);
    LONG i = 4;
    // A non-null marker, so null afterwards shows that the call wrote the value. Index 4 is the
    // last of the five elements and was added by the growth.
    BSTR b = reinterpret_cast<BSTR>(1);
    SafeArrayGetElement(psa, &i, &b);
    EXPECT_EQ(b, nullptr) << "new elements start empty";
    SafeArrayDestroy(psa);
}

TEST(Guid, TextRoundTripAndParseErrors) {
    // constexpr has the text parsed while compiling; ParseGuid below does the same work at run
    // time. Lower case goes in, and the text form comes out in upper case.
    constexpr GUID g = plat::com::Guid("{bb09346b-cc8c-11d2-8f71-000000000000}");
    EXPECT_EQ(plat::com::GuidToString(g), "{BB09346B-CC8C-11D2-8F71-000000000000}");
    GUID parsed{};
    EXPECT_TRUE(plat::com::ParseGuid("BB09346B-CC8C-11D2-8F71-000000000000", parsed));
    EXPECT_EQ(parsed, g);
    // The last group is one digit short here. The next text has the right length but ends in G,
    // which is no hex digit.
    EXPECT_FALSE(plat::com::ParseGuid("{BB09346B-CC8C-11D2-8F71-00000000000}", parsed));
    EXPECT_FALSE(plat::com::ParseGuid("{BB09346B-CC8C-11D2-8F71-00000000000G}", parsed));
    CLSID c{};
    EXPECT_EQ(CLSIDFromString(u"{BB09346B-CC8C-11D2-8F71-000000000000}", &c), S_OK);
    EXPECT_EQ(c, g);
    EXPECT_EQ(CLSIDFromString(u"nonsense", &c), CO_E_CLASSSTRING);
    OLECHAR buf[39];
    // The text takes 38 characters: 32 digits, 4 dashes and 2 braces. The terminator makes 39,
    // which is also the result; a buffer of 38 is too small and gives 0.
    EXPECT_EQ(StringFromGUID2(g, buf, 39), 39);
    EXPECT_EQ(StringFromGUID2(g, buf, 38), 0);
}

TEST(HResult, SuccessCodesAndNames) {
    // S_FALSE is 1. Success is decided by the sign, so a non-zero code can still be a success.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
    EXPECT_TRUE(FAILED(E_FAIL));
    // Win32 error 5 is access denied; the macro adds the failure bit and the Win32 facility,
    // giving 0x80070005.
    EXPECT_EQ(HRESULT_FROM_WIN32(5), E_ACCESSDENIED);
    EXPECT_EQ(plat::com::HResultText(E_POINTER), "0x80004003 (E_POINTER)");
    // A code without a known name is given as bare hex, with no parentheses.
    EXPECT_EQ(plat::com::HResultText(static_cast<HRESULT>(0x80041234)), "0x80041234");
}

}  // namespace
