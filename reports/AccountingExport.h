#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

namespace qv {
class Database;
}

namespace qv::reports {

// How the workstation writes account codes for the book-keeping program:
// two segments (EsExPNum 0) or four, and the character between them.
struct TAccountCodes {
    int segments = 0;   // APPLPARAMS.EsExPNum
    QString separator;  // APPLPARAMS.EsExSepr, empty: none
    // The workstation's row (IsClnt, ClntSer).
    static TAccountCodes ofWorkstation(Database& db, int isClnt, const QString& clntSer);
};

// The sales documents of a period as the book-keeping program imports them:
// an XML file in ISO-8859-7, root "Data", a header row per document with its
// counterparty and sums and a movement row per VAT category, charge and
// withholding, with the account codes. Delivery notes, orders, offers and
// retail delivery notes are left out; a cancellation carries the opposite
// signs and points at what it cancels.
class TAccountingExport {
public:
    TAccountingExport(Database& db, TAccountCodes codes) : m_db(db), m_codes(std::move(codes)) {}

    static inline const QString Unprinted =
        QStringLiteral("Προσοχή!!! Υπάρχουν παραστατικά που δεν έχουν εκτυπωθεί\r\nστο ημερομηνιακό διάστημα που επιλέξατε.");
    static inline const QString Succeeded = QStringLiteral("Η εξαγωγή πραγματοποιήθηκε επιτυχώς.");
    static inline const QString Failed = QStringLiteral("Η εξαγωγή απέτυχε.");
    static inline const QString NoFileName = QStringLiteral("Παρακαλώ επιλέξτε το όνομα του αρχείου.");

    // The file's bytes for the documents dated from the start of `from` to the
    // end of `to`; raises Unprinted when a document of the period has no number.
    QByteArray build(const QDate& from, const QDate& to);
    // Builds and writes the file whole (nothing is left half written); raises
    // qv::Error when it cannot be written.
    void write(const QDate& from, const QDate& to, const QString& path);

private:
    Database& m_db;
    TAccountCodes m_codes;
};

// A number as the book-keeping program reads it: at most two decimals, "."
// as decimal separator, no trailing zeros ("1234.5", "100", "-3.46").
QString ExportNumber(double value);
// XML text in ISO-8859-7; a character the code page lacks becomes a
// character reference.
QByteArray ToIso88597(const QString& xml);

} // namespace qv::reports
