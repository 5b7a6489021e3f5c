/*
 * Checks against a live database how TInvoiceDAO stores downloaded pages and paging state, and how
 * TSchemaManager creates and upgrades the mdx_ tables. Small builders make invoices and
 * cancellations whose values follow from a mark and a line count, so the expected row counts can
 * be worked out by hand. The manager under test opens its own connection from the test database's
 * settings, while the checks mostly read through the fixture's db(). Tests of the DAO start from a
 * company's database, tests of the schema from an empty one.
 */
#include "purchases/InvoiceStore.h"

#include "shell/db/StoredValues.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"
#include "tests/support/RefusedWrite.h"

#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

// One document yields these rows: a detail and an income classification per line, plus one expense
// classification, one payment and one correlation however many lines it has. The counts expected
// below rest on this, so a change here moves them.
TInvoice document(qint64 mark, int lines = 1)
{
    TInvoice inv;
    inv.Mark = mark;
    inv.Uid = QStringLiteral("UID%1").arg(mark);
    inv.Issuer.HasData = true;
    inv.Issuer.VatNumber = QStringLiteral("094019245");
    inv.Issuer.Name = QStringLiteral("Προμηθευτής");
    inv.Header.Series = QStringLiteral("Α");
    // The last three digits of the mark: 101 gives "101", 400001000000123 gives "123".
    inv.Header.AA = QString::number(mark % 1000);
    inv.Header.IssueDate = QDate(2024, 3, 15);
    inv.Header.InvoiceType = QStringLiteral("1.1");
    // Each document refers to the mark just below its own, so 101 points to 100 and 102 to 101.
    inv.Header.CorrelatedInvoices = {mark - 1};
    for (int n = 1; n <= lines; ++n) {
        TInvoiceDetail l;
        l.LineNumber = n;
        l.NetValue = 10.0 * n;
        l.VatCategory = 1;
        l.VatAmount = 2.4 * n;
        // No VAT amount is set here; the paging test expects NULL in that column for income rows.
        TIncomeClassification c;
        c.ClassificationType = QStringLiteral("E3_561_001");
        c.ClassificationCategory = QStringLiteral("category1_1");
        c.Amount = 10.0 * n;
        l.IncomeClassifications.push_back(c);
        inv.Details.push_back(l);
    }
    // This one belongs to the summary, not to a line, so it is stored without a line number. A
    // document of n lines therefore has n + 1 classification rows.
    TExpenseClassification e;
    e.ClassificationType = QStringLiteral("E3_102_001");
    e.Amount = 5;
    e.VatAmount = 1.2;
    e.VatCategory = 1;
    inv.Summary.ExpenseClassifications.push_back(e);
    inv.Summary.TotalGrossValue = 12.4 * lines;
    TPaymentMethodDetail p;
    p.PaymentType = 3;
    p.Amount = 12.4;
    inv.PaymentMethods.push_back(p);
    return inv;
}

// The cancelled invoice's mark comes first, the cancellation's own mark second. Both are qint64,
// so the compiler does not notice them swapped.
TCancelledInvoice cancellation(qint64 of, qint64 mark)
{
    TCancelledInvoice c;
    c.InvoiceMark = of;
    c.CancellationMark = mark;
    c.CancellationDate = QDate(2024, 3, 20);
    return c;
}

// Gives each test a connected manager and a DAO working on it. The DAO is built on *manager and
// declared after it, so it is destroyed first.
class Store : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skip in the base SetUp only returns from that function; without this check the set-up
        // would go on and connect to a database the test does not have.
        if (IsSkipped())
            return;
        manager = std::make_unique<TDatabaseManager>(testDb().settings());
        manager->Connect();
        dao = std::make_unique<TInvoiceDAO>(*manager);
    }
    // toInt() turns an SQL NULL into 0, so a check for 0 alone does not tell the two apart.
    int count(const QString& sql, const QVariantList& values = {}) { return db().scalar(sql, values).toInt(); }

    qv::test::TestHome home;
    std::unique_ptr<TDatabaseManager> manager;
    std::unique_ptr<TInvoiceDAO> dao;
};

