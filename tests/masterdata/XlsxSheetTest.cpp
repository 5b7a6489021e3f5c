/*
 * Checks how XlsxSheet reads a workbook's first sheet, given either as a file's path or as its
 * bytes. The workbooks come from WriteXlsx, for the round trip, or are zipped by hand to hold
 * forms the export need not produce. texts() flattens the rows read to "number:cell|cell", so a
 * whole sheet is compared as one list of strings.
 */
#include "masterdata/ListExport.h"
#include "masterdata/XlsxSheet.h"
#include "shell/core/Errors.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeUpdateServer.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

const char* const ContentTypes = R"(<?xml version="1.0" encoding="UTF-8"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";

// A workbook whose first sheet is the part the relations name (not sheet1).
QByteArray handMadeWorkbook(const QByteArray& sheet, const QByteArray& shared = {})
{
    // The first sheet listed has relation rId7, which leads to items.xml, while sheet1.xml holds
    // "wrong sheet". A reader going by the file name or by the lowest sheetId would therefore
    // return the wrong text. The two targets also differ in form: one is relative to xl/, the
    // other starts at the root of the package.
    QList<test::ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"), ContentTypes},
        {QStringLiteral("xl/workbook.xml"),
         R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"
              xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
              <sheets><sheet name="Είδη" sheetId="4" r:id="rId7"/><sheet name="other" sheetId="1" r:id="rId1"/></sheets>
            </workbook>)"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"),
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
              <Relationship Id="rId1" Target="worksheets/sheet1.xml" Type="ws"/>
              <Relationship Id="rId7" Target="/xl/worksheets/items.xml" Type="ws"/>
            </Relationships>)"},
        {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row r=\"1\"><c><v>wrong sheet</v></c></row></sheetData></worksheet>"},
        {QStringLiteral("xl/worksheets/items.xml"), sheet},
    };
    // Without shared strings the part is left out altogether, so the reader has to cope with its
    // absence.
    if (!shared.isEmpty())
        entries << test::ZipEntry{QStringLiteral("xl/sharedStrings.xml"), shared};
    return test::MakeZip(entries);
}

// An empty cell still takes its place between the bars: "1:Πρώτο||Δεύτερο" has nothing in column
// B.
QStringList texts(const QList<XlsxRow>& rows)
{
    QStringList out;
    for (const XlsxRow& r : rows)
        out << QString::number(r.number) + QLatin1Char(':') + r.cells.join(QLatin1Char('|'));
    return out;
}

} // namespace

// What the export writes (shared strings, numbers) reads back cell by cell.
TEST(XlsxSheet, ReadsWhatTheExportWrites)
{
    test::TestHome home;
    ExportTable table;
    table.titles = {QStringLiteral("Κωδικός"), QStringLiteral("Τιμή"), QStringLiteral("Σχόλιο")};
    table.numberFormat = QStringLiteral("#,###,##0.00");
    // The number comes back as 10.5 and not as its shown text "10,5". The code keeps its leading
    // zeros, and "=1+1" stays a text.
    table.rows = {{{QStringLiteral("000001"), std::nullopt, false}, {QStringLiteral("10,5"), 10.5, true}, {QStringLiteral("=1+1"), std::nullopt, false}},
                  {{QStringLiteral("Α-2"), std::nullopt, false}, {QString(), std::nullopt, false}, {QStringLiteral("δύο\nγραμμές"), std::nullopt, false}}};
    const QString path = home.file(QStringLiteral("export.xlsx"));
    WriteXlsx(table, path);
    EXPECT_EQ(texts(XlsxSheet::readFirst(path, 3)),
              (QStringList{"1:Κωδικός|Τιμή|Σχόλιο", "2:000001|10.5|=1+1", "3:Α-2||δύο\nγραμμές"}));
    // Only the columns asked for are kept.
    EXPECT_EQ(texts(XlsxSheet::readFirst(path, 1)), (QStringList{"1:Κωδικός", "2:000001", "3:Α-2"}));
}

