/*
 * Tests the report engine from its expressions to its paper. Small templates and data sets written
 * here go through parsing and PrepareReport, and the prepared items are checked by name for text,
 * size and position in millimetres. Some reports go further, to a picture whose QR code is decoded
 * or to a PDF file read back with the test kit. The expected positions are worked out from the
 * templates' own measures, so a change to a template or its data changes the numbers in the tests
 * that use it. Street addresses are tested apart from any layout, by a table and by random draws.
 */
#include "printing/PrintedAddress.h"
#include "printing/ReportLayout.h"
#include "printing/ReportOutput.h"
#include "printing/ReportPainter.h"
#include "printing/ReportTemplate.h"
#include "shell/core/Errors.h"
#include "tests/printing/PrintTestKit.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <random>

namespace qv {
namespace {

// Lets an expression be evaluated without a layout: fields come from the first row of their set,
// and there is no current row or page. It keeps a reference to the data, which must outlive it.
class FixedScope : public ReportScope {
public:
    explicit FixedScope(const ReportData& data, bool english = false) : m_data(data) { m_format.english = english; }
    QVariant field(const QString& set, const QString& field) const override
    {
        // An unknown set raises here instead of reading as empty, so a misspelt name in a test
        // cannot pass for a null field.
        const ReportDataSet* s = m_data.find(set);
        if (!s)
            throw Error(QStringLiteral("no set ") + set);
        return s->value(0, field);
    }
    QVariant variable(const QString& name) const override
    {
        // Asked first, so that a missing variable raises and is not taken for an empty value.
        if (!m_data.hasVariable(name))
            throw Error(QStringLiteral("no variable ") + name);
        return m_data.variable(name);
    }
    const ReportFormat& format() const override { return m_format; }

private:
    const ReportData& m_data;
    ReportFormat m_format;
};

// One row that covers the kinds of value the expressions meet: an amount, a Greek name, a date
// stored as text with its time, a null and a quantity with three decimals.
ReportData sampleData()
{
    ReportData data;
    ReportDataSet& h = data.add(ReportDataSet(QStringLiteral("InvoiceHeader"),
                                              {QStringLiteral("Amount"), QStringLiteral("CustName"),
                                               QStringLiteral("InvDate"), QStringLiteral("Remarks"),
                                               QStringLiteral("Qty")}));
    h.addRow({1234.5, QStringLiteral("Παπαδόπουλος Α.Ε."), QStringLiteral("2024-05-10 00:00:00.000"), QVariant(), 0.125});
    data.setVariable(QStringLiteral("prnInvTime"), 1);
    return data;
}

// An expression and what it prints in the Greek and in the English format, all in UTF-8.
struct ExpressionCase {
    const char* text;
    const char* greek;
    const char* english;
};

TEST(ReportExpressionTest, ValuesPrintAsTheDocumentShowsThem)
{
    // Some rows hold a rule. Money rounds halves away from zero (-1.005 gives -1,01) and a result
    // that rounds to zero loses its minus. Price shows two to four decimals: 12.3000 gives 12,30
    // and 0.12345 gives 0,1235. A null and a division by zero print nothing. Upper drops the
    // accents but keeps the dialytika of ΠΡΟΪΟΝΤΩΝ. A doubled "[" prints one bracket and starts no
    // expression. The sum is 1234.5 * 2 - 2 - 1 = 2466.
    const ExpressionCase cases[] = {
        {"[Money(InvoiceHeader.Amount)]", "1.234,50", "1,234.50"},
        {"[Money(-1.005)]", "-1,01", "-1.01"},
        {"[Money(-0.001)]", "0,00", "0.00"},
        {"[Money(InvoiceHeader.Remarks)]", "", ""},
        {"[Qty(2)]", "2,00", "2.00"},
        {"[Qty(InvoiceHeader.Qty)]", "0,125", "0.125"},
        {"[Price(1.859)]", "1,859", "1.859"},
        {"[Price(2.5)]", "2,50", "2.50"},
        {"[Price(1234.5678)]", "1.234,5678", "1,234.5678"},
        {"[Price(0.12345)]", "0,1235", "0.1235"},
        {"[Price(12.3000)]", "12,30", "12.30"},
        {"[Percent(24)]", "24%", "24%"},
        {"[Percent(6.5)]", "6,50%", "6.50%"},
        {"[Number(1234567.891, 3)]", "1.234.567,891", "1,234,567.891"},
        {"[Date(InvoiceHeader.InvDate)]", "10/05/2024", "10/05/2024"},
        {"Πελάτης: [InvoiceHeader.CustName]", "Πελάτης: Παπαδόπουλος Α.Ε.", "Πελάτης: Παπαδόπουλος Α.Ε."},
        {"[IIf(InvoiceHeader.Amount > 1000, 'μεγάλο', 'μικρό')]", "μεγάλο", "μεγάλο"},
        {"[IIf(prnInvTime = 1 and not IsEmpty(InvoiceHeader.CustName), 'ναι', 'όχι')]", "ναι", "ναι"},
        {"[IIf(IsEmpty(InvoiceHeader.Remarks) or 1 = 2, 'κενό', 'γεμάτο')]", "κενό", "κενό"},
        {"[Coalesce(InvoiceHeader.Remarks, 'χωρίς')]", "χωρίς", "χωρίς"},
        {"[Upper('αβγ') & '-' & Trim('  x ')]", "ΑΒΓ-x", "ΑΒΓ-x"},
        {"[Upper('Τιμολόγιο Πώλησης Προϊόντων')]", "ΤΙΜΟΛΟΓΙΟ ΠΩΛΗΣΗΣ ΠΡΟΪΟΝΤΩΝ", "ΤΙΜΟΛΟΓΙΟ ΠΩΛΗΣΗΣ ΠΡΟΪΟΝΤΩΝ"},
        {"[Money(InvoiceHeader.Amount * 2 - 4 / 2 + -1)]", "2.466,00", "2,466.00"},
        {"[Money(1 / 0)]", "", ""},
        {"[[κείμενο]", "[κείμενο]", "[κείμενο]"},
        {"[IIf('abc' < 'abd', 1, 0)]", "1", "1"},
    };
    const ReportData data = sampleData();
    for (const auto& c : cases) {
        // Parsed once and evaluated in both formats: the language belongs to the scope, not to the
        // parsed text.
        const ReportText t = ReportText::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(t.evaluate(FixedScope(data)), QString::fromUtf8(c.greek)) << c.text;
        EXPECT_EQ(t.evaluate(FixedScope(data, true)), QString::fromUtf8(c.english)) << c.text;
    }
}

TEST(ReportExpressionTest, TemplateMistakesAreNamed)
{
    // In turn: a call left open, an unknown function, an argument too many, a missing operand, a
    // string left open and a sign that is no operator. Parsing alone must refuse them, before
    // there is any data.
    for (const char* bad : {"[Money(1]", "[Unknown(1)]", "[Money(1, 2)]", "[1 +]", "['open]", "[a $ b]"})
        EXPECT_THROW(ReportText::parse(QString::fromUtf8(bad)), Error) << bad;
    const ReportData data = sampleData();
    try {
        // The text is well formed and parse is given no data, so a wrong field name can only show
        // when the value is read. The message has to carry the name, for whoever mends the
        // template.
        ReportText::parse(QStringLiteral("[InvoiceHeader.NoSuchField]")).evaluate(FixedScope(data));
        FAIL() << "an unknown field was read";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("NoSuchField")));
    }
}

