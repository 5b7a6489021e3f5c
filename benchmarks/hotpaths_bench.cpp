// The hot paths beside their raw baselines, on SQLite and, with QV_TEST_PG,
// on PostgreSQL, each figure the median of several rounds with its range (the
// machine may be shared: read the range too):
//   - staging QV_BENCH_DOCS documents (10,000) for myDATA, in rounds of a
//     fifth of them, with the statements per staged document, beside the
//     same views' rows read by plain queries and the same staged rows
//     written by plain prepared inserts; then 500 again one by one;
//   - building their InvoicesDoc (one request per document, serialised; the
//     staged rows read ahead a batch of documents at a time), with the
//     statements per built document, beside pugixml alone building and
//     serialising the same trees;
//   - the documents list over QV_BENCH_LIST_DOCS documents (1,000,000)
//     generated with SQL: the first screen of a month and a customer search,
//     through the documents' view and through the base tables with the
//     stored totals; then the submission window's check for issued documents
//     left without staging over that month (every document sent but one in a
//     hundred, staged and waiting), beside the month's documents and their
//     staging read by a plain query.
//     build/benchmarks/hotpaths_bench [--gtest_filter=*List*]
#include "benchmarks/BenchFigures.h"
#include "benchmarks/BenchDocuments.h"
#include "documents/list/DocumentsList.h"
#include "mydata/InvoicesDocBuilder.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/InvoicesDocv1012.h"
#include "mydata/IssuedDocuments.h"
#include "mydata/MyDataInsert.h"
#include "mydata/MyDataListingRow.h"
#include "shell/app/TDmMain.h"
#include "shell/db/StoredValues.h"
#include "shell/db/Transaction.h"
#include "tests/mydata/StagingFixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <gtest/gtest.h>
#include <pugixml.hpp>
#include <sstream>

using namespace qv;
using namespace qv::bench;

namespace {

constexpr int kFirstInvId = 1000;
constexpr int kRounds = 5;

// Runs work(start, end) on each of kRounds rounds of [from, to); items per second of each round.
std::vector<double> roundRatesOf(int from, int to, const std::function<void(int, int)>& work)
{
    std::vector<double> rates;
    const int per = std::max(1, (to - from) / kRounds);
    for (int start = from; start < to; start += per) {
        const int end = std::min(to, start + per);
        QElapsedTimer t;
        t.start();
        work(start, end);
        rates.push_back(double(end - start) / (double(t.nsecsElapsed()) / 1e9));
    }
    return rates;
}

// Runs work(i) for i in [from, to) in kRounds rounds; items per second of each round.
std::vector<double> ratesOf(int from, int to, const std::function<void(int)>& work)
{
    return roundRatesOf(from, to, [&](int start, int end) {
        for (int i = start; i < end; ++i)
            work(i);
    });
}

// Copies a tree node by node, as a builder that knows its values would.
void copyInto(pugi::xml_node to, pugi::xml_node from)
{
    for (pugi::xml_attribute a : from.attributes())
        to.append_attribute(a.name()).set_value(a.value());
    for (pugi::xml_node c : from.children()) {
        if (c.type() == pugi::node_pcdata) {
            to.append_child(pugi::node_pcdata).set_value(c.value());
        } else if (c.type() == pugi::node_element) {
            copyInto(to.append_child(c.name()), c);
        }
    }
}

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

} // namespace

class HotPathsBench : public test::StagingTest {
protected:
    void SetUp() override
    {
        StagingTest::SetUp();
        if (IsSkipped())
            return;
        testDb().makeMain();
        bench::AddBenchCharges(db());
    }

    const char* engineName() const { return GetParam() == Engine::PostgreSQL ? "PostgreSQL" : "SQLite"; }

    void show(const char* what, const Spread& s, const char* unit)
    {
        std::printf("  %-58s %10.1f %s  [%.1f .. %.1f]\n", what, s.median, unit, s.low, s.high);
    }

