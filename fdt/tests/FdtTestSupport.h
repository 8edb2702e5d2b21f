// Shared pieces of the FdtModel tests: the built server library, a fixture that registers it
// into a private registry, fake frame objects and small COM helpers.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "fdt/FdtModel.h"
#include "testing/platform/TempRegistry.h"

namespace fdt::testing {

// The built libFdtModel.so, as the test's environment names it.
inline std::string ServerPath() {
    const char* p = std::getenv("QZ_FDTMODEL");
    return p ? p : "";
}

// The path the library registers for itself (its real path).
inline std::string RegisteredPath() {
    char buf[4096];
    return realpath(ServerPath().c_str(), buf) ? buf : ServerPath();
}

// Loads the library and calls one of its exports without arguments.
inline HRESULT CallExport(const char* name) {
    void* h = dlopen(ServerPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) return CO_E_DLLNOTFOUND;
    auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(h, name));
    const HRESULT hr = fn ? fn() : CO_E_ERRORINDLL;
    dlclose(h);
    return hr;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A fresh registry holding what FdtModel's DllRegisterServer wrote, the way an installation
// registers it. The library registers once for the whole program (writing the registration
// takes seconds); each test starts from a copy of the registry file it wrote.
class RegisteredServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(ServerPath().empty()) << "QZ_FDTMODEL is not set";
        static const std::string hive = [] {
            qz::testing::TempRegistry once;
            EXPECT_EQ(CallExport("DllRegisterServer"), S_OK);
            return ReadFile(once.UserDir() + "/HKCR.reg");
        }();
        ASSERT_FALSE(hive.empty());
        std::ofstream(registry.UserDir() + "/HKCR.reg", std::ios::binary) << hive;
        plat::ResetRegistryCache();
        plat::com::ResetTypeLibCache();
    }
    void TearDown() override {
        plat::com::SetAllocationFailure(-1);
        CoFreeUnusedLibraries();
        plat::com::ResetTypeLibCache();
    }

    qz::testing::TempRegistry registry;
};

// The current reference count of an object.
template <class I>
ULONG RefCount(I* p) {
    p->AddRef();
    return p->Release();
}

// A frame object of this test program: every method answers E_NOTIMPL.
template <class I>
class FakeFrameObject final : public plat::com::ComObject<FakeFrameObject<I>, fdt::NotImplemented<I>> {};

template <class I>
_com_ptr_t<I> MakeFake() {
    _com_ptr_t<I> p;
    EXPECT_EQ(FakeFrameObject<I>::CreateInstance(I::iid, reinterpret_cast<void**>(&p)), S_OK);
    return p;
}

// Creates an object of FdtModel by ProgID and asks for interface I.
template <class I>
_com_ptr_t<I> Create(const std::string& progId) {
    _com_ptr_t<I> p;
    EXPECT_EQ(plat::com::CreateInstanceByProgId(progId, I::iid, reinterpret_cast<void**>(&p)), S_OK) << progId;
    return p;
}

}  // namespace fdt::testing