// A small page: a 10 mm page header, 8 mm footer, a data band with a repeated
// column header, and a summary.
const char* kPagedTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="paged" size="8">
  <page width="100" height="80" left="5" top="5" right="5" bottom="5"/>
  <pageHeader height="10">
    <text name="Title" x="0" y="0" w="90" h="6" bold="true">[Doc.Title]</text>
  </pageHeader>
  <data dataset="Lines">
    <header height="6"><text name="ColDesc" x="0" y="0" w="60" h="6">Περιγραφή</text></header>
    <row height="5">
      <text name="Desc" x="0" y="0" w="60" h="5" grow="true">[Line]. [Lines.Desc]</text>
      <text name="Amount" x="60" y="0" w="30" h="5" align="right" fit="true" frame="lr">[Money(Lines.Amount)]</text>
    </row>
  </data>
  <band height="12"><text name="Total" x="0" y="0" w="90" h="6">Σύνολο [Money(Doc.Total)]</text></band>
  <pageFooter height="8">
    <text name="PageNo" x="0" y="2" w="90" h="5" align="right" visible="Pages &gt; 1">Σελίδα [Page] από [Pages]</text>
  </pageFooter>
</report>)";

// Rows of 10.0 each, so the total is ten times their number: 20 rows give 200,00. A long text,
// when given, replaces the first description only; the other rows stay one line high for
// comparison.
ReportData pagedData(int lines, const QString& longText = {})
{
    ReportData data;
    data.add(ReportDataSet(QStringLiteral("Doc"), {QStringLiteral("Title"), QStringLiteral("Total")}))
        .addRow({QStringLiteral("ΤΙΜΟΛΟΓΙΟ"), lines * 10.0});
    ReportDataSet& l = data.add(ReportDataSet(QStringLiteral("Lines"), {QStringLiteral("Desc"), QStringLiteral("Amount")}));
    for (int i = 0; i < lines; ++i)
        l.addRow({i == 0 && !longText.isEmpty() ? longText : QStringLiteral("Είδος %1").arg(i + 1), 10.0});
    return data;
}

