/*
 * Maps the CUSTOMERS table to TCustomer, describes the counterparties list with its filters, and
 * guards the delete. The list query gives each counterparty one row per kind of movement, and
 * TCustomerService::Filter narrows that to the chosen kind together with the search. Both filters
 * are written against the table aliases set in CustomersListSpec, so the three have to change
 * together. A delete from the list locks the counterparty, looks for books that name it and
 * removes it, all inside one outer transaction.
 */
#include "masterdata/Customers.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv {

// Built on the first call and kept for the life of the program, so the returned reference stays
// valid. A new stored field needs a member in TCustomer and a line here.
const ColumnMap<TCustomer>& CustomerColumns()
{
    using C = TCustomer;
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("CUSTOMERS"))
                                        .key("CustID", &C::CustID)
                                        .column("CustName", &C::CustName)
                                        .column("VatNum", &C::VatNum)
                                        .column("Address", &C::Address)
                                        .column("Zip", &C::Zip)
                                        .column("City", &C::City)
                                        .column("Phone", &C::Phone)
                                        .column("Phone1", &C::Phone1)
                                        .column("Mobile", &C::Mobile)
                                        .column("Fax", &C::Fax)
                                        .column("JobType", &C::JobType)
                                        .column("Email", &C::Email)
                                        .column("Email1", &C::Email1)
                                        .column("Webpage", &C::Webpage)
                                        .column("DOYDATA", &C::DOYDATA)
                                        .column("Remarks", &C::Remarks)
                                        .column("LowVat", &C::LowVat)
                                        .column("PaymentID", &C::PaymentID)
                                        .column("RcptCardNum", &C::RcptCardNum)
                                        .column("NoVatArticle", &C::NoVatArticle)
                                        .column("CustCode", &C::CustCode)
                                        .column("MyData_branchCode", &C::MyData_branchCode)
                                        .column("PriceCatg", &C::PriceCatg)
                                        .column("CustAcnID", &C::CustAcnID)
                                        .column("CountryID", &C::CountryID)
                                        .column("MyData_vatExemptionCategory", &C::MyData_vatExemptionCategory)
                                        .column("MyData_paroxosSendEmail", &C::MyData_paroxosSendEmail)
                                        .column("StreetNumber", &C::StreetNumber)
                                        .column("MyData_documentIdNo", &C::MyData_documentIdNo)
                                        .column("AAITCode", &C::AAITCode)
                                        .column("B2GPartyName", &C::B2GPartyName)
                                        .column("B2G_OrganizationalUnitName", &C::B2G_OrganizationalUnitName)
                                        .column("B2G_OrganizationalUnitCode", &C::B2G_OrganizationalUnitCode)
                                        .column("RFPaymentCode", &C::RFPaymentCode);
    return map;
}

