#pragma once

#include "masterdata/XlsxSheet.h"

#include <QList>
#include <QSet>
#include <QString>

namespace qv {

class Database;

// A row of the sheet that was not written, and why.
struct MaterialImportRefusal {
    int row = 0;   // the sheet's row number
    QString code;  // column A as read
    QString reason;
};

// What an import did: the materials it added and updated, and the rows it refused.
struct MaterialImportReport {
    int inserted = 0;
    int updated = 0;
    QList<MaterialImportRefusal> refused;

    // "N νέες εγγραφές\r\n\r\nM εγγραφές ενημερώθηκαν", then the refused rows.
    QString summary() const;
    // One line per refused row ("Γραμμή 5, κωδικός X: reason").
    QStringList refusalLines() const;
};

// The Excel import of materials (TfrExcelImp): the first sheet of an .xlsx
// workbook laid out as the materials list exports it (row 1 the titles, then
// A code, B barcode, C description, D wholesale and E retail price, F VAT
// category, H kind, J unit, L fee type, M accounting category, O remarks,
// P and Q the CPV code and name; G, I, K and N are the export's descriptive
// columns and are not read). A row whose code exists updates that material,
// any other row adds one; only the mapped columns are written. Cells are
// trimmed, "Null" is an empty value. A row with a missing or wrong value is
// refused with its reason and the others are written; the whole import is
// one transaction (each row a savepoint of it). A file that cannot be read
// as a workbook imports nothing and raises qv::Error.
class TMaterialImport {
public:
    explicit TMaterialImport(Database& db) : m_db(db) {}

    MaterialImportReport run(const QString& path);
    MaterialImportReport run(const QList<XlsxRow>& rows);

    // The columns read (A to Q).
    static constexpr int Columns = 17;

    static inline const QString NoCode = QStringLiteral("Λείπει ο κωδικός (στήλη A).");
    static inline const QString Missing = QStringLiteral("Λείπει %1 (στήλη %2).");
    static inline const QString NotANumber = QStringLiteral("Η τιμή «%1» της στήλης %2 δεν είναι αριθμός.");
    static inline const QString NotWhole = QStringLiteral("Η τιμή «%1» της στήλης %2 δεν είναι ακέραιος αριθμός.");
    // A price past TAmountBounds::MaxAmount.
    static inline const QString PriceBeyond =
        QStringLiteral("Η τιμή «%1» της στήλης %2 ξεπερνά τα 999.999.999,99 € που δέχεται το πρόγραμμα.");
    static inline const QString TooLong = QStringLiteral("Η στήλη %1 δέχεται έως %2 χαρακτήρες.");
    static inline const QString BadKind =
        QStringLiteral("Ο τύπος (στήλη H) πρέπει να είναι 1 (Εμπόρευμα) ή 2 (Υπηρεσία).");
    static inline const QString BadFeeType = QStringLiteral("Ο τύπος εξόδου (στήλη L) πρέπει να είναι 0, 1 ή 2.");
    static inline const QString UnknownVat = QStringLiteral("Δεν υπάρχει τρέχουσα κατηγορία Φ.Π.Α. %1 (στήλη F).");
    static inline const QString UnknownUnit = QStringLiteral("Δεν υπάρχει μονάδα μέτρησης %1 (στήλη J).");
    static inline const QString UnknownCategory = QStringLiteral("Δεν υπάρχει λογιστική κατηγορία %1 (στήλη M).");
    static inline const QString RowLine = QStringLiteral("Γραμμή %1, κωδικός %2: %3");
    static inline const QString Inserted = QStringLiteral(" νέες εγγραφές");
    static inline const QString Updated = QStringLiteral(" εγγραφές ενημερώθηκαν");
    static inline const QString RefusedRows = QStringLiteral(" εγγραφές δεν καταχωρήθηκαν:");
    // The file in the home folder that lists the refused rows of the last import.
    static inline const QString ErrorLog = QStringLiteral("error.log");

private:
    Database& m_db;
};

} // namespace qv
