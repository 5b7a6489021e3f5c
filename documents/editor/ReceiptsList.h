#pragma once

#include "masterdata/MasterList.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <optional>

namespace qv {

// The doctors' edition's list of receipts, built on the master lists' paging
// list (MasterList): the receipts of a date window around today with their
// myDATA state and signed amounts, newest first.
namespace receipts {

// The rows: the document, its code and number, its myDATA state as text, the
// patient, the amounts signed by the series' direction (a return counts
// negative) and the MARK.
ListSpec ListSpecOf();

// The window of the list: from 20 days before today to 10 days after it,
// whole days, the bounds bound as date-times so both engines compare them as
// dates (a bound typed as text compares as text).
SqlFilter DateWindow(const QDate& today);
QDate WindowStart(const QDate& today);
QDate WindowEnd(const QDate& today); // the first day after the window

// The text of a row's myDATA state (0 to 4, 98, 99); empty for any other.
QString StateText(int state);
// The state of the staging header alone (none without one), and the state a
// row shows (a cancelled document without header 99, a cancellation 98), as
// SQL over INVOICES i, SERIES s and MyData_DocHeader h.
QString HeaderStateSql();
QString RowStateSql();

} // namespace receipts
} // namespace qv

namespace qv {

class Database;
class ProviderHandOff;
class TDmMain;

// The doctors' list's commands on one receipt, without widgets: the delete
// with its numbering and ledger rules, the checks before a cancellation, the
// myDATA recalculation and the counters of the year. Questions and refusals
// that are shown go through UserPrompt; the others raise qv::Error.
class TInvoicesDctrDM {
public:
    TInvoicesDctrDM(Database& db, TDmMain& dm) : m_db(db), m_dm(dm) {}

    // "Διαγραφή", after its question; true when the receipt was deleted.
    bool DeleteReceipt(int invId);
    // True when the editor may open to cancel the receipt.
    bool MayCancel(int invId);
    // "Επανυπολογισμός myDATA": after its checks and question, the receipt is
    // staged again and sent as the company routes it.
    void RecalculateMyData(int invId, ProviderHandOff* provider);

    // Of the documents of the year whose series sends to myDATA and that
    // still wait for it: those issued, and those not issued.
    struct Counts {
        int notSent = 0;
        int notPrinted = 0;
    };
    Counts GetNotPrintedCount(int year);
    // A counter's label: the count, the label's text after its first blank, " το " and the year.
    static QString CounterText(int count, const QString& label, int year);

    static inline const QString MyDataDone =
        QStringLiteral("Το παραστατικό δεν μπορεί να διαγραφεί.\r\nΈχει ήδη ενημερωθεί το myDATA.");
    static inline const QString HasCancellation = QStringLiteral(
        "Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΥπάρχει καταχωρημένο ακυρωτικό παραστατικό.\r\n\r\n"
        "Πρέπει να διαγραφεί πρώτα το ακυρωτικό.");
    static inline const QString FiscalDevice =
        QStringLiteral("Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΈχει περάσει από φορολογικό μηχανισμό.");
    static inline const QString LaterNumbers =
        QStringLiteral("Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΥπάρχουν παραστατικά με μεγαλύτερο αριθμό.");
    static inline const QString Failed = QStringLiteral("Δημιουργηθήκε το λάθος: (%1) %2");
    static inline const QString ProviderNoCancel = QStringLiteral(
        "Τα παραστατικά που αποστέλλονται μέσω παρόχου\r\nηλεκτρονικής τιμολόγησης δεν μπορούν να Ακυρωθούν.\r\n"
        "Πρέπει να δημιουργήσετε πιστωτικό.");
    static inline const QString ManualNoCancel =
        QStringLiteral("Το παραστατικό ειναι χειρόγραφο δεν χρειάζεται να ακυρωθεί.");
    static inline const QString ProviderNoChange = QStringLiteral(
        "Τα παραστατικά που αποστέλλονται μέσω παρόχου\r\nηλεκτρονικής τιμολόγησης δεν μπορούν να μεταβληθούν.");
    static inline const QString RecalculateQuestion = QStringLiteral(
        "ΠΡΟΣΟΧΗ!!!\r\nΟ επανυπολογισμός myDATA μηδενίζει και επανενημερώνει\r\nτις εγγραφές myDATA του επιλεγμένου "
        "παραστατικού.\r\n\r\nΧρησιμοποιείται για μεταβολή της εγγραφής ή\r\nγια τη δημιουργία εγγραφών myDATA "
        "παλαιότερων παραστατικών.");
    static inline const QString NoDocument = QStringLiteral("Δεν έχετε επιλέξει παραστατικό για ενημέρωση του myDATA.");
    static inline const QString NotPrinted = QStringLiteral("Το τιμολόγιο δεν είναι εκτυπωμένο.");
    static inline const QString BeforeStart =
        QStringLiteral("Η ημερομηνία του παραστατικού είναι μικρότερη\r\n\r\nαπό την ημερομηνία έναρξης του myDATA.");

private:
    struct Receipt;
    std::optional<Receipt> read(int invId);
    bool sentThroughProvider(const Receipt& r) const;
    // The receipt, its ledger rows (of a series that moves value) and its unsent staging.
    void removeReceipt(const Receipt& r);

    Database& m_db;
    TDmMain& m_dm;
};

} // namespace qv
