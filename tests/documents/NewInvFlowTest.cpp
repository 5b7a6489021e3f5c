#include "documents/editor/TNewInvFlow.h"

#include "devices/DeviceFiles.h"
#include "devices/TDatecsCashier.h"
#include "documents/editor/CashRegisterStep.h"
#include "documents/TTranformDocsService.h"
#include "shell/app/AccountBalance.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeFiscalDevices.h"
#include "shell/app/ProviderHandOff.h"
#include "transmission/DocumentTransmission.h"

#include <QFileInfo>
#include <functional>

namespace qv::test {
namespace {

// What the flow told the window.
class RecordingView : public TNewInvFlowView {
public:
    void showDocumentCode(const QString& code) override { codes << code; }
    void showVatAnalysis() override { ++vatShown; }
    void setCaption(const QString& caption) override { captions << caption; }
    void showPrinted(bool on) override { printed << on; }
    void documentRefreshed() override { ++refreshed; }
    void startNextDocument() override { ++next; }

    QStringList codes;
    QStringList captions;
    QList<bool> printed;
    int vatShown = 0;
    int refreshed = 0;
    int next = 0;
};

class NewInvFlow : public FlowDbTest {
protected:
    // The editor's flow over the current document.
    TNewInvFlow& flow()
    {
        if (!m_flow)
            m_flow = std::make_unique<TNewInvFlow>(*dm, *print, TTransmissionRoute{db(), *main, nullptr}, view, services);
        return *m_flow;
    }
    void begin(int seriesId)
    {
        m_flow.reset();
        startNew(seriesId, customer, QStringLiteral("090000045"));
    }
    void answers(std::initializer_list<PromptButton> buttons)
    {
        for (PromptButton b : buttons)
            prompt.answer(b);
    }
    // The shared data module and the lookups made afresh: the company's and
    // the workstation's settings read again, as at a new start.
    void readSettings()
    {
        main = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("test"));
        main->vClntSrv = 0;
        main->vClntVlSer = QStringLiteral("TESTWS");
        lookups = std::make_unique<TDbDocumentLookups>(db(), *main);
    }
        int invId() const { return dm->doc().header().InvID; }
    // InvNum as stored; -1 when the document is not stored.
    int storedNumber()
    {
        const QVariant n = value(QStringLiteral("SELECT COALESCE(InvNum, 0) FROM INVOICES WHERE InvID = ?"), {invId()});
        return n.isNull() ? -1 : n.toInt();
    }
    // The customer's ledger rows of invoices.
    int ledgerRows() { return count(QStringLiteral("TAKINGS"), QStringLiteral("CustID = ? AND IsInvoice = 1"), {customer}); }

    RecordingView view;
    TNewInvFlowServices services;
    std::unique_ptr<TNewInvFlow> m_flow;
};

TEST_P(NewInvFlow, AnInvoiceIsSavedIssuedTransmittedAndPrintedInOneGo)
{
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 10);
    addLine(QStringLiteral("000002"), 3);
    answers({PromptButton::Yes, PromptButton::Yes});

    flow().aPostNewInv();

    // (then myDATA's own report of the sending)
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(storedNumber(), 1);
    EXPECT_EQ(ledgerRows(), 1);
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_EQ(mydata->invalidDocuments(), 0) << mydata->received().first().schemaErrors.toStdString();
    const QString mark = stored(invId(), "MyData_invoiceMark");
    EXPECT_FALSE(mark.isEmpty());
    // The header was read again after the print: the editor shows the MARK.
    EXPECT_EQ(dm->doc().header().MyData_invoiceMark, mark);
    EXPECT_TRUE(dm->doc().readOnly());
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_EQ(output.text(0, QStringLiteral("Mark")), QStringLiteral("ΜΑΡΚ: ") + mark);
    EXPECT_EQ(view.codes, (QStringList{QStringLiteral("ΤΙΠ-0"), QStringLiteral("ΤΙΠ-1")}));
    EXPECT_EQ(view.captions, QStringList{QStringLiteral("Τιμολόγιο Πώλησης - ΤΙΠ-1")});
    EXPECT_EQ(view.printed, QList<bool>{true});
    EXPECT_FALSE(flow().permissions().canDelete);
    EXPECT_FALSE(flow().permissions().linesEditable);
}

