#pragma once

#include "masterdata/MasterList.h"
#include "shell/app/DocumentKinds.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace qv {

class Database;
class TDmMain;

// A customer's delivery notes not yet invoiced ("Μετασχηματισμός Δελτίων
// Αποστολής  σε Τιμολόγια"): issued, transmitted (with a MARK), neither
// cancelled nor transformed, nor reverse-movement notes, oldest first.
ListSpec DeliveryNotesListSpec();

// What the search of the notes chose: the customer, a branch of it (-1
// any), the first day and the day after the last, the notes' kind
// (SaleKind::DeliveryNote, or RetailDeliveryNote).
struct TDaSearch {
    int custId = 0;
    int custBranchId = -1;
    QDate dateFrom;
    QDate dateTo; // exclusive
    int saleMv = SaleKind::DeliveryNote;
};

// The notes of the search; diakStart is the company's goods-movement start
// (none: any date). Raises NoCustomer without a customer.
SqlFilter DeliveryNotesFilter(const TDaSearch& search, const QDateTime& diakStart);
// Why notes of the search are not offered: a line for each issued note of
// it, neither cancelled nor invoiced nor a reverse movement, that has no
// MARK or is dated before the goods-movement start (none when every such
// note is offered). At most MaxLeftOutLines notes are named.
QStringList DeliveryNotesLeftOut(Database& db, const TDaSearch& search, const QDateTime& diakStart);
// What a search tells the user: NothingFound when it found nothing, and the
// notes it left out with their reasons (empty: nothing to say).
QString DeliveryNotesSearchNotice(bool found, const QStringList& leftOut);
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
    // What the search says of the notes it does not offer (after NothingFound when it found none).
    static inline const QString LeftOutHeading =
        QStringLiteral("Δελτία της αναζήτησης που δεν προσφέρονται για μετασχηματισμό:");
    // A series that does not send: the goods-movement update while it offers
    // to make it send, else the series' own setting.
    static inline const QString SeriesNotSending = QStringLiteral(
        "%1: δεν έχει διαβιβαστεί στο myDATA, γιατί η σειρά %2 δεν διαβιβάζεται "
        "(Εργαλεία → Σειρές → Ενημέρωση Στοιχείων Διακίνησης).");
    static inline const QString SeriesSendingOff = QStringLiteral(
        "%1: δεν έχει διαβιβαστεί στο myDATA, γιατί η σειρά %2 δεν διαβιβάζεται "
        "(Εργαλεία → Σειρές → Σειρές παραστατικών: στη σειρά %2, «Διαβίβαση MyData:» «Διαβίβαση Σύνοψης»).");
    static inline const QString NotSentYet = QStringLiteral(
        "%1: δεν έχει διαβιβαστεί ακόμη στο myDATA (Παραστατικά → Επανυπολογισμός myDATA).");
    static inline const QString BeforeDeliveryStart =
        QStringLiteral("%1: είναι πριν από την ημερομηνία έναρξης διακίνησης %2.");
    static inline const QString MoreLeftOut = QStringLiteral("και άλλα %1 δελτία.");
    static constexpr int MaxLeftOutLines = 10;
};

// What "Ενημέρωση Στοιχείων Διακίνησης" did: the series it made goods-movement
// series, the delivery-note series it gave the myDATA type of a delivery note
// (9.3), and the goods-movement start (set now, or kept as it was).
struct TDeliverySeriesUpdate {
    QStringList movementSeries;
    QStringList deliveryNoteType;
    QDate start;
    bool startSet = false;
    // Done, then what was done.
    QString text() const;
};

// The marking of the goods-movement series ("Ενημέρωση Στοιχείων
// Διακίνησης"): the delivery-note series and the four self-delivery codes
// become goods-movement series, the delivery-note series sent to myDATA, with
// the myDATA type of a delivery note where they have none, and the company
// gets today as its goods-movement start when it has none. The company's
// settings record is read again at once, so the start counts from now on.
class TSetSeriesDeliveryNote {
public:
    TSetSeriesDeliveryNote(Database& db, TDmMain& dm) : m_db(db), m_dm(dm) {}
    // The goods-movement series counted (the codes above).
    int CountDeliverySeries();
    // The codes of the series the update would still change.
    QStringList PendingSeries();
    // Made: more than five goods-movement series (a company with every code
    // above), or nothing left for the update to change, whatever the number
    // of series the company has.
    bool SeriesUpdated();
    // Does nothing (an empty answer) when made already; raises Failed when
    // something is left to change afterwards (the statements stay committed).
    TDeliverySeriesUpdate UpdateSeries(const QDate& today);

    static inline const QString Failed = QStringLiteral("Η ενημέρωση των στοιχείων διακίνησης απέτυχε!");
    static inline const QString Done = QStringLiteral("Η ενημέρωση των στοιχείων διακίνησης ολοκληρώθηκε!.");
    static inline const QString MovementSeries = QStringLiteral("Σειρές διακίνησης: %1.");
    static inline const QString DeliveryNoteType =
        QStringLiteral("Διαβιβάζονται στο myDATA ως 9.3 Δελτίο Αποστολής: %1.");
    static inline const QString StartSet = QStringLiteral("Ημερομηνία έναρξης διακίνησης: %1.");
    static inline const QString StartKept = QStringLiteral("Ημερομηνία έναρξης διακίνησης (όπως ήταν): %1.");

private:
    Database& m_db;
    TDmMain& m_dm;
};

} // namespace qv
