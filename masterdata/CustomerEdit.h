#pragma once

#include "masterdata/CustomerLedger.h"
#include "masterdata/Customers.h"
#include "masterdata/Lookups.h"
#include "masterdata/MasterEdit.h"
#include "shell/app/TDmMain.h"
#include "shell/core/LastAddedCustomer.h"

namespace qv {

struct TGsisCompanyInfo;

// What the customer edit module takes from the workstation and the company.
struct TCustomerSettings {
    int ProgramType = 0;        // 1: the doctors' edition
    bool CheckAfmExists = true; // a new counterparty's VAT number must be new
    // The company's settings, read when a new counterparty is made: whether
    // it sends through an e-invoicing provider (IsParoxos) gives its
    // MyData_paroxosSendEmail (a window stays open while another workstation
    // switches the provider on or off).
    TMyDataSettings company = TMyDataRec();

    static TCustomerSettings from(TDmMain& dm);
};

// The counterparty being edited (TCustNewDM). Also used without a window, to
// insert counterparties that another part of the program meets first, so its
// defaults and checks stand on their own. A save tells the open windows and,
// when a document editor asked for a new customer, hands it back through the
// hand-off it was given.
class TCustNewDM : public TMasterEditDM<TCustomer> {
public:
    TCustNewDM(Database& db, TCustomerSettings settings, TLastAddedCustomer* handOff = nullptr);

    // A new counterparty (VAT number given or not) or the stored one.
    void openCustomer(int custId, const QString& vatNum = {});
    bool isDoctors() const { return m_settings.ProgramType == 1; }

    int messageId() const override { return Msg::WM_REFRESH_CUSTOMERS; }
    void cancel() override;

    // The accounting category changed: the default VAT exemption follows it.
    void CustAcnIDChanged();
    // The RF payment code without its blanks.
    void RFPaymentCodeLeft();
    // Copies what the registry says of the VAT number looked up into the record.
    void applyRegistryEntry(const QString& vatNum, const TGsisCompanyInfo& entry);

    // 0 no movements, 0 or 1 the one kind it has, 3 both.
    int IsCustSuplier(int custId) const;
    // The ledger of the loaded counterparty for a kind and a period.
    TCustLedger GetCustMoves(CounterpartyKind kind, const QDate& dateTo, const QDate& dateFrom) const;

    // The lookups of the edit window.
    QList<LookupItem> Countries();
    QList<LookupItem> VatExemptions();
    QList<LookupItem> AccountCategories();
    QList<LookupItem> PriceCategories();
    QList<LookupItem> VatRegimes();
    QList<LookupItem> TaxOffices();
    QList<LookupItem> Payments();

    // The warning a typed VAT number gets (the value is kept): nine digits
    // that fail the check; numbers with a letter (a country prefix) pass.
    static bool VatNumberLooksWrong(const QString& vatNum);
    // The default exemption article of an accounting category.
    static std::optional<int> DefaultExemption(std::optional<int> custAcnId);

    static inline const QString NoName = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο επωνυμία.");
    static inline const QString VatNumExists = QStringLiteral("Το ΑΦΜ είναι ήδη καταχωρημένο.");
    static inline const QString VatNumInDocuments =
        QStringLiteral("Δεν μπορεί να γίνει αλλαγή στο ΑΦΜ του πελάτη\r\n%1.\r\nΥπάρχουν καταχωρημένα παραστατικά.");
    static inline const QString NoCountry = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο χώρα.");
    static inline const QString NoBranchCode =
        QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο\r\nκωδικός υποκαταστήματος myDATA.");
    static inline const QString NoAccountCategory = QStringLiteral("Δεν έχετε συμπληρώσει το πεδίο Λογιστική Κατηγορία.");
    static inline const QString CannotDelete =
        QStringLiteral("Ο πέλάτης %1 δεν μπορεί να διαγραφεί.\r\nΥπάρχουν καταχωρημένα παραστατικά.");
    static inline const QString NotFound = QStringLiteral("Ο πελάτης %1 δεν βρέθηκε.");
    static inline const QString NoVatNum = QStringLiteral("000000000");

protected:
    const ColumnMap<TCustomer>& map() const override { return CustomerColumns(); }
    void initNew(TCustomer& r) override;
    void validate(TCustomer& r, bool inserting) override;
    void checkDelete(const TCustomer& r) override;
    bool identityKey() const override { return true; }
    void afterSave() override;
    QString notFoundText(const ListKey& key) const override { return NotFound.arg(key.value(0).toInt()); }

private:
    TCustomerSettings m_settings;
    TLastAddedCustomer* m_handOff;
    TCustomerRepository m_repository;
};

} // namespace qv
