#pragma once

#include "masterdata/Customers.h"
#include "shell/db/PreparedStatement.h"

namespace qv {
struct TGsisCompanyInfo;
}

namespace qv::purchases {

// Suppliers that purchases meet before the user does: made from the registry's
// entry of their VAT number or from the issuer data of the document, written
// through the counterparties' own column map. Texts are cut to the columns'
// widths, so a long registry name does not refuse the supplier.
struct TIssuer {
    QString VatNumber;
    QString Name;
    QString Street;
    QString City;
    QString PostalCode;
};

// Cash, Greece, domestic customers with normal VAT, normal VAT regime.
constexpr int CashPayment = 1000;
constexpr int Greece = 1000;
constexpr int DomesticAccounts = 1101;
constexpr int EuAccounts = 1103;

TCustomer SupplierFromRegistry(const QString& vatNumber, const TGsisCompanyInfo& entry);
// From the document's issuer data. myDATA leaves out the name of a Greek
// issuer: without one the supplier is stored under its VAT number, a
// provisional name the user replaces in its card.
TCustomer SupplierFromIssuer(const TIssuer& issuer, int countryId, int accountCategory);
bool HasProvisionalName(const TCustomer& supplier);
// The one supplier of retail expense documents.
TCustomer GenericRetailSupplier();
inline const QString GenericRetailVat = QStringLiteral("13XXXXXX");

class TSupplierWriter {
public:
    explicit TSupplierWriter(Database& db);
    // Inserts the supplier and answers its new CustID.
    int Insert(TCustomer& supplier);
    // The COUNTRY row of an international code ("DE"); Greece when the code is
    // empty or unknown.
    int CountryByCode(const QString& code);

private:
    PreparedStatement m_insert;
    PreparedStatement m_country;
};

} // namespace qv::purchases
