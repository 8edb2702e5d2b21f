// The binary module kinds on the family framework (see BinaryModul.h).
#include "modules/binary/BinaryModul.h"

#include "modules/family/LedFace.h"
#include "modules/family/PrintBlocks.h"
#include "modules/family/StationFileKeys.h"
#include "modules/family/TextRecord.h"

namespace modules::binary {

template <class Ch>
CBinaryModulOf<Ch>::~CBinaryModulOf() = default;

template <class Ch>
void CBinaryModulOf<Ch>::SetDelay(int d, bool on, int ms) {
    Ch* c = d < this->m_kind.delayChannels ? this->GetDataChannel(d) : nullptr;
    if (c == nullptr) return;
    const int value = DelayFromImport(ms);
    if (on) {
        c->SetDelayOn(value);
    } else {
        c->SetDelayOff(value);
    }
}

template <class Ch>
int CBinaryModulOf<Ch>::GetDelay(int d, bool on) const {
    const Ch* c = d < this->m_kind.delayChannels ? const_cast<CBinaryModulOf*>(this)->GetDataChannel(d) : nullptr;
    if (c == nullptr) return 0;
    return on ? c->GetDelayOn() : c->GetDelayOff();
}

// ---- documents -------------------------------------------------------------------------------------

template <class Ch>
void CBinaryModulOf<Ch>::SaveToStationFile(CString section) {
    SaveFileKeys(*this, this->DataChannels(), this->m_kind, section);
}

template <class Ch>
void CBinaryModulOf<Ch>::LoadFromStationFile(CString section, int textsOnly) {
    LoadFileKeys(*this, this->DataChannels(), this->m_kind, section, textsOnly);
}

namespace {

// The record's delays: read from the channel; taken through the delay operations where the kind
// has them (their rules apply), else stored as read.
template <class Ch>
TextDelays RecordDelays(CBinaryModulOf<Ch>& modul) {
    return TextDelays{
        [&modul](int d, bool on) {
            const Ch& c = *modul.GetDataChannel(d);
            return on ? c.GetDelayOn() : c.GetDelayOff();
        },
        [&modul](int d, bool on, int ms) {
            if (d < modul.GetKind().delayChannels) {
                if (on) {
                    modul.SetDelayOnOf(d, ms);
                } else {
                    modul.SetDelayOffOf(d, ms);
                }
                return;
            }
            Ch& c = *modul.GetDataChannel(d);
            if (on) {
                c.SetDelayOn(ms);
            } else {
                c.SetDelayOff(ms);
            }
        }};
}

}  // namespace

template <class Ch>
void CBinaryModulOf<Ch>::ExportToTextFile(CModFile* file, int layout) {
    if (file == nullptr) return;
    CModul::ExportToTextFile(file, 0);
    const Kind& kind = this->m_kind;
    ExportTextRecord(*this, this->DataChannels(), kind, layout == 2 ? kind.textLayout2 : kind.textLayout0,
                     RecordDelays(*this), *file);
}

template <class Ch>
void CBinaryModulOf<Ch>::ImportFromTextFile(CModFile* file, CString& line, int layout, const int* columns) {
    if (file == nullptr) return;
    CModul::ImportFromTextFile(file, line, layout, columns);
    if (layout == 1) return;  // the column-mapped import takes the base fields only
    const Kind& kind = this->m_kind;
    const CString problem = ImportTextRecord(*this, this->DataChannels(), kind,
                                             layout == 2 ? kind.textLayout2 : kind.textLayout0,
                                             RecordDelays(*this), *file, line);
    if (!problem.IsEmpty() && this->m_strImportProblem.IsEmpty()) this->m_strImportProblem = problem;
}

template <class Ch>
void CBinaryModulOf<Ch>::Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) {
    CModul::Draw(pDC, pFont, pVertFont, dx, dy, flags);
    DrawLeds(*this, std::span<const Ch>(this->m_aChannels), this->m_kind.face, pDC, dx, dy, flags);
}

template <class Ch>
int CBinaryModulOf<Ch>::PrintParameters(CDC* pDC, int y, int flags) {
    return this->m_kind.print != nullptr ? PrintParameterBlock(*this, *this->m_kind.print, pDC, y, flags) : 0;
}

template <class Ch>
int CBinaryModulOf<Ch>::PrintValues(CDC* pDC, int y, int flags) {
    return this->m_kind.print != nullptr
               ? PrintValueBlock(*this, std::span<const Ch>(this->m_aChannels), *this->m_kind.print, pDC, y, flags)
               : 0;
}

template class CBinaryModulOf<CBinChannel>;
template class CBinaryModulOf<CAdvBinChannel>;

}  // namespace modules::binary
