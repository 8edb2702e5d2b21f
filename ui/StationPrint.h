#pragma once
// CStationPrint: the printed documentation of one station (wiring pages, then the modules'
// parameter pages, then for a Modbus comm unit the Modbus address pages), on A4 portrait in
// MM_LOMETRIC. It is the list view's second base class: the view counts the pages before a print
// job and hands each page to it.

#include "platform/base/CString.h"
#include "platform/base/Types.h"

class CDC;
class CModulList;
class CView;

class CStationPrint {
public:
    virtual ~CStationPrint() = default;

    // The product line of the printed station: module designations begin "Zun-", else "Qel-".
    virtual void SetZun(BOOL zun) { m_bZun = zun; }
    BOOL IsZun() const { return m_bZun; }
    // Whether the station has a redundant comm unit.
    void SetRedundancy(int redundancy) { m_nRedundancy = redundancy; }
    int GetRedundancy() const { return m_nRedundancy; }
    // The logged-in user's name, set before every page.
    void SetUserName(const CString& name) { m_strUserName = name; }
    const CString& GetUserName() const { return m_strUserName; }
    int GetParameterPageCount() const { return m_nParameterPages; }
    int GetModbusPageCount() const { return m_nModbusPages; }

protected:
    int m_nParameterPages = 0;
    int m_nModbusPages = 0;

private:
    BOOL m_bZun = FALSE;
    int m_nRedundancy = 0;
    CString m_strUserName;
};