// An act decides by the one copy of the company's settings it read at its
// start. While "Να εκτυπωθεί το παραστατικό ;" stands on the screen another
// workstation moves the myDATA start past the document's day, or back before
// it, and another act of this workstation (a window's search, the list's
// recalculation) reads the settings again. The issue answered after goes by
// what the print act read: its check before the number, the staging verdict,
// the route and the sending agree, whatever the workstation read meanwhile.
TEST_P(NewInvFlow, AnActDecidesByTheSettingsItReadWhateverIsReadMeanwhile)
{
    const QDateTime before(QDate(2024, 1, 1), QTime()), after(QDate(2024, 6, 1), QTime());
    const struct {
        const char* what;
        QDateTime atTheAct, meanwhile;
        bool sent;
    } cases[] = {
        {"the start moved past the document's day", before, after, true},
        {"the start moved back before it", after, before, false},
    };
    const std::unique_ptr<Database> other = testDb().openAnother();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDate = ?"), {c.atTheAct});
        begin(kInvoice);
        addLine(QStringLiteral("000004"), 2);
        answers({PromptButton::Yes, PromptButton::No}); // saved, not printed yet
        flow().aPostNewInv();
        ASSERT_EQ(storedNumber(), 0);
        prompt.clear();
        const int received = int(mydata->received().size());

        prompt.whileAsked([&] {
            other->exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDate = ?"), {c.meanwhile});
            main->FreshMyDataRec(); // another act of this workstation
        });
        prompt.answer(PromptButton::Yes);
        const QString error = errorOf([&] { flow().aPrintInvoice(); });
        EXPECT_GT(storedNumber(), 0) << "issued";
        EXPECT_EQ(int(mydata->received().size()), received + (c.sent ? 1 : 0));
        if (c.sent) {
            EXPECT_EQ(error, QStringLiteral("(no error)"));
            EXPECT_FALSE(stored(invId(), "MyData_invoiceMark").isEmpty());
        } else {
            EXPECT_EQ(error, TDocumentTransmission::BeforeMyDataStart);
        }
    }
}

