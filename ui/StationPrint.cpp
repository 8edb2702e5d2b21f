#include "ui/StationPrint.h"

#include "model/Modul.h"
#include "model/ModulList.h"

const std::array<CStationPrint::HeadingSetting, CStationPrint::kWiringHeadingCount>& CStationPrint::HeadingSettings() {
    static const std::array<HeadingSetting, kWiringHeadingCount> settings{{
        {"comment 1", "Remarks"},
        {"comment 2", ""},
        {"Connector 1", "Conn."},
        {"Connector 2", ""},
        {"cable data", "Cable Data"},
        {"cable data column 1", "from"},
        {"cable date column 2", "Name"},
        {"cable date column 3", "Wire"},
        {"description 1", "Connector"},
        {"description 2", "Description"},
    }};
    return settings;
}

CStationPrint::CStationPrint() = default;
CStationPrint::~CStationPrint() = default;

void CStationPrint::SetLogoDir(const CString& dir) { m_strLogoDir = dir; }
int CStationPrint::CountWiringPages(const CModulList* list) {
    return list != nullptr ? (list->GetSlotCount() + 7) / 8 : 0;
}
int CStationPrint::CountParameterPages(CModulList*) { return m_nParameterPages = 0; }
int CStationPrint::CountModbusPages(CModulList*) { return m_nModbusPages = 0; }
int CStationPrint::CountDocumentPages(CModulList* list) { return CountWiringPages(list); }
void CStationPrint::PrintPage(CDC*, int, CModulList*) {}
void CStationPrint::PrintWiringPage(CDC*, int, int, CModulList*) {}
void CStationPrint::PrintParameterPage(CDC*, int, int, CModulList*) {}
void CStationPrint::PrintModbusPage(CDC*, int, int, CModulList*) {}
void CStationPrint::PrintPageHeader(CDC*, int, CModul*) {}
void CStationPrint::PrintPageFrame(CDC*) {}
void CStationPrint::PrintTitleBlock(CDC*, int, int, CModulList*) {}
CString CStationPrint::SegmentText(const CModulList*, BOOL, int) { return CString(); }
CString CStationPrint::TerminalDesignation(CModul*, int) { return CString(); }
void CStationPrint::PrintModulWiring(CDC*, int, CModul*) {}
BOOL CStationPrint::NextPrintGroup(CModulList*) { return FALSE; }
void CStationPrint::LoadLogo() {}
void CStationPrint::PrintColumnHead(CDC*) {}
