#include "platform/registry/Registry.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "platform/base/FileIo.h"
#include "platform/registry/RegistryText.h"

using plat::reg_detail::FoldCase;
using plat::reg_detail::RegNode;
using plat::reg_detail::RegValue;

namespace {

enum HiveId { kHKLM,
              kHKCR,
              kHKCU,
              kHiveCount };
const char* const kHiveFile[kHiveCount] = {"HKLM.reg", "HKCR.reg", "HKCU.reg"};
constexpr const char* kLockFile = "registry.lock";

struct FileStamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const struct stat& st) {
    return {true, st.st_dev, st.st_ino, st.st_size,
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// One hive file of one layer and the tree read from it.
struct LayerFile {
    std::string path;
    bool loaded = false;  // root and stamp reflect the file as last read or written
    FileStamp stamp;
    RegNode root;
    bool unreadable = false;  // the file exists but could not be read
    std::string damagedText;  // the text as read, when lines had to be skipped
    // The bytes `root` was parsed from or saved as; none while it holds a change not saved.
    // A change is written under the lock on the file as it is on disk then, so the file is
    // read again before every change; when its bytes are these, the tree is not parsed again.
    std::optional<std::string> parsedText;
};

struct Handle {
    HiveId hive = kHKLM;
    bool machineOnly = false;
    std::vector<std::string> path;
    REGSAM sam = 0;
};

struct State {
    std::mutex mutex;
    bool configured = false;
    plat::RegistryFolders folders;
    LayerFile user[kHiveCount];
    LayerFile machine[kHiveCount];  // [kHKCU] unused
    std::vector<std::string> diagnostics;
    // What the programs tell the user: one text per damaged or unreadable file, and how many
    // of them were handed out already (TakeRegistryNotices).
    std::vector<std::string> notices;
    std::set<std::string> noticedFiles;
    size_t noticesTaken = 0;
    std::map<uintptr_t, Handle> handles;
    uintptr_t nextHandle = 0x10000;
};

// Never destroyed, so handles may still be closed from static destructors.
State& S() {
    static State& state = *new State;
    return state;
}

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string DefaultUserFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            const passwd* pw = getpwuid(getuid());
            home = pw ? pw->pw_dir : "";
        }
        base = std::string(home) + "/.config";
    }
    return base + "/qelzun/registry";
}

void Configure(State& s) {
    if (s.configured) return;
    s.folders.user = EnvOr("QZ_REGISTRY_DIR", DefaultUserFolder());
    s.folders.machine = EnvOr("QZ_REGISTRY_MACHINE_DIR", "/etc/qelzun/registry");
    for (int h = 0; h < kHiveCount; ++h) {
        s.user[h] = LayerFile{};
        s.user[h].path = s.folders.user + "/" + kHiveFile[h];
        s.machine[h] = LayerFile{};
        s.machine[h].path = s.folders.machine + "/" + kHiveFile[h];
    }
    s.configured = true;
}

void Report(State& s, const std::string& message) {
    for (const auto& m : s.diagnostics) {
        if (m == message) return;
    }
    s.diagnostics.push_back(message);
    std::fprintf(stderr, "registry: %s\n", message.c_str());
}

LONG ErrorFromErrno(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
        case EROFS:
            return ERROR_ACCESS_DENIED;
        case ENOSPC:
        case EDQUOT:
            return ERROR_DISK_FULL;
        default:
            return ERROR_WRITE_FAULT;
    }
}

// ---- files ----------------------------------------------------------------

void ClearTree(LayerFile& f) {
    f.root = RegNode{};
    f.unreadable = false;
    f.damagedText.clear();
    f.stamp = FileStamp{};
    f.parsedText.reset();
}

// The user hears of each damaged or unreadable file once.
void Notice(State& s, const LayerFile& f, const std::string& text) {
    if (s.noticedFiles.insert(f.path).second) s.notices.push_back(text);
}

LONG WriteAtomically(const std::string& folder, const std::string& path, const std::string& text, FileStamp* stamp);

