// Test support of HartTunnel's tests: a private state directory and settings folder per test,
// the dump switch, the dump file read back, and the debugger output captured.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fdt/FdtModel.h"
#include "hartTunnel/DumpTrace.h"
#include "platform/base/CodePage.h"
#include "testing/ComValues.h"
#include "testing/FileBytes.h"
#include "testing/platform/ScopedEnv.h"

namespace hart::testing {

// Collects the lines of the debugger output; safe to call from many threads.
class CapturedOutput : public plat::ITraceSink {
public:
    void Write(unsigned level, const CString& message) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.emplace_back(level, message.Str());
    }
    std::vector<std::pair<unsigned, std::string>> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // The texts of the lines, in order.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const auto& line : Lines()) texts.push_back(line.second);
        return texts;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<unsigned, std::string>> m_lines;
};

// A caller's list of new FdtAddress (or FdtConnectData) objects with these types and values;
// null when an object cannot be made.
template <class Itf = IFdtAddress>
SAFEARRAY* NewItemList(const std::vector<std::pair<BYTE, _variant_t>>& items) {
    std::vector<_com_ptr_t<Itf>> objects;
    std::vector<IDispatch*> elements;
    for (const auto& [type, value] : items) {
        _com_ptr_t<Itf> object;
        HRESULT hr = E_FAIL;
        if constexpr (std::is_same_v<Itf, IFdtAddress>) {
            hr = object.CreateInstance(CLSID_FdtAddress);
            if (SUCCEEDED(hr)) hr = object->put_m_address(value);
        } else {
            hr = object.CreateInstance(CLSID_FdtConnectData);
            if (SUCCEEDED(hr)) hr = object->put_m_data(value);
        }
        if (SUCCEEDED(hr)) hr = object->put_m_type(type);
        if (FAILED(hr)) return nullptr;
        objects.push_back(object);
        elements.push_back(object.GetInterfacePtr());
    }
    return qz::testing::NewDispatchArray(elements);
}

// Each test gets its own state directory (not yet created) and settings folder, and its own
// debugger output.
class HartTunnelTest : public ::testing::Test {
protected:
    HartTunnelTest()
        : root(MakeRoot()),
          stateEnv("XDG_STATE_HOME", root + "/state"),
          settingsEnv("QZ_SETTINGS_DIR", root + "/settings"),
          captureOutput(g_debugOutput, output) {
        std::filesystem::create_directories(root + "/settings");
    }
    ~HartTunnelTest() override {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    // Writes "HartTunnel.ini" with "Dump=<value>" in section "Service"; nullopt writes the
    // section without the key.
    void SetDump(std::optional<std::string> value) {
        std::string text = "[Service]\r\n";
        if (value) text += "Dump=" + *value + "\r\n";
        qz::testing::WriteBytes(IniFilePath(), text);
    }
    // The dump file made empty and the dump switched on.
    void StartDump() {
        ASSERT_TRUE(ResetDumpFile());
        SetDump("1");
    }
    std::string DumpBytes() const { return qz::testing::ReadBytes(DumpFilePath()); }
    // The dump file's UTF-16LE text as UTF-8.
    std::string DumpText() const {
        const std::string bytes = DumpBytes();
        std::u16string text;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text += char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8));
        return plat::Utf8FromUtf16(text);
    }

    static std::string MakeRoot() {
        char pattern[] = "/tmp/qz-hart-XXXXXX";
        const char* dir = mkdtemp(pattern);
        return dir ? dir : "";
    }

    const std::string root;
    qz::testing::ScopedEnv stateEnv;
    qz::testing::ScopedEnv settingsEnv;
    CapturedOutput output;
    plat::ScopedInstall<plat::ITraceSink> captureOutput;
};

}  // namespace hart::testing