    double perItem(quint64 statements, int items) { return items ? double(statements) / items : 0; }

    // Reads what the staging of the documents [from, to) reads, from the same
    // views, with plain queries; every value is touched.
    void rawReadBatch(int from, int to)
    {
        QSqlDatabase c = db().connection();
        for (const char* sql :
             {"SELECT InvID, MyData_invoiceTypeID, SrSaleMv, GsisSeriesCode, InvIDS, MyData_TransmissionFailure, "
              "MyData_TransFailureDate, CustID, VatNum, MyData_branchCode, SeriesSr, InvNum, InvDate, "
              "MyData_vatPaymentSuspension, MyData_selfPricing, MyData_paymentMethodType, Expences, "
              "MyData_DHcorrelatedInvoices, InvCode, InvDispatchDate, InvDispatchTime, TruckNo, MyData_movePerpose, "
              "MyData_specialInvoiceCategory, ReverseDeliveryNote, ReverseDeliveryNotePurpose, isDeliveryNote, "
              "SpecialCharsCategoryID, CustAcnID, MyData_vatExemptionCategory FROM V_INVOICES "
              "WHERE InvID >= ? AND InvID < ?",
              "SELECT InvID, InvLineID, RowKind, Amount, PayAmount, Expences, Taxes, VatAmount, ExpVatAmount, ExpVatCat, "
              "fAmount, NetAmount, TotQty, VatPerc, LowVat, SpecialInvoiceType, MyData_VatId, MtrlAcnID, "
              "MtrlSpecialType, MtrlCode, MtrlDesc, ExpDesc, MyData_measurementUnit, MyData_discountOption "
              "FROM V_INVOICES_VATANAL_myDATA WHERE InvID >= ? AND InvID < ?",
              "SELECT InvID, VatCat, NetAmount, Amount, VatAmount, ExpVatAmount, Taxes, VatPerc, PayAmount "
              "FROM V_InvoiceVat WHERE InvID >= ? AND InvID < ?",
              "SELECT InvId, ExpAnalLineID, ExpID, ExpVal, ExpVatVal, ExpType, MyData_ExpType, MyData_ExpCatId, "
              "ExpVatCat FROM V_EXPENSESANAL WHERE InvId >= ? AND InvId < ?",
              "SELECT InvID, InvLineID, VatCat FROM INVLINES WHERE InvID >= ? AND InvID < ?",
              "SELECT InvID, InvLineID, MtrlAcnID FROM V_MTRLINES WHERE InvID >= ? AND InvID < ?"}) {
            QSqlQuery q(c);
            q.setForwardOnly(true);
            q.prepare(QLatin1String(sql));
            q.addBindValue(from);
            q.addBindValue(to);
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
            size_t touched = 0;
            while (q.next())
                for (int i = 0, n = q.record().count(); i < n; ++i)
                    touched += q.value(i).isNull() ? 0 : 1;
            (void)touched;
        }
    }