// A street prints with its number after it, once: a street typed with its
// number as its last word keeps it so; either alone when the other is empty;
// a row without a number keeps its street as stored, and the number field of
// a row printed so is left empty.
TEST(PrintedAddressTest, AStreetPrintsWithItsNumber)
{
    // The street and the number as stored, then the street as it must print. Spaces around either
    // are dropped, those inside are kept, and a street that holds its number keeps its own
    // spelling: "12α" stays so beside "12Α".
    const struct {
        const char* street;
        const char* number;
        const char* printed;
    } cases[] = {
        {"Λαγκαδά", "12", "Λαγκαδά 12"},  {" Λαγκαδά ", " 12Α ", "Λαγκαδά 12Α"}, {"Λαγκαδά", "", "Λαγκαδά"},
        {"Λαγκαδά", "  ", "Λαγκαδά"},     {"", "12", "12"},                       {"", "", ""},
        // typed with its number
        {"Λαγκαδά 12", "12", "Λαγκαδά 12"}, {"Λαγκαδά 12α", "12Α", "Λαγκαδά 12α"},
        {"Λαγκαδά  12 ", " 12", "Λαγκαδά  12"}, {"Λαγκαδά αρ.12", "12", "Λαγκαδά αρ.12"},
        {"Λαγκαδά,12", "12", "Λαγκαδά,12"}, {"Λαγκαδά 4  Α", "4 Α", "Λαγκαδά 4  Α"}, {"12", "12", "12"},
        // another number, or the number inside a word or before the street
        {"Λαγκαδά 112", "12", "Λαγκαδά 112 12"}, {"Λαγκαδά 10-12", "12", "Λαγκαδά 10-12 12"},
        {"Λαγκαδά 12Α", "12", "Λαγκαδά 12Α 12"}, {"25ης Μαρτίου", "25", "25ης Μαρτίου 25"},
        {"Λαγκαδά 12", "14", "Λαγκαδά 12 14"},   {"Λαγκαδά 4Α", "4 Α", "Λαγκαδά 4Α 4 Α"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StreetWithNumber(QString::fromUtf8(c.street), QString::fromUtf8(c.number)), QString::fromUtf8(c.printed))
            << c.street << "|" << c.number;

    // The four rows take the ways a card may be filled: both fields, neither, the street alone,
    // and a street that already ends with its number.
    ReportDataSet set(QStringLiteral("Customer"), {QStringLiteral("Address"), QStringLiteral("StreetNumber")});
    set.addRow({QStringLiteral("Λαγκαδά"), QStringLiteral("12")});
    set.addRow({QVariant(), QVariant()});
    set.addRow({QStringLiteral("Εγνατίας"), QVariant()});
    set.addRow({QStringLiteral("Τσιμισκή 5"), QStringLiteral("5")});
    // The names are given in another case than the columns have, so the lookup must ignore case.
    PrintStreetsWithNumbers(set, QStringLiteral("address"), QStringLiteral("STREETNUMBER"));
    EXPECT_EQ(set.value(0, QStringLiteral("Address")).toString(), QStringLiteral("Λαγκαδά 12"));
    // A null street stays null and does not become an empty text.
    EXPECT_TRUE(set.value(1, QStringLiteral("Address")).isNull());
    EXPECT_EQ(set.value(2, QStringLiteral("Address")).toString(), QStringLiteral("Εγνατίας"));
    EXPECT_EQ(set.value(3, QStringLiteral("Address")).toString(), QStringLiteral("Τσιμισκή 5"));
    // A form that prints the street and the number beside it prints the number once.
    for (int row = 0; row < set.rowCount(); ++row)
        EXPECT_TRUE(set.value(row, QStringLiteral("StreetNumber")).toString().isEmpty()) << row;
    // A column the set does not have raises, even though the other one exists.
    EXPECT_THROW(PrintStreetsWithNumbers(set, QStringLiteral("Street"), QStringLiteral("StreetNumber")), Error);
}

// Over random streets and numbers as cards hold them (words of letters and
// digits apart by spaces, commas or full stops; numbers with a letter, a
// range, a word after a space; either case; spaces around): the printed
// street is the street as typed, with the number after it unless the street
// ends with it as its last word (after a space, comma or full stop, its
// words apart by any spaces, letters in either case); printing it again
// changes nothing, and it always ends with the number.
TEST(PrintedAddressTest, EveryStreetPrintsItsNumberOnce)
{
    // A fixed seed repeats the same draws on every run, so a failure can be met again.
    std::mt19937 draw(20261216);
    const auto pick = [&](const QStringList& from) { return from[int(draw() % unsigned(from.size()))]; };
    // Chosen to come close to the numbers below without always being them: "112" ends in the
    // digits of "12", "12Α" begins with them, and "25ης" is a word with digits of its own.
    const QStringList words = {QStringLiteral("Λαγκαδά"), QStringLiteral("Εγνατίας"), QStringLiteral("αρ"),
                               QStringLiteral("Οδός"), QStringLiteral("25ης"), QStringLiteral("Main"),
                               QStringLiteral("Α"), QStringLiteral("β"), QStringLiteral("4"), QStringLiteral("12"),
                               QStringLiteral("112"), QStringLiteral("12Α"), QStringLiteral("10-12")};
    const QStringList numbers = {QStringLiteral("4"), QStringLiteral("12"), QStringLiteral("12α"), QStringLiteral("12Α"),
                                 QStringLiteral("10-12"), QStringLiteral("4 Α"), QStringLiteral("4  β"),
                                 QStringLiteral("112")};
    const QStringList between = {QStringLiteral(" "), QStringLiteral("  "), QStringLiteral(", "), QStringLiteral(","),
                                 QStringLiteral("."), QStringLiteral(". ")};
    const QStringList around = {QString(), QStringLiteral(" "), QStringLiteral("  ")};
    for (int i = 0; i < 10000; ++i) {
        QString street = pick(around);
        // None to three words. The first has no separator before it, so with no words and no
        // number the street is only the spaces around it.
        const int count = int(draw() % 4);
        for (int w = 0; w < count; ++w)
            street += (w ? pick(between) : QString()) + pick(words);
        // Half of the streets end with a number, drawn apart from the one in the number field, so
        // the two agree in some rounds and differ in others.
        if (draw() % 2)
            street += (count ? pick(between) : QString()) + pick(numbers);
        street += pick(around);
        // About one number in eight is blank, at times with spaces only.
        const QString number = pick(around) + (draw() % 8 ? pick(numbers) : QString()) + pick(around);

        // From here the expected answer is worked out a second way, with a regular expression, to
        // check the program's functions against a rule written independently.
        const QString s = street.trimmed();
        const QString n = number.trimmed();
        QStringList nWords = n.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // Escaped, so that the hyphen of "10-12" and the like are taken as they stand.
        for (QString& w : nWords)
            w = QRegularExpression::escape(w);
        // The number must be the street's end and begin a word. For "12" this accepts "Λαγκαδά,12"
        // and refuses "Λαγκαδά 112". The parts of "4  β" may stand apart by any run of spaces.
        const QRegularExpression endsWithIt(QStringLiteral("(^|[\\s,.])") + nWords.join(QStringLiteral("\\s+"))
                                                + QStringLiteral("$"),
                                            QRegularExpression::CaseInsensitiveOption);
        // An empty number counts as held, so nothing is added for it. It is asked first because
        // the pattern has no words to look for then.
        const bool holds = n.isEmpty() || endsWithIt.match(s).hasMatch();
        // Three cases: no street prints the number alone, a street that holds the number prints as
        // typed, and any other gets the number after one space.
        const QString expected = s.isEmpty() ? n : holds ? s : s + QLatin1Char(' ') + n;

        const QString printed = StreetWithNumber(street, number);
        ASSERT_EQ(printed, expected) << street.toStdString() << "|" << number.toStdString();
        ASSERT_EQ(StreetHoldsNumber(street, number), holds) << street.toStdString() << "|" << number.toStdString();
        // Printing the result once more must change nothing, or an address that passes through
        // twice would end in "12 12".
        ASSERT_EQ(StreetWithNumber(printed, number), printed) << street.toStdString() << "|" << number.toStdString();
        ASSERT_TRUE(StreetHoldsNumber(printed, number)) << street.toStdString() << "|" << number.toStdString();
    }
}

TEST(ReportLayoutTest, RowsContinueUnderTheirHeaderAndTheTotalPrintsOnceOnTheLastPage)
{
    // Twenty rows at nine a page fall as 9, 9 and 2. The last page then has room for the total: 6
    // + 10 + 12 = 28 of its 52 mm.
    const ReportTemplate t = ReportTemplate::fromXml(kPagedTemplate, QStringLiteral("paged"));
    const PreparedReport r = PrepareReport(t, pagedData(20), ReportFormat{});
    // Room for rows: 80 - 5 - 5 - 10 - 8 = 52 mm: a 6 mm header and 9 rows of 5 mm a page.
    ASSERT_EQ(r.pages.size(), 3u);
    // Once a page: the column header comes again wherever the rows go on, and the page header on
    // every page.
    EXPECT_EQ(r.itemsNamed(QStringLiteral("ColDesc")).size(), 3u);
    EXPECT_EQ(r.itemsNamed(QStringLiteral("Title")).size(), 3u);
    const auto rows = r.itemsNamed(QStringLiteral("Desc"));
    ASSERT_EQ(rows.size(), 20u);
    // The number in front of each description comes from [Line], which must run on across the
    // pages and not start again at 1.
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(rows[size_t(i)]->text(), QStringLiteral("%1. Είδος %1").arg(i + 1));
    // The texts of a page come in the order they are drawn, from the top down.
    EXPECT_EQ(r.pageTexts(0).mid(0, 3), (QStringList{QStringLiteral("ΤΙΜΟΛΟΓΙΟ"), QStringLiteral("Περιγραφή"), QStringLiteral("1. Είδος 1")}));
    // The first row of the second page, after the nine that fill the first.
    EXPECT_TRUE(r.pageTexts(1).contains(QStringLiteral("10. Είδος 10")));
    const auto total = r.itemsNamed(QStringLiteral("Total"));
    ASSERT_EQ(total.size(), 1u);
    EXPECT_EQ(total[0]->text(), QStringLiteral("Σύνολο 200,00"));
    EXPECT_TRUE(r.pageTexts(2).contains(QStringLiteral("Σύνολο 200,00")));
    const auto pageNumbers = r.itemsNamed(QStringLiteral("PageNo"));
    ASSERT_EQ(pageNumbers.size(), 3u);
    EXPECT_EQ(pageNumbers[2]->text(), QStringLiteral("Σελίδα 3 από 3"));
    // The footer hangs from the bottom margin, not from the last row: 80 - 5 - 8 puts its top at
    // 67 mm, and the text stands 2 mm lower.
    EXPECT_DOUBLE_EQ(pageNumbers[0]->rect.top(), 80 - 5 - 8 + 2);
    // 75 mm is the page's height less its bottom margin. The footer may reach it and nothing may
    // pass it; the small allowance is for rounding.
    for (const PreparedPage& p : r.pages)
        for (const PreparedItem& i : p.items)
            EXPECT_LE(i.rect.bottom(), 75.0 + 1e-6) << i.text().toStdString();
}

TEST(ReportLayoutTest, OnePageShowsNoPageNumberAndALongTextGrowsItsRow)
{
    const ReportTemplate t = ReportTemplate::fromXml(kPagedTemplate, QStringLiteral("paged"));
    const QString longText = QStringLiteral("Πολύ μεγάλη περιγραφή είδους που δεν χωρά σε μία γραμμή και συνεχίζει");
    const PreparedReport r = PrepareReport(t, pagedData(2, longText), ReportFormat{});
    ASSERT_EQ(r.pages.size(), 1u);
    // The number is visible only when Pages > 1. A hidden text leaves no item at all, rather than
    // an empty one.
    EXPECT_TRUE(r.itemsNamed(QStringLiteral("PageNo")).empty());
    const auto desc = r.itemsNamed(QStringLiteral("Desc"));
    const auto amount = r.itemsNamed(QStringLiteral("Amount"));
    // Stops the test here if the text did not wrap, since the checks that follow would say nothing
    // about growing.
    ASSERT_GE(desc[0]->lines.size(), 2);
    // Wrapping breaks at spaces and loses no word: the lines joined by spaces give the text back.
    EXPECT_EQ(desc[0]->lines.join(QLatin1Char(' ')), QStringLiteral("1. ") + longText);
    // The amount cell is as tall as the grown row, and the next row starts below it.
    EXPECT_DOUBLE_EQ(amount[0]->rect.height(), desc[0]->rect.height());
    EXPECT_GT(desc[0]->rect.height(), 5.0);
    // Both start at the top of their row (y is 0), so the second must begin exactly where the
    // grown first one ends.
    EXPECT_DOUBLE_EQ(desc[1]->rect.top(), desc[0]->rect.bottom());
}

TEST(ReportLayoutTest, RowsGrowWithEveryWrappedTextEvenWithoutGrowAndNothingOverlaps)
{
    // A row as templates kept from before wrote it: its cells only fit the row.
    const char* xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="list" size="8">
  <page width="100" height="80" left="5" top="5" right="5" bottom="5"/>
  <data dataset="Lines">
    <row height="5">
      <text name="Desc" x="0" y="0.4" w="30" h="4.6" fit="true" frame="b">[Lines.Desc]</text>
      <text name="Code" x="30" y="0.4" w="20" h="4.6" wrap="false" fit="true">[Lines.Desc]</text>
      <text name="Amount" x="50" y="0.4" w="40" h="4.6" align="right" fit="true" frame="b">[Money(Lines.Amount)]</text>
    </row>
  </data>
</report>)";
    const ReportTemplate t = ReportTemplate::fromXml(xml, QStringLiteral("list"));
    const QString longName = QStringLiteral("ΕΜΠΟΡΙΚΗ ΚΑΙ ΒΙΟΜΗΧΑΝΙΚΗ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΔΟΜΙΚΩΝ ΥΛΙΚΩΝ");
    // Only the first row gets the long name, so the other two show what an ungrown row looks like.
    const PreparedReport r = PrepareReport(t, pagedData(3, longName), ReportFormat{});
    const auto desc = r.itemsNamed(QStringLiteral("Desc"));
    const auto code = r.itemsNamed(QStringLiteral("Code"));
    const auto amount = r.itemsNamed(QStringLiteral("Amount"));
    ASSERT_EQ(desc.size(), 3u);
    ASSERT_GE(desc[0]->lines.size(), 3);
    EXPECT_EQ(desc[0]->lines.join(QLatin1Char(' ')), longName);
    EXPECT_EQ(code[0]->lines.size(), 1); // a text that must not wrap stays on its line
    // Both cells draw their bottom edge, so they must end level for the rule under the row to be
    // one line.
    EXPECT_DOUBLE_EQ(amount[0]->rect.bottom(), desc[0]->rect.bottom());
    // The cells start 0.4 mm below the top of their row; taking that off gives the second row's
    // top, which is where the first row ends.
    EXPECT_DOUBLE_EQ(desc[1]->rect.top() - 0.4, desc[0]->rect.bottom());
    EXPECT_DOUBLE_EQ(desc[1]->rect.height(), 4.6); // a short name keeps the row's height
    EXPECT_EQ(test::OverlappingTexts(r), QStringList{}) << "rows run into each other";
}

