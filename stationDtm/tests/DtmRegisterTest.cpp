// Registration of the DTM's device types with the test frame's registration component and
// registry, and the device type information from the comm unit's GSD file.

#include <filesystem>
#include <fstream>

#include "model/MirexFile.h"
#include "platform/registry/RegKey.h"
#include "stationDtm/tests/DtmTestSupport.h"
#include "testing/FakeRegisterComp.h"
#include "testing/platform/ScriptedMessageBoxes.h"
#include "testing/platform/SourceDir.h"

namespace {

using dtmtest::DtmFixture;
using qz::testing::FakeRegisterComp;

// The order matters: the tests compare this list element by element with what the component
// recorded, and the index decides the expected name, 0 to 2 for Qel and 3 to 5 for Zun.
const std::vector<std::string> kDevices = {"0485-Qel", "0485-Qel(bin. MC)", "1710-Qel",
                                           "0485-Zun", "0485-Zun(bin. MC)", "1710-Zun"};

class DtmRegisterTest : public DtmFixture {
protected:
    // The component is created but not installed here, so each test chooses with Install whether a
    // frame registry exists when the DTM is called.
    void SetUp() override {
        DtmFixture::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the failure has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        component = qz::testing::NewObject<FakeRegisterComp>();
    }
    void TearDown() override {
        // The pointer is still null when SetUp stopped early. Uninstalling in teardown keeps one
        // test's registration from reaching the next, which may rely on finding no frame registry.
        if (component) component->Uninstall();
        component = nullptr;
        DtmFixture::TearDown();
    }
    // Looks in the registry itself rather than in the component's records, so a test can check
    // both sides of a registration.
    bool DeviceKeyExists(const std::string& device) const {
        plat::RegKey key;
        return key.Open(HKEY_LOCAL_MACHINE, std::string(qz::testing::kFdtRegistryPath) + "\\DTMKeys\\Devices\\" + device) ==
               ERROR_SUCCESS;
    }

    qz::testing::FakeRegisterCompPtr component;
    // The handler turns what it is given into a test failure, so a test that expects a message box
    // must script its answer with Answer before the call that shows it.
    plat::ScriptedMessageBoxes boxes{[](const std::string& m) { ADD_FAILURE() << m; }};
};

TEST_F(DtmRegisterTest, RegistersTheSixDeviceTypes) {
    ASSERT_EQ(component->Install(), S_OK);
    EXPECT_EQ(dtm->raw_Register(), S_OK);
    EXPECT_EQ(component->Devices(), kDevices);
    const auto calls = component->Calls().Of("RegisterDTM");
    ASSERT_EQ(calls.size(), 6u);
    const std::string clsid = plat::com::GuidToString(app::CLSID_FbDTMQelZunRemote);
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(kDevices[i]);
        EXPECT_EQ(calls[i].descriptor,
                  "device=" + kDevices[i] + " node= category=1 classification=0x10000 application=0x100AE language=1033");
        EXPECT_EQ(calls[i].deviceName, i < 3 ? "Qel Remote I/O Unit" : "Zun Remote I/O Unit");
        // With a start position of 0, rfind can only match at the beginning, so this is a prefix
        // test: the text after "date=" is left open.
        EXPECT_EQ(calls[i].info.rfind("name=Qel/Zun DTM (FDT 0.9X) description=Config.-Tool for HV Qel/Zun Remote I/0 up "
                                      "from Fw. 4.XX vendor=Halvern GmbH version=6, 8, 1, 239 date=",
                                      0),
                  0u)
            << calls[i].info;
        EXPECT_EQ(calls[i].classId, clsid);
        EXPECT_TRUE(calls[i].handleGiven);
        EXPECT_TRUE(DeviceKeyExists(kDevices[i]));
    }
    EXPECT_EQ(boxes.Count(), 0u);

    // Unregistration reads the first device's descriptor back as the frame stored it.
    EXPECT_EQ(dtm->raw_Unregister(), S_OK);
    EXPECT_TRUE(component->Devices().empty());
    const auto removed = component->Calls().Of("UnregisterDTM");
    ASSERT_EQ(removed.size(), 6u);
    for (size_t i = 0; i < removed.size(); ++i) {
        // The six descriptors must equal those of the registration, differing from one another
        // only in the device name, although just one stored descriptor is read back.
        EXPECT_EQ(removed[i].descriptor,
                  "device=" + kDevices[i] + " node= category=1 classification=0x10000 application=0x100AE language=1033");
        EXPECT_FALSE(DeviceKeyExists(kDevices[i]));
    }
}