    // The staged rows of every table, by document, as stored.
    struct StagedCopy {
        QStringList tables;
        std::vector<QStringList> columns;
        std::vector<std::map<int, std::vector<QVariantList>>> rows; // per table, by document
    };
    StagedCopy copyStaging()
    {
        StagedCopy copy;
        copy.tables = {QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DocLines"),
                       QStringLiteral("MyData_DocClass"), QStringLiteral("MyData_DocExpLines")};
        for (const QString& table : copy.tables) {
            const bool header = table == QLatin1String("MyData_DocHeader");
            QSqlQuery q = db().exec(header ? QStringLiteral("SELECT h.MyData_DHInvID AS DocKey, h.* FROM MyData_DocHeader h")
                                           : QStringLiteral("SELECT h.MyData_DHInvID AS DocKey, t.* FROM %1 t JOIN "
                                                            "MyData_DocHeader h ON h.MyData_DHID = t.MyData_DHID")
                                                 .arg(table));
            QStringList columns;
            std::map<int, std::vector<QVariantList>> rows;
            while (q.next()) {
                const QSqlRecord r = q.record();
                if (columns.isEmpty())
                    for (int i = 1; i < r.count(); ++i)
                        columns << r.fieldName(i);
                QVariantList values;
                for (int i = 1; i < r.count(); ++i)
                    values << r.value(i);
                rows[r.value(0).toInt()].push_back(values);
            }
            copy.columns.push_back(columns);
            copy.rows.push_back(std::move(rows));
        }
        for (const char* table : {"MyData_DocExpLines", "MyData_DocClass", "MyData_DocLines", "MyData_DocHeader"})
            db().exec(QStringLiteral("DELETE FROM ") + QLatin1String(table));
        return copy;
    }
    // Writes the copied rows of the documents [from, to) in one transaction,
    // a prepared insert per table, a row a statement.
    void rawWriteStaging(const StagedCopy& copy, int from, int to)
    {
        QSqlDatabase c = db().connection();
        Transaction tx(db());
        for (size_t t = 0; t < size_t(copy.tables.size()); ++t) {
            if (copy.columns[t].isEmpty())
                continue;
            QSqlQuery q(c);
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(copy.tables[qsizetype(t)], copy.columns[t].join(QStringLiteral(", ")),
                               QStringList(copy.columns[t].size(), QStringLiteral("?")).join(QStringLiteral(", "))));
            for (auto it = copy.rows[t].lower_bound(from); it != copy.rows[t].end() && it->first < to; ++it)
                for (const QVariantList& row : it->second) {
                    for (qsizetype i = 0; i < row.size(); ++i)
                        q.bindValue(int(i), StoredForm(row[i], db().engine()));
                    if (!q.exec())
                        throw std::runtime_error(q.lastError().text().toStdString());
                }
        }
        tx.commit();
    }
};