// A page header with the issuer's name beside a boxed title, and a band of
// two framed boxes side by side (labels and values), a line under them.
const char* kBoxesTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="boxes" size="8">
  <page width="210" height="297" left="10" top="10" right="10" bottom="10"/>
  <pageHeader height="20">
    <text name="Issuer" x="0" y="0" w="100" h="6" size="11" bold="true" shrink="8">[Doc.Issuer]</text>
    <text name="IssuerJob" x="0" y="6" w="100" h="4" grow="true">[Doc.Job]</text>
    <rect name="TitleBox" x="130" y="0" w="60" h="12"/>
    <text name="Title" x="130" y="1" w="60" h="5" align="center">ΤΙΜΟΛΟΓΙΟ</text>
    <line name="HeaderRule" x1="0" y1="18" x2="190" y2="18"/>
  </pageHeader>
  <band height="24">
    <rect name="LeftBox" x="0" y="0" w="100" h="22" fit="true"/>
    <text name="NameLabel" x="0" y="2" w="22" h="4">Επωνυμία</text>
    <text name="Name" x="22" y="2" w="78" h="4" bold="true" shrink="6.5">[Doc.Name]</text>
    <text name="JobLabel" x="0" y="7" w="22" h="4">Επάγγελμα</text>
    <text name="Job" x="22" y="7" w="78" h="4" grow="true">[Doc.Job]</text>
    <rect name="RightBox" x="104" y="0" w="86" h="22" fit="true"/>
    <text name="Payment" x="104" y="2" w="86" h="4">Τρόπος πληρωμής: Μετρητά</text>
    <text name="Purpose" x="104" y="7" w="86" h="4">Σκοπός διακίνησης: Πώληση</text>
    <line name="Rule" x1="0" y1="23" x2="190" y2="23"/>
  </band>
  <band height="6"><text name="After" x="0" y="0" w="190" h="5">Περιγραφή</text></band>