// A failure is a failure HRESULT: a registry status is never handed on as a success code, and a
// refused device type is reported although the others are registered.
TEST_F(DtmRegisterTest, FailuresOfTheRegistrationAreFailureCodes) {
    // No frame registry on the machine: the status 2 as a Win32 HRESULT, with its message.
    boxes.Answer(IDOK);
    // The component is not installed yet, so the registry path is absent. Status 2 becomes
    // 0x80070002, the same number the message text shows below.
    EXPECT_EQ(dtm->raw_Register(), HRESULT_FROM_WIN32(2));
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Register: error-code=80070002");
    EXPECT_EQ(boxes.Last().caption.value_or(""), "Error");
    EXPECT_EQ(boxes.Last().type & MB_ICONMASK, MB_ICONWARNING);
    EXPECT_TRUE(component->Calls().All().empty());

    // The component refuses the first five device types: the first refusal is the result.
    ASSERT_EQ(component->Install(), S_OK);
    // The number is that of the call, counted from 1: calls 1 to 5 are refused and the sixth goes
    // through, which leaves 1710-Zun, the last entry of kDevices, as the only registered device.
    for (int n = 1; n <= 5; ++n) component->Answer("RegisterDTM", n, FDT_E_DATA_FAIL);
    EXPECT_EQ(dtm->raw_Register(), FDT_E_DATA_FAIL);
    EXPECT_EQ(component->Devices(), std::vector<std::string>{"1710-Zun"});
    // The one box counted is still that of the first part of this test.
    EXPECT_EQ(boxes.Count(), 1u) << "a refusal of the component shows no message";
}

TEST_F(DtmRegisterTest, UnregisterWithoutTheStoredDescriptorUnregistersNothing) {
    ASSERT_EQ(component->Install(), S_OK);
    // Here the frame registry exists but no device was registered, so reading the stored
    // descriptor fails with status 2 before the component is called.
    EXPECT_EQ(dtm->raw_Unregister(), HRESULT_FROM_WIN32(2));
    EXPECT_TRUE(component->Calls().Of("UnregisterDTM").empty());
    // The first refusal of the component ends the unregistration.
    ASSERT_EQ(dtm->raw_Register(), S_OK);
    // No UnregisterDTM call has been made so far, so 2 means the second device. The first is
    // removed, the refused call is recorded too, and the loop stops: two calls, and 6 - 1 = 5
    // devices left.
    component->Answer("UnregisterDTM", 2, FDT_E_DATA_FAIL);
    EXPECT_EQ(dtm->raw_Unregister(), FDT_E_DATA_FAIL);
    EXPECT_EQ(component->Calls().Of("UnregisterDTM").size(), 2u);
    EXPECT_EQ(component->Devices().size(), 5u);
}

// ---- device type information ----------------------------------------------------------------

class DtmTypeInfoTest : public DtmFixture {
protected:
    void SetUp() override {
        DtmFixture::SetUp();
        if (HasFatalFailure()) return;
        // mkdtemp writes the generated name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char tmpl[] = "/tmp/qz-gsd-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        std::filesystem::create_directory(dir + "/GSD");
        // The program directory is static state of CMirexFile and outlives the fixture, so
        // TearDown sets it back to empty.
        CMirexFile::SetProgramDir(dir.c_str());
    }
    void TearDown() override {
        CMirexFile::SetProgramDir("");
        std::filesystem::remove_all(dir);
        DtmFixture::TearDown();
    }
    static std::string TestGsd() {
        std::string bytes;
        EXPECT_TRUE(plat::ReadWholeFile(qz::testing::SourcePath("stationDtm/tests/data/QXM40710.GSE"), bytes));
        return bytes;
    }
    // The temporary stream is closed at the end of the statement, so the file is complete on
    // return. Binary mode keeps the CR LF pairs as they are.
    void PutGsd(const std::string& name, const std::string& bytes) {
        std::ofstream(dir + "/GSD/" + name, std::ios::binary) << bytes;
    }
    // The type information the DTM hands out, or the failure.
    HRESULT TypeInformation(std::string& text) {
        IFdtDeviceTypeDescriptorPtr descriptor;
        const HRESULT hr = dtm->raw_GetTypeInformation(Context(), Id(), &descriptor);
        if (FAILED(hr)) {
            // On failure the output pointer must have stayed null, and the caller's text is left
            // untouched.
            EXPECT_FALSE(descriptor);
            return hr;
        }
        EXPECT_EQ(descriptor->Getm_category(), FDT_PROFIBUS);
        EXPECT_EQ(descriptor->Getm_name().Utf8(), "Mirex Remote I/O");
        EXPECT_EQ(descriptor->Getm_resource().Utf8(), "");
        text = descriptor->Getm_typeInformation().Utf8();
        return hr;
    }

    std::string dir;
};

