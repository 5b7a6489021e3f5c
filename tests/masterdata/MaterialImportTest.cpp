/*
 * Runs TMaterialImport over workbook files and over rows built in memory, and compares its report
 * of inserted, updated and refused rows with what the MTRLS table then holds. A row finds its
 * material by code, so the same kind of row adds a material when the code is new and updates it
 * when the code is known. Cells are told apart by position, and refusals name the column by its
 * letter. One test closes the circle by importing what the list's own export wrote.
 */
#include "masterdata/ListExport.h"
#include "masterdata/MasterList.h"
#include "masterdata/MaterialImport.h"
#include "masterdata/Materials.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace qv;

namespace {

// The company database starts with five materials, 000001 among them, and the expected counts are
// built on that.
class MaterialImportTest : public test::CompanyTest {
protected:
    // Every material as one line of its stored columns, in code order.
    QStringList materials()
    {
        QStringList out;
        // The columns come from MaterialColumns(), so one added there is compared here without a
        // change. The order by code makes two snapshots comparable line by line.
        QSqlQuery q = db().exec(QStringLiteral("SELECT %1 FROM MTRLS ORDER BY MtrlCode").arg(MaterialColumns().columnList()));
        while (q.next()) {
            QStringList values;
            // NULL is spelled out so that a null turning into an empty text, or the reverse, shows
            // as a difference.
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }
    // Goes through the list, its export layout and the xlsx writer, and returns the path of the
    // workbook in the test's home folder. The round trip holds only while MaterialExportFields()
    // gives the columns in the order the import reads them.
    QString exported()
    {
        MasterList list(db(), MaterialsListSpec());
        list.open();
        ExportLayout layout;
        layout.fields = MaterialExportFields();
        ExportTable table = ExportRows(list, layout);
        table.numberFormat = QStringLiteral("#,###,##0.00");
        const QString path = home.file(QStringLiteral("materials.xlsx"));
        WriteXlsx(table, path);
        return path;
    }
    // A sheet of rows below a title row; cells by column from A.
    static QList<XlsxRow> sheet(const QList<QStringList>& rows)
    {
        // The title row is row 1, so rows[i] gets row number i + 2, and the refusals are looked up
        // by that number. A single title is enough because the import doesn't find its columns by
        // their titles.
        QList<XlsxRow> out{{1, {QStringLiteral("Κωδικός")}}};
        for (int i = 0; i < rows.size(); ++i)
            out << XlsxRow{i + 2, rows[i]};
        return out;
    }
    // A complete row of a material: A .. Q.
    static QStringList row(const QString& code, const QString& desc = QStringLiteral("Νέο"))
    {
        // The position in this list is the column, counted from 0: 0 is A with the code, 1 is B
        // with the barcode, 3 and 4 are the prices D and E, 5 is F with the VAT position, 12 is M
        // with the category and 16 is Q with the CPV description. The cases below change cells by
        // these numbers.
        return {code, QString(), desc, QStringLiteral("10"), QStringLiteral("12.4"), QStringLiteral("3"), QStringLiteral("24"),
                QStringLiteral("1"), QStringLiteral("Εμπόρευμα"), QStringLiteral("1"), QStringLiteral("ΤΕΜΑΧΙΑ"),
                QStringLiteral("0"), QStringLiteral("101"), QString(), QString(), QString(), QString()};
    }
    // Works on its own copy of the cells, so calls can be nested to change several. The column
    // must exist in the row, here 0 to 16.
    static QStringList with(QStringList cells, int column, const QString& value)
    {
        cells[column] = value;
        return cells;
    }

    // The import writes its error log in this folder, where the tests look for it.
    test::TestHome home;
};

} // namespace

// Importing a file just exported reports no new material, one update per
// material, and changes nothing.
TEST_P(MaterialImportTest, AnExportedFileImportsBackUnchanged)
{
    // Gives one material the values most easily bent on the way through a sheet: a barcode made
    // only of digits, a line break, a semicolon, a price of a few cents and a null fee type that
    // must not come back as 0.
    db().exec(QStringLiteral("UPDATE MTRLS SET Barcode = '5200000000017', Remarks = 'δύο\nγραμμές', CPVCode = '30192000-1', "
                             "CPVName = 'Είδη; γραφείου', Price = 0.07, MtrType = NULL WHERE MtrlCode = '000002'"));
    const QStringList before = materials();
    const MaterialImportReport report = TMaterialImport(db()).run(exported());
    EXPECT_EQ(report.inserted, 0);
    // A row counts as updated when its code is found, even if nothing in it differs.
    EXPECT_EQ(report.updated, before.size());
    EXPECT_TRUE(report.refused.isEmpty());
    EXPECT_EQ(report.summary(), QStringLiteral("0 νέες εγγραφές\r\n\r\n5 εγγραφές ενημερώθηκαν"));
    EXPECT_EQ(materials(), before);
}

// A row that cannot be written is refused with its row and reason, and the
// good rows of the same file are written.
TEST_P(MaterialImportTest, BadRowsAreRefusedWithTheirReason)
{
    // All cases go into one sheet, in this order. The last one has to follow the row that adds
    // OK1, because ok1 is the same code in other case and must update that new material.
    struct Case {
        const char* name;
        QStringList cells;
        QString reason; // empty: written
    } cases[] = {
        {"no code", with(row("X"), 0, QString()), TMaterialImport::NoCode},
        {"no description on a new one", row("N1", QString()), TMaterialImport::Missing.arg(QStringLiteral("η περιγραφή"), "C")},
        {"the text Null is empty", row("N2", QStringLiteral("Null")), TMaterialImport::Missing.arg(QStringLiteral("η περιγραφή"), "C")},
        {"no VAT", with(row("N3"), 5, QString()), TMaterialImport::Missing.arg(QStringLiteral("ο Φ.Π.Α."), "F")},
        {"no kind", with(row("N4"), 7, QString()), TMaterialImport::Missing.arg(QStringLiteral("ο τύπος"), "H")},
        {"no unit", with(row("N5"), 9, QString()), TMaterialImport::Missing.arg(QStringLiteral("η μονάδα μέτρησης"), "J")},
        {"a price in words", with(row("N6"), 3, QStringLiteral("δέκα")), TMaterialImport::NotANumber.arg(QStringLiteral("δέκα"), "D")},
        {"a price with a comma", with(row("N7"), 4, QStringLiteral("12,40")), TMaterialImport::NotANumber.arg(QStringLiteral("12,40"), "E")},
        {"a broken VAT", with(row("N8"), 5, QStringLiteral("2.5")), TMaterialImport::NotWhole.arg(QStringLiteral("2.5"), "F")},
        {"an unknown VAT", with(row("N9"), 5, QStringLiteral("9")), TMaterialImport::UnknownVat.arg(9)},
        {"a third kind", with(row("N10"), 7, QStringLiteral("3")), TMaterialImport::BadKind},
        {"an unknown unit", with(row("N11"), 9, QStringLiteral("99")), TMaterialImport::UnknownUnit.arg(99)},
        {"a fee type of 5", with(row("N12"), 11, QStringLiteral("5")), TMaterialImport::BadFeeType},
        {"an unknown category", with(row("N13"), 12, QStringLiteral("999")), TMaterialImport::UnknownCategory.arg(999)},
        {"a long code", row(QString(51, QChar(u'Κ'))), TMaterialImport::TooLong.arg("A").arg(50)},
        {"a long CPV code", with(row("N14"), 15, QString(21, QChar(u'9'))), TMaterialImport::TooLong.arg("P").arg(20)},
        {"an update without a category", with(row("000001"), 12, QString()),
         TMaterialImport::Missing.arg(QStringLiteral("η λογιστική κατηγορία"), "M")},
        {"a new one without a category takes 101", with(row("OK1"), 12, QString()), QString()},
        {"a whole number written 2.0", with(row("OK2"), 5, QStringLiteral("2.0")), QString()},
        {"an update of a code in other case", with(row("ok1", QStringLiteral("Άλλαξε")), 1, QStringLiteral("52")), QString()},
    };
    QList<QStringList> rows;
    for (const Case& c : cases)
        rows << c.cells;
    const MaterialImportReport report = TMaterialImport(db()).run(sheet(rows));

    // A row that was not refused is missing here and gives an empty text, which equals the empty
    // reason of a good case. The loop therefore also catches a good row that was refused.
    QHash<int, QString> refused;
    for (const MaterialImportRefusal& r : report.refused)
        refused.insert(r.row, r.reason);
    for (int i = 0; i < int(std::size(cases)); ++i)
        EXPECT_EQ(refused.value(i + 2), cases[i].reason) << cases[i].name;
    EXPECT_EQ(report.inserted, 2);
    EXPECT_EQ(report.updated, 1);
    // Five starting materials and the two new ones, OK1 and OK2; the 17 refused rows added none.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MTRLS")).toInt(), 7);
    // The description and the barcode come from the later ok1 row. Category 101 was filled in when
    // the first row left it empty.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MtrlDesc || '/' || Barcode || '/' || MtrlAcnID FROM MTRLS WHERE MtrlCode = 'OK1'"))
                  .toString(),
              QStringLiteral("Άλλαξε/52/101"));
    // The text 2.0 is accepted as the whole number 2, whereas 2.5 in the same column was refused
    // above.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT VatCat FROM MTRLS WHERE MtrlCode = 'OK2'")).toInt(), 2);

