/*
 * Writes the rows of a materials sheet into MTRLS, adding or updating one material per row and
 * collecting a reason for each row it turns away. The Fields table drives the work: it fixes the
 * sheet column, the conversion, the length limit and the SQL column order, so statements, bound
 * values and refusal texts stay in step. A row goes from cell text to typed values, then through
 * the required-value and lookup checks, and is written last. A thrown RowRefused ends only its own
 * row; the outer transaction commits after the last one.
 */
#include "masterdata/MaterialImport.h"

#include "shell/core/AmountBounds.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/Database.h"
#include "shell/db/PreparedStatement.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"

#include <QLocale>
#include <cmath>

namespace qv {

namespace {

enum class Kind { Text, Decimal, Whole };
// When an empty cell refuses the row.
enum class Needed { No, Always, OnUpdate };

// A column of the sheet that the import writes.
struct Field {
    // Refusal texts show it as a letter, so 12 is reported as M.
    int column;          // 0 = A
    const char* name;    // the MTRLS column
    Kind kind;
    // 0 sets no limit (Remarks); the number kinds do not look at it.
    int maxLength;       // Text: the longest value the column holds
    Needed needed;
    // Empty for MtrlCode, whose absence is refused earlier with a text of its own.
    const char* missing; // what Missing names when it is empty
};

// In the order of the statements' columns.
const Field Fields[] = {
    {0, "MtrlCode", Kind::Text, 50, Needed::Always, ""},
    {1, "Barcode", Kind::Text, 50, Needed::No, ""},
    {2, "MtrlDesc", Kind::Text, 4000, Needed::Always, "η περιγραφή"},
    {3, "Price", Kind::Decimal, 0, Needed::No, ""},
    {4, "PriceRet", Kind::Decimal, 0, Needed::No, ""},
    {5, "VatCat", Kind::Whole, 0, Needed::Always, "ο Φ.Π.Α."},
    {7, "Kind", Kind::Whole, 0, Needed::Always, "ο τύπος"},
    {9, "MtrunitID", Kind::Whole, 0, Needed::Always, "η μονάδα μέτρησης"},
    {11, "MtrType", Kind::Whole, 0, Needed::No, ""},
    {12, "MtrlAcnID", Kind::Whole, 0, Needed::OnUpdate, "η λογιστική κατηγορία"},
    {14, "Remarks", Kind::Text, 0, Needed::No, ""},
    {15, "CPVCode", Kind::Text, 20, Needed::No, ""},
    {16, "CPVName", Kind::Text, 300, Needed::No, ""},
};
constexpr int FieldCount = int(std::size(Fields));
// These are positions in Fields, not sheet columns: AcnField is 9 while its column is 12. An entry
// put in or moved in Fields shifts them.
constexpr int CodeField = 0;
constexpr int VatField = 5;
constexpr int KindField = 6;
constexpr int UnitField = 7;
constexpr int FeeTypeField = 8;
constexpr int AcnField = 9;
// The accounting category of a new material without one (the table's default).
constexpr int DefaultAcnId = 101;

// Holds for columns 0 to 25; the last one in Fields is 16, which gives Q.
QString letter(int column) { return QString(QChar(u'A' + column)); }

// A cell as the import reads it: trimmed, and "Null" is nothing.
QString cellValue(const XlsxRow& row, int column)
{
    const QString text = row.cell(column).trimmed();
    return text.compare(QLatin1String("Null"), Qt::CaseInsensitive) == 0 ? QString() : text;
}

// A refusal of one row.
struct RowRefused {
    QString reason;
};

QVariant converted(const Field& f, const QString& text)
{
    // An empty cell becomes a null value here; whether that refuses the row is decided in run,
    // because it can depend on the row being an insert or an update.
    if (text.isEmpty())
        return {};
    switch (f.kind) {
    case Kind::Text:
        if (f.maxLength > 0 && text.size() > f.maxLength)
            throw RowRefused{TMaterialImport::TooLong.arg(letter(f.column)).arg(f.maxLength)};
        return text;
    case Kind::Decimal: {
        bool ok = false;
        // The C locale reads a decimal point whatever the machine's regional settings. It also
        // parses "nan" and "inf", hence the test for a finite value.
        const double value = QLocale::c().toDouble(text, &ok);
        if (!ok || !std::isfinite(value))
            throw RowRefused{TMaterialImport::NotANumber.arg(text, letter(f.column))};
        // A price a document takes is held to the cent as a typed one is.
        try {
            TAmountBounds::CheckPrice(value);
        } catch (const Error&) {
            throw RowRefused{TMaterialImport::PriceBeyond.arg(text, letter(f.column))};
        }
        return value;
    }
    case Kind::Whole: {
        bool ok = false;
        // Read as a double so that "24.0" passes as 24, while "1.5" and "40000" are refused. The
        // bound also keeps the conversion to int in range.
        const double value = QLocale::c().toDouble(text, &ok);
        if (!ok || value != std::floor(value) || std::fabs(value) > 32767)
            throw RowRefused{TMaterialImport::NotWhole.arg(text, letter(f.column))};
        return int(value);
    }
    }
    return {};
}

QSet<int> keys(Database& db, const QString& sql)
{
    QSet<int> out;
    QSqlQuery q = db.exec(sql);
    while (q.next())
        out.insert(q.value(0).toInt());
    return out;
}

QString placeholders(int n)
{
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QStringLiteral(", "));
}

} // namespace

