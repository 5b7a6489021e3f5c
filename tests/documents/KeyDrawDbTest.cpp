// Several workstations issue documents at once: the keys of a document and of
// its lines come from blocks each connection keeps for itself, drawn outside
// any document's transaction, so no workstation waits on another's
// uncommitted document for its keys.
#include "shell/core/Errors.h"
#include "shell/db/Numbering.h"
#include "shell/db/Transaction.h"
#include "tests/documents/DocumentDbFixture.h"


using namespace qv;

class KeyDraw : public test::DocumentDbTest {
protected:
    // The keys of the module's document: its own and its lines'.
    QList<int> keysOf(const TDmNewInv& m)
    {
        QList<int> keys{m.doc().header().InvID};
        for (const TInvLine& l : m.doc().lines())
            keys << l.InvLineID;
        return keys;
    }
};

// Both engines: a connection that keeps a block hands out the keys of a
// whole document without asking the database anything while another
// connection holds a document written but not committed; the keys differ
// from that document's.
TEST_P(KeyDraw, ASecondConnectionTakesKeysWhileAnotherHoldsAnUncommittedDocument)
{
    const QList<KeyBlock> document{{QStringLiteral("InvID"), 1}, {QStringLiteral("InvLineID"), 5}};
    auto other = testDb().openAnother();
    ReserveKeys(*other, document); // SQLite has one writer: the block is drawn before the other's transaction

    Transaction held(db());
    startInvoice();
    addLine(QStringLiteral("000004"), 10);
    addLine(QStringLiteral("000003"), 1);
    save();
    const QList<int> heldKeys = keysOf(*dm);

    other->countStatements(true);
    const QList<int> first = TakeKeys(*other, document);
    EXPECT_EQ(other->statementCounts().executed, 0u);
    other->countStatements(false);
    ASSERT_EQ(first.size(), 2);
    EXPECT_NE(first[0], heldKeys[0]);
    for (int line = first[1]; line < first[1] + 5; ++line)
        EXPECT_FALSE(heldKeys.mid(1).contains(line)) << line;
    held.rollback();
    other->closeThreadConnection();
}

// PostgreSQL, several writers: a workstation saves and issues a whole document
// of another series, from its key block to its commit, while another one holds
// an issued document uncommitted, and never waits for a lock the other holds.
// The second workstation's connection refuses to wait for a lock at all
// (lock_timeout): a lock the first one holds is held until the test ends it,
// so a wait for it always ends in that refusal, however fast the machine, and
// a workstation that needs no such lock never meets it.
TEST_P(KeyDraw, AWorkstationIssuesWhileAnotherHoldsAnUncommittedIssue)
{
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has one writer at a time: the case above is what it can show";
    // The first workstation's issue held open before its commit: the keys it
    // takes were drawn before its transaction began, as the issue draws them.
    ReserveKeys(db(), {{QStringLiteral("InvID"), 1}, {QStringLiteral("InvLineID"), 1}});
    Transaction held(db());
    startInvoice();
    addLine(QStringLiteral("000004"), 10);
    ASSERT_TRUE(dm->SaveAndIssue());
    const QList<int> heldKeys = keysOf(*dm);

    auto second = testDb().openAnother();
    second->execRaw(QStringLiteral("SET lock_timeout = '5s'"));
    QString failure;
    QList<int> secondKeys;
    int secondNumber = 0;
    try {
        TDmMain secondMain(*second, 0, 0, QStringLiteral("test"));
        secondMain.vClntSrv = 0;
        secondMain.vClntVlSer = main->vClntVlSer;
        TDbDocumentLookups secondLookups(*second, secondMain);
        TDmNewInv m(secondLookups, *second);
        m.initializeVars();
        m.NewInvoice(-1, tInvCmd::cmnewInvo);
        m.doc().setSeriesID(kServicesInvoice);
        m.doc().getCustDetails(QStringLiteral("1"), kWholesaleCustomer);
        m.doc().appendLine();
        m.doc().setLineMtrlCode(QStringLiteral("000005"));
        m.doc().setLineQty(1);
        m.doc().postLine();
        if (!m.SaveAndIssue())
            failure = QStringLiteral("not issued");
        secondKeys = keysOf(m);
        secondNumber = m.doc().header().InvNum.value_or(0);
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    const bool waitedForALock = failure.contains(QLatin1String("lock timeout"), Qt::CaseInsensitive);
    held.rollback();
    EXPECT_FALSE(waitedForALock) << "the second workstation waited for a lock the first one holds";
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(secondNumber, 1);
    for (int key : secondKeys.mid(1))
        EXPECT_FALSE(heldKeys.mid(1).contains(key)) << key;
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("SeriesID = ? AND InvNum = 1"), {kServicesInvoice}), 1);
}

QV_INSTANTIATE_ENGINES(KeyDraw);
