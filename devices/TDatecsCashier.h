#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <vector>

namespace qv {

class Database;

// What the cash register prints of a sale or credit receipt.
struct TCashierReceipt {
    struct Line {
        QString description;
        double qty = 0;
        double price = 0;
        double discount = 0; // the line's discount amount
        QVariant department; // the register department of the material
    };
    struct Charge {
        QString name;
        double total = 0; // with its VAT
        QVariant department;
    };
    std::vector<Line> lines;
    std::vector<Charge> charges;
    double discount = 0; // the document's discount amount
    QVariant remarks;    // NULL writes no comment line; an empty text does
    QVariant paymentType;
};

// The Datecs cash register's driver program, reached through its exchange
// folder (<home>/devices/FText unless given): the program writes the command
// file of one document (a sale receipt, a credit receipt, a cancellation or a
// reprint), waits for the result file and answers it as JSON. One object
// serves one document.
class TDatecsCashier {
public:
    TDatecsCashier(Database& db, QString resFile, bool reprintDoc, QString folder = {});

    // Sends the document's command and answers
    // {"data": {"recType", "DayID", "DayReceipt", "qrurl"}}; every failure raises
    // (a failure while the command is made leaves {"error": {...}} in lastAnswer()).
    QString DatecsPrintToCashier(int invId);
    // Stores the register's Z number, receipt number and QR address on the
    // document. The address is kept only when it is an http(s) address, trimmed
    // and at most QrUrlMaxLength long; otherwise only the numbers are stored.
    void UpdateInvForDatecsResp(int invId, int zetaNum, int receiptNum, const QString& qrCodeUrl);
    // 1 when the register answers its status query with "0", -1 with "16", 0 otherwise.
    int DatecsGetStatus();

    const QString& lastAnswer() const { return m_answer; }
    const QString& folder() const { return m_folder; }
    QString resultFile() const;

    // The lines of a sale receipt's command, in the register's order.
    static QStringList SaleLines(const TCashierReceipt& receipt);
    // A text as one field of a command line: "|" would start another field
    // and a line break another command, so they become "/" and a blank.
    static QString FieldText(const QString& text);
    // The address as it is stored, or an empty text when it is not one to store.
    static QString StoredQrAddress(const QString& address);

    static constexpr int kStepMs = 500;
    static constexpr int kLimitMs = 30000;
    static constexpr int kCardLimitMs = 200000; // payment types 2, 4 and 9
    static constexpr int kReleaseStepMs = 50;
    static constexpr int kReleaseLimitMs = 15000;
    static constexpr int kStatusPauseMs = 3000;
    static constexpr int QrUrlMaxLength = 300;

    static inline const QString NotFound =
        QStringLiteral("Η απόδειξη που δόθηκε για εκτύπωση\r\nστην ταμειακή δεν βρέθηκε!");
    static inline const QString NotNumbered = QStringLiteral("Η απόδειξη δεν έχει πάρει αρίθμηση!");
    static inline const QString NotRetail = QStringLiteral("Η απόδειξη δεν χρησιμοποιεί\r\nτιμές λιανικής!");
    static inline const QString NoRegisterNumbers =
        QStringLiteral("Δεν βρέθηκε ο αριθμός του Ζ της ταμειακής\r\nή ο αύξων αριθμός της απόδειξης!");
    static inline const QString NoLines = QStringLiteral("Η απόδειξη δεν έχει γραμμές!");
    static inline const QString CancellationNotFound = QStringLiteral("Το ακυρωτικό που δόθηκε\r\nδεν βρέθηκε!");
    static inline const QString CancelledNotFound = QStringLiteral("Η απόδειξη που δόθηκε\r\nγια ακύρωση δεν βρέθηκε!");
    static inline const QString CancelledNotToday = QStringLiteral(
        "Η ημερομηνία της απόδειξης\r\nπου θέλετε να ακυρώσετε πρέπει\r\nνα είναι η σημερινή!");
    static inline const QString CancelledNotOnRegister =
        QStringLiteral("Η απόδειξη που δόθηκε για ακύρωση\r\nδεν έχει εκτυπωθεί από την ταμειακή!");
    static inline const QString NoAccess = QStringLiteral("Δεν επιτρέπεται η πρόσβαση στο αρχείο!");
    static inline const QString RegisterError = QStringLiteral("Code: %1\r\nError: %2\r\nCommand: %3");
    static inline const QString ShortResult = QStringLiteral(
        "Το αρχείο απάντησης της ταμειακής είναι ελλιπές:\r\n%1 γραμμές αντί για %2.");
    static inline const QString UpdateFailed = QStringLiteral("Λάθος κατά την ενημέρωση του invid %1");

private:
    struct Document;
    QString writeCommand(const Document& doc, QString& recType);
    void writeSaleFile(const Document& doc, const QString& fileName, bool credit);
    void writeCancellationFile(const Document& doc);
    void writeReprintFile(const Document& doc);
    QString commandPath(const QString& fileName) const;
    void clearResultFile();

    Database& m_db;
    QString m_resFile;
    bool m_reprintDoc;
    QString m_folder;
    QString m_answer;
};

} // namespace qv