// The branches of the save and the print, each on a new document: what is
// asked, what is refused, and what is stored, sent and printed.
TEST_P(NewInvFlow, SaveAndPrintBranches)
{
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QList<PromptButton> answers;
        QString error;           // raised by the save, empty when none
        QStringList asked;       // the first boxes shown, in order
        int number;              // InvNum stored, -1 not stored
        int ledger;              // ledger rows of the document
        int sent;                // documents posted to myDATA
        int printed;             // documents printed
    };
    const auto invoiceOfZeroValue = [this] {
        begin(kInvoice);
        addLine(QStringLiteral("000004"), 1);
        addLine(QStringLiteral("000004"), -1);
    };
    const QString& save = StandardQuestions::ConfirmSave;
    const QString& print = StandardQuestions::ConfirmPrint;
    const Case cases[] = {
        {"a document without customer is refused before anything is written",
         [this] {
             m_flow.reset();
             dm = module();
             dm->NewInvoice(-1, tInvCmd::cmnewInvo);
             dm->doc().setSeriesID(kInvoice);
             addLine(QStringLiteral("000004"), 1);
         },
         {}, TDocumentCalculator::NoCustomer, {}, -1, 0, 0, 0},
        {"a zero-value invoice is refused", invoiceOfZeroValue, {}, TNewInvFlow::ZeroToProvider, {}, -1, 0, 0, 0},
        {"a zero-value invoice of a manually numbered series is refused",
         [&, this] {
             setSeries(kInvoice, QStringLiteral("IsManual = 1"));
             invoiceOfZeroValue();
             dm->doc().headerForEdit().InvNum = 55;
         },
         {}, TNewInvFlow::ZeroToMyData, {}, -1, 0, 0, 0},
        {"a zero-value retail receipt asks, and No stops",
         [this] {
             begin(kRetail);
             addLine(QStringLiteral("000004"), 1, 0.0);
         },
         {PromptButton::No}, {}, {TNewInvFlow::ZeroValue}, -1, 0, 0, 0},
        {"a zero-value retail receipt asks, and Yes saves it",
         [this] {
             begin(kRetail);
             addLine(QStringLiteral("000004"), 1, 0.0);
         },
         {PromptButton::Yes, PromptButton::Yes, PromptButton::No}, {}, {TNewInvFlow::ZeroValue, save, print}, 0, 0, 0, 0},
        {"a zero-value delivery note is saved without a question",
         [this] {
             begin(kDeliveryNote);
             addLine(QStringLiteral("000004"), 1, 0.0);
         },
         {PromptButton::Yes, PromptButton::No}, {}, {save, print}, 0, 0, 0, 0},
        {"declining the save writes nothing",
         [this] {
             begin(kInvoice);
             addLine(QStringLiteral("000004"), 2);
         },
         {PromptButton::No}, {}, {save}, -1, 0, 0, 0},
        {"declining the print leaves the document saved without number",
         [this] {
             begin(kInvoice);
             addLine(QStringLiteral("000004"), 2);
         },
         {PromptButton::Yes, PromptButton::No}, {}, {save, print}, 0, 0, 0, 0},
        {"a later document of the series stops the issue before a number is drawn",
         [this] {
             db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, PaymentID, LowVat) "
                                        "VALUES (900000, ?, 7, ?, 1, 2001, 0)"),
                         {kInvoice, QDateTime(QDate(2024, 5, 11), QTime(9, 0))});
             begin(kInvoice);
             addLine(QStringLiteral("000004"), 2);
         },
         {PromptButton::Yes, PromptButton::Yes}, {}, {save, print, TNewInvFlow::LaterDocument}, 0, 0, 0, 0},
        {"myDATA refusing the post: the document is issued and printed, not transmitted",
         [this] {
             mydata->setDefault(FakeMyData::Answer::ServerError);
             begin(kInvoice);
             addLine(QStringLiteral("000004"), 2);
         },
         {PromptButton::Yes, PromptButton::Yes}, {}, {save, print}, 1, 1, 1, 1},
        {"a provider this build cannot reach: issued, not printed",
         [this] {
             useProvider(1, 0);
             begin(kInvoice);
             addLine(QStringLiteral("000004"), 2);
         },
         {PromptButton::Yes, PromptButton::Yes}, TDocumentTransmission::NoProviderConnection, {save, print}, 1, 1, 0, 0},
        {"a manually numbered invoice is transmitted at its save, without a print question",
         [this] {
             setSeries(kInvoice, QStringLiteral("IsManual = 1"));
             begin(kInvoice);
             dm->doc().headerForEdit().InvNum = 55;
             addLine(QStringLiteral("000004"), 2);
         },
         {PromptButton::Yes}, {}, {save}, 55, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSeries(kInvoice, QStringLiteral("IsManual = 0"));
        db().exec(QStringLiteral("DELETE FROM INVOICES WHERE InvID = 900000"));
        db().exec(QStringLiteral("DELETE FROM E_PROVIDERS"));
        db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = NULL, MyData_paroxosSubmit = 0"));
        readSettings();
        mydata->setDefault(FakeMyData::Answer::Accept);
        prompt.clear();
        const int sentBefore = int(mydata->received().size());
        const size_t printedBefore = output.entries.size();
        const int ledgerBefore = ledgerRows();

        c.prepare();
        for (PromptButton b : c.answers)
            prompt.answer(b);
        EXPECT_EQ(errorOf([&] { flow().aPostNewInv(); }), c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        EXPECT_EQ(prompt.texts().mid(0, c.asked.size()), c.asked);
        const int number = invId() > 0 ? storedNumber() : -1;
        EXPECT_EQ(number > 0 && c.number == 1 ? 1 : number, c.number); // 1: any number drawn
        EXPECT_EQ(ledgerRows() - ledgerBefore, c.ledger);
        EXPECT_EQ(int(mydata->received().size()) - sentBefore, c.sent);
        EXPECT_EQ(int(output.entries.size() - printedBefore), c.printed);
    }
}

TEST_P(NewInvFlow, AFailedPostLeavesTheDocumentIssuedAndMarkedAsNotTransmitted)
{
    mydata->setDefault(FakeMyData::Answer::ServerError);
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 2);
    answers({PromptButton::Yes, PromptButton::Yes});
    flow().aPostNewInv();

    EXPECT_EQ(storedNumber(), 1);
    EXPECT_EQ(mydata->received().size(), 1);
    EXPECT_TRUE(stored(invId(), "MyData_invoiceMark").isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ? AND MyData_DHMark IS NULL"),
                    {invId()}),
              1);
    // Marked as a transmission failure, to be sent again.
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_DHtransmissionFailure FROM MyData_DocHeader WHERE MyData_DHInvID = ?"),
                    {invId()})
                  .toInt(),
              3);
}