// Inline and rich strings, prefixed names, cells without a reference, truth
// values, gaps between rows and empty rows, in the sheet the workbook names first.
TEST(XlsxSheet, ReadsTheFirstSheetOfOtherWriters)
{
    // The second string is split into two runs that must be joined, and its phonetic part (rPh)
    // must be left out.
    const QByteArray shared = R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
        <x:si><x:t>Πρώτο</x:t></x:si>
        <x:si><x:r><x:t>Δεύ</x:t></x:r><x:r><x:rPr/><x:t>τερο</x:t></x:r><x:rPh><x:t>ignored</x:t></x:rPh></x:si>
      </x:sst>)";
    // Cells without a reference take the next column, so row 3 fills A to C. Row 4 has no content
    // and gives no row, but it still counts: the row without a number after it is 5. There AA5
    // comes before B5, so the reference decides the place, and D5 names a shared string that does
    // not exist and reads as empty.
    const QByteArray sheet = R"(<x:worksheet xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
        <x:sheetData>
          <x:row r="1"><x:c r="A1" t="s"><x:v>0</x:v></x:c><x:c r="C1" t="s"><x:v>1</x:v></x:c></x:row>
          <x:row r="3"><x:c t="inlineStr"><x:is><x:t> κενά </x:t></x:is></x:c><x:c t="b"><x:v>1</x:v></x:c><x:c><x:v>0.07</x:v></x:c></x:row>
          <x:row r="4"><x:c r="B4"/></x:row>
          <x:row><x:c r="AA5" t="str"><x:v>τύπος</x:v></x:c><x:c r="B5" t="b"><x:v>0</x:v></x:c><x:c r="D5" t="s"><x:v>9</x:v></x:c></x:row>
        </x:sheetData>
      </x:worksheet>)";
    // The limit of 30 lets column AA (index 26) through. The row ends at its last filled cell and
    // is not padded to 30.
    EXPECT_EQ(texts(XlsxSheet::readFirst(handMadeWorkbook(sheet, shared), 30)),
              (QStringList{"1:Πρώτο||Δεύτερο", "3: κενά |True|0.07", "5:|False|||||||||||||||||||||||||τύπος"}));
}

// Columns count from 0, with the letters read in base 26 from A = 1: AA is 1 * 26 + 1 - 1 = 26,
// and XFD is 24 * 676 + 6 * 26 + 4 - 1 = 16383. Small letters count too; no letters, or four of
// them, give -1.
TEST(XlsxSheet, ColumnsOfReferences)
{
    const struct {
        const char* reference;
        int column;
    } cases[] = {{"A1", 0}, {"Q7", 16}, {"z3", 25}, {"AA10", 26}, {"XFD1", 16383}, {"1", -1}, {"ABCD1", -1}, {"", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(XlsxSheet::columnOf(QString::fromLatin1(c.reference)), c.column) << c.reference;
}

// Whatever is not a workbook is refused with its reason, and nothing is read.
TEST(XlsxSheet, RefusesWhatIsNotAWorkbook)
{
    test::TestHome home;
    const QString missing = home.file(QStringLiteral("none.xlsx"));
    // Row 1048576 is the last one allowed, whether a number is written or counted on from the row
    // before. After 2147483647 adding one would overflow an int, so the range has to be checked
    // first. That last case has no workbook part, yet it is refused for its row, which shows that
    // sheet1.xml is read there.
    const struct {
        const char* name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"plain text", "κωδικός;περιγραφή", XlsxSheet::NotAWorkbook},
        {"a zip without a sheet", test::MakeZip({{QStringLiteral("readme.txt"), "hello"}}), XlsxSheet::NotAWorkbook},
        {"a sheet that is not XML", handMadeWorkbook("<worksheet><sheetData><row>"), XlsxSheet::NotAWorkbook},
        {"a row past the last", handMadeWorkbook("<worksheet><sheetData><row r=\"1048577\"><c><v>x</v></c></row></sheetData></worksheet>"),
         XlsxSheet::CannotRead.arg(XlsxSheet::RowOutOfSheet)},
        {"a row counted on past the last", handMadeWorkbook("<worksheet><sheetData><row r=\"1048576\"/><row><c><v>x</v></c></row></sheetData></worksheet>"),
         XlsxSheet::CannotRead.arg(XlsxSheet::RowOutOfSheet)},
        {"a row number beyond any int", handMadeWorkbook("<worksheet><sheetData><row r=\"99999999999\"/></sheetData></worksheet>"),
         XlsxSheet::CannotRead.arg(XlsxSheet::RowOutOfSheet)},
        // The input the fuzz target keeps: the largest int as a row number, then a row without one.
        {"a row after the largest int", test::MakeZip({{QStringLiteral("xl/worksheets/sheet1.xml"),
                                                        "<w><sheetData><row r=\"2147483647\"/><row/></sheetData></w>"}}),
         XlsxSheet::CannotRead.arg(XlsxSheet::RowOutOfSheet)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(test::errorOf([&] { XlsxSheet::readFirst(c.bytes, 5); }), c.message) << c.name;
    // For a file that cannot be opened the message carries the path in place of a reason.
    EXPECT_EQ(test::errorOf([&] { XlsxSheet::readFirst(missing, 5); }), XlsxSheet::CannotRead.arg(missing));
    // The last row of a sheet is still read.
    EXPECT_EQ(texts(XlsxSheet::readFirst(handMadeWorkbook("<worksheet><sheetData><row r=\"1048576\"><c><v>x</v></c></row></sheetData></worksheet>"), 5)),
              (QStringList{"1048576:x"}));
}
