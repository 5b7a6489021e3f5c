#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

namespace qv {

class Database;

// A document correlated with an entry of the register (ePelatesCorrelated).
struct TCorrelatedVehicle {
    int InvID = 0;
    qint64 MARK = 0;
    qint64 IdDcl = 0;
    QString PlateNumber;
    QDateTime InsDate;
};

// The program's own record of the correlations it made: one row per document,
// MARK, entry id and plate. The MARK and the entry id come as text and are
// stored as 64-bit numbers; the plate is kept to its 20 characters.
class TRegisterCorrelations {
public:
    explicit TRegisterCorrelations(Database& db) : m_db(db) {}

    // A row with these four values exists. A MARK or id that is not a number
    // raises qv::Error (NotANumber), a database failure DbError.
    bool CorrelationExists(int invId, const QString& mark, const QString& idDcl, const QString& plateNumber);
    // Records a correlation unless the same four values are recorded, in one
    // transaction. Raises nothing: a failure is shown (FailedPrefix with the
    // error's kind and text) and rolled back; a row that was not added shows
    // NotInserted.
    void AddToePelatesCorrelated(int invId, const QString& mark, const QString& idDcl, const QString& plateNumber);
    // The entries correlated with a document and its MARK, oldest first.
    QList<TCorrelatedVehicle> CorrelatedVehicles(int invId, qint64 mark);

    static constexpr int PlateLength = 20;
    static inline const QString NotInserted = QStringLiteral("Δεν έγινε εισαγωγή της συσχέτισης\r\nστη βάση δεδομένων!");
    static inline const QString FailedPrefix =
        QStringLiteral("Σφάλμα κατά την εισαγωγή της συσχέτισης\r\nστη βάση δεδομένων!\r\n");
    static inline const QString NotANumber = QStringLiteral("Το ΜΑΡΚ και ο κωδικός της κίνησης πρέπει να είναι αριθμοί.");

private:
    Database& m_db;
};

} // namespace qv
