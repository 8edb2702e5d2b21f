// CModul: the base behaviour of the station-file, text-file and instance-data hooks.
// Not built yet: the file hooks do nothing and the store operations answer E_NOTIMPL, so that
// module classes can already be built on the complete table of virtual operations.
#include "model/Modul.h"

void CModul::SaveCommonToStationFile(CString section) { SaveToStationFile(section); }
void CModul::LoadCommonFromStationFile(CString section, int flag) { LoadFromStationFile(section, flag); }
void CModul::TakeUploadedSection(int, const BYTE*, int) {}
void CModul::ImportFromTextFile(CModFile*, CString&, int, const int*) {}
void CModul::ExportToTextFile(CModFile*, int) {}

HRESULT CModul::DTMWriteModul(BSTR instanceId, IFdtContext* pContext) {
    return DTMWriteModulInDatabase(nullptr, instanceId, pContext, 0, 0);
}
HRESULT CModul::DTMDeleteModulFromDatabase(BSTR, IFdtContext*, int) { return E_NOTIMPL; }
HRESULT CModul::DTMWriteModulInDatabase(CObject*, BSTR, IFdtContext*, int, int) { return E_NOTIMPL; }
HRESULT CModul::DTMWriteRunswapParamInDatabase(BSTR, IFdtContext*, int) { return E_NOTIMPL; }
HRESULT CModul::DTMReadModulFromDatabase(BSTR, IFdtContext*, CString, int) { return E_NOTIMPL; }
HRESULT CModul::DTMReadSectionSync(int, int) { return E_NOTIMPL; }