TEST_P(HotPathsBench, StagingAndBuilding)
{
    const int documents = envInt("QV_BENCH_DOCS", 10000);
    QElapsedTimer t;
    t.start();
    bench::FillBenchDocuments(db(), documents, kFirstInvId);
    // Only the tables filled: an ANALYZE of the empty staging tables would have
    // the foreign-key checks of their rows plan (and keep, for the session) a
    // scan of the staging headers, whose cost grows with every header staged.
    if (GetParam() == Engine::PostgreSQL)
        db().execRaw(QStringLiteral("ANALYZE INVOICES, INVLINES, EXPENSESANAL"));
    std::printf("\n%s, %d documents (entered in %.1f s), %d rounds each\n", engineName(), documents,
                double(t.nsecsElapsed()) / 1e9, kRounds);

    // Staged as the batch of each round, then a few hundred again one by one.
    db().countStatements(true);
    const std::vector<double> staging = roundRatesOf(kFirstInvId, kFirstInvId + documents, [&](int from, int to) {
        QList<int> ids;
        for (int invId = from; invId < to; ++invId)
            ids << invId;
        InsertInvsToMyData(db(), ids, false);
    });
    const Database::StatementCounts staged = db().statementCounts();
    db().countStatements(false);
    ASSERT_EQ(count(QStringLiteral("MyData_DocHeader")), documents)
        << prompt->texts().join(QLatin1Char('\n')).toStdString();
    show("staging in batches (InsertInvsToMyData)", spreadOf(staging), "docs/s");
    std::printf("    statements per staged document %.2f (prepared afresh %.2f, commits %.4f)\n",
                perItem(staged.executed, documents), perItem(staged.prepared, documents),
                perItem(staged.commits, documents));
    // The raw baselines of the batches: the documents' rows read from the
    // same views with plain queries (every value touched), and the same
    // staged rows written with plain prepared inserts, one transaction a round.
    const std::vector<double> rawReads = roundRatesOf(kFirstInvId, kFirstInvId + documents, [&](int from, int to) {
        for (int start = from; start < to; start += 256)
            rawReadBatch(start, std::min(to, start + 256));
    });
    show("  raw: the views' rows of each batch read by plain queries", spreadOf(rawReads), "docs/s");
    const StagedCopy copy = copyStaging();
    const std::vector<double> rawWrites = roundRatesOf(kFirstInvId, kFirstInvId + documents, [&](int from, int to) {
        rawWriteStaging(copy, from, to);
    });
    show("  raw: the same staged rows written by plain prepared inserts", spreadOf(rawWrites), "docs/s");
    ASSERT_EQ(count(QStringLiteral("MyData_DocHeader")), documents);
    const int alone = std::min(documents, 500);
    db().exec(QStringLiteral("DELETE FROM MyData_DocHeader WHERE MyData_DHInvID < ?"), {kFirstInvId + alone});
    db().countStatements(true);
    const std::vector<double> oneByOne =
        ratesOf(kFirstInvId, kFirstInvId + alone, [&](int invId) { InsertInvToMyData(db(), invId, false); });
    const Database::StatementCounts stagedAlone = db().statementCounts();
    db().countStatements(false);
    ASSERT_EQ(count(QStringLiteral("MyData_DocHeader")), documents);
    show("staging one by one (InsertInvToMyData), first 500", spreadOf(oneByOne), "docs/s");
    std::printf("    statements per staged document %.1f (prepared afresh %.1f, commits %.2f)\n",
                perItem(stagedAlone.executed, alone), perItem(stagedAlone.prepared, alone),
                perItem(stagedAlone.commits, alone));

    // The listing as the send run reads it, then one request per document.
    std::vector<TMyDataListingRow> rows;
    for (const DbRow& r : AllRows(db().exec(MyDataListingSql(db().dialect())
                                                 + QStringLiteral(" WHERE MyData_DHInvID >= ? ORDER BY MyData_DHInvID"),
                                             {kFirstInvId})))
        rows.push_back(TMyDataListingRow::fromRow(r));
    ASSERT_EQ(int(rows.size()), documents);
    std::vector<QByteArray> built(rows.size());
    mydata::TInvoicesDocBuilder builder(db());
    db().countStatements(true);
    // The rows of each batch of documents are read ahead, one query per table.
    const int batch = mydata::TStagedDocumentBatch::MaxKeys;
    qint64 readingNs = 0, readingCpuNs = 0, treeNs = 0, checkingNs = 0, textNs = 0;
    const std::vector<double> building = ratesOf(0, int(rows.size()), [&](int i) {
        QElapsedTimer part;
        part.start();
        if (i % batch == 0) {
            const double cpu = processorSeconds(CLOCK_THREAD_CPUTIME_ID);
            builder.ReadAhead(std::span(rows).subspan(size_t(i), std::min(rows.size() - size_t(i), size_t(batch))));
            readingNs += part.nsecsElapsed();
            readingCpuNs += qint64((processorSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu) * 1e9);
            part.restart();
        }
        mydata::TXMLDocument request;
        mydata::TXMLInvoicesDoc root = mydata::GetInvoicesDoc(request);
        const mydata::TXMLAadeBookInvoiceType invoice = builder.Build(root, rows[size_t(i)]);
        treeNs += part.nsecsElapsed();
        part.restart();
        (void)mydata::CheckInvoiceBeforeSend(invoice);
        checkingNs += part.nsecsElapsed();
        part.restart();
        built[size_t(i)] = request.xml();
        textNs += part.nsecsElapsed();
    });
    const Database::StatementCounts buildCounts = db().statementCounts();
    db().countStatements(false);
    // QV_BENCH_DUMP=<file>: every request as built, to compare two builders byte for byte.
    if (const QString dump = qEnvironmentVariable("QV_BENCH_DUMP"); !dump.isEmpty()) {
        QFile out(dump + QLatin1Char('.') + QLatin1String(engineName()));
        if (out.open(QIODevice::WriteOnly))
            for (const QByteArray& xml : built)
                out.write(xml + '\n');
    }
    show("building, checking and serialising InvoicesDoc", spreadOf(building), "docs/s");
    std::printf("    statements per built document %.2f (prepared afresh %.2f)\n",
                perItem(buildCounts.executed, documents), perItem(buildCounts.prepared, documents));
    auto us = [&](qint64 ns) { return double(ns) / documents / 1e3; };
    std::printf("    of each document: reading ahead %.1f µs (this thread's processor time %.1f µs, the rest waiting "
                "on the server), the tree %.1f µs, the pre-send check %.1f µs, the text %.1f µs\n",
                us(readingNs), us(readingCpuNs), us(treeNs), us(checkingNs), us(textNs));

    // pugixml alone: the same trees built node by node and serialised.
    std::vector<pugi::xml_document> parsed(built.size());
    for (size_t i = 0; i < built.size(); ++i)
        ASSERT_TRUE(parsed[i].load_buffer(built[i].constData(), size_t(built[i].size())));
    size_t bytes = 0;
    const std::vector<double> raw = ratesOf(0, int(parsed.size()), [&](int i) {
        pugi::xml_document copy;
        copy.append_child(pugi::node_declaration).append_attribute("version").set_value("1.0");
        copyInto(copy, parsed[size_t(i)]);
        StringWriter w;
        copy.save(w, "", pugi::format_raw);
        bytes += w.out.size();
    });
    const Spread b = spreadOf(building), r = spreadOf(raw);
    show("pugixml alone building and serialising the same trees", r, "docs/s");
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(building.size(), raw.size()); ++i)
        ratios.push_back(raw[i] / building[i]);
    const Spread q = spreadOf(ratios);
    std::printf("    builder / pugixml time %.1fx [%.1f .. %.1f]   (%zu bytes a request)\n\n", q.median, q.low, q.high,
                bytes / std::max<size_t>(1, parsed.size() * kRounds / kRounds));
    (void)b;
}

