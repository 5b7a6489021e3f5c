// What the editor's writes of a stored document decide inside their own
// transaction, before they write: a hand-numbered document's save while a send
// run posts its staging, and the card prepayments linked to a document or
// unlinked from it while another workstation issues or changes it. Through
// the editor's flow on this workstation and another's module (its own
// connection); both engines.
#include "documents/editor/TNewInvFlow.h"

#include "documents/DocumentWriteChecks.h"
#include "mydata/DocumentClaims.h"
#include "mydata/MyDataSubmitDM.h"
#include "shell/core/StandardQuestions.h"
#include "shell/db/SqlFilter.h"
#include "tests/documents/FlowFixture.h"
#include "tests/documents/SecondWorkstation.h"
#include "tests/support/ErrorOf.h"

#include <QRegularExpression>
#include <memory>
#include <thread>

namespace qv::test {
namespace {

class WriteChecks : public FlowDbTest {
protected:
    TNewInvFlow& flow()
    {
        if (!m_flow)
            m_flow = std::make_unique<TNewInvFlow>(*dm, *print, TTransmissionRoute{db(), *main, nullptr}, view, services);
        return *m_flow;
    }
    int invId() const { return dm->doc().header().InvID; }
    int marks() { return count(QStringLiteral("InvCorrelatedInvoices"), QStringLiteral("InvID = ?"), {invId()}); }
    double storedQty() { return value(QStringLiteral("SELECT SUM(Qty) FROM INVLINES WHERE InvID = ?"), {invId()}).toDouble(); }
    int stagingHeader()
    {
        return value(QStringLiteral("SELECT MyData_DHID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {invId()}).toInt();
    }
    void setQuantity(double qty)
    {
        dm->doc().editLine(0);
        dm->doc().setLineQty(qty);
        dm->doc().postLine();
    }
    // The total of the last document myDATA received.
    double sentTotal()
    {
        static const QRegularExpression gross(QStringLiteral("<totalGrossValue>([0-9.]+)</totalGrossValue>"));
        return gross.match(QString::fromUtf8(mydata->received().last().body)).captured(1).toDouble();
    }

    TNewInvFlowView view;
    TNewInvFlowServices services;
    std::unique_ptr<TNewInvFlow> m_flow;
    static inline const QString ChangedElsewhere = TInvoiceRepository::RowGone + TNewInvFlow::ReopenChanged;
};

// A hand-numbered invoice saved and staged, not yet sent (sending is left to
// the submission window); saved again, its staging is built again. A send
// run posts it, its answer held at the fake myDATA, while this editor changes
// the quantity and saves: the save is refused before it writes, with a text
// that names the save, and the document stays as the run is sending it. Once
// the run ends, myDATA and the stored document agree.
TEST_P(WriteChecks, AHandNumberedSaveWaitsForTheRunSendingItsStaging)
{
    setSeries(kInvoice, QStringLiteral("IsManual = 1"));
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_autoSubmit = 0"));
    main->ForgetMyDataRec();
    startNew(kInvoice, customer, vatOf(customer));
    dm->doc().headerForEdit().InvNum = 55;
    addLine(QStringLiteral("000004"), 2); // 24,80
    prompt.answer(PromptButton::Yes);
    flow().aPostNewInv();
    const int first = stagingHeader();
    ASSERT_GT(first, 0);

    // Saved again while no run sends it: its staging goes with the save and
    // is built again for the document as saved.
    setQuantity(3); // 37,20
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    flow().aPostNewInv();
    const int staged = stagingHeader();
    EXPECT_NE(staged, first);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT MyData_DHtotalGrossValue FROM MyData_DocHeader WHERE MyData_DHID = ?"),
                           {staged})
                         .toDouble(),
                     37.20);
    ASSERT_TRUE(mydata->received().isEmpty());

    auto held = std::make_shared<FakeGate>();
    mydata->holdNextReply(held);
    std::thread run([&] {
        TMyDataSubmitDM sending(db());
        sending.setHttpTimeoutMs(ClientGuardMs);
        SqlFilter filter;
        filter.add(QStringLiteral("MyData_DHInvID = ?"), {invId()});
        sending.setSelection(filter);
        sending.setPAutoSubmit(true);
        sending.aSendTo_myDATA();
        db().closeThreadConnection();
    });
    ASSERT_TRUE(held->waitForHeld());

