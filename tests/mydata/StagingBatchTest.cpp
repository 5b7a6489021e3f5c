// The staging of a batch of documents (InsertInvsToMyData) writes the very
// rows that staging each document alone (InsertInvToMyData) writes, column by
// column, on both engines.
#include "benchmarks/BenchDocuments.h"
#include "mydata/MyDataInsert.h"
#include "shell/db/SchemaFunctions.h"
#include "tests/mydata/StagingFixture.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>
#include <map>

using namespace qv;
using test::StagingTest;

namespace {

constexpr int kBenchFirst = 1000;
constexpr int kBenchDocuments = 300;

// Every staged row as "column=value" texts, keyed by table, document and the
// row's number in the document; the header keys (MyData_DHID) are left out,
// as they are drawn afresh at every staging.
using Dump = std::map<std::string, QStringList>;

QString textOf(const QVariant& v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(Qt::ISODateWithMs);
    return v.toString();
}

} // namespace

class StagingBatchTest : public StagingTest {
protected:
    void SetUp() override
    {
        StagingTest::SetUp();
        if (IsSkipped())
            return;
        bench::AddBenchCharges(db());
    }

    // The documents of every kind the staging tells apart, and a few hundred
    // generated ones (discounts, retail prices, transport, charges of every
    // kind, reduced and no VAT, documents without lines).
    QList<int> addVariedDocuments()
    {
        // The generated lines are numbered from 1: they make room for the others.
        bench::FillBenchDocuments(db(), kBenchDocuments, kBenchFirst);
        db().exec(QStringLiteral("UPDATE INVLINES SET InvLineID = InvLineID + 100000"));
        addEachKindOfDocument();
        // The lines of 301 carry each its own rounding of the document discount.
        addDocument(301, 7202, 301, QDate(2024, 3, 10), 1, 2001);
        for (int i = 1; i <= 3; ++i)
            addLine(3010 + i, 301, 4, 1, 0.35, 0.35, 3);
        set(301, "DiscPerc", 10);
        // 120, a self-supply document: its rows are classified as a whole per
        // material category; a charge line shares a line's key.
        addDocument(120, 7202, 120, QDate(2024, 3, 10), 1, 2001);
        set(120, "MyData_invoiceTypeID", 15);
        addLine(1201, 120, 4, 2, 10.00, 20.00, 3);
        addLine(1202, 120, 5, 1, 33.33, 33.33, 3);
        addCharge(1201, 120, 2, 10.00, 2.40, 4);
        // 121, reduced rates with transport; 122, no VAT with transport.
        addDocument(121, 7202, 121, QDate(2024, 3, 10), 1, 2001);
        set(121, "LowVat", 1);
        set(121, "Expences", 7.5);
        set(121, "ExpVatCat", 3);
        addLine(1211, 121, 4, 3, 1.99, 5.97, 3);
        addLine(1212, 121, 3, 7, 0.45, 3.15, 2);
        addDocument(122, 7202, 122, QDate(2024, 3, 10), 1, 2001);
        set(122, "LowVat", 2);
        set(122, "Expences", 4.0);
        set(122, "ExpVatCat", 3);
        addLine(1221, 122, 4, 1, 9.99, 9.99, 3);
        // 130 credits the purchase title 131, staged after it.
        addDocument(130, 7304, 130, QDate(2024, 3, 10), 1, 2001);
        set(130, "MyData_invoiceTypeID", 13);
        set(130, "InvIDS", 131);
        addLine(1301, 130, 6, 1, 5.00, 5.00, 3);
        addDocument(131, 7202, 131, QDate(2024, 3, 10), 1, 2001);
        set(131, "MyData_invoiceTypeID", 11);
        addLine(1311, 131, 6, 1, 5.00, 5.00, 3);
        // 110 cancels 101 (in the other batch); 111 cancels a document never staged.
        addDocument(110, 9405, 1, QDate(2024, 3, 10), 1, 2001);
        set(110, "InvIDS", 101);
        addDocument(111, 9405, 2, QDate(2024, 3, 10), 1, 2001);
        set(111, "InvIDS", 998);

        QList<int> ids = {101, 50, 102, 103, 104, 105, 106, 107, 108, 109, 301, 120, 121, 122, 130, 131, 101, 111};
        for (int i = 0; i < kBenchDocuments; ++i)
            ids << kBenchFirst + i;
        ids << 110;
        return ids;
    }