ListSpec CustomersListSpec()
{
    using K = ListColumn::Kind;
    // The joined totals are grouped by CustID and TypeKind, so a counterparty that is both
    // customer and supplier comes out twice. With balances of 120 and -30 it has two rows, and the
    // filter on kind 0 leaves only the 120. The left join keeps counterparties without movements,
    // with a null kind and balance.
    ListSpec spec;
    // The balance of each kind of movement; the list's filter keeps the
    // chosen kind or none.
    spec.from = QStringLiteral(
        "CUSTOMERS c "
        "LEFT JOIN DOYDATA d ON d.DOYDATA = c.DOYDATA "
        "LEFT JOIN COUNTRY ct ON ct.CountryID = c.CountryID "
        "LEFT JOIN (SELECT CustID, TypeKind, qv_round(SUM(TkngsDebit) - SUM(TkngsCredit), -2) AS TotBalance "
        "FROM TAKINGS GROUP BY CustID, TypeKind) j ON j.CustID = c.CustID");
    spec.columns = {
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")).from(QStringLiteral("c.CustName")),
        ListColumn(QStringLiteral("Address"), QStringLiteral("Διεύθυνση")).from(QStringLiteral("c.Address")),
        ListColumn(QStringLiteral("Phone"), QStringLiteral("Τηλέφωνο")).from(QStringLiteral("c.Phone")),
        ListColumn(QStringLiteral("Email"), QStringLiteral("Email")).from(QStringLiteral("c.Email")),
        ListColumn(QStringLiteral("VatNum"), QStringLiteral("Α.Φ.Μ.")).from(QStringLiteral("c.VatNum")),
        ListColumn(QStringLiteral("DOYNAME"), QStringLiteral("Δ.Ο.Υ.")).from(QStringLiteral("d.DOYNAME")),
        ListColumn(QStringLiteral("TotBalance"), QStringLiteral("Υπόλοιπο"), K::Number)
            .from(QStringLiteral("j.TotBalance"))
            .withDecimals(2),
        ListColumn(QStringLiteral("CustID"), QStringLiteral("Κωδικός"), K::Integer).from(QStringLiteral("c.CustID")).hidden(),
        ListColumn(QStringLiteral("CustCode"), QStringLiteral("Κωδ. Πελάτη")).from(QStringLiteral("c.CustCode")).hidden(),
        ListColumn(QStringLiteral("JobType"), QStringLiteral("Δραστηριότητα")).from(QStringLiteral("c.JobType")).hidden(),
        ListColumn(QStringLiteral("Zip"), QStringLiteral("Τ.Κ.")).from(QStringLiteral("c.Zip")).hidden(),
        ListColumn(QStringLiteral("City"), QStringLiteral("Πόλη")).from(QStringLiteral("c.City")).hidden(),
        ListColumn(QStringLiteral("Phone1"), QStringLiteral("Τηλέφωνο 1")).from(QStringLiteral("c.Phone1")).hidden(),
        ListColumn(QStringLiteral("Mobile"), QStringLiteral("Κινητό")).from(QStringLiteral("c.Mobile")).hidden(),
        ListColumn(QStringLiteral("Fax"), QStringLiteral("Fax")).from(QStringLiteral("c.Fax")).hidden(),
        ListColumn(QStringLiteral("Webpage"), QStringLiteral("Webpage")).from(QStringLiteral("c.Webpage")).hidden(),
        ListColumn(QStringLiteral("CountryID"), QStringLiteral("Κωδ. Χώρας"), K::Integer)
            .from(QStringLiteral("c.CountryID"))
            .hidden(),
        ListColumn(QStringLiteral("CountryName"), QStringLiteral("Χώρα")).from(QStringLiteral("ct.CountryName")).hidden(),
    };
    // CustID identifies a row only while the kind filter is in force; without it the two rows of a
    // mixed counterparty would share a key.
    spec.keyFields = {QStringLiteral("CustID")};
    spec.nameField = QStringLiteral("CustName");
    spec.scheme = SortScheme::AlwaysAscending;
    spec.defaultOrder = QStringLiteral("CustName");
    return spec;
}

SqlFilter CustomerSearchFilter(const Database& db, const TCustomerSearch& search)
{
    SqlFilter filter;
    // Pairs each column with the address of its search text, so nothing is copied. The column
    // names are constants from here and only the typed text comes from the user.
    const std::pair<const char*, const QString*> texts[] = {
        {"c.CustCode", &search.CustCode}, {"c.CustName", &search.CustName}, {"c.VatNum", &search.VatNum},
        {"c.Address", &search.Address},   {"c.City", &search.City},
    };
    for (const auto& [column, text] : texts)
        if (!text->isEmpty())
            filter.add(ContainsText(db, QLatin1String(column), *text));
    // A counterparty without movements has a null balance, and null <> 0 is not true in SQL, so
    // this condition leaves it out as well.
    if (search.HasBalance)
        filter.add(QStringLiteral("(j.TotBalance <> 0)"));
    return filter;
}

