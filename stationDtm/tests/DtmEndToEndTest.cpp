// The test frame drives StationDtm as a frame would: it finds the DTM by class id through the
// registry (which loads libStationDtmServer.so into this process), creates an instance, writes
// its default station, runs the configuration application in which the user adds modules and
// stores, downloads the station over DPV1 to the simulator, uploads it into a new instance and
// ends the DTM. The store and the device image are compared at each step. And a frame's own
// process that loads the library from the DTM's folder.

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "model/MirexFile.h"
#include "model/Modul.h"
#include "platform/base/FileIo.h"
#include "platform/base/ThreadEnd.h"
#include "stationDtm/tests/DtmTestSupport.h"
#include "testing/SimDpv1Device.h"
#include "tools/stationSim/StationSim.h"

namespace {

using dtmtest::DtmFixture;
using qz::testing::CStandInModul;
using qz::testing::Notification;

constexpr uint8_t kDtmEndToEndUnit = 1;
constexpr int kSections = 4;

std::vector<uint8_t> Encoded(CModul& modul, int section) {
    SAFEARRAY* data = modul.EncodeDataSection(section);
    std::vector<uint8_t> bytes = data != nullptr ? qz::testing::Bytes(data) : std::vector<uint8_t>();
    if (data != nullptr) SafeArrayDestroy(data);
    return bytes;
}

class DtmEndToEndTest : public DtmFixture {
protected:
    bool CreateAtSetUp() const override { return false; }
    void SetUp() override {
        DtmFixture::SetUp();
        if (HasFatalFailure()) return;
        families.KeepSections(kSections);
        stationsim::StationSpec station;
        station.address = kDtmEndToEndUnit;
        station.firmware = 0x0410;
        ASSERT_TRUE(sim.AddStation(station));
        frame->channel->SetDevice(&device);
        Store().SetCreateOnValueWrite(true);
    }

    // The "Device" entries of the slots 1 to 48 that hold a module: "M01=1101".
    std::vector<std::string> StoredModules(const std::string& id) const {
        std::vector<std::string> out;
        for (int slot = 1; slot <= 48; ++slot) {
            char name[24];
            std::snprintf(name, sizeof name, "M%02dDevice", slot);
            const auto value = Store().Value(id, name);
            if (value && value->vt == VT_I2 && value->iVal != 0)
                out.push_back(std::string(name, 3) + "=" + std::to_string(value->iVal));
        }
        return out;
    }