    void clearStaging()
    {
        for (const char* table : {"MyData_DocExpLines", "MyData_DocClass", "MyData_DocLines", "MyData_DocHeader"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
    }

    // 105 is staged already, with a total of its own that staging must leave alone.
    void stageOneBeforehand()
    {
        InsertInvToMyData(db(), 105, true);
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHtotalNetValue = 1 WHERE MyData_DHInvID = 105"));
    }

    void dumpTable(Dump& dump, const QString& table, const QString& rowKey)
    {
        const bool isHeader = table == QLatin1String("MyData_DocHeader");
        const QString sql =
            isHeader ? QStringLiteral("SELECT h.MyData_DHInvID AS DocKey, h.* FROM MyData_DocHeader h")
                     : QStringLiteral("SELECT h.MyData_DHInvID AS DocKey, t.* FROM %1 t JOIN MyData_DocHeader h "
                                      "ON h.MyData_DHID = t.MyData_DHID")
                           .arg(table);
        QSqlQuery q = db().exec(sql);
        while (q.next()) {
            const QSqlRecord r = q.record();
            QStringList columns;
            for (int i = 0; i < r.count(); ++i)
                if (r.fieldName(i).compare(QLatin1String("MyData_DHID"), Qt::CaseInsensitive) != 0)
                    columns << r.fieldName(i).toLower() + QLatin1Char('=') + textOf(r.value(i));
            const QString key = QStringLiteral("%1 doc %2 row %3")
                                    .arg(table, r.value(0).toString(),
                                         rowKey.isEmpty() ? QString() : r.value(rowKey).toString());
            const auto [at, inserted] = dump.emplace(key.toStdString(), columns);
            EXPECT_TRUE(inserted) << "two rows " << key.toStdString();
        }
    }

    Dump dump()
    {
        Dump d;
        dumpTable(d, QStringLiteral("MyData_DocHeader"), {});
        dumpTable(d, QStringLiteral("MyData_DocLines"), QStringLiteral("MyData_DLID"));
        dumpTable(d, QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DCID"));
        dumpTable(d, QStringLiteral("MyData_DocExpLines"), QStringLiteral("MyData_DELID"));
        return d;
    }

    static void expectSame(const Dump& oneByOne, const Dump& batch)
    {
        for (const auto& [key, row] : oneByOne) {
            const auto found = batch.find(key);
            if (found == batch.end()) {
                ADD_FAILURE() << "the batch lacks " << key;
                continue;
            }
            EXPECT_EQ(found->second.size(), row.size()) << key;
            for (qsizetype i = 0; i < row.size() && i < found->second.size(); ++i)
                EXPECT_EQ(found->second[i].toStdString(), row[i].toStdString()) << key;
        }
        for (const auto& [key, row] : batch)
            EXPECT_TRUE(oneByOne.count(key)) << "only the batch has " << key;
    }
};

TEST_P(StagingBatchTest, ABatchStagesTheRowsThatEachDocumentAloneStages)
{
    const QList<int> ids = addVariedDocuments();

    stageOneBeforehand();
    for (int invId : ids)
        InsertInvToMyData(db(), invId, true);
    const Dump oneByOne = dump();
    const QStringList reportedOneByOne = prompt->texts();
    ASSERT_GT(oneByOne.size(), size_t(5 * kBenchDocuments));
    EXPECT_EQ(header(101).value("mydata_dhiscancel").toInt(), 1);
    EXPECT_DOUBLE_EQ(header(105).value("mydata_dhtotalnetvalue").toDouble(), 1.0);

    clearStaging();
    prompt->clear();
    stageOneBeforehand();
    InsertInvsToMyData(db(), ids, true);
    expectSame(oneByOne, dump());
    EXPECT_EQ(prompt->texts(), reportedOneByOne);
    EXPECT_EQ(reportedOneByOne.size(), 1); // the cancellation of a document never staged
}

// A batch that fails is staged again document by document: the document that
// fails is reported as alone, the others are staged.
TEST_P(StagingBatchTest, AFailingDocumentFailsAloneAndTheRestAreStaged)
{
    addEachKindOfDocument();
    InsertInvsToMyData(db(), {101, 999, 50}, true);
    EXPECT_FALSE(header(101).isEmpty());
    EXPECT_FALSE(header(50).isEmpty());
    ASSERT_EQ(prompt->shown().size(), 1);
    EXPECT_EQ(prompt->shown()[0].kind, PromptKind::Error);
    EXPECT_TRUE(prompt->shown()[0].text.endsWith(MyDataStaging::DocumentNotFound)) << prompt->shown()[0].text.toStdString();
}

// The reads are one statement each for a batch, the rows written several to
// a statement, one commit per batch.
TEST_P(StagingBatchTest, ABatchTakesAFewStatements)
{
    bench::FillBenchDocuments(db(), kBenchDocuments, kBenchFirst);
    QList<int> ids;
    for (int i = 0; i < kBenchDocuments; ++i)
        ids << kBenchFirst + i;
    db().countStatements(true);
    InsertInvsToMyData(db(), ids, false);
    const Database::StatementCounts counts = db().statementCounts();
    db().countStatements(false);
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader")), kBenchDocuments);
    EXPECT_LT(counts.executed, quint64(kBenchDocuments / 2));
    EXPECT_EQ(counts.commits, quint64(2)); // two batches
}

// One document, staged after its issue, goes the batch's way: its reads two
// statements, each table's rows one statement, one transaction: at most
// eight statements whatever its kind (charges, withholdings, a delivery
// note, a credit note of a staged title, an accommodation-tax receipt).
TEST_P(StagingBatchTest, OneDocumentIsStagedInAtMostEightStatements)
{
    addEachKindOfDocument();
    for (int invId : {101, 102, 103, 104, 105, 106, 107, 108, 109, 50}) {
        db().countStatements(true);
        InsertInvToMyData(db(), invId, true);
        const Database::StatementCounts counts = db().statementCounts();
        db().countStatements(false);
        EXPECT_GT(headerId(invId), 0) << invId;
        EXPECT_LE(counts.executed, quint64(8)) << invId;
        EXPECT_EQ(counts.commits, quint64(1)) << invId;
    }
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('\n')).toStdString();
}

// The batch reads the analysis rows and the VAT categories' rows with each
// VAT rate and myDATA VAT category worked out once per VAT category, day and
// reduced-rate flag: the same rows and values as V_INVOICES_VATANAL_myDATA
// and V_InvoiceVat (whose body differs by engine), with documents of one batch
// on either side of the days the rates changed, at every reduced-rate setting,
// with lines of every category, charge rows with and without one (withheld
// too) and a document charge with and without one, in series with prices
// without and with VAT.
TEST_P(StagingBatchTest, TheBatchReadsTheViewsRowsAcrossRateChanges)
{
    QList<int> ids = addVariedDocuments();
    int invId = 400, lineId = 40000;
    for (const QDate& day : {QDate(2009, 12, 31), QDate(2010, 1, 1), QDate(2015, 7, 19), QDate(2015, 7, 20),
                             QDate(2016, 5, 31), QDate(2016, 6, 1)})
        for (int low : {0, 1, 2}) {
            addDocument(invId, 7202, invId, day, 1, 2001);
            set(invId, "LowVat", low);
            set(invId, "DiscPerc", 5);
            set(invId, "Expences", 2.5);
            set(invId, "ExpVatCat", invId % 2 == 0 ? QVariant(3) : QVariant());
            for (int vatCat : {0, 1, 2, 3, 4})
                addLine(++lineId, invId, 4, 3, 1.99, 5.97, vatCat, 10);
            addCharge(++lineId, invId, 2, 10.00, 2.40, 4);
            addCharge(++lineId, invId, 20, 1.30, 0, 4);   // no VAT category
            addCharge(++lineId, invId, 21, -1.19, 0, 1);  // withheld from the payment
            ids << invId++;
        }

    QStringList marks;
    QVariantList values;
    for (int id : ids) {
        marks << QStringLiteral("?");
        values << id;
    }
    const QString in = QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
    const auto rows = [&](const QString& sql, const QVariantList& bound) {
        QStringList out;
        QSqlQuery q = db().exec(sql, bound);
        while (q.next()) {
            const QSqlRecord r = q.record();
            QStringList row;
            for (int i = 0; i < r.count(); ++i)
                row << r.fieldName(i).toLower() + QLatin1Char('=') + textOf(r.value(i));
            out << row.join(QStringLiteral(" "));
        }
        return out;
    };
    // Each read of the batch beside its view: the columns compared, the order.
    struct Read {
        QString view, columns, order, batchSql;
        QVariantList batchValues;
        int leastRows;
    };
    const Read reads[] = {
        {QStringLiteral("V_INVOICES_VATANAL_myDATA"),
         QStringLiteral("InvID, InvLineID, RowKind, Amount, PayAmount, Expences, Taxes, VatAmount, ExpVatAmount, "
                        "ExpVatCat, fAmount, NetAmount, TotQty, VatPerc, LowVat, SpecialInvoiceType, MyData_VatId, "
                        "MtrlAcnID, MtrlSpecialType, MtrlCode, MtrlDesc, ExpDesc, MyData_measurementUnit, "
                        "MyData_discountOption"),
         QStringLiteral(" ORDER BY InvID, RowKind, InvLineID"),
         StagingAnalysisSql(db().dialect()).arg(in) + QStringLiteral("SELECT %1 FROM analysed"), values,
         3 * kBenchDocuments},
        {QStringLiteral("V_InvoiceVat"),
         QStringLiteral("InvID, VatCat, Qty, fAmount, NetAmount, Amount, Expences, discvalue, Taxes, LowVat, VatPerc, "
                        "RetailVatMode, DiscPerc, VatAmount, ExpVatAmount, PayAmount"),
         QStringLiteral(" ORDER BY InvID, VatCat"),
         QStringLiteral("SELECT %1 FROM (") + InvoiceVatRowsSql(db().dialect(), in) + QStringLiteral(") v"),
         InvoiceVatRowsValues(db().dialect(), values), 18 * 6},
    };
    // Then again with every series' prices turned to or from prices with VAT.
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            db().exec(QStringLiteral("UPDATE SERIES SET RetailVatMode = 1 - COALESCE(RetailVatMode, 0)"));
        for (const Read& read : reads) {
            const QStringList view =
                rows(QStringLiteral("SELECT %1 FROM %2 WHERE InvID IN %3").arg(read.columns, read.view, in) + read.order,
                     values);
            const QStringList batch = rows(read.batchSql.arg(read.columns) + read.order, read.batchValues);
            ASSERT_GT(view.size(), read.leastRows) << read.view.toStdString();
            ASSERT_EQ(batch.size(), view.size()) << read.view.toStdString();
            for (qsizetype i = 0; i < view.size(); ++i)
                EXPECT_EQ(batch[i].toStdString(), view[i].toStdString()) << read.view.toStdString() << " pass " << pass;
        }
    }
    // A charge without a VAT category gives each of those documents a category row without one.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM V_InvoiceVat WHERE InvID >= 400 AND InvID < 500 "
                                         "AND VatCat IS NULL")).toInt(), 18);
    // The rates did change within the batch: the standard rate of category 3 was 21, 23 and 24.
    QList<double> rates;
    QSqlQuery q = db().exec(QStringLiteral("SELECT DISTINCT a.VatPerc FROM V_INVOICES_VATANAL_myDATA a "
                                           "JOIN INVLINES l ON l.InvLineID = a.InvLineID AND a.RowKind = 1 "
                                           "WHERE a.InvID >= 400 AND a.InvID < 500 AND a.LowVat = 0 AND l.VatCat = 3 "
                                           "ORDER BY a.VatPerc"));
    while (q.next())
        rates << q.value(0).toDouble();
    EXPECT_EQ(rates, (QList<double>{21, 23, 24}));
}

QV_INSTANTIATE_ENGINES(StagingBatchTest);
