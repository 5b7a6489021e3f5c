/*
 * Compares the text BuildSignatureMarks makes of a TMarkDocument with the whole text expected for
 * each of five devices. Each case takes a fresh sample(), changes the fields it is about and
 * compares the complete mark, so a moved separator fails it as surely as a wrong amount. A second
 * test gives documents that must be refused to the same devices and compares the message of the
 * error.
 */
#include "documents/SignatureMarks.h"
#include "shell/core/Errors.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// A document of 100.00 net and 24.00 VAT in category 1, number 57 of series
// "Α", type 173, issued on 10 May 2024 at 09:05.
TMarkDocument sample()
{
    TMarkDocument d;
    d.issuerAfm = QStringLiteral("094019245");
    d.vatNum = QStringLiteral("090000045");
    d.gsisSeriesCode = 173;
    d.invDate = QDateTime(QDate(2024, 5, 10), QTime(0, 0));
    // The time comes from here, since invDate holds midnight. Algobox expects both as
    // 100520240905, day first, and Synthex as 202405100905, year first; the marks of the other
    // three carry neither.
    d.invStTime = QDateTime(QDate(2024, 5, 10), QTime(9, 5));
    d.seriesSr = QStringLiteral("Α");
    d.invNum = 57;
    d.srSaleMv = 120;
    d.srValMv = 1;
    // Net and VAT without charges: a case that adds charges expects them on top, as in 124.00 +
    // 1234.50 = 1358.50.
    d.totAmount = 124;
    // Each row is the category, its net amount and its VAT.
    d.vat = {{1, 100, 24}};
    return d;
}

struct MarkCase {
    const char* name;
    TMarkDevice device;
    // Left empty when the sample is to be marked as it stands.
    std::function<void(TMarkDocument&)> change;
    const char* expected;
};

