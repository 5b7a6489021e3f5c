/*
 * Checks how TMyDataXMLParser turns myDATA replies into records, how TXMLHelper converts single
 * values, and how the records clear themselves and judge success. Most tests load an XML reply
 * from the test data folder, parse it and compare the records with literal values, so those files
 * and the expectations here must change together. Two kinds of bad input are kept apart: a value
 * that cannot be read becomes empty or zero and the rest is still read, while broken XML raises,
 * except when reading line items.
 */
#include "purchases/MyDataXmlParser.h"

#include <QFile>
#include <gtest/gtest.h>
#include <clocale>

namespace qv::purchases {
namespace {

// Decodes the file as UTF-8, which the Greek texts need. A file that cannot be opened throws, so
// the test fails there instead of parsing an empty string.
QString fixture(const char* name)
{
    // The folder macro must expand to a quoted string, because it is joined to "/replies/" as
    // adjacent literals when compiled.
    QFile f(QStringLiteral(QV_PURCHASES_TEST_DATA_DIR "/replies/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture");
    return QString::fromUtf8(f.readAll());
}

// GoogleTest builds a new fixture object for each test, so no test sees a parser that another has
// used.
class XmlReader : public ::testing::Test {
protected:
    TMyDataXMLParser parser;
};

TEST_F(XmlReader, ReadsEveryPartOfAPageInTheDefaultNamespace)
{
    const TRequestedDoc page = parser.ParseRequestedDoc(fixture("requested-default-ns.xml"));
    EXPECT_EQ(page.ContinuationToken.NextPartitionKey, "part-7");
    EXPECT_EQ(page.ContinuationToken.NextRowKey, "row/7=");
    EXPECT_TRUE(page.ContinuationToken.HasMore());
    // Sizes are checked with ASSERT wherever the following lines index into the list: a wrong size
    // then ends the test instead of reading past the end.
    ASSERT_EQ(page.Invoices.size(), 2u);

    const TInvoice& a = page.Invoices[0];
    EXPECT_EQ(a.Uid, "A1B2C3");
    // Marks have fifteen digits and do not fit in 32 bits, hence the LL literals here and 64-bit
    // fields throughout.
    EXPECT_EQ(a.Mark, 400001000000123LL);
    EXPECT_EQ(a.CancelledByMark, 400001000000999LL);
    EXPECT_EQ(a.AuthenticationCode, "AUTH-1");
    EXPECT_EQ(a.TransmissionFailure, 1);
    EXPECT_TRUE(a.Issuer.HasData);
    EXPECT_EQ(a.Issuer.VatNumber, "094019245");
    EXPECT_EQ(a.Issuer.Branch, 2);
    EXPECT_EQ(a.Issuer.Name, QStringLiteral("Προμηθευτής Α.Ε."));
    EXPECT_EQ(a.Issuer.Address.Street, QStringLiteral("Ερμού"));
    EXPECT_EQ(a.Issuer.Address.City, QStringLiteral("Αθήνα"));
    EXPECT_TRUE(a.Counterpart.HasData);
    EXPECT_EQ(a.Counterpart.VatNumber, "123456783");

    ASSERT_EQ(a.PaymentMethods.size(), 2u);
    EXPECT_EQ(a.PaymentMethods[0].PaymentType, 7);
    EXPECT_DOUBLE_EQ(a.PaymentMethods[0].Amount, 124.0);
    EXPECT_DOUBLE_EQ(a.PaymentMethods[0].TipAmount, 1.5);
    EXPECT_TRUE(a.PaymentMethods[0].ProvidersSignature.HasData);
    EXPECT_EQ(a.PaymentMethods[0].ProvidersSignature.Signature, "SIG==");
    // HasData tells a part that was absent from one that was present. The first payment carries a
    // signature and no token, the second a token.
    EXPECT_FALSE(a.PaymentMethods[0].ECRToken.HasData);
    EXPECT_TRUE(a.PaymentMethods[1].ECRToken.HasData);
    EXPECT_EQ(a.PaymentMethods[1].ECRToken.SessionNumber, "S-77");

    const TInvoiceHeader& h = a.Header;
    EXPECT_EQ(h.Series, QStringLiteral("Α"));
    EXPECT_EQ(h.AA, "1044");
    EXPECT_EQ(h.IssueDate, QDate(2024, 3, 15));
    EXPECT_EQ(h.InvoiceType, "1.1");
    // These flags cover the forms of a boolean: "true" in any mix of case and "1" are true,
    // everything else is false and raises no error.
    EXPECT_TRUE(h.VatPaymentSuspension) << "TRUE in capitals";
    EXPECT_DOUBLE_EQ(h.ExchangeRate, 1.0725);
    // Repeated elements are collected in document order; the comparison would fail if they came in
    // another.
    EXPECT_EQ(h.CorrelatedInvoices, (std::vector<qint64>{400001000000001LL, 400001000000002LL}));
    EXPECT_TRUE(h.SelfPricing) << "1";
    EXPECT_FALSE(h.FuelInvoice) << "any other text reads false";
    EXPECT_FALSE(h.ThirdPartyCollection) << "missing reads false";
    EXPECT_EQ(h.DispatchDate, QDate(2024, 3, 16));
    EXPECT_EQ(h.VehicleNumber, QStringLiteral("ΙΚΥ1234"));
    ASSERT_EQ(h.OtherCorrelatedEntities.size(), 1u);
    EXPECT_EQ(h.OtherCorrelatedEntities[0].EntityType, 3);
    EXPECT_EQ(h.OtherCorrelatedEntities[0].EntityData.VatNumber, "800123456");
    EXPECT_TRUE(h.OtherDeliveryNoteHeader.HasData);
    EXPECT_EQ(h.OtherDeliveryNoteHeader.DeliveryAddress.City, QStringLiteral("Ψ"));
    EXPECT_EQ(h.OtherDeliveryNoteHeader.CompleteShippingBranch, 5);
    EXPECT_TRUE(h.IsDeliveryNote);
    EXPECT_EQ(h.MultipleConnectedMarks, (std::vector<qint64>{400001000000003LL}));
    EXPECT_EQ(h.ReverseDeliveryNotePurpose, 2);

    ASSERT_EQ(a.Details.size(), 2u);
    const TInvoiceDetail& l1 = a.Details[0];
    EXPECT_EQ(l1.LineNumber, 1);
    // The text on both sides of the comment is joined, and the two spaces inside the value stay as
    // they are.
    EXPECT_EQ(l1.ItemDescr, QStringLiteral("Βίδες  5mm")) << "a comment inside a value is skipped";
    EXPECT_DOUBLE_EQ(l1.Quantity, 12.5);
    EXPECT_TRUE(l1.Dienergia.HasData);
    // An unreadable date does not discard the group around it: HasData is true and the ship id
    // that follows is still read.
    EXPECT_FALSE(l1.Dienergia.ApplicationDate.isValid()) << "30 February reads as no date";
    EXPECT_EQ(l1.Dienergia.ShipId, "SHIP");
    ASSERT_EQ(l1.IncomeClassifications.size(), 1u);
    EXPECT_EQ(l1.IncomeClassifications[0].ClassificationType, "E3_561_001");
    EXPECT_DOUBLE_EQ(l1.IncomeClassifications[0].Amount, 100.0);
    ASSERT_EQ(l1.ExpenseClassifications.size(), 1u);
    EXPECT_DOUBLE_EQ(l1.ExpenseClassifications[0].VatAmount, 24.0);
    EXPECT_EQ(l1.ExpenseClassifications[0].Id, 2);
    EXPECT_TRUE(l1.NotVAT195);
    const TInvoiceDetail& l2 = a.Details[1];
    // The number is rejected as a whole, so the field shows 0 and not the 12 or so that reading up
    // to the comma would give.
    EXPECT_DOUBLE_EQ(l2.Quantity, 0.0) << "a comma is not a decimal separator";
    EXPECT_DOUBLE_EQ(l2.NetValue, -3.25);
    EXPECT_EQ(l2.VatExemptionCategory, 3);
    EXPECT_FALSE(l2.Dienergia.HasData);

    ASSERT_EQ(a.TaxesTotals.size(), 1u);
    EXPECT_DOUBLE_EQ(a.TaxesTotals[0].TaxAmount, 20.0);
    EXPECT_EQ(a.TaxesTotals[0].Id, 5);
    EXPECT_DOUBLE_EQ(a.Summary.TotalGrossValue, 100.75);
    ASSERT_EQ(a.Summary.IncomeClassifications.size(), 1u);
    EXPECT_DOUBLE_EQ(a.Summary.IncomeClassifications[0].Amount, 96.75);
    EXPECT_EQ(a.QrCodeUrl, "https://example.invalid/qr?x=1");
    EXPECT_EQ(a.DownloadingInvoiceUrl, "https://example.invalid/doc/1");
    ASSERT_EQ(a.PackingsDeclarations.size(), 1u);
    ASSERT_EQ(a.PackingsDeclarations[0].Packages.size(), 2u);
    EXPECT_EQ(a.PackingsDeclarations[0].Packages[1].OtherPackagingTypeTitle, QStringLiteral("Κιβώτιο"));
    EXPECT_EQ(a.InvoiceDeliveryStatus, 2);
    ASSERT_EQ(a.DeliveryLifecycle.size(), 2u);
    // The expected value has no offset either, so the comparison does not depend on the time zone
    // of the machine running the test.
    EXPECT_EQ(a.DeliveryLifecycle[0].EventTimestamp, QDateTime(QDate(2024, 3, 16), QTime(8, 15, 30)))
        << "milliseconds and the offset are dropped, the wall-clock time kept";
    EXPECT_EQ(a.DeliveryLifecycle[0].Mark, 400001000000555LL);
    EXPECT_EQ(a.DeliveryLifecycle[1].EventTimestamp, QDateTime(QDate(2024, 3, 16), QTime(18, 0, 5)));

    const TInvoice& b = page.Invoices[1];
    EXPECT_EQ(b.Mark, 400001000000124LL);
    EXPECT_FALSE(b.Header.IssueDate.isValid()) << "a date with a zone suffix reads as no date";
    // The second invoice has no issuer at all, the counterpart of the first one's filled party.
    EXPECT_FALSE(b.Issuer.HasData);

    ASSERT_EQ(page.CancelledInvoices.size(), 1u);
    EXPECT_EQ(page.CancelledInvoices[0].CancellationMark, 400001000000200LL);
    EXPECT_EQ(page.CancelledInvoices[0].CancellationDate, QDate(2024, 3, 20));

    ASSERT_EQ(page.IncomeClassifications.size(), 1u);
    // A classification carries either a transaction mode or details. This entry shows the first
    // form, the expense entry below the second.
    EXPECT_TRUE(page.IncomeClassifications[0].HasTransactionMode);
    EXPECT_EQ(page.IncomeClassifications[0].TransactionMode, 1);
    EXPECT_TRUE(page.IncomeClassifications[0].Details.empty()) << "no details with a transaction mode";

    ASSERT_EQ(page.ExpenseClassifications.size(), 1u);
    const TInvoiceExpenseClassification& ec = page.ExpenseClassifications[0];
    EXPECT_FALSE(ec.HasTransactionMode);
    EXPECT_EQ(ec.ClassificationPostMode, 1);
    ASSERT_EQ(ec.Details.size(), 1u);
    ASSERT_EQ(ec.Details[0].ClassificationData.size(), 1u);
    EXPECT_DOUBLE_EQ(ec.Details[0].ClassificationData[0].VatAmount, 12.12);

    ASSERT_EQ(page.PaymentMethods.size(), 1u);
    EXPECT_EQ(page.PaymentMethods[0].PaymentMethodMark, 400001000000401LL);
    ASSERT_EQ(page.PaymentMethods[0].PaymentMethodDetails.size(), 1u);
    EXPECT_DOUBLE_EQ(page.PaymentMethods[0].PaymentMethodDetails[0].Amount, 124.0);
}

// The same kind of page written with prefixes. An element counts only if its namespace matches as
// well as its name, so look-alikes from a foreign namespace must be passed over.
TEST_F(XmlReader, FindsElementsByNamespaceWhateverThePrefixOrOrder)
{
    const TRequestedDoc page = parser.ParseRequestedDoc(fixture("requested-prefixed.xml"));
    ASSERT_EQ(page.Invoices.size(), 1u) << "an invoice in another namespace is not read";
    const TInvoice& inv = page.Invoices[0];
    EXPECT_EQ(inv.Mark, 400001000000777LL) << "the mark of another namespace is not taken";
    EXPECT_EQ(inv.Header.InvoiceType, "14.1");
    EXPECT_DOUBLE_EQ(inv.Summary.TotalGrossValue, 50.0);
    ASSERT_EQ(inv.Summary.ExpenseClassifications.size(), 1u);
    EXPECT_DOUBLE_EQ(inv.Summary.ExpenseClassifications[0].Amount, 40.0);
    // Either key alone announces another page; waiting for both would end the download too early.
    EXPECT_TRUE(page.ContinuationToken.HasMore()) << "only the row key";
    EXPECT_TRUE(page.ContinuationToken.NextPartitionKey.isEmpty());
    ASSERT_EQ(page.PaymentMethods.size(), 1u) << "namespace URIs compare without regard to case";
    EXPECT_EQ(page.PaymentMethods[0].InvoiceMark, 400001000000777LL);
    EXPECT_DOUBLE_EQ(page.PaymentMethods[0].PaymentMethodDetails.at(0).Amount, 5.0);
}

TEST_F(XmlReader, NumbersIgnoreTheLocale)
{
    // Called with nullptr, setlocale only reports the current setting. The text it points to may
    // be overwritten by the next call, so it is copied before the locale changes.
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    const std::string saved = previous ? previous : "C";
    // Greek writes decimals with a comma. A conversion that follows the C locale, such as strtod,
    // would stop at the point and read 12.5 as 12.
    std::setlocale(LC_NUMERIC, "el_GR.UTF-8");
    const TRequestedDoc page = parser.ParseRequestedDoc(fixture("requested-default-ns.xml"));
    // The locale belongs to the whole process, so it is put back before the check and later tests
    // run under the old one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_DOUBLE_EQ(page.Invoices.at(0).Details.at(0).Quantity, 12.5);
}

TEST_F(XmlReader, APageWithoutTokenHasNoMore)
{
    const TRequestedDoc page = parser.ParseRequestedDoc(QStringLiteral(
        "<RequestedDoc xmlns=\"http://www.aade.gr/myDATA/invoice/v1.0\"><invoicesDoc/></RequestedDoc>"));
    EXPECT_FALSE(page.ContinuationToken.HasMore());
    EXPECT_TRUE(page.Invoices.empty());
}

// The service may answer a request for documents with a ResponseDoc. ParseRequestedDoc accepts
// that root too and decides by its content: without errors it returns an empty page, with errors
// it throws.
TEST_F(XmlReader, AResponseDocInPlaceOfAPage)
{
    // Nothing to give: an empty page.
    const TRequestedDoc empty = parser.ParseRequestedDoc(fixture("response-empty.xml"));
    EXPECT_TRUE(empty.Invoices.empty());
    EXPECT_FALSE(empty.ContinuationToken.HasMore());
    // An error: raised with the service's codes and texts.
    try {
        parser.ParseRequestedDoc(fixture("response-errors.xml"));
        // Reached only if the call above returned. An exception of another type is not caught here
        // and fails the test as well.
        FAIL() << "no error raised";
    } catch (const EMyDataReplyError& e) {
        // Each error appears as "code: text", and the message holds both of them, not just the
        // first.
        EXPECT_TRUE(e.message().contains(QStringLiteral("101: Invalid parameter dateFrom"))) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("102: Second")));
    }
}

// The same two files read as what they are. Here errors are returned as data for the caller to
// inspect, whereas ParseRequestedDoc raises them.
TEST_F(XmlReader, ReadsAResponseDocWithErrorsAfterItsStatus)
{
    const TResponseDoc doc = parser.ParseResponseDoc(fixture("response-errors.xml"));
    ASSERT_EQ(doc.Responses.size(), 1u);
    const TAPIResponse& r = doc.Responses[0];
    EXPECT_EQ(r.Index, 1);
    EXPECT_EQ(r.StatusCode, "ValidationError");
    ASSERT_EQ(r.Errors.size(), 2u);
    EXPECT_EQ(r.Errors[1].Code, "102");
    EXPECT_FALSE(r.IsSuccess());

    const TResponseDoc ok = parser.ParseResponseDoc(fixture("response-empty.xml"));
    ASSERT_EQ(ok.Responses.size(), 1u);
    EXPECT_EQ(ok.Responses[0].InvoiceMark, 400001000000050LL);
    EXPECT_EQ(ok.Responses[0].QrUrl, "https://example.invalid/q");
    EXPECT_TRUE(ok.Responses[0].IsSuccess());
}

// IsSuccess looks at the error list and ignores the status text, so the two records contradict
// their own status on purpose.
TEST_F(XmlReader, ASuccessIsTheAbsenceOfErrors)
{
    TAPIResponse validationWithoutErrors;
    validationWithoutErrors.StatusCode = QStringLiteral("ValidationError");
    EXPECT_TRUE(validationWithoutErrors.IsSuccess());
    TAPIResponse successWithError;
    successWithError.StatusCode = QStringLiteral("Success");
    successWithError.Errors.push_back({{}, QStringLiteral("x"), QStringLiteral("1")});
    EXPECT_FALSE(successWithError.IsSuccess());
}

TEST_F(XmlReader, BrokenXmlRaises)
{
    // The elements are never closed. A reply cut off in transit looks like this and must not pass
    // for an empty page.
    EXPECT_THROW(parser.ParseRequestedDoc(QStringLiteral("<RequestedDoc><invoicesDoc>")), EXMLParseException);
    EXPECT_THROW(parser.ParseResponseDoc(QStringLiteral("not xml at all <")), EXMLParseException);
}

TEST_F(XmlReader, LineItemsOfAnInvoicesDoc)
{
    const auto items = parser.ParseInvoicesDocLineItems(fixture("invoicesdoc-lines.xml"));
    // The result is keyed by line number, so at(1) and at(2) below name lines, not positions.
    ASSERT_EQ(items.size(), 2u) << "line 0 is left out";
    EXPECT_EQ(items.at(1).ItemCode, "A1");
    EXPECT_EQ(items.at(2).ItemCode, "B2") << "a later line of the same number replaces the earlier";
    EXPECT_EQ(items.at(2).ItemDescr, QStringLiteral("Δεύτερο νέο"));
    // Unlike the other two parse methods, this one does not raise on broken or empty text but
    // gives an empty result.
    EXPECT_TRUE(parser.ParseInvoicesDocLineItems(QStringLiteral("<broken")).empty());
    EXPECT_TRUE(parser.ParseInvoicesDocLineItems(QString()).empty());
}

TEST(TextConversions, ValueForms)
{
    // An empty optional means the text is not a number. The whole text has to convert: "1.2.3" is
    // not read as 1.2, while a sign or an exponent is accepted, so "1e2" gives 100.
    struct Case {
        const char* text;
        std::optional<double> number;
    } cases[] = {{"12.5", 12.5}, {"12,5", std::nullopt}, {"-0.01", -0.01}, {"+3", 3.0}, {"1e2", 100.0},
                 {"", std::nullopt}, {"abc", std::nullopt}, {"1.2.3", std::nullopt}};
    for (const Case& c : cases)
        EXPECT_EQ(TXMLHelper::ToDouble(c.text), c.number) << c.text;
    EXPECT_EQ(TXMLHelper::ToInt64("400001000000123"), 400001000000123LL);
    // A decimal point is refused even where the value is whole; nothing is rounded or cut.
    EXPECT_EQ(TXMLHelper::ToInt64("12.0"), std::nullopt);
    // 29 February exists in 2024, a leap year, and not in 2023, so the calendar is checked and not
    // just the pattern.
    EXPECT_EQ(TXMLHelper::ToDate(QStringLiteral("2024-02-29")), QDate(2024, 2, 29));
    EXPECT_FALSE(TXMLHelper::ToDate(QStringLiteral("2023-02-29")).isValid());
    EXPECT_FALSE(TXMLHelper::ToDate(QStringLiteral("15/03/2024")).isValid());
    // The fraction is cut, not rounded: 30.5 seconds gives 30. The Z is dropped without converting
    // the time.
    EXPECT_EQ(TXMLHelper::ToDateTime(QStringLiteral("2024-03-16T08:15:30.5Z")), QDateTime(QDate(2024, 3, 16), QTime(8, 15, 30)));
    EXPECT_FALSE(TXMLHelper::ToDateTime(QStringLiteral("2024-03-16 08:15:30")).isValid()) << "no T";
    EXPECT_FALSE(TXMLHelper::ToDateTime(QStringLiteral("2024-03-16T25:00:00")).isValid());
}

// Fills fields at several depths, because a nested record or flag left over would show up in the
// next document read into the same object.
TEST(Records, ClearEmptiesEverythingNested)
{
    TInvoice inv;
    inv.Mark = 5;
    inv.Issuer.HasData = true;
    inv.Issuer.Address.City = QStringLiteral("x");
    inv.Header.CorrelatedInvoices = {1, 2};
    inv.Header.OtherDeliveryNoteHeader.HasData = true;
    // resize adds default entries, enough to show that Clear removes the entries themselves and
    // does not just reset their fields.
    inv.Summary.IncomeClassifications.resize(2);
    inv.Details.resize(3);
    inv.Clear();
    EXPECT_EQ(inv.Mark, 0);
    EXPECT_FALSE(inv.Issuer.HasData);
    EXPECT_TRUE(inv.Issuer.Address.City.isEmpty());
    EXPECT_TRUE(inv.Header.CorrelatedInvoices.empty());
    EXPECT_FALSE(inv.Header.OtherDeliveryNoteHeader.HasData);
    EXPECT_TRUE(inv.Summary.IncomeClassifications.empty());
    EXPECT_TRUE(inv.Details.empty());
    TContinuationToken token;
    // The row key alone makes HasMore true, so Clear has to empty it or a finished download would
    // seem to have another page.
    token.NextRowKey = QStringLiteral("r");
    EXPECT_TRUE(token.HasMore());
    token.Clear();
    EXPECT_FALSE(token.HasMore());
}

} // namespace
} // namespace qv::purchases
