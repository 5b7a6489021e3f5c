/*
 * Checks how list rows become text, file names, CSV bytes and .xlsx workbooks. The plain tests
 * feed hand-made columns and tables to the export functions. The database test sorts a MasterList
 * of measurement units, passes it through ExportRows and reads the written files back from a
 * temporary home. It expects eleven units with keys 1 to 11, so its line counts and row positions
 * depend on that starting data.
 */
#include "masterdata/ListExport.h"
#include "masterdata/MtrlUnits.h"
#include "shell/core/Errors.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <gtest/gtest.h>
#include <zip.h>

using namespace qv;

namespace {

// One entry of an .xlsx file (a zip archive) as text.
QString zipEntry(const QString& path, const char* entry)
{
    int error = 0;
    // A failed open yields a null handle, and the helper then answers an empty text instead of
    // failing the test itself.
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    // Stays empty when the archive lacks the entry, so a caller must check for an empty text
    // before testing that something is absent.
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(archive, entry, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(archive, entry, 0)) {
            // The size from zip_stat is the uncompressed one, so the buffer has its full length
            // before zip_fread fills it.
            data.resize(qsizetype(st.size));
            zip_fread(f, data.data(), st.size);
            zip_fclose(f);
        }
    }
    zip_close(archive);
    return QString::fromUtf8(data);
}

class ListExportTest : public test::CompanyTest {};

} // namespace