bool IsUserFile(State& s, const LayerFile& f) { return &f >= s.user && &f < s.user + kHiveCount; }

// Reads the file through the guarded read: a pipe or device in its place is never waited for,
// a file above the size limit never read.
void Load(State& s, LayerFile& f) {
    f.loaded = true;
    // The stamp before the bytes: a change after it is seen by the next Refresh.
    struct stat st {};
    const bool stamped = stat(f.path.c_str(), &st) == 0;
    std::string text;
    if (!stamped || !plat::ReadWholeFile(f.path, text)) {
        const int err = errno;
        ClearTree(f);
        if (err != ENOENT) {
            f.unreadable = true;
            Report(s, f.path + ": cannot be read: " + plat::ReadFailureText(err));
            // What stands there reads "it is a folder"; any other reason is the system's text.
            const bool kind = err == ENXIO || err == EISDIR || err == EFBIG;
            Notice(s, f,
                   "The settings file " + f.path + " cannot be read: " + (kind ? "it is " : "") +
                       plat::ReadFailureText(err) + ". The settings it should hold are not used, and it is not written.");
        }
        return;
    }
    if (f.parsedText && *f.parsedText == text && !f.unreadable) {
        f.stamp = StampOf(st);
        return;
    }
    ClearTree(f);
    f.stamp = StampOf(st);
    f.parsedText = text;
    std::vector<plat::reg_detail::ParseProblem> problems;
    ParseRegistryText(text, f.root, problems);
    for (const auto& p : problems) {
        Report(s, f.path + ":" + std::to_string(p.line) + ": " + p.reason + ": " + p.text);
    }
    if (problems.empty()) return;
    const std::string where = f.path + ", line " + std::to_string(problems.front().line) + ": " + problems.front().reason;
    if (!IsUserFile(s, f)) {
        Notice(s, f,
               "The settings file " + where + ". The lines that cannot be read are not used; the file is left as it is.");
        return;
    }
    // The damaged original is kept beside the file at once, before any save replaces it.
    const std::string kept = f.path + ".corrupt";
    if (WriteAtomically(s.folders.user, kept, text, nullptr) == ERROR_SUCCESS) {
        Notice(s, f,
               "The settings file " + where + ". The lines that cannot be read are not used; the damaged file was kept as " +
                   kept + ".");
    } else {
        f.damagedText = std::move(text);
        Notice(s, f,
               "The settings file " + where + ". The lines that cannot be read are not used; a copy of the damaged file "
               "could not be kept as " + kept + ".");
    }
}

// Reads the file again when it changed on disk since it was read (or always).
void Refresh(State& s, LayerFile& f, bool always = false) {
    if (!always && f.loaded) {
        struct stat st {};
        const FileStamp now = stat(f.path.c_str(), &st) == 0 ? StampOf(st) : FileStamp{};
        if (now == f.stamp && !f.unreadable) return;
    }
    Load(s, f);
}

LONG MakeFolders(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string prefix = path.substr(0, pos);
        if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return ErrorFromErrno(errno);
    }
    return ERROR_SUCCESS;
}

// Writes `text` to `path` as every file is written (plat::WriteFileAtomic: readers see either
// the old or the new file, a link is written through, a pipe or device is refused); a new file
// is the user's alone. `stamp` receives the new file's.
LONG WriteAtomically(const std::string& folder, const std::string& path, const std::string& text, FileStamp* stamp) {
    if (!plat::WriteFileAtomic(path, text, 0600)) return ErrorFromErrno(errno);
    struct stat st {};
    if (stamp != nullptr && stat(path.c_str(), &st) == 0) *stamp = StampOf(st);
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return ERROR_SUCCESS;
}

LONG Save(State& s, LayerFile& f) {
    LONG r = MakeFolders(s.folders.user);
    if (r == ERROR_SUCCESS && !f.damagedText.empty()) {
        r = WriteAtomically(s.folders.user, f.path + ".corrupt", f.damagedText, nullptr);
        if (r == ERROR_SUCCESS) f.damagedText.clear();
    }
    std::string text = FormatRegistryText(f.root);
    if (r == ERROR_SUCCESS) r = WriteAtomically(s.folders.user, f.path, text, &f.stamp);
    if (r != ERROR_SUCCESS) {
        f.loaded = false;  // the change is dropped: read the file again next time
        return r;
    }
    f.parsedText = std::move(text);
    return r;
}