TEST_P(NewInvFlow, AnIssuedDocumentIsReprintedOnlyAfterItsQuestion)
{
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 2);
    answers({PromptButton::Yes, PromptButton::Yes});
    flow().aPostNewInv();
    ASSERT_EQ(output.entries.size(), 1u);

    prompt.clear();
    prompt.answer(PromptButton::No);
    flow().aPrintInvoice();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmReprint});
    EXPECT_EQ(output.entries.size(), 1u);

    prompt.answer(PromptButton::Yes);
    flow().aPrintInvoice();
    EXPECT_EQ(output.entries.size(), 2u);
    EXPECT_EQ(mydata->received().size(), 1); // nothing is sent again
}

TEST_P(NewInvFlow, PrintingNeedsTheChangesSavedAndAPreviewIssuesNothing)
{
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 2);
    EXPECT_EQ(errorOf([&] { flow().aPrintInvoice(); }), TNewInvFlow::SaveBeforePrint);
    EXPECT_EQ(errorOf([&] { flow().aPrintPreview(); }), TNewInvFlow::SaveBeforePreview);

    answers({PromptButton::Yes, PromptButton::No});
    flow().aPostNewInv();
    flow().aPrintPreview();
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].preview);
    EXPECT_EQ(storedNumber(), 0);
}

TEST_P(NewInvFlow, ThePdfIssuesWithoutAskingAndASignedSeriesIsRefused)
{
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 2);
    answers({PromptButton::Yes, PromptButton::No});
    flow().aPostNewInv();
    prompt.clear();

    flow().aPrintToPdf();
    // No question; only myDATA's report of the sending.
    EXPECT_FALSE(prompt.texts().contains(StandardQuestions::ConfirmPrint));
    EXPECT_EQ(storedNumber(), 1);
    ASSERT_EQ(pdfFiles().size(), 1);
    EXPECT_TRUE(pdfFiles().first().startsWith(QFileInfo(print->pPdfFileName()).completeBaseName()));
    EXPECT_FALSE(print->pExportPDF()); // the switch is for that print only

    setSeries(kRetail, QStringLiteral("InvSigned = 1"));
    begin(kRetail);
    addLine(QStringLiteral("000004"), 1, 12.40);
    answers({PromptButton::Yes, PromptButton::No});
    flow().aPostNewInv();
    prompt.clear();
    flow().aPrintToPdf();
    EXPECT_EQ(prompt.texts(), QStringList{TNewInvFlow::SignedDocument});
    EXPECT_EQ(storedNumber(), 0);
}

TEST_P(NewInvFlow, ClosingAsksAboutUnsavedChangesAndDeleteTakesOnlyADocumentWithoutNumber)
{
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 2);
    prompt.answer(PromptButton::Cancel);
    EXPECT_FALSE(flow().mayClose());
    prompt.answer(PromptButton::No);
    EXPECT_TRUE(flow().mayClose());
    EXPECT_EQ(storedNumber(), -1);

    // Yes saves without asking a second time.
    prompt.clear();
    answers({PromptButton::Yes, PromptButton::No});
    EXPECT_TRUE(flow().mayClose());
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(storedNumber(), 0);
    EXPECT_FALSE(flow().saveConfirmed());

    ASSERT_TRUE(flow().permissions().canDelete);
    prompt.answer(PromptButton::No);
    EXPECT_FALSE(flow().aDelete());
    EXPECT_EQ(storedNumber(), 0);
    const int deleted = invId();
    prompt.answer(PromptButton::Yes);
    EXPECT_TRUE(flow().aDelete());
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {deleted}), 0);
}

// A card payment is due (provider, card method, submit type 0), but no
// terminal is active: the document is saved as any other, with the external
// id made from its own id, and issued; the provider is then out of reach.
TEST_P(NewInvFlow, ACardMethodWithoutActiveTerminalSavesAsAnyOtherDocument)
{
    useProvider(1, 0);
    db().exec(QStringLiteral("INSERT INTO PAYMENT (PaymentID, Name, MyData_paymentMethodType, isAutoPayment) "
                             "VALUES (7001, 'Κάρτα μέσω POS', 7, 1)"));
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET PaymentID = 7001 WHERE CustID = ?"), {customer});
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 2);
    answers({PromptButton::Yes, PromptButton::Yes});
    EXPECT_EQ(errorOf([&] { flow().aPostNewInv(); }), TDocumentTransmission::NoProviderConnection);
    EXPECT_TRUE(flow().isPOSPayment());
    EXPECT_EQ(stored(invId(), "ExternalSystemId"), QStringLiteral("%1.2024.05.10.10.20.30.400.00000").arg(invId()));
    EXPECT_EQ(storedNumber(), 1);
    EXPECT_EQ(output.entries.size(), 0u);
}

