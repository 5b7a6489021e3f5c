#include "benchmarks/BenchDocuments.h"
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataListingRow.h"
#include "shell/core/Rounding.h"
#include "tests/mydata/StagingFixture.h"

#include <QSet>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace qv;
using namespace qv::mydata;

namespace {

qint64 cents(double v) { return std::llround(RoundValue(v, -2) * 100); }

constexpr int kFirst = 1000;
constexpr int kDocuments = 160;

// Documents of every kind the benchmarks fill (invoices, retail receipts,
// services, credit notes; line and document discounts, charges, a charge
// without VAT category, a document without lines), with some charges kept
// out of the amount paid, and an accommodation-tax receipt, all staged.
class InvoicesDocBatchTest : public test::StagingTest {
protected:
    void SetUp() override
    {
        StagingTest::SetUp();
        if (IsSkipped())
            return;
        bench::AddBenchCharges(db());
        bench::FillBenchDocuments(db(), kDocuments, kFirst);
        db().exec(QStringLiteral("UPDATE EXPENSESANAL SET ExpReducesAmount = 0 WHERE InvId % 2 = 0"));
        // The accommodation-tax receipt of a retail receipt: the fee item, the tax and the VAT credit.
        addDocument(900, 7107, 2, QDate(2024, 3, 10), 3, 1000);
        set(900, "AcmdnTaxPrevInvID", kFirst + 1);
        set(900, "InvDispatchDate", QDate(2024, 3, 10));
        addLine(90001, 900, 8, 3, 0, 0, 0);
        addCharge(1, 900, 6, 4.50, {}, 2);
        addCharge(2, 900, 3, 1.00, {}, 9999);
        for (int invId = kFirst; invId < kFirst + kDocuments; ++invId)
            InsertInvToMyData(db(), invId, false);
        InsertInvToMyData(db(), 900, false);
        for (const DbRow& r : AllRows(db().exec(MyDataListingSql(db().dialect())
                                                + QStringLiteral(" WHERE MyData_DHInvID >= 900 "
                                                                 "ORDER BY MyData_DHInvID"))))
            rows.push_back(TMyDataListingRow::fromRow(r));
        ASSERT_EQ(int(rows.size()), kDocuments + 1) << prompt->texts().join(QLatin1Char('\n')).toStdString();
    }

    QByteArray build(TInvoicesDocBuilder& builder, const TMyDataListingRow& row)
    {
        TXMLDocument request;
        TXMLInvoicesDoc root = GetInvoicesDoc(request);
        builder.Build(root, row);
        return request.xml();
    }

    std::vector<TMyDataListingRow> rows;
};

} // namespace

// Read ahead as a batch (one query per table for the whole batch) or one by
// one, every document gives the same request to the byte; a document built
// again, or one the batch does not hold, is read alone.
TEST_P(InvoicesDocBatchTest, ABatchBuildsWhatEachDocumentBuildsAlone)
{
    std::vector<QByteArray> alone;
    {
        TInvoicesDocBuilder builder(db());
        for (const TMyDataListingRow& row : rows)
            alone.push_back(build(builder, row));
    }
    TInvoicesDocBuilder builder(db());
    db().countStatements(true);
    builder.ReadAhead(rows);
    std::vector<QByteArray> batched;
    for (const TMyDataListingRow& row : rows)
        batched.push_back(build(builder, row));
    const Database::StatementCounts counts = db().statementCounts();
    db().countStatements(false);
    ASSERT_EQ(batched.size(), alone.size());
    for (size_t i = 0; i < alone.size(); ++i)
        EXPECT_EQ(batched[i].toStdString(), alone[i].toStdString()) << "document " << rows[i].MyData_DHInvID;
    // Headers, customers, branches, marks, documents, lines, classifications
    // (stored and summed), charge lines, summary and credited types at most.
    EXPECT_LE(counts.executed, 12u);

    // Built again after a change, the document is read afresh.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHSeriesSr = 'ΝΕΑ' WHERE MyData_DHInvID = ?"),
              {rows.front().MyData_DHInvID});
    EXPECT_TRUE(build(builder, rows.front()).contains("<series>ΝΕΑ</series>"));
}