    stationsim::Simulator sim;
    qz::testing::SimDpv1Device device{sim, kDtmEndToEndUnit};
};

TEST_F(DtmEndToEndTest, CreateConfigureStoreDownloadUploadExit) {
    // Activation through the registry loads the module library.
    const char* library = std::getenv("QZ_DTMSERVER");
    ASSERT_NE(library, nullptr);
    ASSERT_EQ(app::UpdateDtmRegistration(FALSE, "/usr/bin/StationDtm", library), S_OK);
    services.revokeClassObjects();
    ASSERT_EQ(dtm.CreateInstance(app::CLSID_FbDTMQelZunRemote, nullptr, CLSCTX_LOCAL_SERVER), S_OK);
    EXPECT_TRUE(plat::com::IsServerLoaded(library));
    IFdtContext* c = Context();

    // A new instance with the default station of the device type.
    IFdtCommunicationDescriptorPtr hart;
    ASSERT_EQ(hart.CreateInstance(CLSID_FdtCommunicationDescriptor), S_OK);
    BSTR created = nullptr;
    ASSERT_EQ(dtm->raw_CreateInstance(c, nullptr, hart, &created), S_OK);
    const _bstr_t id(created, false);
    ASSERT_EQ(dtm->raw_WriteDefaultParameter(c, id), S_OK);
    EXPECT_EQ(Store().Value(id.Utf8(), "B01Device")->iVal, 8103);
    EXPECT_TRUE(StoredModules(id.Utf8()).empty());
    Store().PutValue(id.Utf8(), "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(7)));

    // Configuration: the user adds two modules and stores the station.
    SAFEARRAY* names = qz::testing::NewBstrArray({"B01Device"});
    ASSERT_EQ(dtm->raw_StartApplication(c, id, FDT_CONFIGURATION, &names), S_OK);
    SafeArrayDestroy(names);
    ASSERT_TRUE(WindowVisible());
    CModulList* station = Project().GetNextStation(nullptr);
    ASSERT_NE(station, nullptr);
    EXPECT_EQ(station->GetHead()->GetTyp(), 8103);
    POSITION pos = nullptr;
    station->CreateModul(1101, pos, FALSE)->SetSlot(1);
    station->CreateModul(2101, pos, FALSE)->SetSlot(3);
    ASSERT_EQ(station->DTMWriteModifiedModules(id, 0, 1), S_OK);
    EXPECT_EQ(StoredModules(id.Utf8()), (std::vector<std::string>{"M01=1101", "M03=2101"}));
    Ui().ClearJournal();
    ASSERT_EQ(dtm->raw_ExitApplication(c, id), S_OK);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_FINISHED, ""}}));
    EXPECT_TRUE(Project().IsEmpty());
    MainWindow()->ShowWindow(SW_HIDE);

    // Download: the device image takes the stored station.
    SAFEARRAY* n = nullptr;
    SAFEARRAY* v = nullptr;
    ASSERT_EQ(dtm->raw_DownloadAllParameters(c, id, &n, &v), S_OK);
    SafeArrayDestroy(std::exchange(n, nullptr));
    SafeArrayDestroy(std::exchange(v, nullptr));
    CModulList stored;
    ASSERT_EQ(stored.DTMReadAllParameters(id, 0), S_OK);
    ASSERT_EQ(stored.GetCount(), 3);
    for (POSITION p = stored.GetHeadPosition(); p != nullptr;) {
        CModul* modul = stored.GetNext(p);
        if (modul->GetSlot() == 0) continue;
        for (int j = 0; j < modul->GetSectionCount(); ++j) {
            EXPECT_EQ(sim.GetRecord(kDtmEndToEndUnit, modul->GetSlot(), j), Encoded(*modul, j)) << modul->GetSlot() << "/" << j;
        }
    }
    EXPECT_EQ(sim.GetRecord(kDtmEndToEndUnit, 2, 0).value_or(std::vector<uint8_t>()).at(0), 2) << "a free slot holds the empty record";
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0);

    // Upload into a second instance: the store receives the station of the device image.
    ASSERT_EQ(dtm->raw_CreateInstance(c, nullptr, hart, &created), S_OK);
    const _bstr_t second(created, false);
    Store().PutValue(second.Utf8(), "FDT_NETWORK_PARTICIPANT_NUMBER", _variant_t(BYTE(7)));
    ASSERT_EQ(dtm->raw_UploadAllParameters(c, second, &n, &v), S_OK);
    SafeArrayDestroy(std::exchange(n, nullptr));
    SafeArrayDestroy(std::exchange(v, nullptr));
    EXPECT_EQ(StoredModules(second.Utf8()), StoredModules(id.Utf8()));
    CModulList uploaded;
    ASSERT_EQ(uploaded.DTMReadAllParameters(second, 0), S_OK);
    ASSERT_EQ(uploaded.GetCount(), stored.GetCount());
    for (POSITION p = uploaded.GetHeadPosition(), q = stored.GetHeadPosition(); p != nullptr;) {
        CModul* a = uploaded.GetNext(p);
        CModul* b = stored.GetNext(q);
        if (a->GetSlot() == 0) continue;
        for (int j = 0; j < a->GetSectionCount(); ++j) EXPECT_EQ(Encoded(*a, j), Encoded(*b, j)) << a->GetSlot() << "/" << j;
    }
    stored.DeleteAll();
    uploaded.DeleteAll();

    // The end of the DTM.
    Ui().ClearJournal();
    EXPECT_EQ(dtm->raw_ExitDTM(c), S_OK);
    EXPECT_EQ(Ui().Notifications(), (std::vector<Notification>{{FDT_DTM_EXIT, ""}}));
    EXPECT_TRUE(plat::QuitPending());
    EXPECT_FALSE(WindowVisible());
    EXPECT_EQ(Store().LockCount(id.Utf8()), 0);
}

