#pragma once

#include "mail/SendMailParams.h"

#include <QString>
#include <QStringList>

namespace qv {

class Database;

// Sends a document's or a collection receipt's PDF to a customer through the
// company's mail server, with a plain-text part, an HTML part that carries
// the company's signature, and the PDF attached. Runs on the caller's thread
// and waits for the server.
class TMailer {
public:
    explicit TMailer(Database& db) : m_db(db) {}

    // Sends a document mail, or with test set a test mail (no attachment, to
    // the recipient or else the sender's own address). True when the server
    // took the message (some recipients may have been refused: see
    // refusedRecipients()); false when it failed after the connection opened
    // (the reason is in the daily log). Missing settings, a missing PDF folder
    // or file, a refused address, and a failure to connect or log in are
    // raised.
    bool SendDocumentMail(int invId, const QString& recipient, const QString& pdfFile, bool test,
                          const QString& extraCc, const QString& extraBcc);
    // Sends a collection receipt to a customer; the same results and failures.
    bool SendReceiptMail(int custId, const QString& recipient, const QString& pdfFile, const QString& extraCc,
                         const QString& extraBcc);

    // The HTML body: the current body text and the active company's signature.
    QString BuildMailHtml();

    // The recipients the server refused on the last send; empty when it took them all.
    const QStringList& refusedRecipients() const { return m_refused; }
    // The server's reply that refused each of them, in the same order.
    const QStringList& refusals() const { return m_refusals; }
    // Why the last send answered false.
    const QString& lastError() const { return m_lastError; }
    const QString& bodyText() const { return m_bodyText; }
    void setBodyText(const QString& text) { m_bodyText = text; }

    static inline const QString NoSettings = QStringLiteral("Δεν έχουν καταχωρηθεί οι ρυθμίσεις του email.");
    static inline const QString NoPdfFolder = QStringLiteral("Δεν βρέθηκε ο φάκελλος με τα pdf.\r\n");
    static inline const QString NoDocumentPdf = QStringLiteral("Δεν βρέθηκε το αρχείο του παραστατικού.\r\n");
    static inline const QString NoReceiptPdf = QStringLiteral("Δεν βρέθηκε το αρχείο της απόδειξης.\r\n");
    static inline const QString ReceiptBody = QStringLiteral("Σας επισυνάπτουμε και σας αποστέλλουμε\r\nτην απόδειξη.");

private:
    struct Outgoing {
        QString recipient;   // the typed one, else the default
        QStringList cc;
        QStringList bcc;
        QString subject;
        QString pdfFile;     // empty for none
    };

    TSendMailParams requireSettings();
    bool send(const TSendMailParams& params, const Outgoing& out);

    Database& m_db;
    QString m_bodyText;
    QStringList m_refused;
    QStringList m_refusals;
    QString m_lastError;
};

// "a.pdf" -> "a_copy1.pdf": the first printed copy, which the send dialog mails.
QString FirstCopyPdf(const QString& pdfFileName);

} // namespace qv