TEST(ListExportText, DisplayTextsFollowTheColumnKind)
{
    using K = ListColumn::Kind;
    // The edge cases are the null values: a null YesNo reads as "Όχι" and a null Text as an empty
    // text. A Number takes its decimals from the column, so 1234.5 with two gives "1.234,50",
    // while 24.0 with none set gives "24".
    struct Case {
        ListColumn column;
        QVariant value;
        const char* text;
    } cases[] = {
        {ListColumn("a", "", K::YesNo), 1, "Ναι"},
        {ListColumn("a", "", K::YesNo), QVariant(), "Όχι"},
        {ListColumn("a", "", K::Check), 0, "false"},
        {ListColumn("a", "", K::Check), 1, "true"},
        {ListColumn("a", "", K::Number).withDecimals(2), 1234.5, "1.234,50"},
        {ListColumn("a", "", K::Number), 24.0, "24"},
        {ListColumn("a", "", K::Date), QStringLiteral("2016-05-31 00:00:00.000"), "31/05/2016"},
        {ListColumn("a", "", K::Integer), 7, "7"},
        {ListColumn("a", "", K::Text), QVariant(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ListDisplayText(c.column, c.value), QString::fromUtf8(c.text)) << c.text;
}

TEST(ListExportText, FileNamesAreMadeSafe)
{
    EXPECT_EQ(ExportFileName(QStringLiteral("Μονάδες Μέτρησης"), QStringLiteral("xlsx")), QStringLiteral("Μονάδες Μέτρησης.xlsx"));
    // The leading dot and both slashes become underscores while the other dots stay: "../" turns
    // into "_._" and "Φ.Π.Α./x" into "Φ.Π.Α._x".
    EXPECT_EQ(ExportFileName(QStringLiteral("../Κατηγορίες Φ.Π.Α./x"), QStringLiteral("csv")), QStringLiteral("_._Κατηγορίες Φ.Π.Α._x.csv"));
}

// The text forms of the report windows: the bytes each writes for a small table.
TEST(ListExportText, TheReportWindowsTextForms)
{
    test::TestHome home;
    ExportTable table;
    table.titles = {QStringLiteral("Επωνυμία"), QStringLiteral("Αξία €")};
    // The cells cover what quoting must handle: inner quotes, a number, a semicolon inside a text
    // and an empty value.
    table.rows = {{{QStringLiteral("Πελάτης \"Α\""), {}, false}, {QStringLiteral("12,50"), 12.5, true}},
                  {{QStringLiteral("Β; Γ"), {}, false}, {QString(), {}, false}}};
    // A file that cannot be opened gives empty bytes, which match none of the expected forms.
    const auto written = [&](const CsvForm& form) {
        const QString path = home.file(QStringLiteral("report.csv"));
        WriteCsv(table, path, form);
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // TabQuoted quotes the row values, even the empty one, and ends each row with a tab, but
    // leaves the titles bare. The other two quote only a value that needs it, so 12,50 stays bare.
    // GreekAnsi writes one byte per character and no byte order mark.
    const struct {
        CsvForm form;
        QByteArray bytes;
    } cases[] = {
        {CsvForm::TabQuoted(),
         QByteArray("\xEF\xBB\xBF") + QStringLiteral("Επωνυμία\tΑξία €\r\n\"Πελάτης \"\"Α\"\"\"\t\"12,50\"\t\r\n\"Β; Γ\"\t\"\"\t\r\n").toUtf8()},
        {CsvForm::GreekAnsi(),
         QByteArray("\xc5\xf0\xf9\xed\xf5\xec\xdf\xe1;\xc1\xee\xdf\xe1 \x80\r\n\"\xd0\xe5\xeb\xdc\xf4\xe7\xf2 \"\"\xc1\"\"\";12,50\r\n\"\xc2; \xc3\";\r\n")},
        {CsvForm::Lists(),
         QByteArray("\xEF\xBB\xBF") + QStringLiteral("Επωνυμία;Αξία €\r\n\"Πελάτης \"\"Α\"\"\";12,50\r\n\"Β; Γ\";\r\n").toUtf8()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(written(c.form), c.bytes) << int(c.form.encoding) << c.form.quoteEveryValue;
}

TEST_P(ListExportTest, CsvAndXlsxHoldTheListInItsOrder)
{
    // Unit 1 now holds both the separator and quotes, and unit 2 a text that a spreadsheet could
    // take for a formula.
    db().exec(QStringLiteral("UPDATE MTRUNITS SET Name = ? WHERE MtrunitID = 1"), {QStringLiteral("ΤΕΜ; \"ειδικά\"")});
    db().exec(QStringLiteral("UPDATE MTRUNITS SET Name = ? WHERE MtrunitID = 2"), {QStringLiteral("=1+1")});
    test::TestHome home;
    MasterList list(db(), MtrlUnitsListSpec());
    list.open();
    list.sortBy(QStringLiteral("MtrunitID"));
    list.sortBy(QStringLiteral("MtrunitID")); // descending

    const QString csv = home.file(QStringLiteral("units.csv"));
    WriteCsv(ExportRows(list), csv);
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Skips the three bytes of the mark. The last line also ends in CR LF, so the empty part after
    // it is dropped, leaving one title line and eleven units.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 12);
    EXPECT_EQ(lines[0], QStringLiteral("Κωδικός;Σύντμηση;Περιγραφή;Διεθνής Κωδικός;Κωδικός PEPPOL"));
    EXPECT_EQ(lines[1], QStringLiteral("11;ΖΕΥΓ;ΖΕΥΓΑΡΙΑ;;"));
    EXPECT_EQ(lines[11], QStringLiteral("1;ΤΕΜ;\"ΤΕΜ; \"\"ειδικά\"\"\";;"));

    // Exports two columns under their field names, which is why "MtrunitID" is looked for among
    // the strings below.
    ExportLayout byName{{QStringLiteral("MtrunitID"), QStringLiteral("Name")}, true};
    const QString xlsx = home.file(QStringLiteral("units.xlsx"));
    WriteXlsx(ExportRows(list, byName), xlsx);
    const QString sheet = zipEntry(xlsx, "xl/worksheets/sheet1.xml");
    const QString strings = zipEntry(xlsx, "xl/sharedStrings.xml");
    // Without this stop, the check that no formula element exists would pass on an unreadable
    // sheet.
    ASSERT_FALSE(sheet.isEmpty());
    EXPECT_TRUE(zipEntry(xlsx, "xl/workbook.xml").contains(QStringLiteral("name=\"sheet1\"")));
    EXPECT_TRUE(strings.contains(QStringLiteral("MtrunitID")));
    EXPECT_TRUE(strings.contains(QStringLiteral("ΖΕΥΓΑΡΙΑ")));
    // A text that looks like a formula stays a text; keys stay numbers.
    EXPECT_TRUE(strings.contains(QStringLiteral("=1+1")));
    EXPECT_FALSE(sheet.contains(QStringLiteral("<f>")));
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>11</v>")));

    // A folder that does not exist must surface as an Error, so that a failed export is not taken
    // for a finished one.
    EXPECT_THROW(WriteCsv(ExportRows(list), home.file(QStringLiteral("missing/folder/x.csv"))), Error);
    EXPECT_THROW(WriteXlsx(ExportRows(list), home.file(QStringLiteral("missing/folder/x.xlsx"))), Error);
}

QV_INSTANTIATE_ENGINES(ListExportTest);