    // The report names the refused rows; the error log lists them all.
    EXPECT_TRUE(report.summary().startsWith(QStringLiteral("2 νέες εγγραφές\r\n\r\n1 εγγραφές ενημερώθηκαν\r\n\r\n17 εγγραφές δεν καταχωρήθηκαν:\r\n"
                                                           "Γραμμή 2, κωδικός : Λείπει ο κωδικός (στήλη A).\r\n")));
    // The log has one line for each refusal. Empty parts are skipped so that a line break at the
    // end doesn't count as another entry.
    const QStringList logged = home.read(TMaterialImport::ErrorLog).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(logged, report.refusalLines());
    EXPECT_EQ(logged.size(), 17);
}

// A sheet's prices go into documents as typed ones do: a row with a price
// past what the program holds to the cent is refused, naming the price and
// its column; one at the bound is written.
TEST_P(MaterialImportTest, APricePastWhatTheProgramHoldsRefusesItsRow)
{
    // The first row is just past the bound in D and the second far past it in E. The third sits on
    // the bound in both columns, once positive and once negative, and is written.
    const MaterialImportReport report = TMaterialImport(db()).run(sheet({
        with(row("P1"), 3, QStringLiteral("1000000000")),
        with(row("P2"), 4, QStringLiteral("12345678901234")),
        with(with(row("P3"), 3, QStringLiteral("999999999.99")), 4, QStringLiteral("-999999999.99")),
    }));
    // Stops here on another count, since the next lines index both entries.
    ASSERT_EQ(report.refused.size(), 2);
    EXPECT_EQ(report.refused[0].reason, TMaterialImport::PriceBeyond.arg(QStringLiteral("1000000000"), "D"));
    EXPECT_EQ(report.refused[1].reason, TMaterialImport::PriceBeyond.arg(QStringLiteral("12345678901234"), "E"));
    EXPECT_EQ(report.inserted, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MTRLS WHERE MtrlCode IN ('P1', 'P2')")).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT Price FROM MTRLS WHERE MtrlCode = 'P3'")).toDouble(), 999999999.99);
}

