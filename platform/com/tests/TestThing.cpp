/*
 * Describes ITestThing and the two test classes in constant tables. kMembers lists the properties
 * and methods with their dispatch ids, kInfo wraps that list, and kTestLib gathers the interface
 * and the classes. The links run both ways: kInfo points to kTestLib, and kTestLib reaches kInfo
 * through kInterfaces.
 */
#include "platform/com/tests/TestThing.h"

namespace {
using plat::com::DispMember;
// The flag on the method rows is true for Add and Names, which have an out parameter, and false
// for Fail, which has none.
const DispMember kMembers[] = {
    QZ_DISP_PROP(ITestThing, 1, BSTR, VT_BSTR, m_name),
    QZ_DISP_PROP(ITestThing, 2, LONG, VT_I4, m_count),
    QZ_DISP_PROP(ITestThing, 3, VARIANT_BOOL, VT_BOOL, m_flag),
    QZ_DISP_PROP(ITestThing, 4, VARIANT, VT_EMPTY, m_value),
    QZ_DISP_PROP(ITestThing, 5, ITestThing*, VT_DISPATCH, m_child),
    QZ_DISP_METHOD(ITestThing, 6, Add, true, "method Add"),
    QZ_DISP_METHOD(ITestThing, 7, Fail, false, "method Fail"),
    QZ_DISP_METHOD(ITestThing, 8, Names, true, "method Names"),
};
const plat::com::InterfaceInfo kInfo = {"ITestThing", ITestThing::iid, "ITestThing Interface", kMembers,
                                        std::size(kMembers), &kTestLib};
const plat::com::InterfaceInfo* const kInterfaces[] = {&kInfo};
// The order counts: kEntries in TestServer.cpp picks these by index.
const plat::com::CoClassInfo kClasses[] = {
    {"TestThing", CLSID_TestThing, "TestThing Class"},
    {"TestBroken", CLSID_TestBroken, "TestBroken Class"},
};
}  // namespace

const plat::com::InterfaceInfo& ITestThing::TypeInfo() { return kInfo; }

const plat::com::TypeLibInfo kTestLib = {
    "ComTest", plat::com::Guid("{5B0D1E42-6C1A-4E7B-9D8E-0A1B2C3D4E70}"), 1, 0, "ComTest 1.0 Type Library",
    kInterfaces, std::size(kInterfaces), kClasses, std::size(kClasses)};
