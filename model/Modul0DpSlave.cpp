// CModul0 and the DP slave parameter set "FDT_BUS_MASTER_CONFIGURATION_PART" that the frame's
// bus master reads: the set written from the five blocks, split into them, and its read with
// the lock that the comm unit holds while the station is open.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "model/AppState.h"
#include "model/BkParameter.h"
#include "model/Modul0.h"
#include "model/ModulListStringIds.h"
#include "model/ModulStoreAccess.h"
#include "model/ModulStringIds.h"
#include "platform/base/MessageBox.h"
#include "platform/base/Trace.h"

using model::store::Guarded;
using model::store::SafeArrayHolder;

namespace {

namespace ids = model::ids;

constexpr UINT kSetCorrupt = 62607;
constexpr UINT kReplaceUnreadableSet = 62972;

// Counts the block's own two-byte length word, so the shortest Prm block carries 8 data bytes.
constexpr int kMinParamLength = 10;
constexpr LONG kBusMasterObjectType = 47;
constexpr int kRunswapApplication = 0x20000;
// The data-locked bit of a set whose lock the store refused.
constexpr int kDataLockRefused = 2;

// Stores the low 16 bits of value high byte first, so 300 (0x012C) becomes 01 2C. The vector must
// already reach at + 2 bytes, because nothing is appended here.
void DpSlavePutWord(std::vector<BYTE>& bytes, size_t at, size_t value) {
    bytes[at] = BYTE(value >> 8);
    bytes[at + 1] = BYTE(value);
}

// A block of n data bytes with its length word.
std::vector<BYTE> Block(const BYTE* data, size_t n) {
    // The length word counts itself: three data bytes give a block of five that starts with 00 05,
    // and no data gives just 00 02. With a null pointer and n above zero the data bytes stay zero,
    // which is how the default Prm block is made.
    std::vector<BYTE> block(n + 2, 0);
    DpSlavePutWord(block, 0, n + 2);
    if (data != nullptr && n != 0) std::memcpy(block.data() + 2, data, n);
    return block;
}

// Each byte takes two hex digits, a space and the terminating zero, which exactly fills the four
// characters of pair.
std::string Hex(const std::vector<BYTE>& bytes) {
    std::string text;
    char pair[4];
    for (BYTE b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", unsigned(b));
        text += pair;
    }
    return text;
}

}  // namespace