// A new code with an empty barcode stores no barcode; only the mapped
// columns of an updated material change; a code twice in a file updates the
// material the first row added; a sheet of titles only changes nothing.
TEST_P(MaterialImportTest, WhatRowsWriteAndLeave)
{
    // Sets three columns that the sheet doesn't carry, to see that an update leaves them alone.
    db().exec(QStringLiteral("UPDATE MTRLS SET Price05 = 3, MtrlDesc2 = 'Goods', Cashier_DeptNum = 2 WHERE MtrlCode = '000004'"));
    // The first ΝΕΟ row inserts; the 000004 row and the second ΝΕΟ row update, which makes 1 and
    // 2. The last row has no cells and is passed over without being counted or refused. The spaces
    // around the CPV text are trimmed before it is stored.
    const MaterialImportReport report = TMaterialImport(db()).run(
        sheet({row("ΝΕΟ"), with(row("000004", QStringLiteral("Αλλαγμένο")), 14, QStringLiteral("Null")),
               with(row("ΝΕΟ", QStringLiteral("Δεύτερη φορά")), 16, QStringLiteral("  Περιγραφή CPV  ")), {}}));
    EXPECT_EQ(report.inserted, 1);
    EXPECT_EQ(report.updated, 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MTRLS WHERE MtrlCode = 'ΝΕΟ' AND Barcode IS NULL AND "
                                         "MtrlDesc = 'Δεύτερη φορά' AND CPVName = 'Περιγραφή CPV' AND IsActive = 1 AND "
                                         "MtrlSpecialType = 0"))
                  .toInt(),
              1);
    // The cast gives the price as a plain 3, however an engine would write out its decimals.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT MtrlDesc || '/' || CAST(Price05 AS INTEGER) || '/' || MtrlDesc2 || '/' || Cashier_DeptNum "
                                         "FROM MTRLS WHERE MtrlCode = '000004'"))
                  .toString(),
              QStringLiteral("Αλλαγμένο/3/Goods/2"));
    // The log is written only when a row is refused, so a clean run leaves no file.
    EXPECT_FALSE(QFile::exists(home.file(TMaterialImport::ErrorLog)));

    const MaterialImportReport titles = TMaterialImport(db()).run(sheet({}));
    EXPECT_EQ(titles.summary(), QStringLiteral("0 νέες εγγραφές\r\n\r\n0 εγγραφές ενημερώθηκαν"));
}

// A file that is not a workbook imports nothing.
TEST_P(MaterialImportTest, AFileThatCannotBeReadImportsNothing)
{
    const QStringList before = materials();
    // Plain text under an xlsx name: the content decides whether the file is a workbook, not its
    // ending.
    home.write(QStringLiteral("items.xlsx"), QStringLiteral("Κωδικός;Περιγραφή\nΝΕΟ;Νέο\n"));
    EXPECT_EQ(test::errorOf([&] { TMaterialImport(db()).run(home.file(QStringLiteral("items.xlsx"))); }),
              XlsxSheet::NotAWorkbook);
    EXPECT_EQ(materials(), before);
}

// Runs the parameterised tests above for each engine; without it none of their bodies would run.
QV_INSTANTIATE_ENGINES(MaterialImportTest);