TEST_P(Store, APageIsStoredWithAllItsRows)
{
    TRequestedDoc page;
    page.Invoices = {document(101, 2), document(102, 1)};
    // Mark 90 is not among the stored invoices: a cancellation is kept even when its document is
    // unknown.
    page.CancelledInvoices = {cancellation(90, 201)};
    dao->InsertRequestedDoc(page, 0);

    EXPECT_EQ(dao->GetInvoiceCount(), 2);
    EXPECT_EQ(dao->GetInvoiceCountBySource(0), 2);
    // Source 1 has no documents and gives 0, while -1 asks for the highest mark over all sources.
    EXPECT_EQ(dao->GetMaxMark(0), 102);
    EXPECT_EQ(dao->GetMaxMark(1), 0);
    EXPECT_EQ(dao->GetMaxMark(-1), 102);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_InvoiceDetail WHERE InvoiceMark = 101")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_InvoicePayment")), 2);
    // Only document 101 refers to 100; 102 refers to 101, so exactly one row matches.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_InvoiceCorrelation WHERE CorrelatedMark = 100 "
                                   "AND CorrelationType = 'correlatedInvoices'")),
              1);
    // A line's classification carries its number, the summary's none; an
    // income classification has no VAT columns.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_DetailClassification WHERE InvoiceMark = 101 "
                                   "AND ClassificationType = 'income' AND LineNumber IS NOT NULL AND VatAmount IS NULL")),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_DetailClassification WHERE InvoiceMark = 101 "
                                   "AND ClassificationType = 'expense' AND LineNumber IS NULL AND VatAmount = 1.2")),
              1);
    // No delivery-note header: empty addresses and branches 0; the header's
    // own values as read.
    const DbRow row = FirstRow(db().exec(QStringLiteral(
        "SELECT LoadingStreet, DeliveryCity, StartShippingBranch, IssueDate, BridgeProcessed, Source, IssuerName, "
        "TransmissionFailure FROM mdx_Invoice WHERE Mark = 101")));
    // An empty and a null QString compare equal, so the text check that follows could not tell an
    // empty address from NULL. This one does.
    EXPECT_FALSE(row.isNull("LoadingStreet"));
    EXPECT_EQ(row.text("LoadingStreet"), QString());
    EXPECT_EQ(row.text("DeliveryCity"), QString());
    EXPECT_EQ(row.integer("StartShippingBranch"), 0);
    EXPECT_EQ(row.value("IssueDate").toDate(), QDate(2024, 3, 15));
    EXPECT_EQ(row.integer("BridgeProcessed"), 0);
    EXPECT_EQ(row.text("IssuerName"), QStringLiteral("Προμηθευτής"));
    EXPECT_EQ(dao->GetCancelledCount(), 1);
}

// The same page stored twice leaves two cancellations, not four, and raises nothing. A page
// without invoices is valid too.
TEST_P(Store, CancellationsAloneAndTwice)
{
    TRequestedDoc page;
    page.CancelledInvoices = {cancellation(10, 301), cancellation(11, 302)};
    dao->InsertRequestedDoc(page, 0);
    dao->InsertRequestedDoc(page, 0);
    EXPECT_EQ(dao->GetCancelledCount(), 2);
    EXPECT_EQ(dao->GetInvoiceCount(), 0);
}

