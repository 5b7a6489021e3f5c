// An issued document whose staging never came about (it failed after the
// issue's commit, or the program ended between the two commits: either way
// the document is issued and nothing of its staging is left) is found by the
// submission windows' search, staged as the road after its issue would have
// staged it, and sent by their ordinary send run, once; what must not go is
// neither staged nor sent. The editor's road to myDATA, to provider 1 and the
// doctors' edition, on both engines.
#include "documents/TDmNewInvDctr.h"
#include "documents/editor/TNewInvFlow.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/UnstagedDocuments.h"
#include "mydata/ui/MyDataSubmitModel.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "providers/QebJSONDM.h"
#include "providers/ui/ProviderSubmitModel.h"
#include "providers/ui/ProviderSubmitWindow.h"
#include "shell/core/StandardQuestions.h"
#include "shell/ui/DateEdit.h"
#include "tests/documents/DoctorsFixture.h"
#include "tests/documents/FlowFixture.h"
#include "tests/documents/RefusedStaging.h"
#include "tests/providers/ProgramHandOff.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/LongNames.h"
#include "shell/ui/HeaderLayout.h"
#include "transmission/DocumentTransmission.h"

#include <QTextDocumentFragment>
#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace qv::test {
namespace {

// The submission window's period set to the user's own days.
template <class Window>
void ChoosePeriod(Window& window, const QDate& from, const QDate& to)
{
    window.template findChild<QComboBox*>(QStringLiteral("cbDateSelect"))->setCurrentIndex(6);
    window.template findChild<QDateEdit*>(QStringLiteral("dpExpDateFrom"))->setDate(from);
    window.template findChild<QDateEdit*>(QStringLiteral("dpExpDateTo"))->setDate(to);
}

class IssuedWithoutStaging : public FlowDbTest {
protected:
    void SetUp() override
    {
        FlowDbTest::SetUp();
        if (IsSkipped())
            return;
        wait = std::make_unique<RecordingWaitIndicator>();
    }
    void TearDown() override
    {
        window.reset();
        wait.reset();
        FlowDbTest::TearDown();
    }

    // The editor's save of the document being entered, with the answers to
    // its questions (the save's, then the print's), as TfrNewInv runs it.
    // While refusingStaging, the staging after the write's commit is refused
    // (RefusingOnceIssued), and stays refused until the next document.
    int saveInEditor(std::initializer_list<PromptButton> answers, ProviderHandOff* provider = nullptr)
    {
        for (PromptButton b : answers)
            prompt.answer(b);
        refused.reset();
        TNewInvFlowView plain;
        RefusingOnceIssued refusing(db(), refused);
        TNewInvFlow flow(*dm, *print, TTransmissionRoute{db(), *main, provider},
                         refusingStaging ? static_cast<TNewInvFlowView&>(refusing) : plain);
        flow.aPostNewInv();
        return dm->doc().header().InvID;
    }
    // While it lives, the documents the editor writes are left unstaged:
    // their staging fails after the write's commit.
    class StagingFailsAfterTheWrite {
    public:
        explicit StagingFailsAfterTheWrite(IssuedWithoutStaging& test) : m_test(test) { m_test.refusingStaging = true; }
        ~StagingFailsAfterTheWrite()
        {
            m_test.refusingStaging = false;
            m_test.refused.reset();
        }

    private:
        IssuedWithoutStaging& m_test;
    };
    // A new document of the series with one line of 2 × the material (goods
    // of 10.00 at 24 % unless told), saved and issued in the editor; its id.
    int issueInEditor(int seriesId, int custId, ProviderHandOff* provider = nullptr,
                      const QString& material = QStringLiteral("000004"))
    {
        startNew(seriesId, custId, custId == kRetailCustomer ? QStringLiteral("000000000") : vatOf(custId));
        addLine(material, 2);
        return saveInEditor({PromptButton::Yes, PromptButton::Yes}, provider);
    }
    // The cancellation of an issued document, saved and issued in the editor; its id.
    int cancelInEditor(int cancelled)
    {
        dm = module();
        dm->pCancelInvo(cancelled, tInvCmd::cmcancelInvo);
        return saveInEditor({PromptButton::Yes, PromptButton::Yes});
    }

