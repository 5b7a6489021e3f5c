/*
 * Stamps a mark on every series, in its code, its name and its own column, as long as no invoice
 * exists. The check for invoices, the reading of the series and the updates share one transaction,
 * and all new values are measured before the first is written, so the series change together or
 * not at all.
 */
#include "shell/app/SeriesInitialisation.h"

#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

// The id stays a QVariant, so it goes back into the update's WHERE as it was read.
struct SeriesRow {
    QVariant id;
    QString code;
    QString name;
};

// Used by both the length check and the update, so what is measured is what is written. It adds
// seven characters besides the mark.
QString seriesNameSuffix(const QString& mark) { return QStringLiteral(" Σειρά ") + mark; }

// A value longer than its column would be cut or refused half way through
// the series, so the mark is refused before anything is written.
void checkFits(const QList<SeriesRow>& rows, const QString& mark)
{
    if (mark.length() > SeriesInitialisation::SeriesSrLength)
        throw Error(QStringLiteral("Η σειρά θεώρησης δεν μπορεί να ξεπερνά τους %1 χαρακτήρες.")
                        .arg(SeriesInitialisation::SeriesSrLength));
    for (const SeriesRow& row : rows) {
        // Code "TIM" with mark "A" gives "TIM-A": the mark costs its own length plus one.
        const QString code = row.code + QLatin1Char('-') + mark;
        if (code.length() > SeriesInitialisation::SeriesCodeLength)
            throw Error(QStringLiteral("Η σειρά θεώρησης είναι πολύ μεγάλη για τη σειρά %1:\r\n"
                                       "ο κωδικός \"%2\" θα ξεπερνούσε τους %3 χαρακτήρες.\r\n"
                                       "Δεν έγινε καμία αλλαγή.")
                            .arg(row.id.toString(), code)
                            .arg(SeriesInitialisation::SeriesCodeLength));
        if ((row.name + seriesNameSuffix(mark)).length() > SeriesInitialisation::SeriesNameLength)
            throw Error(QStringLiteral("Η σειρά θεώρησης είναι πολύ μεγάλη για τη σειρά %1:\r\n"
                                       "η περιγραφή θα ξεπερνούσε τους %2 χαρακτήρες.\r\n"
                                       "Δεν έγινε καμία αλλαγή.")
                            .arg(row.id.toString())
                            .arg(SeriesInitialisation::SeriesNameLength));
    }
}

} // namespace

SeriesInitialisation::Result SeriesInitialisation::Run(Database& db, const QString& mark)
{
    if (mark.isEmpty())
        throw Error(EmptyMark);

    Transaction tx(db);
    // One row is enough to refuse; leaving here commits nothing, and nothing has been written.
    if (!db.scalar(QStringLiteral("SELECT 1 FROM INVOICES") + db.dialect().limit(1)).isNull())
        return Result::DocumentsPresent;

    // All rows are held in memory before any update, and the dialect's locking clause is added to
    // the query because the new values are built from the ones read here.
    QList<SeriesRow> rows;
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT SeriesID, SeriesCode, SeriesName FROM SERIES ORDER BY SeriesID")
                                          + db.dialect().forUpdate())))
        rows.append({r.value("SeriesID"), r.text("SeriesCode"), r.text("SeriesName")});
    checkFits(rows, mark);

    // The mark is appended to whatever is stored, so a run with "A" and then one with "B" turns
    // "TIM" into "TIM-A-B".
    for (const SeriesRow& row : rows)
        db.exec(QStringLiteral("UPDATE SERIES SET SeriesCode = ?, SeriesName = ?, SeriesSr = ? WHERE SeriesID = ?"),
                {row.code + QLatin1Char('-') + mark, row.name + seriesNameSuffix(mark), mark, row.id});
    // An empty SERIES table also reaches this point and counts as initialised.
    tx.commit();
    return Result::Initialised;
}

} // namespace qv
