#pragma once
// CQelRemoteDTMDoc: the one document of StationDtm. It holds the project (the list of
// stations) and the catalogue of module prototypes: one object of every insertable module
// class, in a fixed order. The module selection builds new modules as copies of these
// prototypes, and a module's values stored into its class's prototype (the main window's
// WM_USER+7) become the start values of modules inserted later.
//
// The catalogue holds the classes whose module family has registered its constructors with the
// module factory by the time the document is made, in the catalogue order; it never holds a
// comm unit (kPrototypeOrder).

#include <span>

#include "model/ModulList.h"
#include "model/ModulSelect.h"
#include "model/ModulTypes.h"
#include "model/Station.h"
#include "platform/ui/View.h"

class CQelRemoteDTMDoc : public CDocument, public model::IModulCatalogue {
    DECLARE_DYNCREATE(CQelRemoteDTMDoc)

public:
    // The catalogue order of the module classes.
    static std::span<const model::ModulClass> PrototypeOrder();

    CQelRemoteDTMDoc();
    ~CQelRemoteDTMDoc() override;
    CQelRemoteDTMDoc(const CQelRemoteDTMDoc&) = delete;
    CQelRemoteDTMDoc& operator=(const CQelRemoteDTMDoc&) = delete;

    // The project.
    CStationList* GetStationList() { return &m_stations; }
    // The catalogue of prototypes.
    CModulList* GetPrototypeList() { return &m_listPrototypes; }
    // The prototype of the class (its run-time class carries the class's name); nullptr when
    // the catalogue holds none.
    CModul* FindPrototype(model::ModulClass cls) const override;

private:
    void BuildPrototypes();

    CModulList m_listPrototypes;
    CStationList m_stations;
};