    // The myDATA submission window, searched over the days given.
    TfrMyDataSubmit& searchMyDataWindow(const QDate& from, const QDate& to)
    {
        window = std::make_unique<TfrMyDataSubmit>(nullptr, false, db(), *main);
        ChoosePeriod(*window, from, to);
        window->tlbSearchClick();
        return *window;
    }
    // The documents the window lists, by id.
    QList<int> listed() const
    {
        QList<int> ids;
        for (const TMyDataListingRow& row : window->Data().rows())
            ids << row.MyData_DHInvID;
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    bool staged(int invId) { return count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {invId}) == 1; }
    int state(int invId)
    {
        return value(QStringLiteral("SELECT fnCheckmyDataInfo(MyData_DHID) FROM MyData_DocHeader WHERE MyData_DHInvID = ?"),
                     {invId})
            .toInt();
    }

    std::unique_ptr<RecordingWaitIndicator> wait;
    std::unique_ptr<TfrMyDataSubmit> window;
    bool refusingStaging = false;
    std::optional<RefusedStaging> refused;
};

// Documents issued in the editor while their staging fails, then the
// submission window's search over their days, its send and its cancellation
// run: what the road after the issue would have sent is sent once, with its
// MARK stored; the rest stays as that road leaves it.
TEST_P(IssuedWithoutStaging, TheSubmissionWindowStagesAndSendsWhatTheIssueLeftUnstaged)
{
    // Issued before the company's myDATA start: never staged, never sent.
    startNew(kServicesInvoice, customer, vatOf(customer));
    dm->doc().setInvDate(QDateTime(QDate(2023, 12, 29), QTime(9, 0)));
    addLine(QStringLiteral("000005"), 1);
    EXPECT_EQ(errorOf([&] { saveInEditor({PromptButton::Yes, PromptButton::Yes}); }),
              TDocumentTransmission::BeforeMyDataStart);
    const int beforeStart = dm->doc().header().InvID;
    // Sent as it was issued; its cancellation's staging will fail.
    const int sentFirst = issueInEditor(kInvoice, customer);
    ASSERT_FALSE(stored(sentFirst, "MyData_invoiceMark").isEmpty());
    setSeries(kDefaultSeries, QStringLiteral("IsManual = 1"));
    const qsizetype postsBefore = mydata->received().size();

    int invoice = 0, manual = 0, notSending = 0, unissued = 0, doomed = 0, doomedCancellation = 0, cancellation = 0;
    {
        StagingFailsAfterTheWrite failing(*this);
        invoice = issueInEditor(kInvoice, customer);
        // Numbered by hand: issued by its save.
        startNew(kDefaultSeries, customer, vatOf(customer));
        dm->doc().headerForEdit().InvNum = 55;
        addLine(QStringLiteral("000004"), 1);
        manual = saveInEditor({PromptButton::Yes});
        // A series that does not send to myDATA (receipts of services).
        notSending = issueInEditor(7103, kRetailCustomer, nullptr, QStringLiteral("000005"));
        // Saved, "Όχι" to the print: not issued.
        startNew(kInvoice, customer, vatOf(customer));
        addLine(QStringLiteral("000004"), 3);
        unissued = saveInEditor({PromptButton::Yes, PromptButton::No});
        // Issued and cancelled, neither staged: myDATA gets neither.
        doomed = issueInEditor(kInvoice, customer);
        doomedCancellation = cancelInEditor(doomed);
        cancellation = cancelInEditor(sentFirst);
    }
    for (int invId : {invoice, manual, notSending, doomed, doomedCancellation, cancellation, beforeStart})
        ASSERT_NE(stored(invId, "InvNum"), QStringLiteral("0")) << invId;
    ASSERT_EQ(stored(unissued, "InvNum"), QStringLiteral("0"));
    for (int invId : {invoice, manual, notSending, unissued, doomed, beforeStart})
        ASSERT_FALSE(staged(invId)) << invId;
    ASSERT_EQ(state(sentFirst), 0); // its cancellation is not marked
    ASSERT_EQ(mydata->received().size(), postsBefore);

    searchMyDataWindow(QDate(2023, 12, 1), QDate(2024, 5, 10));
    EXPECT_EQ(listed(), (QList<int>{sentFirst, invoice, manual}));
    window->tlbSendClick();
    window->tlbCancelClick();

    for (int invId : {invoice, manual}) {
        EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isEmpty()) << invId;
        EXPECT_EQ(state(invId), 0) << invId;
    }
    EXPECT_EQ(mydata->received().size(), postsBefore + 2);
    ASSERT_EQ(mydata->cancelled().size(), 1);
    EXPECT_EQ(mydata->cancelled().first().mark, stored(sentFirst, "MyData_invoiceMark"));
    EXPECT_EQ(state(sentFirst), 4);
    // The cancelled document myDATA never had is staged as cancelled: nothing of it goes.
    EXPECT_EQ(state(doomed), 4);
    EXPECT_TRUE(stored(doomed, "MyData_invoiceMark").isEmpty());
    for (int invId : {notSending, unissued, beforeStart})
        EXPECT_FALSE(staged(invId)) << invId;