TEST(SignatureMarksTest, EachDeviceWritesItsLayout)
{
    // A negative srValMv turns the amounts negative in the Samtec mark, while the AFP mark stays
    // the same as for a sale.
    const auto credit = [](TMarkDocument& d) { d.srValMv = -1; };
    // The charges that count are 3 + 2 = 5.00, so both devices expect a total of -(124 + 5) =
    // -129.00. Algobox writes the charge itself with the sign, $-5.00, and Carat without it,
    // $5.00.
    const auto charges5 = [](TMarkDocument& d) {
        d.srValMv = -1;
        d.charges = {{0, 3}, {1, 2}, {2, 50}}; // type 2 is not a charge of the mark
    };
    // The amounts run as five net fields, four VAT fields and the total. Category 1 fills the
    // first net field and category 0 the fifth, which has no VAT field, so the exempt 80.00 stands
    // fifth. An unused field is 0.00 for Algobox, Carat and Samtec, 0 for AFP and empty for
    // Synthex. In the single analysis case the category 0 rows 40 and -3 leave -3.00 in that
    // field, beside a total of 37.00. A cancellation adds the cancelled document's type, number
    // and, when it has one, series to the series field: Α#173#56#Α.
    const MarkCase cases[] = {
        {"algobox", TMarkDevice::Algobox, {},
         "<!094019245;090000045;;173;100520240905;Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0!>"},
        {"carat", TMarkDevice::Carat, {},
         "<?!094019245;090000045;;;;;;;173;Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0!?>"},
        {"samtec", TMarkDevice::Samtec, {},
         "<=BEGIN=>094019245;090000045;;173;Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0;;;<=END=>"},
        {"afp", TMarkDevice::AfpSbox, {}, "<!173;57;Α;090000045;;100.00;0;0;0;0;24.00;0;0;0;124.00;;;;;;;>"},
        {"synthex", TMarkDevice::Synthex, {}, "094019245;090000045;;202405100905;173;Α;57;;;100.00;;;;;24.00;;;;124.00;0"},
        {"samtec credit", TMarkDevice::Samtec, credit,
         "<=BEGIN=>094019245;090000045;;173;Α;57;-100.00;0.00;0.00;0.00;0.00;-24.00;0.00;0.00;0.00;-124.00;0;;;<=END=>"},
        {"afp credit", TMarkDevice::AfpSbox, credit, "<!173;57;Α;090000045;;100.00;0;0;0;0;24.00;0;0;0;124.00;;;;;;;>"},
        {"afp category 4 not written", TMarkDevice::AfpSbox,
         [](TMarkDocument& d) { d.vat.push_back({4, 50, 8.5}); },
         "<!173;57;Α;090000045;;100.00;0;0;0;0;24.00;0;0;0;124.00;;;;;;;>"},
        {"afp e-mail mode", TMarkDevice::AfpSbox,
         [](TMarkDocument& d) { d.email = QStringLiteral("a@b.gr"); d.emailMode = true; },
         "<!173;57;Α;090000045;;100.00;0;0;0;0;24.00;0;0;0;124.00;;;;a@b.gr;;;>"},
        {"failed VAT number is left out", TMarkDevice::Samtec, [](TMarkDocument& d) { d.vatNum = QStringLiteral("123456789"); },
         "<=BEGIN=>094019245;;;173;Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0;;;<=END=>"},
        {"foreign VAT number as it stands", TMarkDevice::Samtec, [](TMarkDocument& d) { d.vatNum = QStringLiteral("DE811234567"); },
         "<=BEGIN=>094019245;DE811234567;;173;Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0;;;<=END=>"},
        {"algobox zero charges", TMarkDevice::Algobox, [](TMarkDocument& d) { d.charges = {{0, 0}}; },
         "<!094019245;090000045;;173;100520240905;Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0!>"},
        {"algobox credit charges", TMarkDevice::Algobox, charges5,
         "<!094019245;090000045;;173$-5.00;100520240905;Α;57;-100.00;0.00;0.00;0.00;0.00;-24.00;0.00;0.00;0.00;-129.00;0!>"},
        {"carat credit charges", TMarkDevice::Carat, charges5,
         "<?!094019245;090000045;;;;;;;173$5.00;Α;57;-100.00;0.00;0.00;0.00;0.00;-24.00;0.00;0.00;0.00;-129.00;0!?>"},
        {"samtec exemption and charges", TMarkDevice::Samtec,
         [](TMarkDocument& d) { d.exemptionNum = QStringLiteral("14"); d.charges = {{1, 1234.5}}; },
         "<=BEGIN=>094019245;090000045;;173;Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;1358.50;0;#14;$1234.50;<=END=>"},
        {"synthex groups thousands", TMarkDevice::Synthex, [](TMarkDocument& d) { d.vat = {{1, 1234.5, 296.28}}; d.totAmount = 1530.78; },
         "094019245;090000045;;202405100905;173;Α;57;;;1,234.50;;;;;296.28;;;;1,530.78;0"},
        {"algobox exemption", TMarkDevice::Algobox, [](TMarkDocument& d) { d.exemptionNum = QStringLiteral("14"); d.vat = {{0, 80, 0}}; d.totAmount = 80; },
         "<!094019245;090000045;;173#14;100520240905;Α;57;0.00;0.00;0.00;0.00;80.00;0.00;0.00;0.00;0.00;80.00;0!>"},
        {"single analysis by rate", TMarkDevice::Samtec, [](TMarkDocument& d) { d.lowVat = 2; d.vat = {{0, 40, 0}, {0, -3, 0}}; d.totAmount = 37; },
         "<=BEGIN=>094019245;090000045;;173;Α;57;0.00;0.00;0.00;0.00;-3.00;0.00;0.00;0.00;0.00;37.00;0;;;<=END=>"},
        {"zero total keeps the default", TMarkDevice::Carat, [](TMarkDocument& d) { d.totAmount = 0; d.vat.clear(); },
         "<?!094019245;090000045;;;;;;;173;Α;57;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0.00;0!?>"},
        {"cancellation with series", TMarkDevice::Samtec,
         [](TMarkDocument& d) { d.srSaleMv = 160; d.gsisSeriesCode = 215; d.cancelled = TMarkDocument::Cancelled{173, 56, QStringLiteral("Α")}; },
         "<=BEGIN=>094019245;090000045;;215;Α#173#56#Α;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0;;;<=END=>"},
        {"cancellation without series", TMarkDevice::Samtec,
         [](TMarkDocument& d) { d.srSaleMv = 160; d.gsisSeriesCode = 215; d.cancelled = TMarkDocument::Cancelled{173, 56, QVariant()}; },
         "<=BEGIN=>094019245;090000045;;215;Α#173#56;57;100.00;0.00;0.00;0.00;0.00;24.00;0.00;0.00;0.00;124.00;0;;;<=END=>"},
    };
    for (const MarkCase& c : cases) {
        TMarkDocument d = sample();
        // Calling an empty std::function would throw, so cases without a change skip it.
        if (c.change)
            c.change(d);
        // The expected texts hold a Greek series letter and are decoded as UTF-8 before they are
        // compared; the case's name tells which row failed.
        EXPECT_EQ(BuildSignatureMarks(c.device, d), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Runs each of the three faults through all five devices, so a check made for only some of the
// layouts would show.
TEST(SignatureMarksTest, RefusalsNameTheFault)
{
    // The first case has the srSaleMv of the cancellations above but no cancelled document; the
    // others have a null type code and the number 0.
    const struct {
        std::function<void(TMarkDocument&)> change;
        QString message;
    } cases[] = {
        {[](TMarkDocument& d) { d.srSaleMv = 160; }, marktexts::CancelledNotFound},
        {[](TMarkDocument& d) { d.gsisSeriesCode = QVariant(); }, marktexts::NoTaxDocumentType},
        {[](TMarkDocument& d) { d.invNum = 0; }, marktexts::WrongNumber},
    };
    for (const auto& c : cases) {
        TMarkDocument d = sample();
        c.change(d);
        for (TMarkDevice device : {TMarkDevice::AfpSbox, TMarkDevice::Samtec, TMarkDevice::Carat, TMarkDevice::Algobox,
                                   TMarkDevice::Synthex}) {
            try {
                BuildSignatureMarks(device, d);
                // Reached only when nothing was thrown; without it a mark built from a faulty
                // document would pass unnoticed.
                ADD_FAILURE() << c.message.toStdString();
            } catch (const Error& e) {
                EXPECT_EQ(e.message(), c.message);
            }
        }
    }
}

} // namespace
} // namespace qv
