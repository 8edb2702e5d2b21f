// The frame's registry as a component that registers itself with the frame reads it: the class
// id of the frame's registration component, and the failures as failure HRESULTs.
#include <gtest/gtest.h>

#include <optional>

#include "fdt/FrameRegistry.h"
#include "testing/platform/TempRegistry.h"

namespace {

constexpr const char* kActiveVersion = "Software\\FDT applications\\FdtRegistry\\ActiveVersion";

// Turns the outcome of a call into an HRESULT: the code a _com_error carries, or S_OK when the
// call returns. An exception of another type passes through and fails the test.
HRESULT Failure(void (*call)()) {
    try {
        call();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

TEST(FrameRegistry, RegisterCompClsidAndItsFailures) {
    const struct Case {
        const char* name;
        bool makeKey;
        std::optional<std::string> value;
        HRESULT expected;
    } cases[] = {
        {"no frame on the machine", false, std::nullopt, HRESULT(0x80070002)},
        {"key without the value", true, std::nullopt, HRESULT(0x80070002)},
        {"value that is no class id", true, "FdtFrame.RegisterComp", CO_E_CLASSSTRING},
        {"class id of no registered class", true, "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}", S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Constructed inside the loop, so a key or value written for one row cannot satisfy the
        // next.
        qz::testing::TempRegistry registry;
        if (c.makeKey) {
            plat::RegKey key;
            ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kActiveVersion), ERROR_SUCCESS);
            // Without a value the key exists but is empty, so the failure comes from reading the
            // value and not from opening a key; both give 0x80070002.
            if (c.value) {
                ASSERT_EQ(key.SetString("RegisterCompCLSID", *c.value), ERROR_SUCCESS);
            }
        }
        EXPECT_EQ(Failure([] { fdt::RegisterCompClsid(); }), c.expected);
        if (c.expected == S_OK) {
            EXPECT_EQ(fdt::RegisterCompClsid(), plat::com::Guid("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"));
            // The text parses, so the failure now comes from creating the component.
            EXPECT_EQ(Failure([] { fdt::CreateRegisterComp(); }), REGDB_E_CLASSNOTREG);
        } else {
            EXPECT_EQ(Failure([] { fdt::CreateRegisterComp(); }), c.expected);
        }
    }
}

}  // namespace
