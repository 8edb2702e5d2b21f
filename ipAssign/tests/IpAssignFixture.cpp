/*
 * Sets up and clears what the control's tests share in one process: the Qt application, the
 * message queue, registered servers and the trace component. The application is registered with
 * GoogleTest before the tests start; the rest is done for each test.
 */
#include "ipAssign/tests/IpAssignFixture.h"

#include <QApplication>

#include "ipAssign/Res.h"
#include "platform/com/Activation.h"
#include "platform/com/Registration.h"
#include "testing/platform/QtTestEnvironment.h"
#include "testing/platform/Regsvr.h"

namespace ipassign::testing {
namespace {

constexpr CLSID kDumpClsid = plat::com::Guid("{5F0D2C77-1B9E-4E53-A6C2-7E41D8B09A31}");

const ::testing::Environment* const kQt = ::testing::AddGlobalTestEnvironment(
    new qz::testing::QtTestEnvironment<QApplication>([] { plat::FlushDestroyedWindows(); }));

}  // namespace

DumpRegistration::DumpRegistration(RecordingDump* dump) {
    auto* factory = new SingleObjectFactory(static_cast<IMirexDump*>(dump));
    // Holds the factory during registration, which takes its own reference; after the Release
    // below the registration keeps it alive.
    factory->AddRef();
    EXPECT_EQ(CoRegisterClassObject(kDumpClsid, factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie), S_OK);
    factory->Release();
    // Maps the name to the class id, so a lookup by name finds the recorder.
    EXPECT_EQ(plat::com::RegSetText("MirexDumpImpl.IMirexDumpConfig\\CLSID", "", plat::com::GuidToString(kDumpClsid)),
              S_OK);
}

DumpRegistration::~DumpRegistration() {
    // The cookie stays 0 if registration failed, and there is nothing to revoke.
    if (m_cookie != 0) CoRevokeClassObject(m_cookie);
    plat::com::RegRemoveTree("MirexDumpImpl.IMirexDumpConfig");
}

void IpAssignTest::SetUp() { plat::ResetMessageQueue(); }

void IpAssignTest::TearDown() {
    ReleaseResource();
    plat::ResetMessageQueue();
    plat::FlushDestroyedWindows();
    CoFreeUnusedLibraries();
}

void IpAssignTest::RegisterServer(const char* envVar) {
    ASSERT_EQ(qz::testing::Regsvr(qz::testing::EnvPath(envVar)), 0) << envVar;
}

}  // namespace ipassign::testing

namespace {
plat::com::ComModule g_testModule(nullptr, 0, nullptr);
}
QZ_COM_MODULE(g_testModule)