TEST_F(DtmTypeInfoTest, TheGsdFileOfTheCommUnit) {
    const std::string gsd = TestGsd();
    // Makes sure the pattern exists before it is replaced: with npos as position, replace would
    // throw.
    ASSERT_NE(gsd.find("Modul_Offset = 0\r\n"), std::string::npos);
    std::string patched = gsd;
    // 16 is the length of "Modul_Offset = 0", so the text keeps its size and only the digit
    // changes.
    patched.replace(patched.find("Modul_Offset = 0"), 16, "Modul_Offset = 1");
    // Each file starts with its own name, so the returned text shows which of the four was read.
    for (const char* name : {"QXM40710.GSE", "QXM50710.GSE", "Mirex8101.GSE", "QXM61710.GSE"}) PutGsd(name, name + gsd);
    // An empty appModes means the store has no such entry. For identifier 0x0710 the mode 0x100
    // selects QXM50710.GSE, while 0x200, no entry or a 16-bit 0x100 lead to QXM40710.GSE. The
    // identifier itself must be 16 bits wide: as a LONG the same number fails. 0x8101 is negative
    // as a short, yet must still give the digits 8101.
    const struct {
        _variant_t identifier;
        std::optional<_variant_t> appModes;
        HRESULT result;
        const char* file;
    } cases[] = {
        {_variant_t(short(0x0710)), _variant_t(LONG(0x100)), S_OK, "QXM50710.GSE"},
        {_variant_t(short(0x0710)), _variant_t(LONG(0x200)), S_OK, "QXM40710.GSE"},
        {_variant_t(short(0x0710)), std::nullopt, S_OK, "QXM40710.GSE"},
        {_variant_t(short(0x0710)), _variant_t(short(0x100)), S_OK, "QXM40710.GSE"},  // not a 32-bit value
        {_variant_t(short(int16_t(0x8101))), std::nullopt, S_OK, "Mirex8101.GSE"},
        {_variant_t(short(0x1710)), std::nullopt, S_OK, "QXM61710.GSE"},
        {_variant_t(LONG(0x0710)), std::nullopt, E_FAIL, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qz::testing::VariantText(c.identifier) + (c.appModes ? " " + qz::testing::VariantText(*c.appModes) : ""));
        Store().PutValue(IdText(), "B01PB-DP ID", c.identifier);
        qz::testing::InstanceData data = Store().Snapshot(IdText());
        // Removes the modes a preceding case stored; otherwise the third case would run with the
        // 0x200 of the second. The case's own value is put in only after the restore, so that it
        // is not erased with it.
        data.parameters.erase("B01App.-Modes");
        Store().Restore(IdText(), data);
        if (c.appModes) Store().PutValue(IdText(), "B01App.-Modes", *c.appModes);
        std::string text;
        EXPECT_EQ(TypeInformation(text), c.result);
        if (c.file != nullptr) {
            EXPECT_EQ(text, c.file + patched);
        }
    }
    // Without the identifier the store's failure is the result.
    qz::testing::InstanceData data = Store().Snapshot(IdText());
    data.parameters.erase("B01PB-DP ID");
    Store().Restore(IdText(), data);
    std::string text;
    EXPECT_EQ(TypeInformation(text), FDT_E_INVALID_NAME);
    // A missing file fails with a trace line naming it.
    Store().PutValue(IdText(), "B01PB-DP ID", _variant_t(short(0x0710)));
    // The last table case left no application modes in the store, so identifier 0x0710 selects
    // exactly this file. The other three remain, and none of them may be used in its place.
    std::filesystem::remove(dir + "/GSD/QXM40710.GSE");
    // Drops the lines of the earlier calls, so the count below covers this call alone.
    trace.Clear();
    EXPECT_EQ(TypeInformation(text), E_FAIL);
    EXPECT_EQ(trace.At(5, "Allg.-Fehler beim lesen der GSD Information! Pfad: ").size(), 1u);
}

// Only a value of exactly 0 becomes 1; CR LF and LF-only files alike.
TEST(GsdPatchTest, ModulOffsetZeroBecomesOne) {
    // The value must be a lone 0: in 10 and 01 the zero is part of a longer number and stays.
    // Blanks around the equals sign are optional, a trailing comment or the end of the text may
    // follow, and the search for the value does not run on into the next line.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"A=1\r\nModul_Offset = 0\r\nB=0\r\n", "A=1\r\nModul_Offset = 1\r\nB=0\r\n"},
        {"A=1\nModul_Offset=0\nB=0\n", "A=1\nModul_Offset=1\nB=0\n"},
        {"Modul_Offset = 0 ; first slot\n", "Modul_Offset = 1 ; first slot\n"},
        {"Modul_Offset = 0", "Modul_Offset = 1"},
        {"Modul_Offset = 10\r\n", "Modul_Offset = 10\r\n"},
        {"Modul_Offset = 1\r\nMax_Module = 0\r\n", "Modul_Offset = 1\r\nMax_Module = 0\r\n"},
        {"Modul_Offset = 01\n", "Modul_Offset = 01\n"},
        {"Modul_Offset\nX = 0\n", "Modul_Offset\nX = 0\n"},
        {"No offset = 0\r\n", "No offset = 0\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(app::PatchModulOffset(c.in), c.out) << qz::testing::QuoteText(c.in);
}

}  // namespace
