// Test support: FdtModel (libFdtModel.so, the path the test's environment names in
// QZ_FDTMODEL) registered into a private temporary registry, so that code under test can create
// FdtParameter, FdtAddress, FdtContext ... by class id. Header only.
//
//   class MyTest : public qz::testing::FdtModelFixture {};          // per test suite
//   qz::testing::FdtModelRegistration fdt;  ASSERT_TRUE(fdt.Ok());   // anywhere else
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "fdt/FdtModel.h"
#include "testing/platform/TempRegistry.h"

namespace qz::testing {

// The built libFdtModel.so, as the test's environment names it ("" when it does not).
inline std::string FdtModelPath() {
    const char* p = std::getenv("QZ_FDTMODEL");
    return p ? p : "";
}

// Loads the library and calls one of its exports that take no arguments.
inline HRESULT CallFdtModelExport(const char* name) {
    void* h = dlopen(FdtModelPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return CO_E_DLLNOTFOUND;
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(h, name));
    const HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
    dlclose(h);
    return hr;
}

// The registry files that FdtModel's DllRegisterServer wrote, by file name, and its result.
struct RegisteredFdtModel {
    HRESULT hr = E_FAIL;
    std::map<std::string, std::string> files;
};

// Registers FdtModel once for the whole program (it takes seconds under the sanitizers) into a
// registry of its own and keeps the files it wrote, so every later registry starts from a copy.
inline const RegisteredFdtModel& FdtModelRegisteredFiles() {
    static const RegisteredFdtModel registered = [] {
        RegisteredFdtModel r;
        if (FdtModelPath().empty()) {
            r.hr = CO_E_DLLNOTFOUND;
            return r;
        }
        TempRegistry once;
        plat::com::ResetTypeLibCache();
        r.hr = CallFdtModelExport("DllRegisterServer");
        for (const auto& entry : std::filesystem::directory_iterator(once.UserDir())) {
            if (entry.path().extension() != ".reg") continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            r.files[entry.path().filename().string()] = text.str();
        }
        if (SUCCEEDED(r.hr) && r.files.empty()) r.hr = E_FAIL;
        return r;
    }();
    return registered;
}

// A temporary registry with FdtModel registered in it, for the lifetime of the object. Objects
// created from it must be released before it ends.
class FdtModelRegistration {
public:
    FdtModelRegistration() {
        const RegisteredFdtModel& registered = FdtModelRegisteredFiles();
        for (const auto& [name, text] : registered.files)
            std::ofstream(m_registry.UserDir() + "/" + name, std::ios::binary) << text;
        plat::ResetRegistryCache();
        plat::com::ResetTypeLibCache();
        m_hr = registered.hr;
    }
    ~FdtModelRegistration() {
        CoFreeUnusedLibraries();
        plat::com::ResetTypeLibCache();
    }
    FdtModelRegistration(const FdtModelRegistration&) = delete;
    FdtModelRegistration& operator=(const FdtModelRegistration&) = delete;

    bool Ok() const { return m_hr == S_OK; }
    HRESULT Result() const { return m_hr; }
    const TempRegistry& Registry() const { return m_registry; }

private:
    TempRegistry m_registry;  // first in, last out: the registration lives in it
    HRESULT m_hr = E_FAIL;
};

// GoogleTest fixture: the tests of a suite run with FdtModel registered in a fresh registry,
// made once for the suite. Tests must not change the registration.
class FdtModelFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_fdt = new FdtModelRegistration; }
    static void TearDownTestSuite() {
        delete s_fdt;
        s_fdt = nullptr;
    }
    void SetUp() override {
        ASSERT_FALSE(FdtModelPath().empty()) << "QZ_FDTMODEL is not set";
        ASSERT_NE(s_fdt, nullptr);
        ASSERT_TRUE(s_fdt->Ok()) << "registering " << FdtModelPath() << " failed: 0x" << std::hex
                                 << s_fdt->Result();
    }

private:
    static inline FdtModelRegistration* s_fdt = nullptr;
};

}  // namespace qz::testing
