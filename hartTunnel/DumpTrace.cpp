/*
 * Builds a trace line by adding the location, converting it to UTF-16 and cutting it, then routes
 * it by level to the dump file or to the replaceable sink. The dump switch is asked before the
 * file is touched, so a disabled dump costs an INI read per line but no file access. ResetDumpFile
 * creates the file and appending merely opens an existing one, so the reset has to come first.
 * Both hold the same lock, so a truncation cannot fall between the open and the write of an
 * append.
 */
#include "hartTunnel/DumpTrace.h"

#include <fcntl.h>
#include <unistd.h>

#include <mutex>

#include "platform/base/CodePage.h"
#include "platform/base/Profile.h"
#include "platform/base/UserFiles.h"

namespace hart {
namespace {

constexpr const char* kDumpFileName = "HartTunnelDump.txt";
constexpr const char* kIniFileName = "HartTunnel.ini";

class DebuggerOutput : public plat::ITraceSink {
public:
    void Write(unsigned, const CString& message) override { OutputDebugString(message); }
};

plat::ITraceSink& TheDebuggerOutput() {
    static DebuggerOutput sink;
    return sink;
}

std::mutex& DumpLock() {
    // Built on first use, so a trace from another static's constructor already finds a working
    // lock.
    static std::mutex lock;
    return lock;
}

// Cuts the line to its first kTraceLineUnits code units, never inside a surrogate pair.
void CutLine(std::u16string& text) {
    if (text.size() <= kTraceLineUnits) return;
    size_t keep = kTraceLineUnits;
    // With 1024 units kept, a high surrogate at index 1023 has its partner at index 1024, which is
    // cut off; the line then ends after 1023 units.
    if (text[keep - 1] >= 0xD800 && text[keep - 1] <= 0xDBFF) --keep;
    text.resize(keep);
}

void AppendToDump(const std::u16string& text) {
    const std::string dir = plat::StateDirectory();
    if (!plat::IsPrivateDirectory(dir)) return;
    std::string bytes;
    bytes.reserve(text.size() * 2);
    // The low byte goes first whatever the host's byte order: 'A' (0x0041) becomes 41 00.
    for (char16_t unit : text) {
        bytes += char(unit & 0xFF);
        bytes += char(unit >> 8);
    }
    // The bytes are ready before the lock is taken, so other threads wait just for the file work.
    std::lock_guard<std::mutex> lock(DumpLock());
    const int fd = plat::OpenPrivateFile(dir + "/" + kDumpFileName, O_WRONLY | O_APPEND);
    if (fd < 0) return;  // no dump file: the line is dropped
    plat::WriteAll(fd, bytes);
    ::close(fd);
}

}  // namespace

constinit plat::Seam<plat::ITraceSink> g_debugOutput{&TheDebuggerOutput};

std::string DumpFilePath() {
    const std::string dir = plat::StateDirectory();
    return dir.empty() ? std::string() : dir + "/" + kDumpFileName;
}

std::string IniFilePath() {
    const std::string dir = plat::SettingsDirectory();
    // Joined without a slash, unlike the dump path: the settings directory has to bring its own
    // trailing separator.
    return dir.empty() ? std::string() : dir + kIniFileName;
}

void WriteTrace(int level, const char* location, int line, std::string message) {
    if (level == 0) return;
    // The location is added before the cut, so an overlong message loses its location first.
    plat::AppendLocation(message, location, line);
    std::u16string text = plat::Utf16FromUtf8(message);
    CutLine(text);
    if (level == kDumpLevel) {
        if (IsDumpEnabled() != 0) AppendToDump(text);
        return;
    }
    g_debugOutput.Get().Write(static_cast<unsigned>(level), CString(plat::Utf8FromUtf16(text)));
}

std::string ComErrorText(HRESULT hr) {
    const uint32_t code = static_cast<uint32_t>(hr);
    // 0x80040201 has the low word 0x0201, less 0x200 gives "IDispatch error #1".
    if (code >= 0x80040200u && code <= 0x8004FFFFu) return plat::FormatText("IDispatch error #%d", int(code & 0xFFFF) - 0x200);
    return plat::FormatText("Unknown error 0x%0lX", hr);
}

void TraceComError(const char* function, HRESULT hr, const char* location, int line, int level) {
    DumpTrace(level, location, line, "*** COM-Error: Function '%s'\n HRESULT=%lx: %s\n", function, hr,
              ComErrorText(hr).c_str());
}

void TraceUnspecifiedError(const char* function, const char* location, int line, int level) {
    DumpTrace(level, location, line, "*** Unspecified error in function '%s'\n", function);
}

std::string HexBytes(const unsigned char* bytes, size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) {
        // High nibble first: 0x3F gives '3', then 'F'.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
        text += ' ';
    }
    return text;
}

void TraceRefused(const char* function, const std::vector<unsigned char>& bytes, const char* reason) {
    const std::string because = reason ? plat::FormatText(" (%s)", reason) : std::string();
    DumpTrace(5, nullptr, 0, "'%s' refused %u bytes%s: %s\r\n", function, unsigned(bytes.size()), because.c_str(),
              HexBytes(bytes.data(), bytes.size()).c_str());
}

}  // namespace hart

UINT IsDumpEnabled() {
    const std::string ini = hart::IniFilePath();
    return ini.empty() ? 0 : GetPrivateProfileInt("Service", "Dump", 0, ini.c_str());
}

bool ResetDumpFile() {
    const std::string dir = plat::StateDirectory();
    if (!plat::EnsurePrivateDirectory(dir)) return false;
    std::lock_guard<std::mutex> lock(hart::DumpLock());
    const int fd = plat::OpenPrivateFile(dir + "/" + hart::kDumpFileName, O_WRONLY | O_CREAT | O_TRUNC);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}
