#pragma once

#include "documents/Cancellations.h"
#include "documents/DeleteRefusals.h"
#include "documents/list/ListedDocument.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {

class Database;
class TDmMain;

// The documents list's commands on the current document that open, cancel,
// transform, delete and complete it: their checks, in the order the user
// meets them, and the delete with its number given back. Refusals raise
// qv::Error with the user's text; what is only told goes through UserPrompt.
class TInvoicesDM {
public:
    TInvoicesDM(Database& db, TDmMain& dm) : m_db(db), m_dm(dm) {}

    // Transmitted through an e-invoicing provider.
    bool IsSendedToParoxos(const TListedDocument& doc) const { return doc.sentThroughProvider(); }
    // Belongs to the company's provider by its series' kind (the company's settings read afresh).
    bool MustSendToParoxos(const TListedDocument& doc);

    // "Ακύρωση παραστατικού": true when the editor may open to cancel it;
    // false after telling that a manual document needs no cancellation. A
    // document that has a cancellation, saved or issued, is refused
    // (TCancellations::RefuseSecond).
    bool CheckCancel(const TListedDocument& doc, const QDate& today);
    // "Μετασχηματισμός παραστατικού": false after telling it was transformed already.
    bool CheckTransform(const TListedDocument& doc);
    // "Εισαγωγή Φόρου Διαμονής": raises when not issued or made already.
    void CheckAcmdnTax(const TListedDocument& doc);
    // "Μετασχηματίστηκε σε": the document made from it (TTransformations:
    // an issued one first), else its cancellation; 0 when none.
    int TransformedTo(const TListedDocument& doc);
    // "Προήλθε από": what a transformed document was made from
    // (TTransformations), what any other names as its source (InvIDS: the
    // document a cancellation cancels) while it is there; empty when none.
    QList<int> CameFrom(const TListedDocument& doc);

    // "Διαγραφή", after the user confirmed it: true when the document was
    // deleted. An issued document goes only while it is the last number of
    // its series this year and nothing stands on it (TDeleteRefusals: a
    // cancellation, issued or only saved; for a delivery note, an invoice
    // made from it, issued or only saved); its number, ledger rows, staging
    // and the marks it set go with it, in one transaction. What it does is
    // decided on the document read again there under its row lock, not on
    // doc: another workstation may have issued, cancelled, invoiced or
    // deleted it while the question was on the screen.
    bool DeleteInvoice(const TListedDocument& doc, const QDate& today);

    // "Εισαγωγή Είσπραξης Παραστατικού": the text to show.
    QString AddMissingInvPayment(const TListedDocument& doc);

    static inline const QString CancelThroughProvider = QStringLiteral(
        "Τα παραστατικά που αποστέλλονται μέσω παρόχου\r\nηλεκτρονικής τιμολόγησης δεν μπορούν να Ακυρωθούν.\r\n"
        "Πρέπει να δημιουργήσετε πιστωτικό.");
    static inline const QString& CancelTransformed = TCancellations::NoteTransformed;
    static inline const QString CancelManual =
        QStringLiteral("Το παραστατικό ειναι χειρόγραφο δεν χρειάζεται να ακυρωθεί.");
    static inline const QString CancelReceiptSameDay =
        QStringLiteral("Ακύρωση απόδειξης ταμειακής μπορεί\r\nνα γίνει μόνο την ίδια ημέρα!");
    static inline const QString AlreadyTransformed = QStringLiteral("Το παραστατικό έχει ήδη μετασχηματιστεί!");
    static inline const QString DeliveryNotesTransform = QStringLiteral(
        "Τα δελτία αποστολής μετασχματίζονται με χρήση\r\n της εργασίας Μετασχηματισμός Δ.Αποστ. Σε Τιμολόγιο");
    static inline const QString AcmdnNotPrinted = QStringLiteral("ΠΡΟΣΟΧΗ!!! Δεν έχει εκτυπωθεί το παραστατικό.");
    static inline const QString AcmdnExists = QStringLiteral("Έχετε ήδη δημιουργήσει το παραστατκό φόρου ");
    static inline const QString DeleteInMyData =
        QStringLiteral("Το παραστατικό δεν μπορεί να διαγραφεί.\r\nΈχει ήδη ενημερωθεί το myDATA.");
    // What stands on the document (TDeleteRefusals, shared with the editor's delete).
    static inline const QString& DeleteCancelled = TDeleteRefusals::Cancelled;
    static inline const QString& DeleteCancellationSaved = TDeleteRefusals::CancellationSaved;
    static inline const QString& DeleteNoteInvoiced = TDeleteRefusals::NoteInvoiced;
    static inline const QString& DeleteNoteInvoiceSaved = TDeleteRefusals::NoteInvoiceSaved;
    static inline const QString DeleteSigned =
        QStringLiteral("Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΈχει περάσει από φορολογικό μηχανισμό.");
    static inline const QString DeleteNotLast =
        QStringLiteral("Το παραστατικό %1 δεν μπορεί να διαγραφεί.\r\n\r\nΥπάρχουν παραστατικά με μεγαλύτερο αριθμό.");
    static inline const QString DeleteFailed = QStringLiteral("Δημιουργηθήκε το λάθος: (%1) %2");
    static inline const QString PaymentAdded = QStringLiteral("Η είσπραξη καταχωρήθηκε!");
    static inline const QString PaymentCheckLog =
        QStringLiteral("΄Παρακαλώ ελέγξτε το αρχείο καταγραφής (Takings_Logs) για λάθη!");

private:
    // What the delete's transaction did: the document as it read it (nothing
    // when it was gone), whether it stopped at the document's MARK, and the
    // delivery notes to give back after the commit.
    struct TDeletion {
        std::optional<TListedDocument> doc;
        bool inMyData = false;
        bool ledger = false;
        bool givesNotesBack = false;
        QList<int> notes;
    };
    // The delete's work inside its transaction, on the document read under its row lock.
    TDeletion deleteLocked(int invId, const QDate& today);
    // The MARK and cancellation MARK of a document's staging header.
    std::pair<QString, QString> stagedMarks(int invId);
    // The delete's statements, inside its transaction.
    void deleteLedgerRows(const TListedDocument& doc);
    void deleteUnsentStaging(int invId);
    void deleteRow(int invId);
    void restoreCancelled(int cancelledInvId, int cancellationInvId);
    // Runs the delete's work in one transaction; a database failure is rolled
    // back and raised as DeleteFailed, the delete's own refusals as they are.
    template <class Work>
    void inDeleteTransaction(Work work);

    Database& m_db;
    TDmMain& m_dm;
};

} // namespace qv