// Builds the set from the blocks in m_dpSlave and stores it as one byte array. Locked data, a
// redundant unit and a refused question each end the call before any block or the stored set is
// touched. Missing blocks are then filled in, the set is joined and its total length entered, and
// the parameter is written, with delete and rewrite as the second try.
HRESULT CModul0::DTMWriteCfgDataInDatabase(BSTR instanceId, IFbInstanceData*, IoLength&) {
    if (GetDataLocked() != 0) {
        TraceMessage(5, nullptr, 0,
                     "CModul0::DTMWriteCfgDataInDatabase: Error DataLocked: FDT_BUS_MASTER_CONFIGURATION_PART\r\n");
        return E_FAIL;
    }
    if (m_bIsRedundant) return E_NOTIMPL;
    if (m_bDpSetUnreadable) {
        // The master's stored set could not be read; defaults replace it only when the user says so.
        if (AfxMessageBox(model::ids::LoadText(kReplaceUnreadableSet), MB_YESNO | MB_ICONQUESTION) != IDYES) return kDpSetCorrupt;
        // Cleared once the user agrees, so later writes don't ask again until another set fails to
        // split.
        m_bDpSetUnreadable = FALSE;
    }

    std::vector<BYTE>& header = m_dpSlave[size_t(DpSlaveBlock::Header)];
    std::vector<BYTE>& param = m_dpSlave[size_t(DpSlaveBlock::Param)];
    std::vector<BYTE>& cfg = m_dpSlave[size_t(DpSlaveBlock::Cfg)];
    std::vector<BYTE>& addTab = m_dpSlave[size_t(DpSlaveBlock::AddTab)];
    std::vector<BYTE>& user = m_dpSlave[size_t(DpSlaveBlock::User)];
    if (header.empty()) {
        TraceMessage(5, nullptr, 0, "CModul0::DTMWriteCfgDataInDatabase: m_pByDpSlaveData1 = NULL\r\n");
        // The header has no length word of its own; its first two bytes are filled with the total
        // length of the set further down.
        header.assign(kDpSlaveHeaderSize, 0);
    }
    if (param.empty()) {
        TraceMessage(5, nullptr, 0, "CModul0::DTMWriteCfgDataInDatabase: !m_pByDpSlaveParamData! = NULL\r\n");
        // Ten bytes in all: the length word 00 0A and eight zero bytes, the least that
        // DTMSetSlaveBusPrm accepts without padding.
        param = Block(nullptr, kMinParamLength - 2);
    }
    if (addTab.empty()) {
        TraceMessage(5, nullptr, 0, "CModul0::DTMWriteCfgDataInDatabase: m_pByDpSlaveAddTabData = NULL\r\n");
        addTab = Block(nullptr, 0);
    }
    if (user.empty()) {
        TraceMessage(5, nullptr, 0, "CModul0::DTMWriteCfgDataInDatabase: m_pByDpSlaveUserData = NULL\r\n");
        user = Block(nullptr, 0);
    }
    if (cfg.empty()) TraceMessage(5, nullptr, 0, "CModul0::DTMWriteCfgDataInDatabase: m_pByDpSlaveCfgData = NULL\r\n");
    // Cfg is normally rebuilt from the current configuration of m_bkParameter1, so an older block
    // in memory is replaced. Only m_bKeepCfgData, set when a short Prm block was padded on
    // reading, lets the block from the stored set survive, and then only if it isn't empty.
    if (!m_bKeepCfgData || cfg.empty()) {
        int n = 0;
        const BYTE* bytes = m_bkParameter1.GetBuffer(n);
        static const BYTE kNoConfiguration = 0x00;
        if (bytes == nullptr || n <= 0) {
            // An empty configuration is stored as a single zero byte, so the Cfg block becomes 00
            // 03 00 and not a bare length word.
            bytes = &kNoConfiguration;
            n = 1;
        }
        cfg = Block(bytes, size_t(n));
    }

    std::vector<BYTE> set;
    // The blocks are joined in the index order of m_dpSlave. This must stay header, Param, Cfg,
    // AddTab, User, since DTMSetSlaveBusPrm finds each block only by adding up the lengths before
    // it.
    for (const std::vector<BYTE>& block : m_dpSlave) set.insert(set.end(), block.begin(), block.end());
    // The total is known only after joining, so it goes into the joined set first and is then
    // copied back to keep the header block in memory equal to what is written.
    DpSlavePutWord(set, 0, set.size());
    header[0] = set[0];
    header[1] = set[1];

    const CString name = model::ids::LoadText(ids::kFdtBusMasterConfigurationPart);
    // Fills m_pParameter from scratch for DTMWrite. It runs again before the second try, because
    // the read of the stored set in between also uses m_pParameter.
    auto prepare = [&]() {
        ResetParameterObject();
        SafeArrayHolder bytes(SafeArrayCreateVector(VT_UI1, 0, ULONG(set.size())));
        if (bytes.Get() == nullptr) _com_issue_error(E_OUTOFMEMORY);
        void* p = nullptr;
        plat::com::Check(SafeArrayAccessData(bytes.Get(), &p));
        std::memcpy(p, set.data(), set.size());
        SafeArrayUnaccessData(bytes.Get());
        _variant_t value;
        value.vt = VT_ARRAY | VT_UI1;
        // Release hands the array over to the variant, which destroys it from here on; if a step
        // before this throws, the holder still owns it and frees it.
        value.parray = bytes.Release();
        m_pParameter->Putm_name(_bstr_t(name.GetString()));
        m_pParameter->Putm_value(value);
        m_pParameter->Putm_mandatory(VARIANT_TRUE);
        m_pParameter->Putm_objectType(kBusMasterObjectType);
        m_pParameter->Putm_locked(VARIANT_TRUE);
        m_pParameter->Putm_private(VARIANT_FALSE);
        return S_OK;
    };
    HRESULT hr = Guarded(prepare);
    if (SUCCEEDED(hr)) hr = DTMWrite(instanceId, nullptr, 0);
    if (FAILED(hr)) {
        // Replaced by deleting and writing anew; the stored set comes back when that fails too.
        IFdtParameterPtr stored;
        if (SUCCEEDED(DTMRead(instanceId, nullptr, ids::kFdtBusMasterConfigurationPart, 1, kStationWideName))) {
            Guarded([&] {
                // A copy is kept because prepare resets m_pParameter before the second write, and
                // the old content is needed if that write fails.
                stored = CopyFdtParameter(m_pParameter);
                return S_OK;
            });
        }
        // The result isn't checked: whether the replacement worked is decided by the write that
        // follows.
        DTMDelete(nullptr, instanceId, ids::kFdtBusMasterConfigurationPart, kStationWideName | 1);
        hr = Guarded(prepare);
        if (SUCCEEDED(hr)) hr = DTMWrite(instanceId, nullptr, 0);
        if (FAILED(hr) && stored) {
            m_pParameter = stored;
            // hr keeps the error of the failed rewrite even if this succeeds, so the caller still
            // learns that the new set was not stored.
            const HRESULT hrRestore = DTMWrite(instanceId, nullptr, 0);
            TraceMessage(5, nullptr, 0,
                         "CModul0::DTMWriteCfgDataInDatabase: rewrite failed (hr = %X), stored set put back (hr = %X)\r\n",
                         unsigned(hr), unsigned(hrRestore));
        }
    }
    Guarded([&] {
        ResetParameterObject();
        return S_OK;
    });
    // Keeping the Cfg block holds for one write only; the next one takes the configuration from
    // m_bkParameter1 again.
    m_bKeepCfgData = FALSE;
    return hr;
}