// The two code tables of the classifications are read with the first
// document that has classification rows and kept for the builder's life (a
// send run builds each document as a batch of one); a code added since (an
// upgrade's) is read with the first document that names it.
TEST_P(InvoicesDocBatchTest, TheClassificationCodesAreReadOnceAndAgainForACodeAddedSince)
{
    const auto codeReads = [&](const std::function<void()>& work) {
        db().countStatements(true);
        work();
        const qsizetype reads = db().countedStatements().filter(QStringLiteral("FROM AADE_Chars")).size();
        db().countStatements(false);
        return reads;
    };
    const auto typesOf = [&](const TMyDataListingRow& row) {
        QSet<int> types;
        QSqlQuery q = db().exec(QStringLiteral("SELECT DISTINCT MyData_DCclassificationType FROM MyData_DocClass "
                                               "WHERE MyData_DHID = ? AND MyData_DCclassificationType IS NOT NULL"),
                                {row.MyData_DHID});
        while (q.next())
            types.insert(q.value(0).toInt());
        return types;
    };
    // Two documents as staging classified them, and a third that names a
    // type neither of them does: the code an upgrade adds after the first two
    // were built.
    std::vector<const TMyDataListingRow*> classified;
    QSet<int> typesOfTheFirstTwo;
    int added = 0;
    for (const TMyDataListingRow& row : rows) {
        const QSet<int> types = typesOf(row);
        if (types.isEmpty())
            continue;
        if (classified.size() < 2) {
            classified.push_back(&row);
            typesOfTheFirstTwo.unite(types);
        } else if (!(types - typesOfTheFirstTwo).isEmpty()) {
            classified.push_back(&row);
            added = *(types - typesOfTheFirstTwo).begin();
            break;
        }
    }
    ASSERT_EQ(classified.size(), 3u);
    const QString addedCode = db().scalar(QStringLiteral("SELECT MyData_CharsTypeCode FROM AADE_CharsType "
                                                         "WHERE MyData_CharsTypeID = ?"),
                                          {added})
                                  .toString();
    const QString addedName = db().scalar(QStringLiteral("SELECT MyData_CharsTypeName FROM AADE_CharsType "
                                                         "WHERE MyData_CharsTypeID = ?"),
                                          {added})
                                  .toString();
    ASSERT_FALSE(addedCode.isEmpty());
    db().exec(QStringLiteral("DELETE FROM AADE_CharsType WHERE MyData_CharsTypeID = ?"), {added});

    TInvoicesDocBuilder builder(db());
    QByteArray first;
    EXPECT_EQ(codeReads([&] { first = build(builder, *classified[0]); }), 2);
    EXPECT_TRUE(first.contains("<icls:classificationType>E3_")) << first.toStdString();
    EXPECT_EQ(codeReads([&] { build(builder, *classified[1]); }), 0);

    db().exec(QStringLiteral("INSERT INTO AADE_CharsType (MyData_CharsTypeID, MyData_CharsTypeCode, MyData_CharsTypeName) "
                             "VALUES (?, ?, ?)"),
              {added, addedCode, addedName});
    QByteArray named;
    EXPECT_EQ(codeReads([&] { named = build(builder, *classified[2]); }), 2);
    EXPECT_TRUE(named.contains(QStringLiteral("<icls:classificationType>%1</icls:classificationType>").arg(addedCode).toUtf8()))
        << named.toStdString();
    EXPECT_EQ(codeReads([&] { build(builder, *classified[1]); }), 0);
}