QStringList MaterialImportReport::refusalLines() const
{
    QStringList lines;
    // Code and reason go in with one arg call: a code that itself contains "%3" is then not
    // replaced by the reason.
    for (const MaterialImportRefusal& r : refused)
        lines << TMaterialImport::RowLine.arg(r.row).arg(r.code, r.reason);
    return lines;
}

QString MaterialImportReport::summary() const
{
    QString text = QString::number(inserted) + TMaterialImport::Inserted + QStringLiteral("\r\n\r\n")
                   + QString::number(updated) + TMaterialImport::Updated;
    if (refused.isEmpty())
        return text;
    // The first rows here; all of them in the error log.
    constexpr int Shown = 20;
    QStringList lines = refusalLines();
    // With 25 refused rows the text gives the count 25, the first 20 lines and then "…".
    const bool more = lines.size() > Shown;
    lines = lines.mid(0, Shown);
    if (more)
        lines << QStringLiteral("…");
    return text + QStringLiteral("\r\n\r\n") + QString::number(refused.size()) + TMaterialImport::RefusedRows
           + QStringLiteral("\r\n") + lines.join(QStringLiteral("\r\n"));
}

MaterialImportReport TMaterialImport::run(const QString& path)
{
    return run(XlsxSheet::readFirst(path, Columns));
}