// With the providers' hand-off plugged in, the issued document goes to the
// provider instead of myDATA, and is printed.
TEST_P(NewInvFlow, WithAProviderHandOffTheIssuedDocumentGoesToTheProvider)
{
    struct Recording : ProviderHandOff {
        void SendToParoxos(const TMyDataRec& rec, const TProviderSubmission& submission) override
        {
            asked << QStringLiteral("%1:%2:%3:%4").arg(rec.ParoxosId).arg(submission.invId).arg(submission.group).arg(submission.cancellation);
        }
        QStringList asked;
    } handOff;
    useProvider(1, 0);
    begin(kInvoice);
    addLine(QStringLiteral("000004"), 2);
    answers({PromptButton::Yes, PromptButton::Yes});
    m_flow = std::make_unique<TNewInvFlow>(*dm, *print, TTransmissionRoute{db(), *main, &handOff}, view);
    flow().aPostNewInv();
    EXPECT_EQ(handOff.asked, QStringList{QStringLiteral("1:%1:0:0").arg(invId())});
    EXPECT_TRUE(mydata->received().isEmpty());
    EXPECT_EQ(storedNumber(), 1);
    EXPECT_EQ(output.entries.size(), 1u);
}

// A manually numbered invoice corrected and saved again counts once: its
// ledger rows are those of the document as it now stands, whatever changed
// (its number, its date, its amount), and the rows of what it was are gone.
TEST_P(NewInvFlow, AManualDocumentSavedAgainCountsOnce)
{
    // A series of handwritten invoices that are not transmitted from here:
    // without a MARK the document stays open to corrections.
    setSeries(kInvoice, QStringLiteral("IsManual = 1, MyData_sendDoc = 0"));
    begin(kInvoice);
    dm->doc().headerForEdit().InvNum = 55;
    addLine(QStringLiteral("000004"), 2);
    struct Step {
        const char* name;
        std::function<void()> change;
        QStringList ledger; // the customer's invoice rows: day/number/debit/credit
    };
    const Step steps[] = {
        {"the first save", [] {}, {"2024-05-10/55/24.80/0.00"}},
        {"another number",
         [this] {
             dm->doc().headerForEdit().InvNum = 56;
             dm->doc().postHeader();
         },
         {"2024-05-10/56/24.80/0.00"}},
        {"another date", [this] { dm->doc().setInvDate(QDateTime(QDate(2024, 5, 9), QTime(9, 15))); },
         {"2024-05-09/56/24.80/0.00"}},
        {"another quantity",
         [this] {
             dm->doc().editLine(0);
             dm->doc().setLineQty(3);
             dm->doc().postLine();
         },
         {"2024-05-09/56/37.20/0.00"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        prompt.clear();
        answers({PromptButton::Yes});
        flow().aPostNewInv();
        EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave});
        QStringList ledger;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT TakingsDate, TakingsNum, TkngsDebit, TkngsCredit "
                                                               "FROM TAKINGS WHERE CustID = ? AND IsInvoice = 1 "
                                                               "ORDER BY TakingsId"),
                                                {customer})))
            ledger << QStringLiteral("%1/%2/%3/%4")
                          .arg(r.dateTime("TakingsDate").date().toString(Qt::ISODate))
                          .arg(r.integer("TakingsNum"))
                          .arg(r.number("TkngsDebit"), 0, 'f', 2)
                          .arg(r.number("TkngsCredit"), 0, 'f', 2);
        EXPECT_EQ(ledger, step.ledger);
    }
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, 0), 37.20);
}

