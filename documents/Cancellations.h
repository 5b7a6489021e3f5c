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
    // transaction. When another cancellation's issue marked it first, this
    // one is refused (CancelledMeanwhile, naming that one): on PostgreSQL
    // the mark's row lock makes a second issue wait for the first to end and
    // then find its mark. A source that is gone is left so.
    void MarkCancelledBy(int sourceInvId, int cancellationInvId);
    // Inside the delete of one of the source's cancellations: the source's
    // mark as its other issued cancellations say. True when none is left:
    // the source is no longer cancelled.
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

private:
    Database& m_db;
};

} // namespace qv
