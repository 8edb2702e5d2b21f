// libScanTexts.so as a client sees it: registered with regsvr, created by ProgID and called by
// name through IDispatch, every text against the golden file, and the failure for an id
// without a text.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/com/Activation.h"
#include "platform/com/Object.h"
#include "platform/com/OleAuto.h"
#include "platform/com/Registration.h"
#include "scanTexts/ClsResource.h"
#include "testing/platform/Regsvr.h"
#include "testing/platform/TempRegistry.h"

namespace {

using qz::testing::EnvPath;

// What one Invoke gives back, copied into plain values so that no BSTR or VARIANT outlives Get.
struct Call {
    HRESULT hr = E_FAIL;
    std::string text;
    std::string description;
    SCODE scode = S_OK;
    // The caller's id variable after the call. It can only differ from the id when the argument
    // went by reference.
    LONG indexAfter = 0;
};

// The registry member is constructed before SetUp and destroyed after TearDown, so it is there for
// the registration, the activation and the release of the library. Each test registers the library
// afresh and gets its own object and dispatch id.
class ScanTexts : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the ProgID can be resolved only after the registration. A failed
        // ASSERT leaves SetUp, googletest then skips the test body but still runs TearDown.
        ASSERT_EQ(qz::testing::Regsvr(EnvPath("QZ_SCANTEXTS")), 0);
        ASSERT_EQ(plat::com::CreateInstanceByProgId("MirexIOScanRes.clsResource", IDispatch::iid,
                                                    reinterpret_cast<void**>(&disp)),
                  S_OK);
        LPOLESTR name = const_cast<LPOLESTR>(u"GetResString");
        ASSERT_EQ(disp->GetIDsOfNames(GUID_NULL, &name, 1, LOCALE_USER_DEFAULT, &dispid), S_OK);
    }
    void TearDown() override {
        // Null when SetUp failed before the activation or when the test released the object
        // itself. The release has to come before CoFreeUnusedLibraries, because a library with a
        // living object stays loaded.
        if (disp) disp->Release();
        CoFreeUnusedLibraries();
        plat::com::ResetTypeLibCache();
    }

    // GetResString by name, the id passed by reference (byRef) or by value.
    Call Get(LONG id, bool byRef = true) {
        Call c;
        LONG index = id;
        VARIANT arg;
        VariantInit(&arg);
        if (byRef) {
            arg.vt = VT_BYREF | VT_I4;
            // The variant points at the local variable, so a callee that writes through the
            // pointer would show up in indexAfter.
            arg.plVal = &index;
        } else {
            arg.vt = VT_I4;
            arg.lVal = id;
        }
        DISPPARAMS params{&arg, nullptr, 1, 0};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        c.hr = disp->Invoke(dispid, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, &result, &excep,
                            nullptr);
        // A failed call leaves the result VT_EMPTY and the text empty. The copy is made before
        // VariantClear, which frees the BSTR.
        if (result.vt == VT_BSTR) c.text = plat::com::Utf8FromBstr(result.bstrVal);
        VariantClear(&result);
        c.description = excep.bstrDescription ? plat::com::Utf8FromBstr(excep.bstrDescription) : "";
        c.scode = excep.scode;
        // The strings of EXCEPINFO belong to the caller. SysFreeString accepts null, so a
        // successful call needs no branch.
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrDescription);
        c.indexAfter = index;
        return c;
    }

    qz::testing::TempRegistry registry;
    IDispatch* disp = nullptr;
    DISPID dispid = 0;
};

// The golden file writes CR and LF as <CR> and <LF>, so a line holds one whole text.
std::string Visible(std::string text) {
    std::string out;
    for (char ch : text) {
        if (ch == '\r') out += "<CR>";
        else if (ch == '\n') out += "<LF>";
        else out += ch;
    }
    return out;
}

TEST_F(ScanTexts, EveryTextMatchesTheGoldenFile) {
    // front() is evaluated only when the expectation fails, so it never runs on an empty vector.
    EXPECT_TRUE(scantexts::TableProblems().empty()) << scantexts::TableProblems().front();
    std::ifstream golden(EnvPath("QZ_SCANTEXTS_GOLDEN"));
    ASSERT_TRUE(golden) << "QZ_SCANTEXTS_GOLDEN";
    std::string line;
    size_t count = 0;
    while (std::getline(golden, line)) {
        if (line.empty() || line[0] == '#') continue;
        const size_t bar = line.find('|');
        // The closing bar marks where the text ends, which keeps trailing blanks visible in the
        // golden file.
        ASSERT_TRUE(bar != std::string::npos && line.back() == '|') << line;
        const LONG id = std::stol(line.substr(0, bar));
        const Call c = Get(id);
        EXPECT_EQ(c.hr, S_OK) << id;
        // For "329|Fertig!|" bar is 3 and the size 12, so the text is the 12 - 3 - 2 = 7
        // characters from position 4.
        EXPECT_EQ(Visible(c.text), line.substr(bar + 1, line.size() - bar - 2)) << id;
        EXPECT_EQ(c.indexAfter, id) << "the id is left as it was";
        ++count;
    }
    // The loop alone would also pass on a golden file that is empty or cut short.
    EXPECT_EQ(count, 150u);
    EXPECT_EQ(scantexts::Texts().size(), 150u) << "no text beyond the golden file";
}