// Delivery notes made into an invoice are taken by the invoice's issue, in
// its own transaction: what fails after the issue (the provider out of
// reach, the print) leaves them taken, a document only saved leaves them to
// invoice, and a note another invoice took meanwhile is not taken again: that
// invoice is not issued.
TEST_P(NewInvFlow, DeliveryNotesAreTakenByTheInvoicesIssue)
{
    qint64 nextMark = 400001000000101;
    const auto note = [&](double qty) {
        const int id = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), qty}});
        transmit(id, QString::number(nextMark++));
        return id;
    };
    const auto fromNotes = [this](const QList<int>& notes) {
        TTranformDocsService& service = TTranformDocsService::GetInstance();
        service.ClearFields();
        for (int id : notes)
            service.AddIdToList(id);
        std::unique_ptr<TDmNewInv> made = module();
        made->pTransformDaToInvo(kInvoice, tInvCmd::cmtransDaToInvo);
        service.ClearFields();
        return made;
    };
    const auto taken = [this](const QList<int>& notes) {
        QStringList marks;
        for (int id : notes)
            marks << stored(id, "FullyTransfer");
        return marks.join(QLatin1Char(','));
    };
    struct Case {
        const char* name;
        std::function<void()> prepare;
        QList<PromptButton> answers;
        QString error;
        int number; // the invoice's: 0 saved only, 1 issued
        const char* taken;
    };
    const Case cases[] = {
        {"issued and printed", [] {}, {PromptButton::Yes, PromptButton::Yes}, {}, 1, "1,1"},
        {"saved, not issued", [] {}, {PromptButton::Yes, PromptButton::No}, {}, 0, "0,0"},
        {"issued, the provider out of reach", [this] { useProvider(1, 0); }, {PromptButton::Yes, PromptButton::Yes},
         TDocumentTransmission::NoProviderConnection, 1, "1,1"},
        {"issued, the print failed",
         [this] { output.onPrint = [](const PrintJob&) { throw Error(QStringLiteral("Ο εκτυπωτής δεν απαντά.")); }; },
         {PromptButton::Yes, PromptButton::Yes}, QStringLiteral("Ο εκτυπωτής δεν απαντά."), 1, "1,1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_flow.reset();
        db().exec(QStringLiteral("DELETE FROM E_PROVIDERS"));
        db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = NULL, MyData_paroxosSubmit = 0"));
        output.onPrint = nullptr;
        const QList<int> notes{note(2), note(3)};
        c.prepare();
        readSettings();
        dm = fromNotes(notes);
        prompt.clear();
        for (PromptButton b : c.answers)
            prompt.answer(b);
        EXPECT_EQ(errorOf([&] { flow().aPostNewInv(); }), c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);
        EXPECT_EQ(storedNumber() > 0 ? 1 : storedNumber(), c.number);
        EXPECT_EQ(taken(notes), QLatin1String(c.taken));
    }
    m_flow.reset();
    output.onPrint = nullptr;
    db().exec(QStringLiteral("DELETE FROM E_PROVIDERS"));
    db().exec(QStringLiteral("UPDATE COMPANY SET ProviderId = NULL, MyData_paroxosSubmit = 0"));
    readSettings();

    // Two invoices made from the same notes, each saved before either is
    // issued (two editors): the first issue takes them; the second is refused
    // and stays a saved document without number.
    const QList<int> notes{note(1), note(4)};
    std::unique_ptr<TDmNewInv> second = fromNotes(notes);
    TNewInvFlow secondFlow(*second, *print, TTransmissionRoute{db(), *main, nullptr}, view, services);
    dm = fromNotes(notes);
    answers({PromptButton::Yes, PromptButton::No, PromptButton::Yes, PromptButton::No});
    flow().aPostNewInv();
    secondFlow.aPostNewInv();
    ASSERT_GT(second->doc().header().InvID, 0);
    prompt.clear();
    answers({PromptButton::Yes});
    flow().aPrintInvoice();
    EXPECT_GT(storedNumber(), 0);
    EXPECT_EQ(taken(notes), QStringLiteral("1,1"));
    // The refusal names the note it found taken.
    QStringList refusals;
    for (int id : notes)
        refusals << TDocumentIssuer::NoteTransformedAlready.arg(
            value(QStringLiteral("SELECT s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) FROM INVOICES i "
                                 "JOIN SERIES s ON s.SeriesID = i.SeriesID WHERE i.InvID = ?"),
                  {id})
                .toString());
    answers({PromptButton::Yes});
    const QString refused = errorOf([&] { secondFlow.aPrintInvoice(); });
    EXPECT_TRUE(refusals.contains(refused)) << refused.toStdString();
    EXPECT_EQ(stored(second->doc().header().InvID, "InvNum"), QStringLiteral("0"));
    EXPECT_EQ(second->doc().header().InvNum.value_or(0), 0);
    EXPECT_EQ(taken(notes), QStringLiteral("1,1"));
}

