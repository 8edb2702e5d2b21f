// CModulList: the Modbus mapping of the modules of a station whose comm unit is a Modbus server.
//
// Each module has an input and an output range that start at its mapping offsets and are as
// long as its input and output bytes (CModul::GetIoLength). Word-oriented data (the comm unit
// and the analog modules) are numbered from 65, bit-oriented data (binary modules) from 1: the
// two kinds are separate address spaces. An offset of 0 means "not mapped".
#include <utility>

#include "model/Modul.h"
#include "model/ModulList.h"
#include "platform/base/Trace.h"

namespace model {
constinit plat::Seam<IModbusAddressDialog> g_modbusAddressDialog;

}  // namespace model

namespace {

enum class MapKind { None,
                     Word,
                     Bit };

MapKind KindOf(const CModulList& list, const CModul* modul) {
    if (modul->GetNumOfAnaChannel() > 0 || modul == list.GetHead()) return MapKind::Word;
    if (modul->GetBinChannelCount() > 0) return MapKind::Bit;
    return MapKind::None;
}

// A module's mapped range in one direction: [first, first + length - 1]; empty while unmapped.
struct Range {
    long long first = 0;
    long long length = 0;
    bool Empty() const { return first == 0 || length <= 0; }
    long long Last() const { return first + length - 1; }
    bool Overlaps(long long start, long long count) const {
        return !Empty() && count > 0 && first <= start + count - 1 && start <= Last();
    }
};

Range RangeOf(const CModul* modul, bool output) {
    const IoLength io = modul->GetIoLength();
    return output ? Range{modul->GetModbusAdressOut(), io.output} : Range{modul->GetMapOffsetIn(), io.input};
}

// The lowest start from `base` on at which `length` addresses overlap no range of the other
// modules of the same kind (first fit, walking the list again after every move).
long long FirstFreeStart(const CModulList& list, const CModul* self, MapKind kind, bool output, long long length) {
    long long start = length > 0 ? (kind == MapKind::Word ? 65 : 1) : 0;
    if (start == 0) return 0;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) {
        const CModul* other = list.GetNext(pos);
        if (other == self || KindOf(list, other) != kind) continue;
        const Range range = RangeOf(other, output);
        if (range.Overlaps(start, length)) {
            start = range.Last() + 1;
            pos = list.GetHeadPosition();
        }
    }
    return start;
}

}  // namespace

void CModulList::InitializeModbusMapping(CModul* pModul) {
    if (pModul == nullptr) return;
    if (pModul->GetMapOffsetIn() != 0 || pModul->GetModbusAdressOut() != 0) {
        TraceMessage(6, nullptr, 0, "CModulList::InitializeModbusMapping != 0 für Slot %u \r\n",
                     unsigned(pModul->GetSlot()));
        return;
    }
    const MapKind kind = KindOf(*this, pModul);
    long long in = 0;
    long long out = 0;
    if (kind != MapKind::None) {
        const IoLength io = pModul->GetIoLength();
        in = FirstFreeStart(*this, pModul, kind, false, io.input);
        out = FirstFreeStart(*this, pModul, kind, true, io.output);
    }
    pModul->SetMapOffsetIn(int(in));
    pModul->SetMapOffsetOut(int(out));
}

void CModulList::InitializeModbusMappingAll() {
    if (!IsModbusStation()) return;
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) InitializeModbusMapping(GetNext(pos));
}

void CModulList::EditModbusAddresses(CWnd* pParent, CModul* pModul) {
    if (pModul == nullptr || !IsModbusStation()) return;
    pModul->SetMapOffsetIn(0);
    pModul->SetMapOffsetOut(0);
    InitializeModbusMapping(pModul);
    if (model::IModbusAddressDialog* dialog = model::g_modbusAddressDialog.Installed()) {
        int mode = 0;
        dialog->DoModal(pParent, *this, pModul, mode);
    }
}

BOOL CModulList::IsModbusRangeFree(const CModul* pModul, int start, int count, BOOL output) const {
    if (pModul == nullptr || count <= 0) return TRUE;
    const MapKind kind = KindOf(*this, pModul);
    for (POSITION pos = GetHeadPosition(); pos != nullptr;) {
        const CModul* other = GetNext(pos);
        if (other == pModul || KindOf(*this, other) != kind) continue;
        if (RangeOf(other, output != FALSE).Overlaps(start, count)) return FALSE;
    }
    return TRUE;
}