// Exclusive lock of the per-user layer, held from reading a file to replacing it.
class UserLock {
public:
    ~UserLock() {
        if (fd_ >= 0) close(fd_);  // releases the flock
    }
    LONG Acquire(const std::string& folder) {
        if (LONG r = MakeFolders(folder); r != ERROR_SUCCESS) return r;
        fd_ = open((folder + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0) return ErrorFromErrno(errno);
        while (flock(fd_, LOCK_EX) != 0) {
            if (errno != EINTR) return ErrorFromErrno(errno);
        }
        return ERROR_SUCCESS;
    }

private:
    int fd_ = -1;
};

// ---- keys -----------------------------------------------------------------

// A key as seen through a handle: its node in each layer (nullptr where absent).
struct View {
    RegNode* machine = nullptr;
    RegNode* user = nullptr;
    bool Exists() const { return machine || user; }
};

RegNode* MachineRoot(State& s, const Handle& h) { return h.hive == kHKCU ? nullptr : &s.machine[h.hive].root; }

RegNode* UserRoot(State& s, const Handle& h) { return h.machineOnly ? nullptr : &s.user[h.hive].root; }

View Resolve(State& s, const Handle& h, const std::vector<std::string>& path) {
    View v;
    if (RegNode* m = MachineRoot(s, h)) v.machine = m->Find(path);
    if (RegNode* u = UserRoot(s, h)) v.user = u->Find(path);
    return v;
}

void RefreshForRead(State& s, const Handle& h) {
    if (h.hive != kHKCU) Refresh(s, s.machine[h.hive]);
    if (!h.machineOnly) Refresh(s, s.user[h.hive]);
}

// The key in the per-user layer, created as needed; new components take the spelling
// the key already shows through the machine-wide layer.
RegNode& MakeUserPath(State& s, const Handle& h, const std::vector<std::string>& path) {
    RegNode* m = MachineRoot(s, h);
    RegNode* u = &s.user[h.hive].root;
    for (const auto& component : path) {
        m = m ? m->Child(component) : nullptr;
        RegNode* next = u->Child(component);
        u = next ? next : &u->ChildOrCreate(m ? m->name : component);
    }
    return *u;
}

// Values of a key by folded name, per-user values over machine-wide ones.
std::map<std::string, const RegValue*> MergedValues(const View& v) {
    std::map<std::string, const RegValue*> out;
    for (const RegNode* node : {v.machine, v.user}) {
        if (!node) continue;
        for (const auto& [folded, value] : node->values) out[folded] = &value;
    }
    return out;
}

// Subkey spellings by folded name.
std::map<std::string, std::string> MergedChildren(const View& v) {
    std::map<std::string, std::string> out;
    for (const RegNode* node : {v.machine, v.user}) {
        if (!node) continue;
        for (const auto& [folded, child] : node->children) out[folded] = child->name;
    }
    return out;
}

const RegValue* FindValue(const View& v, const char* name) {
    const std::string_view n = name ? name : "";
    if (v.user) {
        if (const RegValue* value = v.user->Value(n)) return value;
    }
    return v.machine ? v.machine->Value(n) : nullptr;
}

std::vector<std::string> Concat(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::vector<std::string> out(a);
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

// ---- handles --------------------------------------------------------------

std::optional<Handle> Lookup(State& s, HKEY key) {
    const auto id = reinterpret_cast<uintptr_t>(key);
    constexpr REGSAM kAll = KEY_ALL_ACCESS;
    if (key == HKEY_LOCAL_MACHINE) return Handle{kHKLM, false, {}, kAll};
    if (key == HKEY_CLASSES_ROOT) return Handle{kHKCR, false, {}, kAll};
    if (key == HKEY_CURRENT_USER) return Handle{kHKCU, false, {}, kAll};
    if (key == HKEY_LOCAL_MACHINE_SYSTEM_ONLY) return Handle{kHKLM, true, {}, KEY_READ};
    const auto it = s.handles.find(id);
    if (it == s.handles.end()) return std::nullopt;
    return it->second;
}

HKEY NewHandle(State& s, Handle h) {
    uintptr_t id = s.nextHandle;
    s.nextHandle += 4;
    if (s.nextHandle >= 0x80000000u && s.nextHandle < 0x80001000u) s.nextHandle = 0x80001000u;
    s.handles.emplace(id, std::move(h));
    return reinterpret_cast<HKEY>(id);
}

bool SplitSubKey(LPCTSTR subKey, std::vector<std::string>& out) {
    return plat::reg_detail::SplitKeyPath(subKey ? subKey : "", out);
}

// Runs a change of the per-user file of the handle's hive under the lock, on the file
// as it is on disk now. `change(changed)` returns the call's result and sets `changed`
// when it modified the tree; the file is then saved, and a failed save is the result.
template <class Change>
LONG Mutate(State& s, const Handle& h, Change change) {
    if (h.machineOnly) return ERROR_ACCESS_DENIED;
    UserLock lock;
    if (LONG r = lock.Acquire(s.folders.user); r != ERROR_SUCCESS) return r;
    LayerFile& file = s.user[h.hive];
    Refresh(s, file, /*always=*/true);
    if (h.hive != kHKCU) Refresh(s, s.machine[h.hive]);
    if (file.unreadable) return ERROR_ACCESS_DENIED;
    if (!Resolve(s, h, h.path).Exists()) return ERROR_KEY_DELETED;
    bool changed = false;
    const LONG r = change(changed);
    if (changed) {
        file.parsedText.reset();
        if (LONG saved = Save(s, file); saved != ERROR_SUCCESS) return saved;
    }
    return r;
}

// Common start of every call: configured state, a valid handle, the lock of the state.
struct Call {
    State& s = S();
    std::lock_guard<std::mutex> guard{s.mutex};
    std::optional<Handle> h;
    explicit Call(HKEY key) {
        Configure(s);
        h = Lookup(s, key);
    }
};

// Copies a value into a caller's buffer with the Win32 size rules.
LONG CopyData(const RegValue& value, LPBYTE data, LPDWORD cbData) {
    const bool isString = value.type == REG_SZ;
    const DWORD size = static_cast<DWORD>(value.data.size() + (isString ? 1 : 0));
    if (!data) {
        if (cbData) *cbData = size;
        return ERROR_SUCCESS;
    }
    if (*cbData < size) {
        *cbData = size;
        return ERROR_MORE_DATA;
    }
    if (!value.data.empty()) std::memcpy(data, value.data.data(), value.data.size());
    if (isString) data[value.data.size()] = 0;
    *cbData = size;
    return ERROR_SUCCESS;
}

// Copies a name into a caller's buffer of *cch characters.
LONG CopyName(const std::string& name, LPTSTR out, LPDWORD cch) {
    if (*cch < name.size() + 1) {
        *cch = static_cast<DWORD>(name.size() + 1);
        return ERROR_MORE_DATA;
    }
    std::memcpy(out, name.c_str(), name.size() + 1);
    *cch = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// The handle's key for a read that needs the rights `need`; nullopt and `error` otherwise.
std::optional<View> ReadView(Call& c, REGSAM need, LONG& error) {
    if (!c.h) {
        error = ERROR_INVALID_HANDLE;
        return std::nullopt;
    }
    if ((c.h->sam & need) != need) {
        error = ERROR_ACCESS_DENIED;
        return std::nullopt;
    }
    RefreshForRead(c.s, *c.h);
    const View v = Resolve(c.s, *c.h, c.h->path);
    if (!v.Exists()) {
        error = ERROR_KEY_DELETED;
        return std::nullopt;
    }
    return v;
}

}  // namespace

// ---- Win32 API ----------------------------------------------------------------

LONG RegOpenKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Call c(hKey);
    LONG error = ERROR_SUCCESS;
    if (!ReadView(c, 0, error)) return error;
    std::vector<std::string> sub;
    if (!SplitSubKey(lpSubKey, sub)) return ERROR_INVALID_PARAMETER;
    Handle h = *c.h;
    h.path = Concat(h.path, sub);
    h.sam = samDesired;
    if (!Resolve(c.s, h, h.path).Exists()) return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(c.s, std::move(h));
    return ERROR_SUCCESS;
}

LONG RegCreateKeyEx(HKEY hKey, LPCTSTR lpSubKey, DWORD, LPCTSTR, DWORD, REGSAM samDesired, const void*, PHKEY phkResult,
                    LPDWORD lpdwDisposition) {
    if (!phkResult) return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    Call c(hKey);
    if (!c.h) return ERROR_INVALID_HANDLE;
    if (c.h->machineOnly) return ERROR_ACCESS_DENIED;
    std::vector<std::string> sub;
    if (!SplitSubKey(lpSubKey, sub)) return ERROR_INVALID_PARAMETER;
    Handle h = *c.h;
    h.path = Concat(h.path, sub);
    h.sam = samDesired;
    DWORD disposition = REG_OPENED_EXISTING_KEY;
    RefreshForRead(c.s, *c.h);
    if (!Resolve(c.s, h, h.path).Exists()) {
        if (!(c.h->sam & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
        const LONG r = Mutate(c.s, *c.h, [&](bool& changed) {
            if (Resolve(c.s, h, h.path).Exists()) return ERROR_SUCCESS;  // made meanwhile
            MakeUserPath(c.s, h, h.path);
            disposition = REG_CREATED_NEW_KEY;
            changed = true;
            return ERROR_SUCCESS;
        });
        if (r != ERROR_SUCCESS) return r;
    }
    if (lpdwDisposition) *lpdwDisposition = disposition;
    *phkResult = NewHandle(c.s, std::move(h));
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY hKey) {
    Call c(hKey);
    if (!c.h) return ERROR_INVALID_HANDLE;
    c.s.handles.erase(reinterpret_cast<uintptr_t>(hKey));  // predefined keys are not in the table
    return ERROR_SUCCESS;
}

LONG RegQueryValueEx(HKEY hKey, LPCTSTR lpValueName, LPDWORD, LPDWORD lpType, LPBYTE lpData, LPDWORD lpcbData) {
    if (lpData && !lpcbData) return ERROR_INVALID_PARAMETER;
    Call c(hKey);
    LONG error = ERROR_SUCCESS;
    const auto v = ReadView(c, KEY_QUERY_VALUE, error);
    if (!v) return error;
    const RegValue* value = FindValue(*v, lpValueName);
    if (!value) return ERROR_FILE_NOT_FOUND;
    if (lpType) *lpType = value->type;
    return CopyData(*value, lpData, lpcbData);
}

LONG RegSetValueEx(HKEY hKey, LPCTSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData) {
    if (!lpData && cbData) return ERROR_INVALID_PARAMETER;
    std::vector<uint8_t> data;
    switch (dwType) {
        case REG_SZ:
            data = plat::reg_detail::StringData(lpData, cbData);
            break;
        case REG_DWORD:
            if (cbData != 4) return ERROR_INVALID_PARAMETER;
            data.assign(lpData, lpData + cbData);
            break;
        case REG_BINARY:
            if (cbData) data.assign(lpData, lpData + cbData);
            break;
        default:
            return ERROR_INVALID_PARAMETER;
    }
    Call c(hKey);
    if (!c.h) return ERROR_INVALID_HANDLE;
    if (!(c.h->sam & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::string name = lpValueName ? lpValueName : "";
    return Mutate(c.s, *c.h, [&](bool& changed) {
        const View v = Resolve(c.s, *c.h, c.h->path);
        // The per-user file holds this value already: writing it again would change nothing
        // but cost a rewrite of the whole file (programs register themselves at every start).
        if (const RegValue* own = v.user ? v.user->Value(name) : nullptr; own && own->type == dwType && own->data == data) {
            return ERROR_SUCCESS;
        }
        const RegValue* existing = FindValue(v, name.c_str());
        MakeUserPath(c.s, *c.h, c.h->path).SetValue(existing ? existing->name : name, dwType, std::move(data));
        changed = true;
        return ERROR_SUCCESS;
    });
}

LONG RegDeleteValue(HKEY hKey, LPCTSTR lpValueName) {
    Call c(hKey);
    if (!c.h) return ERROR_INVALID_HANDLE;
    if (!(c.h->sam & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
    const std::string folded = FoldCase(lpValueName ? lpValueName : "");
    return Mutate(c.s, *c.h, [&](bool& changed) {
        const View v = Resolve(c.s, *c.h, c.h->path);
        changed = v.user && v.user->values.erase(folded) > 0;
        if (v.machine && v.machine->values.count(folded)) return ERROR_ACCESS_DENIED;
        return changed ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

namespace {

// Shared by RegDeleteKey and RegDeleteTree: removes the key at handle path + subKey
// from the per-user layer (or, with keepKey, only its values and subkeys).
LONG DeleteKeyImpl(HKEY hKey, LPCTSTR lpSubKey, bool tree) {
    Call c(hKey);
    if (!c.h) return ERROR_INVALID_HANDLE;
    std::vector<std::string> sub;
    if (!SplitSubKey(lpSubKey, sub)) return ERROR_INVALID_PARAMETER;
    const std::vector<std::string> target = Concat(c.h->path, sub);
    const bool keepKey = tree && sub.empty();
    if (target.empty() && !keepKey) return ERROR_ACCESS_DENIED;  // a hive root
    return Mutate(c.s, *c.h, [&](bool& changed) {
        const View v = Resolve(c.s, *c.h, target);
        if (!v.Exists()) return ERROR_FILE_NOT_FOUND;
        if (!tree && !MergedChildren(v).empty()) return ERROR_ACCESS_DENIED;
        if (keepKey) {
            if (v.user) {
                changed = !v.user->values.empty() || !v.user->children.empty();
                v.user->values.clear();
                v.user->children.clear();
            }
            const bool machineLeft = v.machine && (!v.machine->values.empty() || !v.machine->children.empty());
            return machineLeft ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
        }
        if (v.user) {
            const std::vector<std::string> parentPath(target.begin(), target.end() - 1);
            UserRoot(c.s, *c.h)->Find(parentPath)->children.erase(FoldCase(target.back()));
            changed = true;
        }
        return v.machine ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    });
}

}  // namespace

LONG RegDeleteKey(HKEY hKey, LPCTSTR lpSubKey) {
    if (!lpSubKey) return ERROR_INVALID_PARAMETER;
    return DeleteKeyImpl(hKey, lpSubKey, false);
}

LONG RegDeleteTree(HKEY hKey, LPCTSTR lpSubKey) { return DeleteKeyImpl(hKey, lpSubKey, true); }

LONG RegEnumKeyEx(HKEY hKey, DWORD dwIndex, LPTSTR lpName, LPDWORD lpcchName, LPDWORD, LPTSTR lpClass,
                  LPDWORD lpcchClass, void*) {
    if (!lpName || !lpcchName) return ERROR_INVALID_PARAMETER;
    Call c(hKey);
    LONG error = ERROR_SUCCESS;
    const auto v = ReadView(c, KEY_ENUMERATE_SUB_KEYS, error);
    if (!v) return error;
    const auto children = MergedChildren(*v);
    if (dwIndex >= children.size()) return ERROR_NO_MORE_ITEMS;
    const LONG r = CopyName(std::next(children.begin(), dwIndex)->second, lpName, lpcchName);
    if (r == ERROR_SUCCESS && lpClass && lpcchClass) {
        if (*lpcchClass) lpClass[0] = 0;
        *lpcchClass = 0;
    }
    return r;
}

LONG RegEnumValue(HKEY hKey, DWORD dwIndex, LPTSTR lpValueName, LPDWORD lpcchValueName, LPDWORD, LPDWORD lpType,
                  LPBYTE lpData, LPDWORD lpcbData) {
    if (!lpValueName || !lpcchValueName || (lpData && !lpcbData)) return ERROR_INVALID_PARAMETER;
    Call c(hKey);
    LONG error = ERROR_SUCCESS;
    const auto v = ReadView(c, KEY_QUERY_VALUE, error);
    if (!v) return error;
    const auto values = MergedValues(*v);
    if (dwIndex >= values.size()) return ERROR_NO_MORE_ITEMS;
    const RegValue& value = *std::next(values.begin(), dwIndex)->second;
    if (lpType) *lpType = value.type;
    if (LONG r = CopyName(value.name, lpValueName, lpcchValueName); r != ERROR_SUCCESS) {
        if (lpcbData) CopyData(value, nullptr, lpcbData);
        return r;
    }
    return CopyData(value, lpData, lpcbData);
}

LONG RegQueryInfoKey(HKEY hKey, LPTSTR lpClass, LPDWORD lpcchClass, LPDWORD, LPDWORD lpcSubKeys,
                     LPDWORD lpcbMaxSubKeyLen, LPDWORD lpcbMaxClassLen, LPDWORD lpcValues, LPDWORD lpcbMaxValueNameLen,
                     LPDWORD lpcbMaxValueLen, LPDWORD lpcbSecurityDescriptor, void*) {
    Call c(hKey);
    LONG error = ERROR_SUCCESS;
    const auto v = ReadView(c, KEY_QUERY_VALUE, error);
    if (!v) return error;
    const auto children = MergedChildren(*v);
    const auto values = MergedValues(*v);
    DWORD maxKey = 0, maxName = 0, maxData = 0;
    for (const auto& [folded, name] : children) maxKey = std::max<DWORD>(maxKey, static_cast<DWORD>(name.size()));
    for (const auto& [folded, value] : values) {
        DWORD size = 0;
        CopyData(*value, nullptr, &size);
        maxName = std::max<DWORD>(maxName, static_cast<DWORD>(value->name.size()));
        maxData = std::max(maxData, size);
    }
    if (lpClass && lpcchClass && *lpcchClass) lpClass[0] = 0;
    if (lpcchClass) *lpcchClass = 0;
    for (auto [out, n] : {std::pair{lpcSubKeys, static_cast<DWORD>(children.size())},
                          {lpcbMaxSubKeyLen, maxKey},
                          {lpcbMaxClassLen, DWORD{0}},
                          {lpcValues, static_cast<DWORD>(values.size())},
                          {lpcbMaxValueNameLen, maxName},
                          {lpcbMaxValueLen, maxData},
                          {lpcbSecurityDescriptor, DWORD{0}}}) {
        if (out) *out = n;
    }
    return ERROR_SUCCESS;
}

namespace plat {

RegistryFolders RegistryRoots() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    Configure(s);
    return s.folders;
}

void ResetRegistryCache() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    s.configured = false;
    s.diagnostics.clear();
    s.notices.clear();
    s.noticedFiles.clear();
    s.noticesTaken = 0;
    for (int h = 0; h < kHiveCount; ++h) {
        s.user[h] = LayerFile{};
        s.machine[h] = LayerFile{};
    }
}

std::vector<std::string> RegistryDiagnostics() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    return s.diagnostics;
}

std::vector<std::string> TakeRegistryNotices() {
    State& s = S();
    std::lock_guard<std::mutex> guard(s.mutex);
    Configure(s);
    for (int h = 0; h < kHiveCount; ++h) {
        if (h != kHKCU) Refresh(s, s.machine[h]);
        Refresh(s, s.user[h]);
    }
    std::vector<std::string> out(s.notices.begin() + std::ptrdiff_t(s.noticesTaken), s.notices.end());
    s.noticesTaken = s.notices.size();
    return out;
}

}  // namespace plat