// The staged rows are asked for by the header keys of the listing, sent
// with the headers; a document staged again since the listing was read (its
// header's key changed, its rows with it) is built from its new rows all the
// same, in a batch and alone.
TEST_P(InvoicesDocBatchTest, ADocumentStagedAgainSinceTheListingIsBuiltFromItsNewRows)
{
    const std::vector<size_t> again = {0, 3, 10, rows.size() - 1};
    for (size_t i : again) {
        db().exec(QStringLiteral("DELETE FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {rows[i].MyData_DHInvID});
        InsertInvToMyData(db(), rows[i].MyData_DHInvID, false);
    }
    std::vector<TMyDataListingRow> listedNow;
    for (const TMyDataListingRow& row : rows) {
        std::optional<TMyDataListingRow> now = ReadMyDataListingRow(db(), row.MyData_DHInvID);
        ASSERT_TRUE(now.has_value());
        listedNow.push_back(*now);
    }
    for (size_t i : again)
        ASSERT_NE(listedNow[i].MyData_DHID, rows[i].MyData_DHID);
    std::vector<QByteArray> expected;
    {
        TInvoicesDocBuilder builder(db());
        builder.ReadAhead(listedNow);
        for (const TMyDataListingRow& row : listedNow)
            expected.push_back(build(builder, row));
    }
    TInvoicesDocBuilder builder(db());
    builder.ReadAhead(rows);
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(build(builder, rows[i]).toStdString(), expected[i].toStdString())
            << "document " << rows[i].MyData_DHInvID;
    int withLines = 0;
    for (size_t i : again) {
        TInvoicesDocBuilder alone(db());
        EXPECT_EQ(build(alone, rows[i]).toStdString(), expected[i].toStdString())
            << "document " << rows[i].MyData_DHInvID << " alone";
        withLines += expected[i].contains("<invoiceDetails>");
    }
    EXPECT_GE(withLines, 3);
}

// The amount paid is the documents' view total, computed from the staged
// gross value and the charges withheld from the payment: to the cent for every
// document the view totals. Where the view has no total (a charge without a
// VAT category leaves its VAT unknown), the request carries the gross value
// less what is withheld, as for every other document, instead of 0.00.
TEST_P(InvoicesDocBatchTest, ThePaymentIsTheDocumentsTotal)
{
    TInvoicesDocBuilder builder(db());
    builder.ReadAhead(rows);
    int withheld = 0, accommodation = 0, untotalled = 0;
    for (const TMyDataListingRow& row : rows) {
        const int invId = row.MyData_DHInvID;
        TXMLDocument request;
        TXMLInvoicesDoc root = GetInvoicesDoc(request);
        const TXMLAadeBookInvoiceType invoice = builder.Build(root, row);
        const qint64 paid = cents(invoice.paymentMethods().item(0).amount());
        const QVariant total = db().scalar(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"), {invId});
        if (total.isNull()) {
            ++untotalled;
            const double gross = db().scalar(QStringLiteral("SELECT MyData_DHtotalGrossValue FROM MyData_DocHeader "
                                                            "WHERE MyData_DHInvID = ?"),
                                             {invId})
                                     .toDouble();
            const double kept = db().scalar(QStringLiteral("SELECT COALESCE(SUM(ExpVal), 0) FROM EXPENSESANAL "
                                                           "WHERE InvId = ? AND ExpReducesAmount = 0"),
                                            {invId})
                                    .toDouble();
            EXPECT_EQ(paid, cents(gross - kept)) << "document " << invId;
            continue;
        }
        EXPECT_EQ(paid, cents(total.toDouble())) << "document " << invId;
        withheld += db().scalar(QStringLiteral("SELECT COUNT(*) FROM EXPENSESANAL WHERE InvId = ? "
                                               "AND ExpReducesAmount = 0"),
                                {invId})
                        .toInt()
                    > 0;
        accommodation += row.MyData_DHinvoiceTypeID == 19;
    }
    // The set holds what makes the two totals differ.
    EXPECT_GE(withheld, 3);
    EXPECT_EQ(accommodation, 1);
    EXPECT_GE(untotalled, 1);
}

QV_INSTANTIATE_ENGINES(InvoicesDocBatchTest);