// Checks the whole array before any block is filled, then cuts it into header, Param, Cfg, AddTab
// and User. Returns nonzero when the Prm block had to be lengthened, which tells ReadDpSlaveSet
// that the blocks differ from the stored set. A set that doesn't add up is reported to the user
// and leaves by a _com_error with kDpSetCorrupt.
int CModul0::DTMSetSlaveBusPrm(SAFEARRAY* set) {
    m_bKeepCfgData = FALSE;
    FreeDpSlaveBlocks();
    std::vector<BYTE> bytes;
    LONG lower = 0;
    LONG upper = -1;
    VARTYPE vt = VT_EMPTY;
    // Only a one-dimensional byte array with at least one element is copied. Anything else, a null
    // pointer included, leaves bytes empty and ends in the corrupt branch below. Both bounds
    // count, so 0 to 20 means 21 bytes.
    if (set != nullptr && SafeArrayGetDim(set) == 1 && SUCCEEDED(SafeArrayGetVartype(set, &vt)) && vt == VT_UI1 &&
        SUCCEEDED(SafeArrayGetLBound(set, 1, &lower)) && SUCCEEDED(SafeArrayGetUBound(set, 1, &upper)) &&
        upper >= lower) {
        bytes.resize(size_t(upper - lower + 1));
        void* p = nullptr;
        if (SUCCEEDED(SafeArrayAccessData(set, &p))) {
            std::memcpy(bytes.data(), p, bytes.size());
            SafeArrayUnaccessData(set);
        } else {
            bytes.clear();
        }
    }
    const size_t n = bytes.size();

    // The four block lengths, each of at least its own two bytes and inside the array.
    size_t lengths[4] = {};
    size_t end = kDpSlaveHeaderSize;
    bool blocksFit = true;
    for (size_t& length : lengths) {
        // The length word itself must lie inside the array before it is read.
        if (end + 2 > n) {
            blocksFit = false;
            break;
        }
        length = BigEndianWord(&bytes[end]);
        if (length < 2 || end + length > n) {
            blocksFit = false;
            break;
        }
        end += length;
    }
    const size_t total = n >= 2 ? BigEndianWord(&bytes[0]) : 0;
    // The stored total, the array size and the end of the last block must all agree. With block
    // lengths 12, 5, 2 and 2 the total has to be the header size plus 21; one extra byte at the
    // end is enough to reject the set.
    if (n <= 2 || total != n || !blocksFit || end != total) {
        // Makes the next DTMWriteCfgDataInDatabase ask before it replaces the unreadable set.
        m_bDpSetUnreadable = TRUE;
        AfxMessageBox(model::ids::LoadText(kSetCorrupt), MB_OK | MB_ICONERROR);
        if (n <= 2) {
            TraceMessage(5, nullptr, 0, "CModul0::DTMSetSlaveBusPrm Array=%u \r\n", unsigned(n));
        } else if (total != n) {
            TraceMessage(5, nullptr, 0, "CModul0::DTMSetSlaveBusPrm Gesamt=%u Array=%u \r\n", unsigned(total),
                         unsigned(n));
        } else {
            // Lengths that the loop didn't reach show as 0, which tells where the split stopped.
            TraceMessage(5, nullptr, 0, "CModul0::DTMSetSlaveBusPrm Gesamt=%u Param=%u Cfg=%u AddTab=%u User=%u\r\n",
                         unsigned(total), unsigned(lengths[0]), unsigned(lengths[1]), unsigned(lengths[2]),
                         unsigned(lengths[3]));
            TraceMessage(5, nullptr, 0, "FDT_BUSMASTER_CONFIGURATION_PART %s", Hex(bytes).c_str());
        }
        _com_issue_error(kDpSetCorrupt);
    }

    m_bDpSetUnreadable = FALSE;
    m_dpSlave[size_t(DpSlaveBlock::Header)].assign(bytes.begin(), bytes.begin() + kDpSlaveHeaderSize);
    size_t at = kDpSlaveHeaderSize;
    const DpSlaveBlock blocks[] = {DpSlaveBlock::Param, DpSlaveBlock::Cfg, DpSlaveBlock::AddTab, DpSlaveBlock::User};
    for (size_t i = 0; i < 4; ++i) {
        std::vector<BYTE> block(bytes.begin() + long(at), bytes.begin() + long(at + lengths[i]));
        if (blocks[i] == DpSlaveBlock::Param && block.size() < size_t(kMinParamLength)) {
            // A short Prm block is lengthened with zero bytes; the Cfg block then stays as read.
            block.resize(kMinParamLength, 0);
            // The length word must follow the new size: a block of 7 bytes starting 00 07 becomes
            // 10 bytes starting 00 0A. The total in the header stays as read until the next write.
            DpSlavePutWord(block, 0, kMinParamLength);
            m_bKeepCfgData = TRUE;
        }
        m_dpSlave[size_t(blocks[i])] = std::move(block);
        // Advances by the stored length and not by the padded one, since the offsets refer to the
        // array as read.
        at += lengths[i];
    }
    return m_bKeepCfgData;
}

