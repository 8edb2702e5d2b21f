// The binary module kinds on the family framework (see BinaryModul.h).
#include "modules/binary/BinaryModul.h"

#include "modules/family/LedFace.h"
#include "modules/family/PrintBlocks.h"
#include "modules/family/StationFileKeys.h"
#include "modules/family/TextRecord.h"

namespace modules::binary {

CBinaryModul::~CBinaryModul() = default;

void CBinaryModul::SetDelay(int d, bool on, int ms) {
    CBinChannel* c = d < m_kind.delayChannels ? GetDataChannel(d) : nullptr;
    if (c == nullptr) return;
    const int value = DelayFromImport(ms);
    if (on) {
        c->SetDelayOn(value);
    } else {
        c->SetDelayOff(value);
    }
}

int CBinaryModul::GetDelay(int d, bool on) const {
    const CBinChannel* c = d < m_kind.delayChannels ? const_cast<CBinaryModul*>(this)->GetDataChannel(d) : nullptr;
    if (c == nullptr) return 0;
    return on ? c->GetDelayOn() : c->GetDelayOff();
}

// ---- documents -------------------------------------------------------------------------------------

void CBinaryModul::SaveToStationFile(CString section) { SaveFileKeys(*this, DataChannels(), m_kind, section); }

void CBinaryModul::LoadFromStationFile(CString section, int textsOnly) {
    LoadFileKeys(*this, DataChannels(), m_kind, section, textsOnly);
}

namespace {

// The record's delays: read from the channel; taken through the delay operations where the kind
// has them (their rules apply), else stored as read.
TextDelays RecordDelays(CBinaryModul& modul) {
    return TextDelays{
        [&modul](int d, bool on) {
            const CBinChannel& c = *modul.GetDataChannel(d);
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
            CBinChannel& c = *modul.GetDataChannel(d);
            if (on) {
                c.SetDelayOn(ms);
            } else {
                c.SetDelayOff(ms);
            }
        }};
}

}  // namespace

void CBinaryModul::ExportToTextFile(CModFile* file, int layout) {
    if (file == nullptr) return;
    CModul::ExportToTextFile(file, 0);
    ExportTextRecord(*this, DataChannels(), m_kind, layout == 2 ? m_kind.textLayout2 : m_kind.textLayout0,
                     RecordDelays(*this), *file);
}

void CBinaryModul::ImportFromTextFile(CModFile* file, CString& line, int layout, const int* columns) {
    if (file == nullptr) return;
    CModul::ImportFromTextFile(file, line, layout, columns);
    if (layout == 1) return;  // the column-mapped import takes the base fields only
    const CString problem = ImportTextRecord(*this, DataChannels(), m_kind,
                                             layout == 2 ? m_kind.textLayout2 : m_kind.textLayout0,
                                             RecordDelays(*this), *file, line);
    if (!problem.IsEmpty() && m_strImportProblem.IsEmpty()) m_strImportProblem = problem;
}

void CBinaryModul::Draw(CDC* pDC, CFont* pFont, CFont* pVertFont, int dx, int dy, int flags) {
    CModul::Draw(pDC, pFont, pVertFont, dx, dy, flags);
    DrawLeds(*this, std::span<const CBinChannel>(m_aChannels), m_kind.face, pDC, dx, dy, flags);
}

int CBinaryModul::PrintParameters(CDC* pDC, int y, int) {
    return m_kind.print != nullptr ? PrintParameterBlock(*this, *m_kind.print, pDC, y) : 0;
}

int CBinaryModul::PrintValues(CDC* pDC, int y, int) {
    return m_kind.print != nullptr
               ? PrintValueBlock(*this, std::span<const CBinChannel>(m_aChannels), *m_kind.print, pDC, y)
               : 0;
}

}  // namespace modules::binary