</report>)";

// One row for the boxes template. The job is printed twice, under the issuer and in the left box,
// so a long one grows both places.
ReportData boxesData(const QString& name, const QString& job, const QString& issuer = QStringLiteral("Εκδότης Α.Ε."))
{
    ReportData data;
    data.add(ReportDataSet(QStringLiteral("Doc"), {QStringLiteral("Issuer"), QStringLiteral("Name"), QStringLiteral("Job")}))
        .addRow({issuer, name, job});
    return data;
}

// The item a template object gave, for objects that print once. A second item under the same name
// fails the test. The reference leads into the report, which must be kept while it is used.
const PreparedItem& only(const PreparedReport& r, const char* name)
{
    const auto items = r.itemsNamed(QString::fromLatin1(name));
    EXPECT_EQ(items.size(), 1u) << name;
    return *items.front();
}

// A name too long for its box first takes a smaller size, down to its floor,
// and then wraps: its box and its band grow, the rows under it in its framed
// box move down with it, the box beside it stays where it is and both boxes
// end level; whatever follows starts below. A name that fits keeps its size.
TEST(ReportLayoutTest, ALongTextShrinksToItsFloorThenWrapsAndPushesDownWhatStandsBelowIt)
{
    const ReportTemplate t = ReportTemplate::fromXml(kBoxesTemplate, QStringLiteral("boxes"));
    const PreparedReport plain = PrepareReport(t, boxesData(QStringLiteral("Παπαδόπουλος Α.Ε."), QStringLiteral("Εμπόριο")),
                                               ReportFormat{});
    // The plain report sets the measure for the others: with short texts nothing shrinks or grows,
    // and the template's own figures hold.
    EXPECT_DOUBLE_EQ(only(plain, "Name").fontSize, 8);
    EXPECT_EQ(only(plain, "Name").lines.size(), 1);
    EXPECT_DOUBLE_EQ(only(plain, "LeftBox").rect.height(), 22);
    // Top margin, page header and first band: the second band starts at 54 mm.
    EXPECT_DOUBLE_EQ(only(plain, "After").rect.top(), 10 + 20 + 24);

    // A little too long at 8 points: one line at a smaller size.
    const QString longer = QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε. Αθήνα");
    const PreparedReport smaller = PrepareReport(t, boxesData(longer, QStringLiteral("Εμπόριο")), ReportFormat{});
    // Smaller than the template's 8 points but not under the floor of 6.5, and still on one line:
    // shrinking is tried before wrapping.
    EXPECT_LT(only(smaller, "Name").fontSize, 8);
    EXPECT_GE(only(smaller, "Name").fontSize, 6.5);
    EXPECT_EQ(only(smaller, "Name").lines, QStringList{longer});

    QString name = QStringLiteral("ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ ΕΜΠΟΡΙΑΣ ΔΙΑΝΟΜΗΣ ΚΑΙ ΣΥΝΤΗΡΗΣΗΣ ΗΛΕΚΤΡΟΛΟΓΙΚΟΥ ΚΑΙ ΗΛΕΚΤΡΟΝΙΚΟΥ ΕΞΟΠΛΙΣΜΟΥ "
                                  "ΒΟΡΕΙΟΥ ΕΛΛΑΔΟΣ ΚΑΙ ΝΗΣΩΝ ΑΙΓΑΙΟΥ ΜΕ ΕΔΡΑ ΤΗ ΘΕΣΣΑΛΟΝΙΚΗ Α.Ε.");
    const QString job = QStringLiteral("Χονδρικό και λιανικό εμπόριο ηλεκτρικών συσκευών, ηλεκτρονικών υπολογιστών, "
                                       "περιφερειακών μονάδων και λογισμικού, τεχνική υποστήριξη και επισκευές");
    // The long name is used for the issuer as well, so the page header and the band are put to the
    // test together.
    const PreparedReport r = PrepareReport(t, boxesData(name, job, name), ReportFormat{});
    ASSERT_EQ(r.pages.size(), 1u);
    const PreparedItem& n = only(r, "Name");
    // Wrapped text stays at the floor size; it does not go back to 8 points once it has several
    // lines.
    EXPECT_DOUBLE_EQ(n.fontSize, 6.5);
    ASSERT_GE(n.lines.size(), 2);
    EXPECT_EQ(n.lines.join(QLatin1Char(' ')), name);
    // The rows of the left box follow the name down, labels with their values.
    const double bandTop = only(r, "LeftBox").rect.top();
    // The name starts 2 mm into the band and is 4 mm high, so by the template it ends at bandTop +
    // 6. What goes beyond that is how far the rows below it must move.
    const double grown = n.rect.bottom() - (bandTop + 6);
    EXPECT_GT(grown, 0);
    // By the template the job stands at 7 mm, so it moves by the growth and keeps its 1 mm
    // distance from the name.
    EXPECT_DOUBLE_EQ(only(r, "Job").rect.top(), bandTop + 7 + grown);
    // The label did not grow itself, yet it has to move along to stay beside its value.
    EXPECT_DOUBLE_EQ(only(r, "JobLabel").rect.top(), only(r, "Job").rect.top());
    // The right box's rows stay; both boxes end level, below everything in them.
    EXPECT_DOUBLE_EQ(only(r, "Purpose").rect.top(), bandTop + 7);
    // Only the left box has longer content; the right one is stretched to match it, while its
    // texts stay where they were.
    EXPECT_DOUBLE_EQ(only(r, "LeftBox").rect.bottom(), only(r, "RightBox").rect.bottom());
    EXPECT_GE(only(r, "LeftBox").rect.bottom(), only(r, "Job").rect.bottom());
    // The rule crosses the whole width, so it has to clear both boxes, and the next band has to
    // clear the rule.
    EXPECT_GT(only(r, "Rule").rect.top(), only(r, "LeftBox").rect.bottom());
    EXPECT_GT(only(r, "After").rect.top(), only(r, "Rule").rect.top());
    // The issuer's name shrinks and wraps in the page header, which takes the
    // room it needs: its activity and rule move down, the title box beside it stays.
    const PreparedItem& issuer = only(r, "Issuer");
    // The issuer starts at 11 points and its floor is 8, so this is the smallest it may take
    // before it wraps.
    EXPECT_DOUBLE_EQ(issuer.fontSize, 8);
    EXPECT_GE(issuer.lines.size(), 2);
    EXPECT_GE(only(r, "IssuerJob").rect.top(), issuer.rect.bottom());
    EXPECT_GE(only(r, "HeaderRule").rect.top(), only(r, "IssuerJob").rect.bottom());
    // The title box begins at the top margin and, without fit, keeps its own 12 mm although the
    // header around it grows.
    EXPECT_DOUBLE_EQ(only(r, "TitleBox").rect.top(), 10);
    EXPECT_DOUBLE_EQ(only(r, "TitleBox").rect.height(), 12);
    // The band starts under the header as it has grown, not at the 30 mm the template would give.
    EXPECT_GE(only(r, "LeftBox").rect.top(), only(r, "HeaderRule").rect.top());
    EXPECT_EQ(test::OverlappingTexts(r), QStringList{});
}