bool TCustomerRepository::HasInvoices(int custId) const
{
    // Asks for one row at most, since finding a single invoice settles the question; a null result
    // means there is none.
    return !m_db.scalar(QStringLiteral("SELECT InvID FROM INVOICES WHERE CustID = ?") + m_db.dialect().limit(1), {custId})
                .isNull();
}

// Needs a transaction already opened by the caller, because the row lock lasts only until that
// transaction ends. It returns silently when nothing holds the counterparty and throws otherwise.
void TCustomerRepository::RefuseDeleteWithBooks(int custId, const QString& custName, const QString& inDocuments) const
{
    m_db.exec(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE CustID = ?") + m_db.dialect().forUpdate(), {custId});
    // The four EXISTS tests come back as one row of 0 and 1 flags, so a single query covers all
    // the books, and each test can stop at its first match.
    const DbRow books = FirstRow(m_db.exec(
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM INVOICES WHERE CustID = ?) THEN 1 ELSE 0 END AS Documents, "
                       "CASE WHEN EXISTS (SELECT 1 FROM TAKINGS WHERE CustID = ?) THEN 1 ELSE 0 END AS Ledger, "
                       "CASE WHEN EXISTS (SELECT 1 FROM Purchases WHERE CustID = ?) THEN 1 ELSE 0 END AS Bought, "
                       "CASE WHEN EXISTS (SELECT 1 FROM POSPAYMENTS WHERE CustID = ?) THEN 1 ELSE 0 END AS Card"),
        {custId, custId, custId, custId}));
    // Documents are tested first and have their own message, so the other holdings are not listed
    // when there are any.
    if (books.flag("Documents"))
        throw Error(inDocuments.arg(custName));
    QStringList held;
    if (books.flag("Ledger"))
        held << LedgerRows;
    if (books.flag("Bought"))
        held << PurchasesFrom;
    if (books.flag("Card"))
        held << CardPayments;
    if (held.isEmpty())
        return;
    // The last entry is taken off before the rest are joined, so that it alone gets the Greek
    // "and" before it. Three entries read "a, b και c", two read "a και b", and a single one
    // stands alone because the list is empty by then. Both texts go into one arg() call, so a "%2"
    // inside the customer's name is not taken for a placeholder.
    const QString last = held.takeLast();
    throw Error(HeldByBooks.arg(custName, held.isEmpty() ? last : held.join(QStringLiteral(", ")) + QStringLiteral(" και ") + last));
}

void TCustomerRepository::DeleteCustomer(int custId)
{
    // The transaction lives inside the try block, so it is already undone when the catch builds
    // its message. A custId that matches no row deletes nothing and raises no error.
    try {
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("DELETE FROM CUSTOMERS WHERE CustID = ?"), {custId});
        tx.commit();
    } catch (const std::exception& e) {
        throw Error(ErrorReport.arg(errorClassName(e), errorText(e)));
    }
}

QString TCustomerRepository::GetCustomerName(int custId) const
{
    // An unknown custId gives an empty string, the same as a counterparty stored without a name.
    return m_db.scalar(QStringLiteral("SELECT CustName FROM CUSTOMERS WHERE CustID = ?"), {custId}).toString();
}

SqlFilter TCustomerService::Filter(CounterpartyKind kind, const SqlFilter& search) const
{
    SqlFilter filter;
    // The null branch lets in counterparties without movements. One with supplier rows only has
    // TypeKind 1 and so fails both halves when kind is 0. The brackets keep the OR together when
    // the search conditions are joined to it.
    filter.add(QStringLiteral("(j.TypeKind = ? OR j.TypeKind IS NULL)"), {int(kind)});
    filter.add(search);
    return filter;
}

// The check and the delete share this outer transaction, so the row lock taken by the check still
// holds while the row is removed. A refusal throws past the commit and leaves everything as it
// was.
void TCustomerService::DeleteCustomerWithValidation(int custId, const QString& custName)
{
    Transaction tx(m_db);
    m_repository.RefuseDeleteWithBooks(custId, custName, InDocuments);
    m_repository.DeleteCustomer(custId);
    tx.commit();
}

} // namespace qv
