// CModul: the virtual operations whose base behaviour is a constant or a stored value. The
// drawing, printing, text and store operations are in their own files.
#include "model/Modul.h"

// Counts two terminals per channel, binary and analog alike, so three binary channels and no
// analog one give 6. It is computed at each call and follows any change of the two channel counts.
int CModul::GetTerminalCount() const { return 2 * (m_nBinChannels + m_nAnaChannels); }
void CModul::InitTerminalTexts() {}
// The base has no channel objects and answers nullptr for every index, so code that holds a plain
// CModul pointer must test the result before using it.
CChannel* CModul::GetChannel(int) { return nullptr; }
BOOL CModul::IsMultiChannelAnalog() const { return FALSE; }
BOOL CModul::IsMultiChannelOutput() const { return FALSE; }
BOOL CModul::IsModeChanged() const { return FALSE; }
void CModul::SetTagNo(CString tag) { m_strTagNo = tag; }
void CModul::SetTyp(WORD) {}
const int* CModul::GetTerminalNumbers() const { return nullptr; }
int CModul::GetStatusWord2() const { return 0; }
int CModul::GetExportVersion() const { return 1; }
BOOL CModul::IsAnyChannelSimulated() const { return FALSE; }
CString CModul::GetModuleTypeText() const { return CString(); }
void CModul::SetTClass(int) {}
int CModul::GetTClass() const { return 0; }
void CModul::SetPowerSupplyType(int) {}
int CModul::GetPowerSupplyType() const { return 0; }
// 255 has all eight low bits set, whatever argument is passed.
int CModul::GetBackplaneMask(int) const { return 255; }
// Hands the caller's own height back and never writes through the pointer; a null pointer counts
// as height 0.
int CModul::GetPrintHeight(int* height) const { return height != nullptr ? *height : 0; }
int CModul::GetHiddenTerminalMask() const { return 0; }
// The base drops the address, so GetPcBusAddress still answers 0 after
// CStationList::AssignFreeServiceBusAddress has passed one to the head module.
void CModul::SetPcBusAddress(int) {}
int CModul::GetPcBusAddress() const { return 0; }
BOOL CModul::CheckParameter(int, int) { return TRUE; }
int CModul::WriteFrameDescription(CModFile*, int, int) { return 0; }
int CModul::PrintParameters(CDC*, int, int) { return 0; }
int CModul::PrintValues(CDC*, int, int) { return 0; }
// The int passed by reference stays as it was, so a module without an override adds no entry to
// the mapping.
void CModul::AddModbusMapping(int, CModbusMapEntry*, int&, int) {}
void CModul::EditModulData(CWnd*, CWnd*, CModulList*, CModul*, CChannel*, int) {}
// The setters of both couplers drop their argument, so a set followed by a get still yields
// nullptr. The PROFIBUS address search in CStationList::FindStation relies on this null to pass
// over a unit without a coupler.
CBkParameter* CModul::GetBkParameter1() { return nullptr; }
void CModul::SetBkParameter1(const CBkParameter&) {}
CBkParameter* CModul::GetBkParameter2() { return nullptr; }
void CModul::SetBkParameter2(const CBkParameter&) {}
void CModul::SetProjectName(CString) {}
CString CModul::GetProjectName() const { return CString(); }
void CModul::SetCable(CString) {}
CString CModul::GetCable() const { return CString(); }
void CModul::SetCounterParam1(int) {}
int CModul::GetCounterParam1() const { return 0; }
void CModul::SetCounterCommand(int) {}
int CModul::GetCounterCommand() const { return 0; }
void CModul::SetMaxCount(int) {}
int CModul::GetMaxCount() const { return 0; }
void CModul::SetLastMode(int) {}
// Answers -1, not 0 like the counter getters above, so a caller must not treat the two defaults
// alike.
int CModul::GetLastMode() const { return -1; }
void CModul::SetDelayOnCh3(int) {}
void CModul::SetDelayOnCh2(int) {}
void CModul::SetDelayOnCh1(int) {}
void CModul::SetDelayOffCh3(int) {}
void CModul::SetDelayOffCh2(int) {}
void CModul::SetDelayOffCh1(int) {}
int CModul::GetDelayOnCh3() const { return 0; }
int CModul::GetDelayOnCh2() const { return 0; }
int CModul::GetDelayOnCh1() const { return 0; }
int CModul::GetDelayOffCh3() const { return 0; }
int CModul::GetDelayOffCh2() const { return 0; }
int CModul::GetDelayOffCh1() const { return 0; }
void CModul::SetRemark(CString) {}
void CModul::AddRemark(CString) {}
CString CModul::GetRemark() const { return CString(); }

// Copies the slot and the major firmware number only. The tag number, the channel counts and
// everything else in the target keep their values, so a caller that needs a full copy has to bring
// those over itself.
void CModul::AssignBase(const CModul& src) {
    m_wSlot = src.m_wSlot;
    m_nFwMajor = src.m_nFwMajor;
}

HRESULT CModul::DecodeDataSection(int, SAFEARRAY*) { return E_FAIL; }
HRESULT CModul::DTMWriteSharedDataAndGroupsInDatabase(CObject*, BSTR, IFdtContext*, int) { return E_FAIL; }
// E_NOTIMPL instead of the E_FAIL of its neighbours: a FAILED test treats both alike, a comparison
// with one particular code does not. The IoLength argument is left untouched.
HRESULT CModul::DTMWriteCfgDataInDatabase(BSTR, IFbInstanceData*, IoLength&) { return E_NOTIMPL; }
HRESULT CModul::DTMWriteRunswapInDatabase(BSTR, IFbInstanceData*) { return E_FAIL; }
IoLength CModul::GetIoLength() const { return IoLength{}; }
int CModul::GetRedundancy() const { return 0; }
void CModul::SaveToStationFile(CString) {}
void CModul::LoadFromStationFile(CString, int) {}
// Writes no byte and leaves the int passed by reference unchanged.
void CModul::FillDownloadSection(BYTE*, int, int&, int) {}