// What a frame's process does, in a process of its own (it holds no application object, and
// the one the library makes lives as long as the process): it loads the DTM's module library
// from the DTM's own folder, away from its executable, and asks for the type information of an
// instance. Ends the process: 0 when the GSD file came from the library's folder.
// Ends this process at once, saying why (a death test's child).
[[noreturn]] void End(int code, const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::_Exit(code);
}

[[noreturn]] void LoadTheDtmAsAFrameDoes() {
    const char* built = std::getenv("QZ_DTMSERVER");
    const char* sources = std::getenv("QZ_SOURCE_DIR");
    if (built == nullptr || sources == nullptr) End(2, "QZ_DTMSERVER or QZ_SOURCE_DIR is not set");
    char tmpl[] = "/tmp/qz-dtm-folder-XXXXXX";
    if (mkdtemp(tmpl) == nullptr) End(2, "no temporary folder");
    const std::string dir = tmpl;
    const std::string library = dir + "/libStationDtmServer.so";
    std::filesystem::create_directory(dir + "/GSD");
    std::filesystem::copy_file(built, library);
    std::string gsd;
    if (!plat::ReadWholeFile(std::string(sources) + "/stationDtm/tests/data/QXM40710.GSE", gsd)) End(2, "no test GSD file");
    std::ofstream(dir + "/GSD/QXM40710.GSE", std::ios::binary) << gsd;
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    setenv("QZ_SETTINGS_DIR", (dir + "/settings").c_str(), 1);
    setenv("QZ_SERIAL_DEVICE", (dir + "/no-serial-port").c_str(), 1);

    std::string result;
    int code = 1;
    {
        qz::testing::FdtModelRegistry fdt;
        // The frame's Qt application (the test program's, when it made one).
        static int argc = 1;
        static char name[] = "frame";
        static char* argv[] = {name, nullptr};
        std::unique_ptr<QApplication> qt;
        if (QCoreApplication::instance() == nullptr) qt = std::make_unique<QApplication>(argc, argv);
        dlgtest::WindowScope scope;
        qz::testing::TestFrame frame;
        IFbDeviceTypeMgrPtr dtm;
        IFdtDeviceTypeDescriptorPtr descriptor;
        const char* step = "registering FdtModel";
        HRESULT hr = fdt.Result();
        const auto next = [&](const char* what, auto&& call) {
            if (FAILED(hr)) return;
            step = what;
            hr = call();
        };
        next("making the test frame", [&] { return frame.Result(); });
        next("registering the DTM", [&] { return app::UpdateDtmRegistration(FALSE, "/usr/bin/StationDtm", library); });
        next("creating the DTM", [&] { return dtm.CreateInstance(app::CLSID_FbDTMQelZunRemote, nullptr, CLSCTX_LOCAL_SERVER); });
        next("asking for the type information", [&] {
            frame.store->PutValue(frame.Id(), "B01PB-DP ID", _variant_t(short(0x0710)));
            return dtm->raw_GetTypeInformation(frame.context, frame.instanceId, &descriptor);
        });
        if (FAILED(hr)) {
            char text[64];
            std::snprintf(text, sizeof text, ": HRESULT 0x%08X", unsigned(hr));
            result = step + std::string(text);
        } else if (descriptor->Getm_typeInformation().Utf8().find("Remote I/O test unit") == std::string::npos) {
            result = "another text than the GSD file's";
        } else {
            result = "type information from " + std::string(CMirexFile::GetProgramDir().GetString()) + "GSD/QXM40710.GSE";
            code = CMirexFile::GetProgramDir() == (dir + "/").c_str() ? 0 : 1;
        }
    }
    plat::AwaitToolkitThreadsEnded();
    std::filesystem::remove_all(dir);
    End(code, result);
}

TEST(DtmInAFrameProcessTest, TheDtmFindsItsFilesInTheFolderOfItsLibrary) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(LoadTheDtmAsAFrameDoes(), ::testing::ExitedWithCode(0), "type information from /tmp/qz-dtm-folder-.*/GSD/QXM40710.GSE");
}

}  // namespace