// A page height of 0 makes the paper a roll: rows do not break to a new page, and the length is
// worked out from what is printed.
TEST(ReportLayoutTest, ARollIsOnePageAsLongAsItsContent)
{
    QByteArray xml(kPagedTemplate);
    // Changes the page measures in the shared template, so this text must match the page tag there
    // letter for letter.
    xml.replace("width=\"100\" height=\"80\"", "width=\"80\" height=\"0\"");
    const PreparedReport r = PrepareReport(ReportTemplate::fromXml(xml, QStringLiteral("roll")), pagedData(40), ReportFormat{});
    ASSERT_EQ(r.pages.size(), 1u);
    // 5 top, 10 header, 6 column header, 40 rows of 5, 12 total, 8 footer, 5 bottom.
    EXPECT_DOUBLE_EQ(r.pages[0].size.height(), 5 + 10 + 6 + 200 + 12 + 8 + 5);
    // With a single page there is nowhere to repeat the column header, even over 40 rows.
    EXPECT_EQ(r.itemsNamed(QStringLiteral("ColDesc")).size(), 1u);
}

TEST(ReportLayoutTest, TheProgramChangesNamedObjects)
{
    // Not const: the changes are made in this loaded template, before the report is prepared from
    // it.
    ReportTemplate t = ReportTemplate::fromXml(kPagedTemplate, QStringLiteral("paged"));
    EXPECT_EQ(t.findObject(QStringLiteral("nosuch")), nullptr);
    // The object is called Title in the template, so names are found in either case. Brackets in a
    // literal text print as they are and are not read as an expression.
    t.findObject(QStringLiteral("title"))->setLiteralText(QStringLiteral("[ΑΝΤΙΓΡΑΦΟ]"));
    // Replaces the whole text of the object, its "Σύνολο" as well, with the value of the field.
    t.findObject(QStringLiteral("Total"))->bindField(QStringLiteral("Doc"), QStringLiteral("Title"));
    t.findObject(QStringLiteral("ColDesc"))->hidden = true;
    const PreparedReport r = PrepareReport(t, pagedData(1), ReportFormat{});
    EXPECT_EQ(r.itemsNamed(QStringLiteral("Title"))[0]->text(), QStringLiteral("[ΑΝΤΙΓΡΑΦΟ]"));
    EXPECT_EQ(r.itemsNamed(QStringLiteral("Total"))[0]->text(), QStringLiteral("ΤΙΜΟΛΟΓΙΟ"));
    // A hidden object gives no item, like one whose visible condition fails.
    EXPECT_TRUE(r.itemsNamed(QStringLiteral("ColDesc")).empty());
}

