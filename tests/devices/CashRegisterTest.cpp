/*
 * Checks the exact command lines that SaleLines builds from a receipt, and which addresses
 * StoredQrAddress keeps. No device takes part: a test fills a TCashierReceipt and compares the
 * strings that come back.
 */
#include "devices/TDatecsCashier.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

// Builds the smallest receipt the tests need, one line sold as 1.000 at 2.50 and payment type 1.
// Remarks left unset stay a null QVariant, which gives no comment line.
TCashierReceipt oneLine(const QString& description, QVariant remarks = {})
{
    TCashierReceipt r;
    r.lines.push_back({description, 1, 2.5, 0, 3});
    r.remarks = std::move(remarks);
    r.paymentType = 1;
    return r;
}

TEST(CashRegisterLines, DescriptionsAreCutIntoPiecesOfEighteen)
{
    // Pieces are joined by {n}, so 40 letters become 18 + 18 + 4. Replacing comes before cutting:
    // the bar turns into a slash, and CR and LF into a space each, so the first piece of the last
    // case, "ΚΑΦΕΣ/9.99  DOC_CA", is 18 characters long with the replacements counted.
    struct Case {
        QString description;
        QString line;
    } cases[] = {
        {"ΓΑΛΑ ΦΡΕΣΚΟ 1LT 3%", "S|ΓΑΛΑ ΦΡΕΣΚΟ 1LT 3%|1.000|2.50||3"},                 // 18: whole
        {"ΓΑΛΑ ΦΡΕΣΚΟ 1LT 3%Α", "S|ΓΑΛΑ ΦΡΕΣΚΟ 1LT 3%{n}Α|1.000|2.50||3"},           // 19
        {QString(40, QChar(u'Ω')), "S|" + QString(18, QChar(u'Ω')) + "{n}" + QString(18, QChar(u'Ω')) + "{n}ΩΩΩΩ|1.000|2.50||3"},
        // A field never starts another field, nor a line another command.
        {"ΚΑΦΕΣ|9.99\r\nDOC_CANCEL|1", "S|ΚΑΦΕΣ/9.99  DOC_CA{n}NCEL/1|1.000|2.50||3"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDatecsCashier::SaleLines(oneLine(c.description)).first(), c.line) << c.description.toStdString();
}

TEST(CashRegisterLines, RemarksBecomeOneCommentLineOfAtMostThreePieces)
{
    const QString a32(32, QLatin1Char('a'));
    const QString b32(32, QLatin1Char('b'));
    const QString c32(32, QLatin1Char('c'));
    // Unset remarks give no line, while an empty text gives one with three empty pieces. A piece
    // holds 32 characters, so 100 characters fill all three and the last four are dropped.
    struct Case {
        QVariant remarks;
        QStringList comment;
    } cases[] = {
        {QVariant(), {}},
        {QString(""), {"MCMT||||0"}},
        {a32, {"MCMT|" + a32 + "|||0"}},
        {a32 + "b", {"MCMT|" + a32 + "|b||0"}},
        {a32 + b32 + c32 + "dddd", {"MCMT|" + a32 + "|" + b32 + "|" + c32 + "|0"}},
        {"Παράδοση\r\nστο σπίτι", {"MCMT|Παράδοση  στο σπίτι|||0"}},
    };
    for (const Case& c : cases) {
        const QStringList lines = TDatecsCashier::SaleLines(oneLine(QStringLiteral("ΨΩΜΙ"), c.remarks));
        // Leaves out the sale line in front and the payment line at the end, so what remains is
        // the comment line or nothing.
        EXPECT_EQ(lines.mid(1, lines.size() - 2), c.comment) << c.remarks.toString().size();
        EXPECT_EQ(lines.last(), QStringLiteral("PAY||1"));
    }
}

TEST(CashRegisterLines, DiscountsAndChargesTakeTheirPlaces)
{
    TCashierReceipt r;
    // The line discount of 0.25 follows its own sale as a DA line, and a zero discount adds none.
    // The charge is sold after the goods with quantity 1, and the receipt's discount comes just
    // before the payment.
    r.lines.push_back({QStringLiteral("ΣΑΚΟΥΛΑ ΑΠΟΡΡΙΜΜΑΤΩΝ"), 2, 1.234, 0.25, 1});
    // As a double, 4.005 lies slightly below its written value, so plain formatting to two
    // decimals would give 4.00; the expected price is 4.01.
    r.lines.push_back({QStringLiteral("ΑΠΟΡΡΥΠΑΝΤΙΚΟ"), 1.5, 4.005, 0, 2});
    r.charges.push_back({QStringLiteral("ΠΕΡΙΒΑΛΛΟΝΤΙΚΟ ΤΕΛΟΣ ΠΛΑΣΤΙΚΗΣ ΣΑΚΟΥΛΑΣ"), 0.09, 5});
    r.discount = 1;
    r.paymentType = 2;
    EXPECT_EQ(TDatecsCashier::SaleLines(r),
              (QStringList{"S|ΣΑΚΟΥΛΑ ΑΠΟΡΡΙΜΜΑΤ{n}ΩΝ|2.000|1.23||1", "DA|0.25", "S|ΑΠΟΡΡΥΠΑΝΤΙΚΟ|1.500|4.01||2",
                           "S|ΠΕΡΙΒΑΛΛΟΝΤΙΚΟ ΤΕΛ{n}ΟΣ ΠΛΑΣΤΙΚΗΣ ΣΑΚΟΥ{n}ΛΑΣ|1.000|0.09||5", "TDA|1.00", "PAY||2"}));
}

TEST(CashRegisterLines, OnlyAnHttpAddressIsStoredAsTheReceiptsQrAddress)
{
    const QString good = QStringLiteral("https://receipts.example.gr/qr?z=37&r=1&sig=4F2A9C");
    // A refused address is stored as an empty string. Outer blanks are trimmed and the scheme may
    // be in capitals, which are kept, but a host is required. The long address has 19 + 290 = 309
    // characters and is refused.
    struct Case {
        QString address;
        QString stored;
    } cases[] = {
        {good, good},
        {"  " + good + "\t", good},
        {"http://192.0.2.7/q?x=1", "http://192.0.2.7/q?x=1"},
        {"HTTPS://RECEIPTS.EXAMPLE.GR/Q", "HTTPS://RECEIPTS.EXAMPLE.GR/Q"},
        {"javascript:alert(1)", ""},
        {"file:///etc/passwd", ""},
        {"https:///no-host", ""},
        {"https://example.gr/" + QString(290, QLatin1Char('a')), ""},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TDatecsCashier::StoredQrAddress(c.address), c.stored) << c.address.toStdString();
}

} // namespace
} // namespace qv::test