    setQuantity(5);
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    EXPECT_EQ(errorOf([&] { flow().aPostNewInv(); }),
              TDocumentClaims::BeingSentNotSaved.arg(QStringLiteral("ΤΙΠ-55"), TDocumentClaims::ByThisComputer));
    EXPECT_DOUBLE_EQ(storedQty(), 3);
    EXPECT_EQ(stagingHeader(), staged) << "the staging being posted stays";
    EXPECT_TRUE(dm->doc().Modified()) << "what was typed stays on the screen";

    held->open();
    run.join();
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_DOUBLE_EQ(sentTotal(), 37.20);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT DocTotAmount FROM INVOICES WHERE InvID = ?"), {invId()}).toDouble(), 37.20);
    EXPECT_FALSE(stored(invId(), "MyData_invoiceMark").isEmpty());
}

// Card prepayments join a document as a save writes it. The document is
// saved for the search ("Αναζήτηση Προκαταβολών POS"); while the search is
// open another workstation issues it: the prepayment chosen is not linked
// and the editor offers to open the document again, as it stands. Linked to
// a document nobody else touched, a prepayment goes in; unlinked after
// another workstation saved the document, it stays, and the same offer is
// made.
TEST_P(WriteChecks, PrepaymentsJoinAndLeaveADocumentAsASaveWritesIt)
{
    constexpr qint64 kPrepayment = 400001923874561;
    Workstation other(testDb().openAnother());
    std::function<void()> whileSearching;
    services.pickPrepayments = [&](const TPrepaymentSearch&) -> std::optional<QList<qint64>> {
        whileSearching();
        return QList<qint64>{kPrepayment};
    };
    startNew(kInvoice, customer, vatOf(customer));
    addLine(QStringLiteral("000004"), 10); // 124,00

    // The other workstation issues it while the search is open.
    whileSearching = [&] {
        other.dm().pEditInvo(invId(), tInvCmd::cmeditInvo);
        EXPECT_TRUE(other.dm().printInvoice());
    };
    prompt.answer(PromptButton::No); // "Να ανοίξει ξανά ...;"
    EXPECT_THROW(flow().aSearchPOSPayments(), Abort);
    EXPECT_EQ(prompt.texts(), QStringList{ChangedElsewhere});
    EXPECT_EQ(marks(), 0);
    EXPECT_EQ(stored(invId(), "InvNum"), QStringLiteral("1"));

    // A document nobody else touched: linked, and saved again over it.
    m_flow.reset();
    startNew(kInvoice, customer, vatOf(customer));
    addLine(QStringLiteral("000004"), 10);
    whileSearching = [] {};
    prompt.clear();
    flow().aSearchPOSPayments();
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(marks(), 1);
    prompt.answer(PromptButton::Yes); // "Καταχώριση αλλαγών ;"
    prompt.answer(PromptButton::No);  // "Να εκτυπωθεί το παραστατικό ;"
    flow().aPostNewInv();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));

    // The other workstation changes and saves it: the unlink is refused.
    other.dm().pEditInvo(invId(), tInvCmd::cmeditInvo);
    other.dm().doc().headerForEdit().Remarks = QStringLiteral("Άλλος σταθμός");
    other.dm().doc().postHeader();
    other.dm().doPost(true);
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    EXPECT_THROW(flow().aDelPOSCorrelLine(kPrepayment), Abort);
    EXPECT_EQ(prompt.texts(), QStringList{ChangedElsewhere});
    EXPECT_EQ(marks(), 1);
    // Opened again as stored: now it goes.
    EXPECT_EQ(dm->doc().header().Remarks, QStringLiteral("Άλλος σταθμός"));
    prompt.clear();
    flow().aDelPOSCorrelLine(kPrepayment);
    EXPECT_TRUE(prompt.texts().isEmpty());
    EXPECT_EQ(marks(), 0);
}

QV_INSTANTIATE_ENGINES(WriteChecks);

} // namespace
} // namespace qv::test