const char* kQrTemplate = R"(<report name="qr">
  <page width="80" height="80" left="5" top="5" right="5" bottom="5"/>
  <band height="40"><qr name="qrCodeUrl" x="10" y="5" w="30" h="30" data="[Doc.Url]"/>
    <text name="Mark" x="0" y="36" w="70" h="4">ΜΑΡΚ [Doc.Mark]</text></band>
</report>)";

TEST(ReportLayoutTest, TheQrCodeReadsBackAsItsAddressAndAnEmptyAddressDrawsNoCode)
{
    // Has percent signs, which must come back as they are: decoding or escaping them on the way
    // would change the address a phone opens.
    const QString url = QStringLiteral("https://mydataapidev.aade.gr/TimologioQR/QRInfo?q=abc%2Bdef%3D%3D");
    ReportData data;
    data.add(ReportDataSet(QStringLiteral("Doc"), {QStringLiteral("Url"), QStringLiteral("Mark")}))
        .addRow({url, QStringLiteral("400001234567890")});
    const ReportTemplate t = ReportTemplate::fromXml(kQrTemplate, QStringLiteral("qr"));
    const PreparedReport r = PrepareReport(t, data, ReportFormat{});
    const auto qr = r.itemsNamed(QStringLiteral("qrCodeUrl"));
    ASSERT_EQ(qr.size(), 1u);
    // Compares the matrix first and the picture after it, so a failure shows whether the encoding
    // or the drawing is at fault.
    EXPECT_EQ(qr[0]->qr, QrMatrix::encode(url));
    EXPECT_EQ(test::DecodeQrCodes(ReportPainter::renderPage(r.pages[0], 300)), QStringList{url});

    ReportData none;
    // A row with no values: both fields read as empty.
    none.add(ReportDataSet(QStringLiteral("Doc"), {QStringLiteral("Url"), QStringLiteral("Mark")})).addRow({});
    const PreparedReport blank = PrepareReport(t, none, ReportFormat{});
    // No item is made for an empty address, so the page has neither a code nor a blank one that a
    // scanner could pick up.
    EXPECT_TRUE(blank.itemsNamed(QStringLiteral("qrCodeUrl")).empty());
    EXPECT_TRUE(test::DecodeQrCodes(ReportPainter::renderPage(blank.pages[0], 300)).isEmpty());
}