TEST_F(ScanTexts, TextsWithLineBreaksAndBlanksComeOutExactly) {
    // These cases cover double blanks (320), trailing blanks (322, 1322, 1401), an umlaut (330),
    // quotes (1300) and bare line feeds (1400).
    const struct {
        LONG id;
        const char* text;
    } cases[] = {
        {329, "Fertig!"},
        {1329, "Ready!"},
        {320, "Kommunikationsfehler  ==>  Abbruch"},
        {322, "Fehler beim Erzeugen vom Modul an Slot "},
        {1322, "Error while creating module at slot "},
        {1401, "IP address of this device has NOT been set! (default: 0.0.0.0) "},
        {330, "Suche nach TCP Geräte Gruppe"},
        {1300, "The result of the I/O scan will be displayed in the table below. Please select in the row \"selected\" "
               "the subtype of the scanned device. After that you can create the topoloy by clicking on the command "
               "button \"Create devices\" within the FDT container."},
        {1400, "Attention:\nThis download will be continued WITHOUT Runswap!\nTherefore it is possible to loose data "
               "exchange.\nDo you like to continue downloading?"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Get(c.id).text, c.text) << c.id;
        EXPECT_EQ(Get(c.id, false).text, c.text) << c.id << " passed by value";
    }
    // 298: three lines, the second empty.
    const std::string t = Get(298).text;
    const size_t first = t.find("\r\n");
    // Has to stop the test here: substr with npos as its start would throw.
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(t.substr(first, 4), "\r\n\r\n");
    // No line feed after the two breaks, so the third line is the last and ends without one.
    EXPECT_EQ(t.find('\n', first + 4), std::string::npos);
    EXPECT_TRUE(t.starts_with("Scannen des Netzwerks"));
}

TEST_F(ScanTexts, IdWithoutTextFailsNamingTheId) {
    // 308 and 1308 lie inside the German and English ranges but have no text; 297 and 1501 lie
    // just outside them.
    for (LONG id : {308L, 1308L, 297L, 0L, -1L, 1501L}) {
        const Call c = Get(id);
        EXPECT_EQ(c.hr, DISP_E_EXCEPTION) << id;
        EXPECT_EQ(c.description, "No text with the id " + std::to_string(id));
        EXPECT_EQ(c.scode, scantexts::SCANTEXTS_E_NOTEXT);
        EXPECT_TRUE(c.text.empty());
    }
    // Through the interface itself the call fails with the same code.
    _clsResource* res = nullptr;
    ASSERT_EQ(disp->QueryInterface(_clsResource::iid, reinterpret_cast<void**>(&res)), S_OK);
    LONG id = 308;
    BSTR text = nullptr;
    // A direct call returns the code itself, while Invoke returns DISP_E_EXCEPTION and carries the
    // code in scode.
    EXPECT_EQ(res->raw_GetResString(&id, &text), scantexts::SCANTEXTS_E_NOTEXT);
    EXPECT_EQ(text, nullptr);
    res->Release();
}

TEST_F(ScanTexts, RegsvrWritesTheKeysAndRemovesThem) {
    const std::string clsid = plat::com::GuidToString(CLSID_clsResource);
    std::string v;
    EXPECT_EQ(plat::com::RegGetText("MirexIOScanRes.clsResource\\CLSID", "", v), S_OK);
    EXPECT_EQ(v, clsid);
    char real[4096];
    const std::string path = EnvPath("QZ_SCANTEXTS");
    EXPECT_EQ(plat::com::RegGetText("CLSID\\" + clsid + "\\InprocServer32", "", v), S_OK);
    // The expected value is the resolved path; the path as given serves only when realpath fails.
    EXPECT_EQ(v, realpath(path.c_str(), real) ? real : path);
    EXPECT_EQ(plat::com::RegGetText("CLSID\\" + clsid + "\\ProgID", "", v), S_OK);
    EXPECT_EQ(v, "MirexIOScanRes.clsResource");
    EXPECT_EQ(plat::com::RegGetText("Interface\\" + plat::com::GuidToString(_clsResource::iid), "", v), S_OK);
    EXPECT_EQ(v, "_clsResource");

    disp->Release();
    // Keeps TearDown from releasing the object a second time.
    disp = nullptr;
    CoFreeUnusedLibraries();
    ASSERT_EQ(qz::testing::Regsvr(path, true), 0);
    CLSID found;
    EXPECT_EQ(plat::com::ClsidFromProgId("MirexIOScanRes.clsResource", found), REGDB_E_CLASSNOTREG);
    // Expects no type library at all, so nothing else may register one in this test's registry.
    EXPECT_EQ(plat::com::RegSubKeyCount("TypeLib"), 0u);
}

}  // namespace

namespace {
// The test program offers no classes or type library of its own; clsResource comes from the
// registered library.
plat::com::ComModule g_testModule(nullptr, 0, nullptr);
}
QZ_COM_MODULE(g_testModule)
