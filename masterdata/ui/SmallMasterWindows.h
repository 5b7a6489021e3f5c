/*
 * Declares four pairs, each an edit window class and the function that creates its list window.
 * The classes add only a constructor, with the same four parameters in each; the record handling
 * comes from TMasterEditWindowOf, typed by the data module of the pair.
 */
#pragma once

#include "masterdata/Payments.h"
#include "masterdata/ShipKinds.h"
#include "masterdata/VatCategories.h"
#include "masterdata/VatExemptions.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"

namespace qv {

// "Τρόποι Πληρωμής".
class TfrNewPayment : public TMasterEditWindowOf<TNewPaymentDM> {
    Q_OBJECT
public:
    TfrNewPayment(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
};
// The list is made with new and without a parent argument, and the caller receives the pointer as
// the base type, so the edit window class stays hidden behind it.
TMasterListWindow* CreatePaymentList(Database& db);

// "Σκοποί Διακίνησης".
class TfrNewShipKind : public TMasterEditWindowOf<TNewShipKindDM> {
    Q_OBJECT
public:
    TfrNewShipKind(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
};
TMasterListWindow* CreateShipKindList(Database& db);

// "Κατηγορίες Φ.Π.Α.".
class TfrNewVatCateg : public TMasterEditWindowOf<TNewVatCategDM> {
    Q_OBJECT
public:
    TfrNewVatCateg(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
};
TMasterListWindow* CreateVatCategList(Database& db);

// "Κατηγορίες Εξαίρεσης ΦΠΑ".
class TfrNewVatExemption : public TMasterEditWindowOf<TNewVatExemptionDM> {
    Q_OBJECT
public:
    TfrNewVatExemption(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
};
TMasterListWindow* CreateVatExemptionList(Database& db);

} // namespace qv