TEST_P(Store, ADocumentDownloadedAgainReplacesItsRows)
{
    TRequestedDoc first;
    first.Invoices = {document(500, 3)};
    first.CancelledInvoices = {cancellation(500, 501)};
    dao->InsertRequestedDoc(first, 0);
    // Marks the document as already booked, so that the 0 checked at the end can only come from
    // the second download.
    db().exec(QStringLiteral("UPDATE mdx_Invoice SET BridgeProcessed = 1 WHERE Mark = 500"));

    TRequestedDoc again;
    again.Invoices = {document(500, 1)};
    again.Invoices[0].Issuer.Name = QStringLiteral("Νέα επωνυμία");
    dao->InsertRequestedDoc(again, 0);

    EXPECT_EQ(dao->GetInvoiceCount(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_InvoiceDetail WHERE InvoiceMark = 500")), 1);
    // One income row for the single line and one expense row for the summary. The first download
    // had left four, so the old ones must be gone.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_DetailClassification WHERE InvoiceMark = 500")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_InvoiceCorrelation WHERE InvoiceMark = 500")), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT IssuerName FROM mdx_Invoice WHERE Mark = 500")).toString(),
              QStringLiteral("Νέα επωνυμία"));
    EXPECT_EQ(count(QStringLiteral("SELECT BridgeProcessed FROM mdx_Invoice WHERE Mark = 500")), 0)
        << "pending for the bridge again";
    EXPECT_EQ(dao->GetCancelledCount(), 1) << "cancellations are kept";
}

// A page is stored whole or not at all: documents 1 and 2 go in before the refusal at 3 and must
// disappear again, and the cancellation must not stay either.
TEST_P(Store, AFailingDocumentLeavesNoneOfItsPage)
{
    // The third document of the page is refused by the database.
    qv::test::RefusedWrite refused(db(), QStringLiteral("refuse_third"), QStringLiteral("INSERT"),
                                   QStringLiteral("mdx_Invoice"), QStringLiteral("NEW.Mark = 3"));
    TRequestedDoc page;
    page.Invoices = {document(1), document(2), document(3), document(4)};
    page.CancelledInvoices = {cancellation(1, 9)};
    EXPECT_THROW(dao->InsertRequestedDoc(page, 0), DbError);
    EXPECT_EQ(dao->GetInvoiceCount(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_InvoiceDetail")), 0);
    EXPECT_EQ(dao->GetCancelledCount(), 0);
    // The DAO has to end its transaction before the exception leaves it, since BeginTransaction
    // throws while one is open.
    EXPECT_FALSE(manager->InTransaction());
    // The connection goes on working: the next page is stored.
    TRequestedDoc next;
    // The refusal is still in force here, but it concerns mark 3 only.
    next.Invoices = {document(5)};
    dao->InsertRequestedDoc(next, 0);
    EXPECT_EQ(dao->GetInvoiceCount(), 1);
}

TEST_P(Store, AMissingDateIsStoredAsNull)
{
    TInvoice inv = document(700);
    // A default QDate is invalid, which is how a date that was missing or unreadable arrives from
    // the parser.
    inv.Header.IssueDate = QDate();
    TRequestedDoc page;
    page.Invoices = {inv};
    dao->InsertRequestedDoc(page, 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice WHERE Mark = 700 AND IssueDate IS NULL AND Source = 2")), 1);
}

TEST_P(Store, PagingStateOfEachSource)
{
    // Source 7 has no state row. Asking for it gives zero and empty values instead of an error.
    const TSyncStateInfo none = dao->GetSyncState(7);
    EXPECT_EQ(none.LastMark, 0);
    EXPECT_TRUE(none.Status.isEmpty());
    EXPECT_FALSE(none.HasContinuation());

    const TSyncStateInfo fresh = dao->GetSyncState(0);
    // A source that has a row but was never synchronised says "idle", which sets it apart from one
    // with no row, whose status is empty.
    EXPECT_EQ(fresh.Status, "idle");
    EXPECT_TRUE(fresh.LastSyncDate.isEmpty());

    // Only the row key is filled; that is enough to count as a continuation.
    TContinuationToken token;
    token.NextRowKey = QStringLiteral("row-1");
    dao->UpdateSyncState(400001000000123LL, token, QStringLiteral("in_progress"), 2);
    const TSyncStateInfo state = dao->GetSyncState(2);
    EXPECT_EQ(state.LastMark, 400001000000123LL);
    EXPECT_EQ(state.NextRowKey, "row-1");
    EXPECT_TRUE(state.HasContinuation());
    EXPECT_EQ(state.Status, "in_progress");
    // Nineteen characters is the length of a date and time to the second, such as 2024-03-15
    // 10:20:30.
    EXPECT_EQ(state.LastSyncDate.size(), 19);

    dao->UpdateSyncState(5, token, QStringLiteral("in_progress"), 7); // no row: none made
    EXPECT_EQ(dao->GetSyncState(7).LastMark, 0);

    TRequestedDoc page;
    page.Invoices = {document(800)};
    dao->InsertRequestedDoc(page, 2);
    dao->ClearContinuationToken(2);
    // The last mark becomes 800, that of the document stored for this source, although the state
    // held 400001000000123 before. The larger earlier value is not kept.
    EXPECT_EQ(dao->GetSyncState(2).LastMark, 800);
    EXPECT_FALSE(dao->GetSyncState(2).HasContinuation());
    EXPECT_EQ(dao->GetSyncState(2).Status, "idle");
}

TEST_P(Store, ListOfDocumentsWithFilters)
{
    TRequestedDoc page;
    page.Invoices = {document(11), document(12), document(13)};
    page.Invoices[1].Header.InvoiceType = QStringLiteral("13.1");
    dao->InsertRequestedDoc(page, 0);
    // Source -1 and invalid dates filter nothing. The limit of 2 applies after sorting from the
    // highest mark down, so 13 and 12 come and 11 is cut.
    QSqlQuery all = dao->QueryInvoices(-1, QDate(), QDate(), {}, {}, 2, {});
    QList<qint64> marks;
    while (all.next())
        marks << all.value(0).toLongLong();
    EXPECT_EQ(marks, (QList<qint64>{13, 12}));
    // All filters together: 15 March lies in the range and only 12 has type 13.1. A limit of 0
    // does not mean zero rows.
    QSqlQuery typed = dao->QueryInvoices(0, QDate(2024, 3, 1), QDate(2024, 3, 31), {}, QStringLiteral("13.1"), 0,
                                         QStringLiteral("094019245"));
    ASSERT_TRUE(typed.next());
    EXPECT_EQ(typed.value(0).toLongLong(), 12);
    EXPECT_FALSE(typed.next());
}

QV_INSTANTIATE_ENGINES(Store);

// The module's own schema set-up on an empty database.
class DownloadSchema : public qv::test::EngineTest {};

TEST_P(DownloadSchema, CreatedOnceThenUpToDate)
{
    TDatabaseManager manager(testDb().settings());
    manager.Connect();
    // A database without the module's tables reports version 0 instead of raising an error.
    EXPECT_EQ(TSchemaManager::GetSchemaVersion(manager), 0);
    TSchemaManager::CreateSchema(manager);
    EXPECT_EQ(TSchemaManager::GetSchemaVersion(manager), TSchemaManager::CurrentVersion);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_SyncState WHERE SchemaVersion = ?"),
                          {TSchemaManager::CurrentVersion})
                  .toInt(),
              3);
    EXPECT_TRUE(db().columnExists(QStringLiteral("mdx_CancelledInvoice"), QStringLiteral("DateSupplied")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_ProcessLock WHERE IsRunning = 0")).toInt(), 3);
    for (const char* table : {"mdx_Invoice", "mdx_InvoiceDetail", "mdx_DetailClassification", "mdx_InvoicePayment",
                              "mdx_InvoiceTax", "mdx_CancelledInvoice", "mdx_InvoiceCorrelation",
                              "mdx_OtherCorrelatedEntity", "mdx_DeliveryEvent", "mdx_PackingsDeclaration"})
        EXPECT_TRUE(db().tableExists(QString::fromLatin1(table))) << table;
    // Running it again on a current schema must not add the three state rows a second time.
    TSchemaManager::CreateSchema(manager);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_SyncState")).toInt(), 3);
}

TEST_P(DownloadSchema, AnOlderVersionIsBroughtUp)
{
    TDatabaseManager manager(testDb().settings());
    manager.Connect();
    TSchemaManager::CreateSchema(manager);
    // Takes the current schema apart to resemble an older one: a state row, a table and a column
    // are missing, and the remaining rows say version 4.
    db().exec(QStringLiteral("DELETE FROM mdx_SyncState WHERE Id = 3"));
    db().exec(QStringLiteral("UPDATE mdx_SyncState SET SchemaVersion = 4"));
    db().execRaw(QStringLiteral("DROP TABLE mdx_PackingsDeclaration"));
    db().execRaw(QStringLiteral("ALTER TABLE mdx_CancelledInvoice DROP COLUMN DateSupplied"));
    TSchemaManager::CreateSchema(manager);
    EXPECT_TRUE(db().tableExists(QStringLiteral("mdx_PackingsDeclaration")));
    EXPECT_TRUE(db().columnExists(QStringLiteral("mdx_CancelledInvoice"), QStringLiteral("DateSupplied")));
    // Three rows at the current version prove two things: the deleted row is back, and the other
    // two were raised from 4.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_SyncState WHERE SchemaVersion = ?"),
                          {TSchemaManager::CurrentVersion})
                  .toInt(),
              3);
}

TEST_P(DownloadSchema, ConnectionStates)
{
    TDatabaseManager manager(testDb().settings());
    EXPECT_THROW(manager.ExecuteSQL(QStringLiteral("SELECT 1")), EDatabaseException);
    EXPECT_THROW(manager.BeginTransaction(), EDatabaseException);
    manager.Connect();
    manager.Connect(); // a second time opens nothing
    manager.Rollback(); // nothing open: nothing happens
    EXPECT_THROW(manager.Commit(), EDatabaseException);
    // Created before the transaction begins, so the table outlives the rollback and can still be
    // queried after the disconnect.
    manager.ExecuteSQL(QStringLiteral("CREATE TABLE t_probe (a INTEGER)"));
    manager.BeginTransaction();
    EXPECT_THROW(manager.BeginTransaction(), EDatabaseException);
    manager.db().exec(QStringLiteral("INSERT INTO t_probe (a) VALUES (1)"));
    manager.Disconnect(); // rolls the open transaction back
    EXPECT_FALSE(manager.Connected());
    // Read through the fixture's connection, since the manager's is closed by now.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM t_probe")).toInt(), 0);
    EXPECT_THROW(manager.ExecuteSQL(QStringLiteral("NOT SQL")), EDatabaseException);
}

QV_INSTANTIATE_ENGINES(DownloadSchema);

} // namespace
} // namespace qv::purchases
