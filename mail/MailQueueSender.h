#pragma once

#include <QString>

namespace qv {

class Database;
class TMailer;

// Sends the mails that document printing queued in SENDMAIL (SendStatus -1):
// the work of the mail sender that runs beside the program. Each row is
// claimed before it is sent (SendStatus 0) in a transaction of its own, so
// two senders never mail one document twice, and a sender that dies after
// the server took a message leaves it claimed rather than waiting again.
// What it could not send is kept on its row with the reason, in Greek
// (SendFailure), for the shop to read in the mail settings' queue: failed,
// or waiting again when the server could not be used at all.
class TMailQueueSender {
public:
    enum Status {
        Waiting = -1, // queued by the print module
        Sending = 0,  // claimed by a sender
        Sent = 1,
        Failed = 2,   // no recipient, no PDF, or the server refused it: SendFailure says which
    };

    struct RunResult {
        int sent = 0;
        int failed = 0;
        bool stopped = false; // the server or the settings are not usable now; the rest waits
        QString reason;       // why the run stopped
    };

    TMailQueueSender(Database& db, TMailer& mailer) : m_db(db), m_mailer(mailer) {}

    // Sends up to maxRows waiting mails, oldest first. Nothing is sent while
    // the company's settings turn automatic sending off.
    RunResult SendPending(int maxRows = 50);

    // The PDF of a queued row: in the mail settings' PDF folder, else in the
    // Pdf folder that printing writes to.
    QString PdfPath(const QString& pdfName) const;

    // The reasons kept on a row that did not go.
    static inline const QString NoRecipient = QStringLiteral("Ο πελάτης δεν έχει e-mail.");
    static inline const QString NoPdf = QStringLiteral("Δεν βρέθηκε το αρχείο του παραστατικού %1.");
    static inline const QString NotSent = QStringLiteral("Το μήνυμα δεν στάλθηκε. %1");
    static inline const QString NotSentYet = QStringLiteral("Δεν στάλθηκε ακόμη: %1");

private:
    bool claim(int sendMailId);
    void finish(int sendMailId, Status status, const QString& reason = {});
    void fail(int sendMailId, const QString& reason, RunResult& result);
    void stop(int sendMailId, const QString& reason, RunResult& result);

    Database& m_db;
    TMailer& m_mailer;
};

} // namespace qv
