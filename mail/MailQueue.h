#pragma once

#include <QString>

namespace qv {

class Database;

// A document's mail for the mail sender, as an e-mail-mode print hands it over.
struct TMailToQueue {
    int invId = 0;
    int custId = 0;
    QString customer;  // the document's customer, by name
    QString recipient; // the customer's address, as the document gives it
    QString pdfName;   // the PDF's file name, without its folder
    QString aTxt, bTxt; // the mail's two free texts; empty: none
};

// What became of a document's mail at an e-mail-mode print.
struct TMailQueued {
    enum Outcome {
        None,           // no e-mail-mode print ran
        Queued,         // a new row, waiting for the sender
        QueuedAgain,    // the row the sender could not send, waiting again with the address as it is now
        AlreadyWaiting, // its row waits (or is being sent): nothing more is queued
        AlreadySent,    // its row was sent: nothing more is queued
        NoRecipient,    // the customer has no address: nothing is queued
    };
    Outcome outcome = None;
    QString customer;       // the document's customer, by name
    QString earlierFailure; // QueuedAgain: why the sender could not send it before

    bool queued() const { return outcome == Queued || outcome == QueuedAgain; }
    // A row stood already and nothing was queued (the print makes no PDF for it).
    bool queuedBefore() const { return outcome == AlreadyWaiting || outcome == AlreadySent; }
    // What the user is told, in Greek.
    QString told() const;
};

// The mail sender's queue of document mails (SENDMAIL): its one writer of
// rows. A row goes in only when it can go (the customer has an address); a
// document keeps one row per customer, and the row the sender could not send
// is made waiting again by the next e-mail-mode print, with the address as it
// is then. Each write checks, in its own statement, that the row is still as
// it was read: a second workstation queueing the same document meanwhile
// leaves it queued once (the unique index (InvID, CustID) is the last guard
// for two new rows).
class TMailQueue {
public:
    explicit TMailQueue(Database& db) : m_db(db) {}

    // What queueing the mail would do now, read before its PDF is made: a
    // mail queued before needs no new PDF.
    TMailQueued look(const TMailToQueue& mail) const;
    // Queues the mail that look() found to go (Queued, QueuedAgain); any other
    // outcome is answered as it was looked at, with nothing written.
    TMailQueued queue(const TMailToQueue& mail, const TMailQueued& looked);

    // Texts.
    static inline const QString MailQueued = QStringLiteral("Το παραστατικό μπήκε στην ουρά αποστολής e-mail.");
    static inline const QString MailQueuedAgain = QStringLiteral(
        "Το e-mail του παραστατικού δεν είχε σταλεί.\r\n"
        "Το παραστατικό μπήκε ξανά στην ουρά αποστολής e-mail.");
    // The same, with why it had not been sent (the sender's reason).
    static inline const QString MailQueuedAgainAfter = QStringLiteral(
        "Το e-mail του παραστατικού δεν είχε σταλεί: %1\r\n"
        "Το παραστατικό μπήκε ξανά στην ουρά αποστολής e-mail.");
    static inline const QString MailAlreadyQueued = QStringLiteral(
        "Το παραστατικό έχει ήδη μπει στην ουρά αποστολής e-mail και περιμένει να σταλεί.");
    static inline const QString MailAlreadySent = QStringLiteral(
        "Το e-mail του παραστατικού έχει ήδη σταλεί.\r\n"
        "Για να σταλεί ξανά χρησιμοποιήστε το «Email».");
    static inline const QString MailWithoutRecipient = QStringLiteral(
        "Ο πελάτης «%1» δεν έχει e-mail: το παραστατικό δεν μπήκε στην ουρά αποστολής e-mail.\r\n"
        "Συμπληρώστε το «Email:» στα «Στοιχεία επικοινωνίας» του πελάτη και δώστε ξανά «E-mail».");

private:
    Database& m_db;
};

} // namespace qv
