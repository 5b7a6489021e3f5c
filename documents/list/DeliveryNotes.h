#pragma once

#include "masterdata/MasterList.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace qv {

class Database;

// A customer's delivery notes not yet invoiced ("Μετασχηματισμός Δελτίων
// Αποστολής  σε Τιμολόγια"): issued, transmitted (with a MARK), neither
// cancelled nor transformed, nor reverse-movement notes, oldest first.
ListSpec DeliveryNotesListSpec();

// What the search of the notes chose: the customer, a branch of it (-1
// any), the first day and the day after the last, the notes' kind (110, or
// 210 for retail).
struct TDaSearch {
    int custId = 0;
    int custBranchId = -1;
    QDate dateFrom;
    QDate dateTo; // exclusive
    int saleMv = 110;
};

// The notes of the search; diakStart is the company's goods-movement start
// (none: any date). Raises NoCustomer without a customer.
SqlFilter DeliveryNotesFilter(const TDaSearch& search, const QDateTime& diakStart);
// Nothing: the list before a search.
SqlFilter NoDeliveryNotes();

// The active branches of a customer: id and title.
QList<std::pair<int, QString>> ActiveCustomerBranches(Database& db, int custId);

struct DeliveryNotesTexts {
    static inline const QString NoCustomer = QStringLiteral("Δεν έχετε επιλέξει πελάτη!");
    static inline const QString NothingFound = QStringLiteral(
        "Δεν βρέθηκαν αποτέλεσματα για την αναζήτησή σας.\r\n\r\nΔοκιμάστε διαφορετικά κριτήρια αναζήτησης.");
    static inline const QString NoneSelected = QStringLiteral("Δεν έχετε επιλέξει παραστατικό\r\nγια μετασχηματισμό!");
    static inline const QString EnterCustomer =
        QStringLiteral("Παρακαλώ συμπληρώστε την επωνυμία ή το ΑΦΜ του πελάτη.");
    static inline const QString CustomerNotFound = QStringLiteral("Ο πελάτης δεν βρέθηκε.");
    static inline const QString ChooseCustomer = QStringLiteral("Πρέπει να επιλέξετε πελάτη\r\nγια να γίνει αναζήτηση!");
    static inline const QString ChooseFrom =
        QStringLiteral("Πρέπει να επιλέξετε ημερομηνία (Από)\r\nγια να γίνει αναζήτηση!");
    static inline const QString ChooseTo = QStringLiteral("Πρέπει να επιλέξετε ημερομηνία (Έως)\r\nγια να γίνει αναζήτηση!");
};

// The one-off marking of the goods-movement series ("Ενημέρωση Στοιχείων
// Διακίνησης"): the delivery-note series and the four self-delivery codes
// become goods-movement series sent to myDATA, and the company gets today as
// its goods-movement start when it has none.
class TSetSeriesDeliveryNote {
public:
    explicit TSetSeriesDeliveryNote(Database& db) : m_db(db) {}
    // The goods-movement series counted; more than 5 means the update was made.
    int CountDeliverySeries();
    bool SeriesUpdated() { return CountDeliverySeries() > 5; }
    // Does nothing when made already; raises Failed when fewer than six
    // series are marked afterwards (the statements stay committed).
    void UpdateSeries(const QDate& today);

    static inline const QString Failed = QStringLiteral("Η ενημέρωση των στοιχείων διακίνησης απέτυχε!");
    static inline const QString Done = QStringLiteral("Η ενημέρωση των στοιχείων διακίνησης ολοκληρώθηκε!.");

private:
    Database& m_db;
};

} // namespace qv
