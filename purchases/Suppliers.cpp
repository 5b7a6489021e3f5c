/*
 * Builds supplier records from registry or issuer data and inserts them. A shared helper sets the
 * payment, country, account and VAT defaults, and the builders add the address fields cut to fixed
 * lengths. The writer prepares its insert and its country lookup once, and the lookup's id is of
 * the kind the issuer builder takes.
 */
#include "purchases/Suppliers.h"

#include "shell/net/GsisRegistryClient.h"

namespace qv::purchases {

namespace {

TCustomer newSupplier(const QString& vat, const QString& name, int countryId, int accountCategory)
{
    TCustomer c;
    c.VatNum = vat.trimmed().left(30);
    c.CustName = name.left(200);
    c.PaymentID = CashPayment;
    c.CountryID = countryId;
    c.CustAcnID = accountCategory;
    c.LowVat = 0;
    return c;
}

} // namespace

TCustomer SupplierFromRegistry(const QString& vatNumber, const TGsisCompanyInfo& entry)
{
    TCustomer c = newSupplier(vatNumber, entry.Name, Greece, DomesticAccounts);
    c.JobType = entry.JobType.left(200);
    c.Address = entry.Street.left(200);
    c.City = entry.City.left(50);
    c.Zip = entry.Zip.left(10);
    bool ok = false;
    // An empty or non-numeric code, or one outside the signed 16-bit range, becomes 0: "1101"
    // gives 1101, "40000" gives 0.
    const int doy = entry.DoyCode.trimmed().toInt(&ok);
    c.DOYDATA = ok && doy >= -32768 && doy <= 32767 ? doy : 0;
    return c;
}

TCustomer SupplierFromIssuer(const TIssuer& issuer, int countryId, int accountCategory)
{
    TCustomer c = newSupplier(issuer.VatNumber, issuer.Name, countryId, accountCategory);
    // Copies the already trimmed and cut VatNum, not the issuer's raw text, so that
    // HasProvisionalName finds the two equal. A name of blanks alone counts as missing.
    if (issuer.Name.trimmed().isEmpty())
        c.CustName = c.VatNum;
    c.Address = issuer.Street.trimmed().left(200);
    c.City = issuer.City.left(50);
    c.Zip = issuer.PostalCode.left(10);
    return c;
}

bool HasProvisionalName(const TCustomer& supplier)
{
    return !supplier.VatNum.isEmpty() && supplier.CustName == supplier.VatNum;
}

TCustomer GenericRetailSupplier()
{
    return newSupplier(GenericRetailVat, QStringLiteral("ΓΕΝΙΚΑ ΕΞΟΔΑ ΛΙΑΝΙΚΗΣ"), Greece, DomesticAccounts);
}

// The insert's text is taken from a blank customer while Insert binds the real one's values, so
// the columns and their order must not depend on what a customer holds.
TSupplierWriter::TSupplierWriter(Database& db)
    : m_insert(db, CustomerColumns().insertDrawingKey(TCustomer{}).sql),
      m_country(db, QStringLiteral("SELECT CountryID FROM COUNTRY WHERE CountryInterCode = ? ORDER BY CountryID")
                        + db.dialect().limit(1))
{
}

int TSupplierWriter::Insert(TCustomer& supplier)
{
    supplier.CustID = m_insert.scalar(CustomerColumns().insertDrawingKey(supplier).values).toInt();
    return supplier.CustID;
}

int TSupplierWriter::CountryByCode(const QString& code)
{
    const QString trimmed = code.trimmed();
    if (trimmed.isEmpty())
        return Greece;
    // A code without a row reads as 0 and falls back to Greece; where rows share a code, the
    // lowest CountryID is taken.
    const int id = m_country.scalar({trimmed}).toInt();
    return id > 0 ? id : Greece;
}

} // namespace qv::purchases