// A retail workstation with the cash register (fiscal device mode 7): the
// receipts of its signed series go to the register between the transmission
// and the paper copy. The register's driver answers in the home's exchange
// folder whenever the program waits on the fake clock.
class CashRegisterFlow : public NewInvFlow {
protected:
    void SetUp() override
    {
        NewInvFlow::SetUp();
        if (IsSkipped())
            return;
        setParams(QStringLiteral("DriverB = 7"));
        db().exec(QStringLiteral("UPDATE MTRLS SET Cashier_DeptNum = 2 WHERE MtrlCode IN ('000004', '000003')"));
        db().exec(QStringLiteral("UPDATE PAYMENT SET CashierPaymentType = 1 WHERE PaymentID = 1000"));
        // The receipts and their returns are transmitted to myDATA.
        db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 1 WHERE SeriesID IN (7102, 7104)"));
        readSettings();
        clock.setOnSleep([this](int ms) { driver.poll(ms); });
    }

    // A new receipt of the series (the retail receipt, or its return) with two lines.
    void receipt(int seriesId = kRetail)
    {
        m_flow.reset();
        startNew(seriesId, kRetailCustomer, QStringLiteral("000000000"));
        addLine(QStringLiteral("000004"), 2, 12.40);
        addLine(QStringLiteral("000003"), 1, 5.00);
    }
    // A receipt issued and registered through the flow; its id.
    int registered()
    {
        receipt();
        answers({PromptButton::Yes, PromptButton::Yes});
        flow().aPostNewInv();
        return invId();
    }
    // Z number / receipt number / QR address stored on the document, "-" for none.
    QString cashierNumbers(int id)
    {
        const DbRow r = FirstRow(db().exec(
            QStringLiteral("SELECT Cashier_ZetaNum, Cashier_ReceiptNum, Cashier_qrCodeUrl FROM INVOICES WHERE InvID = ?"),
            {id}));
        const auto text = [&](const char* column) { return r.isNull(column) ? QStringLiteral("-") : r.text(column); };
        return text("Cashier_ZetaNum") + QLatin1Char('/') + text("Cashier_ReceiptNum") + QLatin1Char('/')
               + text("Cashier_qrCodeUrl");
    }
    // What the register answered in place of its driver's own answer: the
    // driver takes the command, and the program reads this.
    static CashierExchange answering(const char* answer)
    {
        return [answer](TDatecsCashier& cashier, int id) {
            cashier.DatecsPrintToCashier(id);
            return QString::fromUtf8(answer);
        };
    }

    FakeCashRegisterDriver driver{devices::CashRegisterFolder()};
};