TEST_P(HotPathsBench, DocumentsListAtAMillion)
{
    const int documents = envInt("QV_BENCH_LIST_DOCS", 1000000);
    const int customers = 10000;
    const bool pg = GetParam() == Engine::PostgreSQL;
    QElapsedTimer t;
    t.start();
    // Customers ΠΕΛΑΤΗΣ 1 .. 10000, and documents from 2016 on, 300 a day,
    // each with two lines (24 % and 13 %) and its stored totals.
    const QString numbers = QStringLiteral("WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM n WHERE k < %1) ");
    db().exec(numbers.arg(customers)
              + QStringLiteral("INSERT INTO CUSTOMERS (CustID, CustName, VatNum, LowVat, PaymentID) "
                               "SELECT 100000 + k, 'ΠΕΛΑΤΗΣ ' || CAST(k AS VARCHAR(10)), "
                               "CAST(100000000 + k AS VARCHAR(12)), 0, 1000 FROM n"));
    const QString day = pg ? QStringLiteral("(DATE '2016-01-01' + (k / 300))::timestamp")
                           : QStringLiteral("date('2016-01-01', (k / 300) || ' days') || ' 00:00:00.000'");
    db().exec(numbers.arg(documents)
              + QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat, "
                               "DocNetAmount, DocVatAmount, DocTotAmount) "
                               "SELECT 10000000 + k, 7202, k, %1, 100001 + ((k % %2) * 7919) % %2, 1000, 0, "
                               "15.00 + k % 100, 3.05 + 0.24 * (k % 100), 18.05 + 1.24 * (k % 100) FROM n")
                    .arg(day)
                    .arg(customers));
    // PostgreSQL plans the lines' foreign key check once per connection: the
    // documents' statistics first, or it plans it for the tables as seeded.
    db().execRaw(QStringLiteral("ANALYZE"));
    for (const auto& [offset, vatCat, amount] :
         {std::tuple{0, 3, QStringLiteral("10.00 + k % 100")}, std::tuple{1, 2, QStringLiteral("5.00")}})
        db().exec(numbers.arg(documents)
                  + QStringLiteral("INSERT INTO INVLINES (InvLineID, InvID, MtrlID, Qty, Price, Amount, VatCat, MtrType) "
                                   "SELECT 20000000 + 2 * k + %1, 10000000 + k, 4, 1, %3, %3, %2, 0 FROM n")
                        .arg(offset)
                        .arg(vatCat)
                        .arg(amount));
    db().execRaw(QStringLiteral("ANALYZE"));
    std::printf("\n%s, %d documents of %d customers generated in %.1f s\n", engineName(), documents, customers,
                double(t.nsecsElapsed()) / 1e9);

    const int screen = 50;
    const QVariantList month{QDate(2020, 3, 1), QDate(2020, 4, 1)};
    const QString byView = QStringLiteral("SELECT * FROM V_INVOICES WHERE InvDate >= ? AND InvDate < ? "
                                          "ORDER BY InvDate DESC, InvNum DESC") + db().dialect().limit(screen);
    // The list over the base tables: the stored totals, signed by the series' direction.
    const QString columns = QStringLiteral(
        "SELECT i.InvID, i.InvDate, i.InvNum, s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode, "
        "c.CustName, c.VatNum, c.City, c.Address, i.DestLoc, i.TruckNo, p.Name AS PaymentName, i.MyData_invoiceMark, "
        "i.DocNetAmount * s.SrValMv AS ExportNetAmount, i.DocVatAmount * s.SrValMv AS ExportVatAmount, "
        "i.DocTotAmount * s.SrValMv AS ExportTotAmount, h.MyData_DHMark, h.MyData_DHIsCancel "
        "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID JOIN CUSTOMERS c ON c.CustID = i.CustID "
        "JOIN PAYMENT p ON p.PaymentID = i.PaymentID LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID ");
    const QString byTables = columns + QStringLiteral("WHERE i.InvDate >= ? AND i.InvDate < ? "
                                                      "ORDER BY i.InvDate DESC, i.InvNum DESC")
                             + db().dialect().limit(screen);
    const QString search = columns + QStringLiteral("WHERE i.CustID IN (SELECT CustID FROM CUSTOMERS WHERE ")
                           + db().dialect().likeInsensitive(QStringLiteral("CustName"))
                           + QStringLiteral(") ORDER BY i.InvDate DESC, i.InvNum DESC") + db().dialect().limit(screen);

    auto timeMs = [&](const QString& sql, const QVariantList& values, int repeats) {
        std::vector<double> ms;
        int rows = 0;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer q;
            q.start();
            rows = int(AllRows(db().exec(sql, values)).size());
            ms.push_back(double(q.nsecsElapsed()) / 1e6);
        }
        EXPECT_EQ(rows, screen);
        return spreadOf(ms);
    };
    show("first screen of a month, base tables and stored totals", timeMs(byTables, month, kRounds), "ms");
    show("customer search 'ΠΕΛΑΤΗΣ 4711', first screen", timeMs(search, {QStringLiteral("%ΠΕΛΑΤΗΣ 4711%")}, kRounds),
         "ms");
    show("customer search 'ΠΕΛΑΤΗΣ 47' (111 customers), first screen",
         timeMs(search, {QStringLiteral("%ΠΕΛΑΤΗΣ 47%")}, kRounds), "ms");
    // The documents list window's own read: the row count and the sums of
    // the amounts, then the first screen of rows (MasterList over the list's
    // spec), for the date window of a day in March 2020 and for a search by
    // a part of the customer's name.
    auto firstScreenMs = [&](const SqlFilter& filter, int repeats, int* rowsCounted) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer q;
            q.start();
            MasterList list(db(), DocumentsListSpec());
            list.setFilter(filter);
            list.open();
            const int shown = std::min(screen, list.rowCount());
            for (int row = 0; row < shown; ++row)
                (void)list.row(row);
            ms.push_back(double(q.nsecsElapsed()) / 1e6);
            *rowsCounted = list.rowCount();
        }
        return spreadOf(ms);
    };
    int counted = 0;
    show("list window: date window (count, sums, first screen)",
         firstScreenMs(DocumentsDateWindow(QDate(2020, 3, 21)), kRounds, &counted), "ms");
    std::printf("      %d documents in the window\n", counted);
    TDocumentSearch byName;
    byName.custName = QStringLiteral("ΠΕΛΑΤΗΣ 4711");
    show("list window: search 'ΠΕΛΑΤΗΣ 4711' (count, sums, first screen)",
         firstScreenMs(DocumentSearchFilter(db(), byName, {}), kRounds, &counted), "ms");
    std::printf("      %d documents found\n", counted);
    byName.custName = QStringLiteral("ΠΕΛΑΤΗΣ 47");
    show("list window: search 'ΠΕΛΑΤΗΣ 47' (count, sums, first screen)",
         firstScreenMs(DocumentSearchFilter(db(), byName, {}), kRounds, &counted), "ms");
    std::printf("      %d documents found\n", counted);
    if (qEnvironmentVariableIsEmpty("QV_BENCH_SKIP_VIEW"))
        show("first screen of a month through V_INVOICES", timeMs(byView, month, 3), "ms");

    // The submission window's search first stages the month's issued documents
    // left without staging. A month as a working company has it: sent
    // documents carry their MARK, one in a hundred is staged and not yet sent.
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDate = ?"), {QDate(2016, 1, 1)});
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = CAST(400000000000 + InvID AS VARCHAR(20)) "
                             "WHERE InvDate >= ? AND InvDate < ? AND InvID % 100 <> 0"),
              month);
    QList<int> waiting;
    for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT InvID FROM INVOICES WHERE InvDate >= ? "
                                                           "AND InvDate < ? AND InvID % 100 = 0"),
                                            month)))
        waiting << r.integer("InvID");
    InsertInvsToMyData(db(), waiting, false);
    ASSERT_EQ(count(QStringLiteral("MyData_DocHeader")), int(waiting.size()));
    db().execRaw(QStringLiteral("ANALYZE"));
    TDmMain dm(db(), 0, 0, QStringLiteral("bench"));
    auto unstagedCheckMs = [&](int repeats) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer q;
            q.start();
            EXPECT_TRUE(StageUnstagedDocuments(db(), dm, QDate(2020, 3, 1), QDate(2020, 3, 31)).staged.isEmpty());
            ms.push_back(double(q.nsecsElapsed()) / 1e6);
        }
        return spreadOf(ms);
    };
    const QString monthsStaging = QStringLiteral(
        "SELECT i.InvID, i.InvNum, i.InvDate, i.MyData_invoiceMark, i.MyData_IsErp, s.MyData_sendDoc, h.MyData_DHID "
        "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID "
        "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID WHERE i.InvDate >= ? AND i.InvDate < ?");
    auto rawMonthMs = [&](int repeats) {
        std::vector<double> ms;
        for (int i = 0; i < repeats; ++i) {
            QElapsedTimer q;
            q.start();
            QSqlQuery plain(db().connection());
            plain.setForwardOnly(true);
            plain.prepare(monthsStaging);
            plain.addBindValue(month[0]);
            plain.addBindValue(month[1]);
            if (!plain.exec())
                throw std::runtime_error(plain.lastError().text().toStdString());
            int rows = 0;
            while (plain.next()) {
                for (int c = 0; c < plain.record().count(); ++c)
                    (void)plain.value(c);
                ++rows;
            }
            EXPECT_GT(rows, 9000);
            ms.push_back(double(q.nsecsElapsed()) / 1e6);
        }
        return spreadOf(ms);
    };
    show("submission search: unstaged issued documents of a month", unstagedCheckMs(kRounds), "ms");
    show("  raw: the month's documents and their staging, plain query", rawMonthMs(kRounds), "ms");
    std::printf("\n");
}

QV_INSTANTIATE_ENGINES(HotPathsBench);