MaterialImportReport TMaterialImport::run(const QList<XlsxRow>& rows)
{
    MaterialImportReport report;
    // The valid keys are read once for the whole import. Only VAT categories without an end date
    // count, so an update that names an ended one is refused too.
    const QSet<int> vatCats = keys(m_db, QStringLiteral("SELECT VatID FROM VAT WHERE EndDate IS NULL"));
    const QSet<int> units = keys(m_db, QStringLiteral("SELECT MtrunitID FROM MTRUNITS"));
    const QSet<int> categories = keys(m_db, QStringLiteral("SELECT MtrlAcnID FROM MTRACNCATEGS"));

    QStringList names;
    QStringList assignments;
    for (const Field& f : Fields) {
        names << QLatin1String(f.name);
        // The code found the row, so it is not set again. Every other mapped column is, which
        // means an empty optional cell replaces the material's value with a null.
        if (f.column != Fields[CodeField].column)
            assignments << QLatin1String(f.name) + QStringLiteral(" = ?");
    }
    // Only RowRefused and DbError are caught per row; another error leaves before the commit, and
    // the import writes nothing.
    Transaction tx(m_db);
    PreparedStatement find(m_db, QStringLiteral("SELECT MtrlID FROM MTRLS WHERE MtrlCode = ?"));
    PreparedStatement insert(m_db, QStringLiteral("INSERT INTO MTRLS (%1) VALUES (%2)")
                                       .arg(names.join(QStringLiteral(", ")), placeholders(FieldCount)));
    PreparedStatement update(
        m_db, QStringLiteral("UPDATE MTRLS SET %1 WHERE MtrlID = ?").arg(assignments.join(QStringLiteral(", "))));

    for (const XlsxRow& row : rows) {
        if (row.number <= 1)
            continue; // the titles
        QStringList texts;
        bool empty = true;
        // Only mapped columns count: a row with text in G alone is skipped as empty, not refused
        // for its missing code.
        for (const Field& f : Fields) {
            texts << cellValue(row, f.column);
            empty = empty && texts.last().isEmpty();
        }
        if (empty)
            continue;
        // Taken outside the try so that both handlers can name the code.
        const QString code = texts[CodeField];
        try {
            if (code.isEmpty())
                throw RowRefused{NoCode};
            QVariantList values;
            for (int i = 0; i < FieldCount; ++i)
                values << converted(Fields[i], texts[i]);

            // The lookup runs inside the import's transaction, so it sees rows written earlier in
            // the same run. A code that stands twice in the sheet is inserted by its first row and
            // updated by its second.
            QSqlQuery& found = find.run({code});
            const int mtrlId = found.next() ? found.value(0).toInt() : -1;
            found.finish();
            const bool inserting = mtrlId < 0;
            // Filled in before the checks below, so the default category must exist in
            // MTRACNCATEGS like one given in the sheet.
            if (inserting && values[AcnField].isNull())
                values[AcnField] = DefaultAcnId;
            for (int i = 0; i < FieldCount; ++i) {
                const Field& f = Fields[i];
                // Must come before the lookups: a null value reads as 0 there and would be
                // reported, or accepted, as key 0.
                if (values[i].isNull() && (f.needed == Needed::Always || (f.needed == Needed::OnUpdate && !inserting)))
                    throw RowRefused{Missing.arg(QString::fromUtf8(f.missing), letter(f.column))};
            }
            if (!vatCats.contains(values[VatField].toInt()))
                throw RowRefused{UnknownVat.arg(values[VatField].toInt())};
            const int kind = values[KindField].toInt();
            if (kind != 1 && kind != 2)
                throw RowRefused{BadKind};
            if (!units.contains(values[UnitField].toInt()))
                throw RowRefused{UnknownUnit.arg(values[UnitField].toInt())};
            if (!values[FeeTypeField].isNull() && (values[FeeTypeField].toInt() < 0 || values[FeeTypeField].toInt() > 2))
                throw RowRefused{BadFeeType};
            if (!categories.contains(values[AcnField].toInt()))
                throw RowRefused{UnknownCategory.arg(values[AcnField].toInt())};

            // A row the database refuses leaves nothing behind and the rest goes on.
            Transaction rowTx(m_db);
            if (inserting) {
                insert.run(values);
            } else {
                // Lines the values up with the UPDATE: without the code they match its
                // assignments, and the MtrlID comes last for the WHERE.
                values.removeAt(CodeField);
                values << mtrlId;
                update.run(values);
            }
            rowTx.commit();
            // Counted after the row's commit, so a row the database refuses is not counted as
            // written.
            ++(inserting ? report.inserted : report.updated);
        } catch (const RowRefused& refused) {
            report.refused << MaterialImportRefusal{row.number, code, refused.reason};
        } catch (const DbError& e) {
            report.refused << MaterialImportRefusal{row.number, code, e.message()};
        }
    }
    tx.commit();

    if (!report.refused.isEmpty())
        WritePrivateFile(AppHome::filePath(ErrorLog),
                         (report.refusalLines().join(QStringLiteral("\n")) + QLatin1Char('\n')).toUtf8());
    return report;
}

} // namespace qv
