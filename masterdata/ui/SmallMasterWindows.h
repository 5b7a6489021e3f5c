#pragma once

#include "masterdata/Payments.h"
#include "masterdata/ShipKinds.h"
#include "masterdata/VatCategories.h"
#include "masterdata/VatExemptions.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"

namespace qv {

// "Τρόποι Πληρωμής".
class TfrNewPayment : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewPayment(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    TNewPaymentDM& Data() { return m_data; }

private:
    TNewPaymentDM m_data;
};
TMasterListWindow* CreatePaymentList(Database& db);

// "Σκοποί Διακίνησης".
class TfrNewShipKind : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewShipKind(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    TNewShipKindDM& Data() { return m_data; }

private:
    TNewShipKindDM m_data;
};
TMasterListWindow* CreateShipKindList(Database& db);

// "Κατηγορίες Φ.Π.Α.".
class TfrNewVatCateg : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewVatCateg(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    TNewVatCategDM& Data() { return m_data; }

private:
    TNewVatCategDM m_data;
};
TMasterListWindow* CreateVatCategList(Database& db);

// "Κατηγορίες Εξαίρεσης ΦΠΑ".
class TfrNewVatExemption : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewVatExemption(Database& db, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    TNewVatExemptionDM& Data() { return m_data; }

private:
    TNewVatExemptionDM m_data;
};
TMasterListWindow* CreateVatExemptionList(Database& db);

} // namespace qv
