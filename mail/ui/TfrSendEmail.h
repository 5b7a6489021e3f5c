#pragma once

#include <QDialog>
#include <memory>

class QLineEdit;

namespace qv {

class Database;

// "Αποστολή Email": lets the user change the recipient and add copy
// addresses before a document's or a receipt's PDF is mailed. The checks of
// its opening raise qv::Error (no document, no PDF), so the caller shows them
// and no window opens.
class TfrSendEmail : public QDialog {
    Q_OBJECT
public:
    // For a document: mails the first printed copy of pdfFileName.
    static std::unique_ptr<TfrSendEmail> forDocument(Database& db, int invId, const QString& pdfFileName,
                                                     QWidget* parent = nullptr);
    // For a collection receipt of a customer.
    static std::unique_ptr<TfrSendEmail> forReceipt(Database& db, int custId, const QString& pdfFileName,
                                                    QWidget* parent = nullptr);

    // "Αποστολή Email"; closes with OK once the message went.
    void SendClick();

    QString pdfFile() const { return m_pdf; }
    QLineEdit* recipientField() const { return m_recipient; }
    QLineEdit* ccField() const { return m_cc; }
    QLineEdit* bccField() const { return m_bcc; }

    static inline const QString NoDocument = QStringLiteral("Δεν έχετε επιλέξει παραστατικό\r\nγια αποστολή με email.");
    static inline const QString NoPdfName = QStringLiteral("Λάθος κατά τη δημιουργία του αρχείου pdf.");
    static inline const QString NoDocumentPdf =
        QStringLiteral("Δεν βρέθηκε το αρχείο pdf\r\nγια το παραστατικό που επιλέξατε.");
    static inline const QString NoReceiptPdf = QStringLiteral("Δεν βρέθηκε το αρχείο pdf\r\nγια την απόδειξη που επιλέξατε.");
    static inline const QString Sent = QStringLiteral("Το μήνυμα σας στάλθηκε!");
    static inline const QString NotSent = QStringLiteral("Το μήνυμα δεν στάλθηκε.\r\n");
    static inline const QString NotSentTo = QStringLiteral("Το μήνυμα δεν στάλθηκε στα παρακάτω email: \r\n");

private:
    TfrSendEmail(Database& db, bool receipt, int id, QString pdf, QWidget* parent);

    Database& m_db;
    bool m_receipt;
    int m_id;
    QString m_pdf;
    QLineEdit* m_recipient;
    QLineEdit* m_cc;
    QLineEdit* m_bcc;
};

} // namespace qv
