#pragma once

#include "masterdata/MasterList.h"
#include "shell/db/ColumnMap.h"

#include <QString>
#include <optional>

namespace qv {

class Database;

// A row of CUSTOMERS: a customer or a supplier (a patient in the doctors'
// edition). CustAmka is the doctors' search key and is not kept here.
struct TCustomer {
    int CustID = -1;
    QString CustName;
    QString VatNum;
    QString Address;
    QString StreetNumber;
    QString Zip;
    QString City;
    QString Phone;
    QString Phone1;
    QString Mobile;
    QString Fax;
    QString JobType;
    QString Email;
    QString Email1;
    QString Webpage;
    std::optional<int> DOYDATA;
    QString Remarks;
    std::optional<int> LowVat;
    std::optional<int> PaymentID;
    QString RcptCardNum;
    QString NoVatArticle;
    QString CustCode;
    std::optional<int> MyData_branchCode;
    std::optional<int> PriceCatg;
    std::optional<int> CustAcnID;
    std::optional<int> CountryID;
    std::optional<int> MyData_vatExemptionCategory;
    QString MyData_documentIdNo;
    bool MyData_paroxosSendEmail = false;
    QString AAITCode;
    QString B2GPartyName;
    QString B2G_OrganizationalUnitName;
    QString B2G_OrganizationalUnitCode;
    QString RFPaymentCode;
};

const ColumnMap<TCustomer>& CustomerColumns();

// The kind of a ledger movement (TAKINGS.TypeKind) and so of the list it
// shows a counterparty in.
enum class CounterpartyKind { Customer = 0, Supplier = 1 };

// The list of counterparties with the balance of the chosen kind (TCustomersDM).
// A counterparty without movements is in both lists; one with movements of a
// single kind only in that kind's list.
ListSpec CustomersListSpec();

// What the customer search dialog asks for (TfrSearchCust): each filled text is
// looked for anywhere in its column.
struct TCustomerSearch {
    QString CustCode;
    QString CustName;
    QString VatNum;
    QString Address;
    QString City;
    bool HasBalance = false;
};

// The search as a filter of the customers list (values bound; quotes, "%" and
// "_" taken literally, Greek case ignored).
SqlFilter CustomerSearchFilter(const Database& db, const TCustomerSearch& search);

// Usage test, delete and name of a counterparty (TCustomerRepository).
class TCustomerRepository {
public:
    explicit TCustomerRepository(Database& db) : m_db(db) {}

    bool HasInvoices(int custId) const;
    // Refuses to delete a counterparty whose books would go with it, inside
    // the delete's transaction: inDocuments (with its name) when sales
    // documents name it, else HeldByBooks naming its ledger rows, purchases
    // and card payments. Its row is locked first, so that a movement another
    // workstation is writing for it is seen.
    void RefuseDeleteWithBooks(int custId, const QString& custName, const QString& inDocuments) const;
    // Deletes in a transaction of its own; a failure is rolled back and raised
    // as ErrorReport.
    void DeleteCustomer(int custId);
    QString GetCustomerName(int custId) const;

    static inline const QString ErrorReport = QStringLiteral("Δημιουργηθήκε το λάθος: (%1) %2"); // kind, message
    // name, then what holds it: one or more of the three below, joined.
    static inline const QString HeldByBooks =
        QStringLiteral("Ο συναλλασσόμενος %1 δεν μπορεί να διαγραφεί.\r\nΥπάρχουν καταχωρημένες %2.");
    static inline const QString LedgerRows = QStringLiteral("κινήσεις στην καρτέλα του");
    static inline const QString PurchasesFrom = QStringLiteral("αγορές από αυτόν");
    static inline const QString CardPayments = QStringLiteral("πληρωμές του με κάρτα");

private:
    Database& m_db;
};

// The list side of the counterparties (TCustomerService): which kind the list
// shows, the search in force, and the delete the list window offers.
class TCustomerService {
public:
    explicit TCustomerService(Database& db) : m_db(db), m_repository(db) {}

    TCustomerRepository& repository() { return m_repository; }

    // The filter of the list: the chosen kind and the search in force.
    SqlFilter Filter(CounterpartyKind kind, const SqlFilter& search) const;
    // Refuses a counterparty that documents name, or that has ledger rows,
    // purchases or card payments; otherwise deletes it.
    void DeleteCustomerWithValidation(int custId, const QString& custName);

    static inline const QString InDocuments =
        QStringLiteral("Ο πελάτης %1 υπάρχει σε παραστατικά.\r\nΔεν είναι δυνατή η διαγραφή.");

private:
    Database& m_db;
    TCustomerRepository m_repository;
};

} // namespace qv