TEST(ReportPdfTest, ThePdfHoldsThePagesAndTheirGreekText)
{
    // The folder and the file in it are removed when the test ends.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("paged.pdf"));
    const PreparedReport r = PrepareReport(ReportTemplate::fromXml(kPagedTemplate, QStringLiteral("paged")),
                                           pagedData(20), ReportFormat{});
    WriteReportPdf(r, file, PdfInfo{QStringLiteral("ΤΙΜ-1"), {}, {}, QStringLiteral("Παραστατικό")});
    // The same 20 rows that fill three pages in the layout test.
    EXPECT_EQ(test::PdfPageCount(file), 3);
    const QString text = test::PdfText(file);
    // Texts from the first and the last page, read back as Greek letters and not only drawn as
    // shapes.
    for (const char* expected : {"ΤΙΜΟΛΟΓΙΟ", "Περιγραφή", "1. Είδος 1", "20. Είδος 20", "Σύνολο 200,00", "Σελίδα 3 από 3"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
    // Neither the group nor others may read the file, as it holds a customer's details.
    EXPECT_EQ(QFile::permissions(file) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // The folder is not created on the way: a path that cannot be written raises, so the caller
    // learns that there is no PDF.
    EXPECT_THROW(WriteReportPdf(r, dir.filePath(QStringLiteral("missing/folder/x.pdf")), PdfInfo{}), Error);
}

TEST(ReportOutputTest, TwoCopiesOfAnA5PageShareOneA4Sheet)
{
    PreparedReport a5;
    // Half of an A4 sheet on its side: two pages of 148.5 mm fill its 297 mm, and the height of
    // 210 mm is the same.
    a5.pages.push_back(PreparedPage{QSizeF(148.5, 210), {}});
    PreparedItem item;
    item.rect = QRectF(10, 10, 20, 5);
    item.lines = {QStringLiteral("x")};
    a5.pages[0].items.push_back(item);
    const PreparedReport sheets = TwoPerSheet(a5, 2);
    ASSERT_EQ(sheets.pages.size(), 1u);
    EXPECT_EQ(sheets.pages[0].size, QSizeF(297, 210));
    ASSERT_EQ(sheets.pages[0].items.size(), 2u);
    // The second copy is the first moved right by one page width, from 10 to 158.5 mm.
    EXPECT_DOUBLE_EQ(sheets.pages[0].items[1].rect.left(), 10 + 148.5);
    // An odd number of copies takes one more sheet: two on the first and the third on the second.
    EXPECT_EQ(TwoPerSheet(a5, 3).pages.size(), 2u);
}

} // namespace
} // namespace qv