// Reads the set, splits it and locks it if it isn't protected. With strict at zero a failed read
// doesn't end the call; the type check on the value decides then.
HRESULT CModul0::ReadDpSlaveSet(BSTR instanceId, IFdtContext* pContext, int strict) {
    const HRESULT hrRead = DTMRead(instanceId, pContext, ids::kFdtBusMasterConfigurationPart, 0, kStationWideName);
    if (FAILED(hrRead) && strict) return hrRead;
    _variant_t value;
    VARIANT_BOOL isProtected = VARIANT_FALSE;
    Guarded([&] {
        value = m_pParameter->Getm_value();
        isProtected = m_pParameter->Getm_protected();
        return S_OK;
    });
    const bool protectedSet = isProtected == VARIANT_TRUE;

    HRESULT hr = S_OK;
    if (value.vt != (VT_ARRAY | VT_UI1)) {
        if (protectedSet) AddDataLocked(kDataProtected);
        hr = E_INVALIDARG;
        TraceMessage(5, nullptr, 0,
                     "CModul0::DTMReadModulFromDatabase: Error ReadParaInfo: FDT_BUS_MASTER_CONFIGURATION_PART: %X\r\n",
                     unsigned(value.vt));
    } else {
        int padded = 0;
        try {
            SafeArrayHolder copy;
            plat::com::Check(SafeArrayCopy(value.parray, copy.Address()));
            padded = DTMSetSlaveBusPrm(copy.Get());
        } catch (const _com_error& e) {
            TraceMessage(5, nullptr, 0, "CModul0::DTMReadModulFromDatabase:catch(_com_error): hr = %X: %s\r\n",
                         unsigned(e.Error()), e.ErrorMessage());
            // Every COM error, whether from the copy or from the split, reaches the caller as
            // kDpSetCorrupt; its own code appears only in the trace.
            return kDpSetCorrupt;
        } catch (...) {
            TraceMessage(5, nullptr, 0, "CModul0::DTMReadModulFromDatabase:catch(...) hr = %X\r\n", unsigned(E_FAIL));
            return E_FAIL;
        }
        if (protectedSet) {
            TraceMessage(5, nullptr, 0,
                         "CModul0::DTMReadModulFromDatabase: FDT_BUS_MASTER_CONFIGURATION_PART: GloballyLocked %X\r\n",
                         unsigned(WORD(isProtected)));
            // The padded blocks are already in memory, but a protected set can't be rewritten, so
            // the caller is told that the stored one still differs.
            if (padded) hr = FDT_E_DATA_PROTECTED;
        } else {
            if (padded && (model::g_appState.Get().GetFdtApplication() & kRunswapApplication)) {
                IoLength unused;
                // This must run before m_bKeepCfgData is cleared, or the Cfg block just read would
                // be replaced by one from m_bkParameter1.
                hr = DTMWriteCfgDataInDatabase(instanceId, nullptr, unused);
            }
            // The lock is requested only when no write-back was needed or it succeeded; a failed
            // write-back returns its own error.
            if (SUCCEEDED(hr)) {
                const HRESULT hrLock = DTMLockParameter(instanceId, pContext, ids::kFdtBusMasterConfigurationPart, 1);
                if (FAILED(hrLock)) {
                    // Without the lock another tool may change the set: the data count as locked.
                    TraceMessage(5, nullptr, 0,
                                 "CModul0::DTMReadModulFromDatabase: LockParameter "
                                 "FDT_BUS_MASTER_CONFIGURATION_PART: hr = %X\r\n",
                                 unsigned(hrLock));
                    AddDataLocked(kDataLockRefused);
                    hr = hrLock;
                }
            }
        }
    }
    m_bKeepCfgData = FALSE;
    if (protectedSet) AddDataLocked(kDataProtected);
    return hr;
}