// The register's step in the issue and the reprint, for each answer of the
// register: what is raised, which command the register took, what the
// document keeps and whether it was transmitted and printed.
TEST_P(CashRegisterFlow, TheRegistersAnswerDecidesWhatTheDocumentKeeps)
{
    enum class Kept { Nothing, Registered, AsBefore };
    struct Case {
        const char* name;
        std::function<void()> prepare; // the flow's document, as the user left it
        std::function<void()> action;  // what the user does then
        CashierExchange exchange;      // what the register answers; empty: its driver's own answer
        QString error;                 // raised, empty when none
        QString command;               // the command file the register took, "%1" the number; empty: none
        Kept kept;                     // Z number, receipt number and QR address on the document
        int transmitted;               // exchanges with myDATA
        int printed;                   // paper copies
    };
    const auto newReceipt = [this] { receipt(); };
    const auto save = [this] {
        answers({PromptButton::Yes, PromptButton::Yes});
        flow().aPostNewInv();
    };
    const auto reprint = [this] {
        prompt.answer(PromptButton::Yes);
        flow().aPrintInvoice();
    };
    const QString registerFailure =
        TDatecsCashier::RegisterError.arg(QStringLiteral("1029"), QStringLiteral("Τέλος χαρτιού"),
                                          QStringLiteral("S|ΕΜΠΟΡΕΥΜΑ 24%|2.000|12.40||2"));
    // A receipt issued and transmitted whose registration the register refused.
    const auto refusedAtIssue = [&, this] {
        receipt();
        driver.failWith(QStringLiteral("1029"), QStringLiteral("Τέλος χαρτιού"));
        EXPECT_EQ(errorOf(save), registerFailure);
        driver.succeed();
    };
    const Case cases[] = {
        {"a receipt: the register numbers it, then the paper copy", newReceipt, save, {}, {}, "%1.txt", Kept::Registered,
         1, 1},
        {"a return receipt: a credit receipt on the register", [this] { receipt(7104); }, save, {}, {}, "%1_cr.txt",
         Kept::Registered, 1, 1},
        {"the cancellation of today's registered receipt",
         [this] {
             const int sold = registered();
             m_flow.reset();
             dm = module();
             dm->pCancelInvo(sold, tInvCmd::cmcancelInvo);
         },
         save, {}, {}, "%1_cn.txt", Kept::Registered, 1, 1},
        {"an answer of another receipt type stores nothing", newReceipt, save,
         answering(R"({"data": {"recType": "reprintrec", "DayID": "37", "DayReceipt": "50"}})"), {}, "%1.txt",
         Kept::Nothing, 1, 1},
        {"an answer that is not JSON", newReceipt, save, answering("<html>result</html>"), CashRegisterTexts::NotJson,
         "%1.txt", Kept::Nothing, 1, 0},
        {"an error object", newReceipt, save,
         answering(R"({"error": {"errorName": "EPrinter", "errorDescr": "Τέλος χαρτιού"}})"),
         CashRegisterTexts::ErrorAnswer.arg(QStringLiteral("EPrinter"), QStringLiteral("Τέλος χαρτιού")), "%1.txt",
         Kept::Nothing, 1, 0},
        {"an answer without data", newReceipt, save, answering(R"({"result": "ok"})"), CashRegisterTexts::NoData,
         "%1.txt", Kept::Nothing, 1, 0},
        {"the register refusing the receipt: issued and transmitted, neither registered nor printed", newReceipt,
         [&, this] {
             driver.failWith(QStringLiteral("1029"), QStringLiteral("Τέλος χαρτιού"));
             save();
         },
         {}, registerFailure, "%1.txt", Kept::Nothing, 1, 0},
        {"a reprint of a registered receipt asks the register for its copy and keeps the numbers",
         [this] { registered(); }, reprint, {}, {}, "%1_rp.txt", Kept::AsBefore, 0, 1},
        {"a reprint after a refusal registers the receipt as a first print", refusedAtIssue, reprint, {}, {}, "%1.txt",
         Kept::Registered, 0, 1},
        {"a receipt another workstation registered meanwhile is reprinted, never registered twice",
         [&, this] {
             refusedAtIssue();
             // This window's document still has no register numbers.
             db().exec(QStringLiteral("UPDATE INVOICES SET Cashier_ZetaNum = 37, Cashier_ReceiptNum = 5 WHERE InvID = ?"),
                       {invId()});
         },
         reprint, {}, {}, "%1_rp.txt", Kept::AsBefore, 0, 1},
        {"a series that is not fiscally signed does not reach the register",
         [this] {
             setSeries(kRetail, QStringLiteral("InvSigned = 0"));
             receipt();
         },
         save, {}, {}, {}, Kept::Nothing, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setSeries(kRetail, QStringLiteral("InvSigned = 1"));
        driver.succeed();
        services.cashRegister = DatecsCashRegisterStep(db());
        c.prepare();
        // What the document kept before, what the register takes from now on.
        driver.poll(0); // a void left by an earlier refusal
        const QString before = cashierNumbers(invId());
        const size_t takenBefore = driver.taken().size();
        const int exchangesBefore = int(mydata->received().size()) + mydata->cancellations();
        const size_t printedBefore = output.entries.size();
        driver.nextReceipt = 50;
        services.cashRegister = DatecsCashRegisterStep(db(), c.exchange);
        m_flow.reset();
        prompt.clear();

        EXPECT_EQ(errorOf(c.action), c.error.isEmpty() ? QStringLiteral("(no error)") : c.error);

        const int id = invId();
        EXPECT_GT(storedNumber(), 0);
        const std::vector<FakeDeviceDriver::Taken> taken = driver.taken();
        QStringList commands;
        for (size_t i = takenBefore; i < taken.size(); ++i)
            if (taken[i].lines != QStringList{QStringLiteral("VOID_DOCUMENT")})
                commands << taken[i].file;
        EXPECT_EQ(commands, c.command.isEmpty() ? QStringList() : QStringList{c.command.arg(storedNumber())});
        const QString registeredNow = QStringLiteral("37/50/") + FakeCashRegisterDriver::qrAddressOf(37, 50);
        EXPECT_EQ(cashierNumbers(id), c.kept == Kept::Registered ? registeredNow
                                      : c.kept == Kept::AsBefore ? before
                                                                 : QStringLiteral("-/-/-"));
        EXPECT_EQ(int(mydata->received().size()) + mydata->cancellations() - exchangesBefore, c.transmitted);
        EXPECT_EQ(int(output.entries.size() - printedBefore), c.printed);
    }
}

} // namespace

QV_INSTANTIATE_ENGINES(NewInvFlow);
QV_INSTANTIATE_ENGINES(CashRegisterFlow);

} // namespace qv::test
