/*
 * Stores and looks up the links between documents and register entries in ePelatesCorrelated. The
 * lookup and the insert both pass their values through Key, so a row is searched for in exactly
 * the form in which it was written. Bad numbers surface as an exception from the lookup but as a
 * shown message from the insert.
 */
#include "clientregister/RegisterCorrelations.h"

#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <limits>

namespace qv {

namespace {

// The four values as they are stored: the MARK and the id as unsigned decimal
// numbers within the column's range, the plate to its length (never NULL).
QVariantList Key(int invId, const QString& mark, const QString& idDcl, const QString& plateNumber)
{
    // Parsed as unsigned, then limited to the signed 64-bit range: 9223372036854775807 passes, one
    // more raises NotANumber. Empty text fails the parse and raises too.
    const auto number = [](const QString& text) {
        bool ok = false;
        const quint64 n = text.trimmed().toULongLong(&ok);
        if (!ok || n > quint64(std::numeric_limits<qint64>::max()))
            throw Error(TRegisterCorrelations::NotANumber);
        return qint64(n);
    };
    // Appending an empty literal turns a null string into an empty one. A NULL plate would match
    // no row in the equality test of CorrelationExists. A plate of 25 characters is cut to its
    // first 20.
    return {invId, number(mark), number(idDcl),
            plateNumber.left(TRegisterCorrelations::PlateLength) + QStringLiteral("")};
}

} // namespace

bool TRegisterCorrelations::CorrelationExists(int invId, const QString& mark, const QString& idDcl,
                                              const QString& plateNumber)
{
    return FirstRow(m_db.exec(QStringLiteral("SELECT COUNT(*) AS Found FROM ePelatesCorrelated "
                                             "WHERE InvID = ? AND MARK = ? AND IdDcl = ? AND PlateNumber = ?"),
                              Key(invId, mark, idDcl, plateNumber)))
               .integer("Found")
           > 0;
}

void TRegisterCorrelations::AddToePelatesCorrelated(int invId, const QString& mark, const QString& idDcl,
                                                    const QString& plateNumber)
{
    try {
        // Built inside the try but before the transaction, so an invalid number is reported
        // without one having been opened.
        const QVariantList key = Key(invId, mark, idDcl, plateNumber);
        Transaction tx(m_db);
        // A row that already exists is skipped by the conflict clause and counts as zero affected
        // rows, which leads to the NotInserted warning instead of an error.
        const int added = m_db.exec(QStringLiteral("INSERT INTO ePelatesCorrelated (InvID, MARK, IdDcl, PlateNumber) "
                                                   "VALUES (?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                                    key)
                              .numRowsAffected();
        // Committed before the warning, so the transaction is not held open while a message waits
        // for the user.
        tx.commit();
        if (added < 1)
            UserPrompt::current().warn(NotInserted);
    } catch (const std::exception& e) {
        UserPrompt::current().error(FailedPrefix + errorClassName(e) + QStringLiteral(" - ") + errorText(e));
    }
}

QList<TCorrelatedVehicle> TRegisterCorrelations::CorrelatedVehicles(int invId, qint64 mark)
{
    // Entries with the same InsDate are ordered by IdDcl, which keeps the list stable between
    // calls.
    QList<TCorrelatedVehicle> rows;
    for (const DbRow& r : AllRows(m_db.exec(QStringLiteral("SELECT InvID, MARK, IdDcl, PlateNumber, InsDate "
                                                           "FROM ePelatesCorrelated WHERE InvID = ? AND MARK = ? "
                                                           "ORDER BY InsDate, IdDcl"),
                                            {invId, mark})))
        rows << TCorrelatedVehicle{r.integer("InvID"), r.longInteger("MARK"), r.longInteger("IdDcl"),
                                   r.text("PlateNumber"), r.dateTime("InsDate")};
    return rows;
}

} // namespace qv
