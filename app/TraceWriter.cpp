#include "app/TraceWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <random>

#include "platform/base/Clock.h"

namespace {

constexpr mode_t kDirMode = 0700;
constexpr mode_t kFileMode = 0600;
constexpr const char* kNumberedFilePrefix = "StationDtm";
constexpr const char* kDefaultKeptFileName = "StationDtm.txt";

// Opens a regular file without following a symbolic link at its place and without blocking
// on a FIFO planted there; -1 on failure.
int OpenRegularFile(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, kFileMode);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Creates the directory and its missing parents (0700) and checks that it is a directory of
// this user and not a symbolic link.
bool EnsurePrivateDirectory(const std::string& dir) {
    if (dir.empty() || dir[0] != '/') return false;
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string prefix = dir.substr(0, slash);
        if (::mkdir(prefix.c_str(), kDirMode) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat st {};
    return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// A relative name that stays inside the directory it is resolved in: no ".." component.
bool StaysInside(const std::string& name) {
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace

std::string TraceStateDirectory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/qelzun";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/qelzun";
    return std::string();
}

CTraceWriter::CTraceWriter(plat::ITraceSink* debugOutput)
    : m_debugOutput(debugOutput != nullptr ? *debugOutput : plat::g_traceSink.Default()) {}

void CTraceWriter::SetEnableDump(int enable) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bEnableDump = enable;
}

int CTraceWriter::GetEnableDump() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bEnableDump;
}

void CTraceWriter::SetDumpPrio(unsigned prio) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nDumpPrio = prio;
}

unsigned CTraceWriter::GetDumpPrio() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nDumpPrio;
}

void CTraceWriter::SetTraceFileName(const CString& name) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strDumpFile = name;
}

CString CTraceWriter::GetTraceFileName() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strDumpFile;
}

CTraceWriter::Route CTraceWriter::RouteFor(unsigned level, int enableDump, unsigned dumpPrio) {
    if (level == 0) return Route::Nothing;
    if (level <= 4 || level > 9) return Route::DebugOutput;
    if (enableDump == 0) return Route::Nothing;
    // Level 5 always; 6-9 while L + prio <= 9 (written so that a huge prio cannot wrap).
    return level == 5 || dumpPrio <= 9 - level ? Route::File : Route::Nothing;
}

CString CTraceWriter::FormatLine(const SYSTEMTIME& time, const CString& message) {
    CString clock;
    clock.Format("%02u:%02u:%02u", unsigned(time.wHour), unsigned(time.wMinute), unsigned(time.wSecond));
    CString line;
    line.Format("Zeit: %s.%hu: ", clock.GetString(), time.wMilliseconds);
    line += message;
    return line;
}

bool CTraceWriter::CreateTraceFile(int dumpFiles, const CString& dumpFileName, unsigned digit) {
    const bool keep = dumpFiles == 1;
    std::string name = keep ? dumpFileName.Str() : kNumberedFilePrefix + std::to_string(digit % 10) + ".txt";
    if (keep && (name.empty() || (name[0] != '/' && !StaysInside(name)))) name = kDefaultKeptFileName;

    std::string path = name;
    bool dirOk = true;
    if (name[0] != '/') {
        const std::string dir = TraceStateDirectory();
        dirOk = EnsurePrivateDirectory(dir);
        path = dir.empty() ? std::string() : dir + "/" + name;
    }
    SetTraceFileName(CString(path));
    if (!dirOk) return false;

    const int fd = OpenRegularFile(path, O_WRONLY | O_CREAT | (keep ? 0 : O_TRUNC));
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool CTraceWriter::CreateTraceFile(int dumpFiles, const CString& dumpFileName) {
    std::random_device random;
    return CreateTraceFile(dumpFiles, dumpFileName, unsigned(random() % 10));
}

void CTraceWriter::Write(unsigned level, const CString& message) {
    int enableDump;
    unsigned dumpPrio;
    std::string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        enableDump = m_bEnableDump;
        dumpPrio = m_nDumpPrio;
        path = m_strDumpFile.Str();
    }
    switch (RouteFor(level, enableDump, dumpPrio)) {
        case Route::Nothing:
            return;
        case Route::DebugOutput:
            m_debugOutput.Write(level, message);
            return;
        case Route::File:
            break;
    }
    if (path.empty()) return;
    const CString line = FormatLine(plat::g_clock.Get().LocalTime(), message);
    // A line that cannot be written is lost; the trace never stops the program.
    const int fd = OpenRegularFile(path, O_WRONLY | O_APPEND);
    if (fd < 0) return;
    WriteAll(fd, line.Str());
    ::close(fd);
}
