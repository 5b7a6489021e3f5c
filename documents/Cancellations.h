#pragma once

#include <QString>
#include <optional>

namespace qv {

class Database;

// A cancellation document of a source, as a refusal names it.
struct TCancellationDocument {
    int InvID = 0;
    QString InvCode; // series code and number: "ΑΤΙΠ-3", "ΑΤΙΠ-0" while it is only saved
    bool issued = false;
};

// A document is cancelled once. Its cancellations are the documents of a
// cancelling series that name it (InvIDS); the one issued marks it cancelled
// (INVOICES.IsCancel). None is opened beside one saved or issued, and none is
// issued after another was: a second would reverse the document's ledger
// rows again and transmit a second cancellation.
class TCancellations {
public:
    explicit TCancellations(Database& db) : m_db(db) {}

    // The source's cancellation other than except: an issued one before one
    // only saved; nothing when it has none.
    std::optional<TCancellationDocument> Of(int sourceInvId, int except = 0);
    // Refuses to open a cancellation of a source (its code given) that has
    // one already, saved or issued, naming it.
    void RefuseSecond(int sourceInvId, const QString& sourceCode);
    // Marks the source cancelled by its cancellation, inside the issue's
    // transaction, deciding under the source's row lock (LockDocument): a
    // second issue, a delete of the source or an invoice taking it waits for
    // the first to end and then reads what it committed. Refused when the
    // source is gone (SourceGone), when another cancellation's issue marked
    // it first (CancelledMeanwhile, naming that one) and for a delivery note
    // an issued invoice took (NoteTransformed).
    void MarkCancelledBy(int sourceInvId, int cancellationInvId);
    // Inside the delete of one of the source's cancellations: the source's
    // mark as its other issued cancellations say, read under the source's
    // row lock, so the mark of an issue that commits meanwhile is never
    // written over. True when none is left: the source is no longer cancelled.
    bool Withdraw(int sourceInvId, int deletedInvId);

    static inline const QString CancelledBy = QStringLiteral(
        "Το παραστατικό %1 που επιλέξατε για ακύρωση\r\nέχει ήδη ακυρωθεί με το ακυρωτικό %2.");
    static inline const QString CancellationSaved =
        QStringLiteral("Το παραστατικό %1 που επιλέξατε για ακύρωση\r\nέχει ήδη το ακυρωτικό %2, αποθηκευμένο αλλά "
                       "μη εκδοθέν.\r\nΕκδώστε ή διαγράψτε πρώτα εκείνο.");
    static inline const QString CancelledMeanwhile = QStringLiteral(
        "Το παραστατικό %1 έχει ήδη ακυρωθεί με το ακυρωτικό %2.\r\nΤο ακυρωτικό αυτό δεν εκδόθηκε.");
    // Marked cancelled without a cancellation that says by which.
    static inline const QString CancelledAlready =
        QStringLiteral("Το παραστατικό %1 έχει ήδη ακυρωθεί.\r\nΤο ακυρωτικό αυτό δεν εκδόθηκε.");
    // The document the cancellation names was deleted after it was opened.
    static inline const QString SourceGone = QStringLiteral(
        "Το παραστατικό που ακυρώνει το ακυρωτικό αυτό έχει διαγραφεί.\r\nΤο ακυρωτικό αυτό δεν εκδόθηκε.");
    // A delivery note an issued invoice took: the documents list's refusal too.
    static inline const QString NoteTransformed =
        QStringLiteral("Το παραστατικό έχει μετασχημαστεί\r\nκαι δεν μπορεί να ακυρωθεί!");

private:
    Database& m_db;
};

} // namespace qv