    // Once: a second search and its runs find nothing more to send.
    window.reset();
    searchMyDataWindow(QDate(2023, 12, 1), QDate(2024, 5, 10));
    EXPECT_TRUE(listed().isEmpty());
    window->tlbSendClick();
    window->tlbCancelClick();
    EXPECT_EQ(mydata->received().size(), postsBefore + 2);
    for (const FakeMyData::Accepted& a : mydata->accepted())
        EXPECT_EQ(a.posts, 1) << a.mark;
    EXPECT_EQ(mydata->cancelled().first().posts, 1);
}

// The same through provider 1, which takes every document: its window's
// search stages the invoice the issue left unstaged, and its send run sends it.
TEST_P(IssuedWithoutStaging, TheProvidersWindowStagesAndSendsWhatTheIssueLeftUnstaged)
{
    useProvider(1, 0);
    FakeProvider1 provider(QStringLiteral("user"), QStringLiteral("κωδικός"));
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ? WHERE ProviderId = 1"), {provider.url()});
    std::unique_ptr<ProviderHandOff> handOff = ProgramHandOff(db());
    int invoice = 0;
    {
        StagingFailsAfterTheWrite failing(*this);
        invoice = issueInEditor(kInvoice, customer, handOff.get());
    }
    ASSERT_FALSE(staged(invoice));
    ASSERT_TRUE(provider.sends().isEmpty());

    main->ForgetMyDataRec();
    TfrParoxosSubmit providers(nullptr, false, db(), *main);
    static_cast<TQebJSONDM&>(providers.Data()).setHttpTimeoutMs(ClientGuardMs);
    ChoosePeriod(providers, QDate(2024, 5, 10), QDate(2024, 5, 10));
    providers.tlbSearchClick();
    ASSERT_EQ(providers.Data().rows().size(), 1u);
    EXPECT_EQ(providers.Data().rows().front().InvID, invoice);
    providers.tlbSendClick();

    EXPECT_EQ(provider.sends().size(), 1);
    EXPECT_FALSE(stored(invoice, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(state(invoice), 0);
    EXPECT_TRUE(mydata->received().isEmpty());
}

// A document whose staging fails at every search is no box at every search:
// each search lists it once, below the staged ones, with its reason, and
// nothing of it is sent; once its staging can be made, the search stages it.
TEST_P(IssuedWithoutStaging, ADocumentWhoseStagingFailsIsListedOnceWithItsReason)
{
    const int sent = issueInEditor(kInvoice, customer);
    int invoice = 0;
    {
        StagingFailsAfterTheWrite failing(*this);
        invoice = issueInEditor(kInvoice, customer);
        ASSERT_FALSE(staged(invoice));
        prompt.clear();
        const qsizetype posts = mydata->received().size();

        TfrMyDataSubmit& w = searchMyDataWindow(QDate(2024, 5, 10), QDate(2024, 5, 10));
        for (int search = 0; search < 2; ++search) {
            const MyDataSubmitModel& grid = w.gridModel();
            ASSERT_EQ(grid.rowCount(), 1) << search;
            auto cell = [&](const char* field, int role = Qt::DisplayRole) {
                for (int c = 0; c < grid.columnCount(); ++c)
                    if (grid.fieldOf(c) == QLatin1String(field))
                        return grid.data(grid.index(0, c), role);
                return QVariant();
            };
            EXPECT_EQ(cell("sInfo").toString(), TUnstagedDocument::NotStaged);
            EXPECT_EQ(cell("MyData_DHinvCode").toString(),
                      value(QStringLiteral("SELECT InvCode FROM V_INVOICES WHERE InvID = ?"), {invoice}).toString());
            EXPECT_EQ(cell("MyData_DHissueDate").toString(), QStringLiteral("10/05/2024"));
            EXPECT_TRUE(cell("MyData_DHresponseErrors").toString().contains(QStringLiteral("staging refused")))
                << cell("MyData_DHresponseErrors").toString().toStdString();
            // Every cell's tip: the reason whole, in a tip that wraps.
            EXPECT_EQ(QTextDocumentFragment::fromHtml(cell("CustName", Qt::ToolTipRole).toString()).toPlainText(),
                      cell("MyData_DHresponseErrors").toString());
            EXPECT_EQ(cell("CustName", Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
            EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
            if (search == 0) {
                // On a laptop every title reads whole, and every amount whole
                // and in sight; the texts that give way to them (the name,
                // the reason, the state) keep their least width and read
                // whole, wrapped in their row or in their tip.
                w.resize(test::LaptopWorkArea);
                w.show();
                QApplication::processEvents();
                auto* table = w.findChild<QTableView*>(QStringLiteral("dbgSendToMyDATA"));
                ASSERT_NE(table, nullptr);
                const QHeaderView* header = table->horizontalHeader();
                for (int c = 0; c < grid.columnCount(); ++c) {
                    SCOPED_TRACE(grid.fieldOf(c).toStdString());
                    const int needs = std::max(header->sectionSizeHint(c),
                                               static_cast<const QAbstractItemView*>(table)->sizeHintForColumn(c));
                    EXPECT_GE(table->columnWidth(c), std::max(header->sectionSizeHint(c), ColumnMinimumWidth(table, c)) - 1);
                    if (HoldsFigures(table, c)) {
                        EXPECT_GE(table->columnWidth(c), needs - 1) << " is cut";
                        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), table->viewport()->width());
                    } else if (IsCellTextCut(table, table->model()->index(0, c))) {
                        EXPECT_TRUE(test::ReadsFromItsStartAndWholeInItsTip({table, 0, c}, cell(grid.fieldOf(c).toLatin1().constData()).toString()));
                    }
                }
                test::SaveLaptopScreenshot(&w, QStringLiteral("mydata-submit-unstaged"));
            }
            // Nothing of it goes: the runs have nothing to send.
            w.tlbSendClick();
            EXPECT_EQ(mydata->received().size(), posts);
            EXPECT_EQ(prompt.texts(), QStringList{});
            // Back to the filter and the same search again.
            w.SearchDocuments();
            EXPECT_EQ(grid.rowCount(), 0);
            w.SearchDocuments();
        }
    }
    // Its staging can be made now: the search stages and lists it as any other.
    searchMyDataWindow(QDate(2024, 5, 10), QDate(2024, 5, 10));
    EXPECT_EQ(listed(), QList<int>{invoice});
    EXPECT_EQ(window->gridModel().rowCount(), 1);
    EXPECT_EQ(window->gridModel().unstaged().count(), 0);
    EXPECT_EQ(state(sent), 0);
}

// The providers' window with "από" empty lists every document up to "έως",
// and so stages every one of them that the issue left unstaged, and sends it;
// one whose staging fails is listed with its reason.
TEST_P(IssuedWithoutStaging, TheProvidersWindowWithAnEmptyFromDateStagesWhatItLists)
{
    useProvider(1, 0);
    FakeProvider1 provider(QStringLiteral("user"), QStringLiteral("κωδικός"));
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSendUrl = ? WHERE ProviderId = 1"), {provider.url()});
    std::unique_ptr<ProviderHandOff> handOff = ProgramHandOff(db());
    int invoice = 0, failing = 0;
    {
        StagingFailsAfterTheWrite refusing(*this);
        invoice = issueInEditor(kInvoice, customer, handOff.get());
        failing = issueInEditor(kInvoice, customer, handOff.get());
    }
    ASSERT_FALSE(staged(invoice));
    ASSERT_FALSE(staged(failing));
    prompt.clear();

    main->ForgetMyDataRec();
    TfrParoxosSubmit providers(nullptr, false, db(), *main);
    static_cast<TQebJSONDM&>(providers.Data()).setHttpTimeoutMs(ClientGuardMs);
    ChoosePeriod(providers, QDate(2024, 5, 1), QDate(2024, 5, 10));
    providers.findChild<TDateEdit*>(QStringLiteral("dpExpDateFrom"))->setDay(QDate());
    ASSERT_FALSE(providers.findChild<TDateEdit*>(QStringLiteral("dpExpDateFrom"))->day().isValid());
    {
        // Only the second one's staging fails now.
        RefusedStaging refused(db(), failing);
        providers.tlbSearchClick();
    }
    ASSERT_EQ(providers.Data().rows().size(), 1u);
    EXPECT_EQ(providers.Data().rows().front().InvID, invoice);
    ASSERT_EQ(providers.gridModel().unstaged().count(), 1);
    EXPECT_EQ(providers.gridModel().unstaged().at(0).invId, failing);
    EXPECT_EQ(providers.gridModel().rowCount(), 2);
    EXPECT_TRUE(prompt.texts().isEmpty()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    providers.tlbSendClick();

    EXPECT_EQ(provider.sends().size(), 1);
    EXPECT_FALSE(stored(invoice, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(state(invoice), 0);
    EXPECT_FALSE(staged(failing));
}

QV_INSTANTIATE_ENGINES(IssuedWithoutStaging);

// The doctors' edition: a receipt issued while its staging fails is sent by
// the submission window's search and send run.
class ReceiptWithoutStaging : public DoctorsDbTest {
protected:
    void SetUp() override
    {
        DoctorsDbTest::SetUp();
        if (IsSkipped())
            return;
        SetUpPrinting(db(), false);
        mydata = ServeCompanyMyData(db());
        wait = std::make_unique<RecordingWaitIndicator>();
        print = std::make_unique<TPrintInvDM>(db(), TPrintWorkstation{0, main->vClntVlSer}, output);
        print->setRootPath(home.path());
    }
    void TearDown() override
    {
        print.reset();
        wait.reset();
        mydata.reset();
        DoctorsDbTest::TearDown();
    }

    RecordingReportOutput output;
    std::unique_ptr<TPrintInvDM> print;
    std::unique_ptr<RecordingWaitIndicator> wait;
    std::unique_ptr<FakeMyData> mydata;
};

TEST_P(ReceiptWithoutStaging, TheSubmissionWindowStagesAndSendsIt)
{
    int receipt = 0;
    {
        // Its staging fails after the issue's commit.
        std::optional<RefusedStaging> refused;
        startReceipt();
        priceLine(60);
        prompt.answer(PromptButton::Yes);
        prompt.answer(PromptButton::Yes);
        RefusingOnceIssued view(db(), refused);
        TNewInvFlow flow(*dm, *print, TTransmissionRoute{db(), *main, nullptr}, view, {}, TEditorRules::Doctors());
        flow.aPostNewInv();
        receipt = dm->doc().header().InvID;
    }
    ASSERT_NE(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {receipt}).toInt(), 0);
    ASSERT_TRUE(mydata->received().isEmpty());

    TfrMyDataSubmit window(nullptr, false, db(), *main);
    window.tlbSearchClick(); // today
    ASSERT_EQ(window.Data().rows().size(), 1u);
    window.tlbSendClick();

    EXPECT_EQ(mydata->received().size(), 1);
    EXPECT_FALSE(value(QStringLiteral("SELECT MyData_invoiceMark FROM INVOICES WHERE InvID = ?"), {receipt}).toString().isEmpty());
}

QV_INSTANTIATE_ENGINES(ReceiptWithoutStaging);

} // namespace
} // namespace qv::test
