/*
 * Sorts each trace message by its level into nothing, the debugger output or one line appended to
 * the trace file. CreateTraceFile settles the path, creates the file and stores the path; Write
 * later opens that path without O_CREAT, so a file line lands only once the file exists. The
 * settings and the path share one mutex. Write copies them under it and does its output after
 * releasing it, so a slow disk does not hold up the setters.
 */
#include "app/TraceWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <random>

#include "platform/base/Clock.h"
#include "platform/base/UserFiles.h"

namespace {

constexpr const char* kNumberedFilePrefix = "StationDtm";
constexpr const char* kDefaultKeptFileName = "StationDtm.txt";

// A Windows-style setting (a drive letter, or backslashes, as "c:\\temp\\StationDtm.txt") names
// its last component, which then lies in the state directory; nothing is left when that is no
// file name.
bool IsWindowsPath(const std::string& name) {
    // The size test comes first so that name[1] exists; "c:" alone already counts as a drive.
    const bool drive = name.size() >= 2 && name[1] == ':' &&
                       ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
    return drive || name.find('\\') != std::string::npos;
}

std::string LastComponent(const std::string& name) {
    // The colon is a separator too, so "c:trace.txt" gives "trace.txt"; a trailing separator, as
    // in "c:\temp\", gives an empty name.
    const size_t cut = name.find_last_of("\\/:");
    std::string last = cut == std::string::npos ? name : name.substr(cut + 1);
    if (last == "." || last == "..") last.clear();
    return last;
}

}  // namespace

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

// Works on its arguments alone, so Write can call it with its copies and no lock. With trace level
// 2, level 7 reaches the file (2 <= 9 - 7) and level 8 does not (2 > 9 - 8).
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
    // Appended rather than formatted, so a percent sign in the message stays as it is. At 09:05:03
    // and 7 ms the line starts "Zeit: 09:05:03.7: ".
    line += message;
    return line;
}

bool CTraceWriter::CreateTraceFile(int dumpFiles, const CString& dumpFileName, unsigned digit) {
    // Only the value 1 keeps a file; every other value takes a numbered one.
    const bool keep = dumpFiles == 1;
    std::string name = keep ? dumpFileName.Str() : kNumberedFilePrefix + std::to_string(digit % 10) + ".txt";
    if (keep && IsWindowsPath(name)) name = LastComponent(name);
    // Runs after the Windows name is cut, so an empty rest also ends at the default. From here on
    // the name is not empty.
    if (keep && (name.empty() || (name[0] != '/' && !plat::StaysInside(name)))) name = kDefaultKeptFileName;

    std::string path = name;
    bool dirOk = true;
    if (name[0] != '/') {
        const std::string dir = plat::StateDirectory();
        dirOk = plat::EnsurePrivateDirectory(dir);
        path = dir.empty() ? std::string() : dir + "/" + name;
    }
    // SetTraceFileName takes the mutex itself, which is not recursive, so it must not be held
    // here.
    SetTraceFileName(CString(path));
    if (!dirOk) return false;

    const int fd = plat::OpenPrivateFile(path, O_WRONLY | O_CREAT | (keep ? 0 : O_TRUNC));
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
    // Empty until a file was chosen, or when no state directory is known.
    if (path.empty()) return;
    const CString line = FormatLine(plat::g_clock.Get().LocalTime(), message);
    // A line that cannot be written is lost; the trace never stops the program.
    const int fd = plat::OpenPrivateFile(path, O_WRONLY | O_APPEND);
    if (fd < 0) return;
    plat::WriteAll(fd, line.Str());
    ::close(fd);
}
