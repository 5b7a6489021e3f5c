/*
 * Drives the provider batch submission window through its named buttons, combo boxes and grid,
 * against a fake provider 1 and a test database. A typical test adds and stages documents, opens
 * the window, presses search to fill the listing, then reads the grid cells, the prompts, the
 * fake's recorded requests or the documents' states. The search button works as a switch: from the
 * filter it runs the listing, from the listing it returns to the filter, so searching again takes
 * two presses. The window is built on a data module that the fixture owns, so the window has to be
 * destroyed first.
 */
#include "providers/ProviderModule.h"
#include "providers/QebJSONDM.h"
#include "providers/ui/ProviderSubmitModel.h"
#include "providers/ui/ProviderSubmitWindow.h"
#include "providers/ui/ProviderWindowsModule.h"
#include "shell/app/TDmMain.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/GreekFigures.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/providers/ProviderFixture.h"
#include "tests/providers/SubmitWindowDriver.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeProvider.h"
#include "tests/support/LongNames.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WholeOnScreen.h"

#include <QAction>
#include <QBrush>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace qv;
using test::FakeProvider1;

namespace {

// Joins the documents fixture, which brings the database and the fake provider, to the driver for
// this window type, and adds the two objects that must live around the window: the wait indicator
// and the shared data module.
class ParoxosSubmitWindowTest : public test::Provider1DocumentsTest, protected test::SubmitWindowDriver<TfrParoxosSubmit> {
protected:
    void SetUp() override
    {
        Provider1DocumentsTest::SetUp();
        // A skip raised in the base SetUp leaves only that function, so the flag is asked again
        // here before anything more is built.
        if (IsSkipped())
            return;
        wait = std::make_unique<test::RecordingWaitIndicator>();
    }
    void TearDown() override
    {
        // Users go before what they use: the window was given dmMain and the database, so it is
        // destroyed first, then dmMain, and the base closes down last.
        window.reset();
        dmMain.reset();
        wait.reset();
        Provider1DocumentsTest::TearDown();
    }

    // Builds a fresh data module and a window over it, so settings changed in the database
    // beforehand count. When the window's constructor throws, window keeps its former value while
    // dmMain is already the new one.
    TfrParoxosSubmit& open()
    {
        // This assignment destroys the previous data module, so a window still open on it must be
        // reset before open() is called a second time.
        dmMain = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("demo"));
        window = std::make_unique<TfrParoxosSubmit>(nullptr, false, db(), *dmMain);
        // The cast is unchecked and relies on the window's data module being a TQebJSONDM. The
        // limit is set before any button is pressed, so that it covers the window's requests.
        static_cast<TQebJSONDM&>(window->Data()).setHttpTimeoutMs(test::ClientGuardMs);
        return *window;
    }
    // Reads a cell by its field name instead of its position, so the tests don't depend on the
    // column order. A field that isn't among the columns gives an invalid QVariant, which reads as
    // an empty string.
    QVariant cell(int row, const char* field, int role = Qt::DisplayRole)
    {
        ProviderSubmitModel& m = window->gridModel();
        for (int c = 0; c < m.columnCount(); ++c)
            if (QLatin1String(ProviderSubmitModel::Columns()[c].field) == QLatin1String(field))
                return m.data(m.index(row, c), role);
        return {};
    }

    std::unique_ptr<test::RecordingWaitIndicator> wait;
    std::unique_ptr<TDmMain> dmMain;
};

TEST_P(ParoxosSubmitWindowTest, OpensOnlyWhenTheCompanyTransmitsThroughAProvider)
{
    // This switch belongs to the company and refuses the window itself; the provider's own
    // ProviderIsActive flag, tried in the last test, still lets it open.
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_paroxosSubmit = 0"));
    EXPECT_EQ(test::errorOf([&] { open(); }), TfrProviderSubmitBase::NotActivated);

    // The main window's entry opens it through the registry, which shows the refusal.
    WindowRegistry registry;
    // Hands the registry the test's own database and data module. It keeps references, so both
    // have to outlive it.
    struct Shared : SharedModules {
        Database& base;
        TDmMain& dm;
        Shared(Database& d, TDmMain& m) : base(d), dm(m) {}
        Database& database() override { return base; }
        TDmMain& dmMain() override { return dm; }
    };
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    Shared shared(db(), dm);
    ProviderWindowsModule().registerWindows(registry, shared);
    ASSERT_TRUE(registry.hasDialog(QStringLiteral("TfrParoxosSubmit")));
    // runDialog returns true even though the window refuses to open: the refusal shows as a
    // prompt, not as a failed call.
    EXPECT_TRUE(registry.runDialog(QStringLiteral("TfrParoxosSubmit"), nullptr));
    // One text exactly: the direct open() above threw its message without prompting, so this one
    // comes from the registry's path.
    EXPECT_EQ(prompt->texts(), QStringList{TfrProviderSubmitBase::NotActivated});
}

TEST_P(ParoxosSubmitWindowTest, StartsOnTheFilterAndItsPeriodChoicesSetTheDates)
{
    // The fixture's clock stands on 10 March 2024, which is where the expected "today" and the
    // month's bounds, 1 and 31 March, come from.
    TfrParoxosSubmit& w = open();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Αποστολή δεδομένων σε ΥΠΑΗΕΣ ORVELIK"));
    EXPECT_EQ(w.size(), QSize(TfrProviderSubmitBase::ClientWidth, TfrProviderSubmitBase::ClientHeight));
    EXPECT_TRUE(w.filterPanelShown());
    EXPECT_FALSE(w.resultPanelShown());
    EXPECT_TRUE(child<QLabel>("lbInfo")->text().endsWith(QStringLiteral("Η διαβίβαση ακυρωτικών αφορά μόνο Δελτία Αποστολής!")));
    ASSERT_NE(child<QFrame>("plParoxosFilter"), nullptr);
    ASSERT_NE(child<QTableView>("dbgSendToParoxos"), nullptr);
    EXPECT_EQ(child<QAction>("tlbSend")->text(), QStringLiteral("Διαβίβαση συνόψεων"));
    EXPECT_EQ(child<QAction>("tlbCancel")->text(), QStringLiteral("Διαβίβαση ακυρωτικών"));
    auto* choice = child<QComboBox>("cbDateSelect");
    auto* from = child<QDateEdit>("dpExpDateFrom");
    auto* to = child<QDateEdit>("dpExpDateTo");
    EXPECT_EQ(choice->currentText(), QStringLiteral("Σήμερα"));
    EXPECT_EQ(from->date(), QDate(2024, 3, 10));
    EXPECT_TRUE(from->isReadOnly());
    EXPECT_TRUE(to->isHidden());

    // "Τρέχον μήνας" then "Σήμερα": the search covers today only.
    choice->setCurrentIndex(2);
    EXPECT_EQ(from->date(), QDate(2024, 3, 1));
    EXPECT_EQ(to->date(), QDate(2024, 3, 31));
    EXPECT_FALSE(to->isHidden());
    // Going back to a single day hides the end date again; the search below checks that the
    // month's start date doesn't linger behind it.
    choice->setCurrentIndex(0);
    EXPECT_TRUE(to->isHidden());
    addDomesticInvoice(301);
    stage(301);
    // Dated one day earlier than 301. Had the start stayed on 1 March, this document would be
    // listed too.
    addDocument(302, InvoiceSeries, 302, QDate(2024, 3, 9), 1, 2001);
    addLine(3021, 302, 4, 1, 10.0, 10.0, 3);
    stage(302);
    press("tlbSearch");
    EXPECT_EQ(listedIds(), QList<int>{301});

    // Enter moves on to the next control.
    press("tlbSearch");
    // Keyboard focus needs a shown, active window, so both come before setFocus and the key press.
    w.show();
    QApplication::setActiveWindow(&w);
    choice->setFocus();
    QTest::keyClick(choice, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), choice);
}

TEST_P(ParoxosSubmitWindowTest, SearchListsTheProvidersDocumentsWithTheirStateAndMessages)
{
    addDomesticInvoice(301);
    addDomesticInvoice(302);
    addPrepaidRetailReceipt(303);
    addDomesticInvoice(304);
    // All four are staged before any state is altered, since the updates below work on the header
    // rows that staging creates.
    for (int id : {301, 302, 303, 304})
        stage(id);
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHresponseErrors = ? WHERE MyData_DHInvID = 302"),
              {QStringLiteral("Λάθη Αποστολής myDATA:\r\n[{\"code\":\"101\"}]")});
    // 304 is transmitted already and is not listed.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = '400000000000304' WHERE MyData_DHInvID = 304"));
    // Leaves out the retail receipt 303, so that with 304 already carrying a MARK only 301 and 302
    // remain.
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderSubmitType = 1")); // wholesale only
    TfrParoxosSubmit& w = open();
    press("tlbSearch");
    EXPECT_TRUE(w.isFiltered());
    EXPECT_TRUE(w.resultPanelShown());
    ASSERT_EQ(listedIds(), (QList<int>{301, 302}));
    EXPECT_EQ(cell(0, "sInfo").toString(), QStringLiteral("1.Διαβίβαση σύνοψης"));
    EXPECT_EQ(cell(0, "MyData_DHinvCode").toString(), QStringLiteral("ΤΙΠ-301"));
    EXPECT_EQ(cell(0, "MyData_DHissueDate").toString(), QStringLiteral("10/03/2024"));
    // The sum is 18.00 + 10.05 net, 4.32 and 1.31 VAT at 24 % and 13 %, and 1.01 stamp duty, which
    // makes 34.69.
    EXPECT_EQ(cell(0, "GROSSVALUE").toString(), GreekFigure(34.69));
    EXPECT_EQ(cell(0, "CustName").toString(), QStringLiteral("Πελάτης Χονδρικής"));
    // Only a row with recorded errors is coloured: 301 has none and gives no brush, while 302 is
    // red and shows its errors as the tip, even on the amount column.
    EXPECT_FALSE(cell(0, "CustName", Qt::BackgroundRole).isValid());
    EXPECT_EQ(cell(1, "CustName", Qt::BackgroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_EQ(cell(1, "NETVALUE", Qt::ToolTipRole).toString(), QStringLiteral("Λάθη Αποστολής myDATA:\r\n[{\"code\":\"101\"}]"));
    EXPECT_EQ(w.gridModel().headerData(0, Qt::Horizontal).toString(), QStringLiteral("Κατάστ. MyData"));
    EXPECT_FALSE(child<QTableView>("dbgSendToParoxos")->horizontalHeader()->sectionsClickable());

    // With the retail type ticked only retail documents come, and the
    // wholesale group leaves none.
    press("tlbSearch");
    EXPECT_TRUE(w.filterPanelShown());
    EXPECT_FALSE(w.isFiltered());
    // Both conditions hold together: the provider's wholesale setting lets through 301 and 302,
    // the ticked type only 303, and no document meets both.
    w.setInvoiceTypeChecked(20, true);
    press("tlbSearch");
    EXPECT_TRUE(listedIds().isEmpty());
}

// The listing is laid out by the grids' one rule: beside a customer's name of
// eighty characters its titles, dates and amounts read whole and in sight, at
// the window's opening width and narrowed to 900 pixels, the name taking the
// room left and giving way, read from its start and whole in its tip. Its
// columns had widths of their own: the document's code was cut under its
// title and the room left went to the transmission messages.
TEST_P(ParoxosSubmitWindowTest, TheListingIsLaidOutByTheGridsRuleBesideALongName)
{
    addDomesticInvoice(301);
    addDomesticInvoice(302);
    stage(301);
    stage(302);
    // The customer renamed in its window; 302 refused by myDATA, its errors
    // in the messages' column.
    const int customer = db().scalar(QStringLiteral("SELECT CustID FROM INVOICES WHERE InvID = 301")).toInt();
    test::SaveCustomer(db(), customer, [](TCustomer& c) { c.CustName = test::EightyCharacterName; });
    // The answer is queued before the send that uses it. The refusal leaves 302 without a MARK, so
    // the search still lists it, now with its messages.
    provider->next(FakeProvider1::Answer::MyDataErrors);
    send({302});
    TfrParoxosSubmit& w = open();
    w.show();
    press("tlbSearch");
    QApplication::processEvents();
    ASSERT_EQ(listedIds(), (QList<int>{301, 302}));
    ASSERT_EQ(cell(0, "CustName").toString(), test::EightyCharacterName);
    auto* grid = child<QTableView>("dbgSendToParoxos");
    int name = 0;
    // The loop has no bound and needs CustName to be a column. The assertion on that cell above
    // has already stopped the test if it is not.
    while (QLatin1String(ProviderSubmitModel::Columns()[name].field) != QLatin1String("CustName"))
        ++name;
    // The opening width is read once, while the list is built, so the resizing inside the loop
    // doesn't change it.
    for (const int width : {w.width(), 1180, 900}) {
        SCOPED_TRACE(width);
        w.resize(width, w.height());
        // The resize has to reach the grid before it is measured; the second round gives work
        // posted during the first its turn.
        QApplication::processEvents();
        QApplication::processEvents();
        const QStringList cut = test::GridNotWhole(grid);
        EXPECT_TRUE(cut.isEmpty()) << cut.join(QLatin1Char('\n')).toStdString();
        // Columns that add up to exactly the viewport's width leave neither a gap at the right nor
        // anything to scroll to.
        EXPECT_EQ(grid->horizontalHeader()->length(), grid->viewport()->width()) << "the room left goes to the name";
        EXPECT_TRUE(test::ReadsFromItsStartAndWholeInItsTip({grid, 0, name}, test::EightyCharacterName));
    }
}

TEST_P(ParoxosSubmitWindowTest, SendAndCancelGoThroughTheProviderWithTheWaitSteps)
{
    addDomesticInvoice(301);
    addDomesticInvoice(302);
    stage(301);
    stage(302);
    // Errors left by an earlier attempt don't keep a document out of the next run: 302 is sent
    // along with 301 below.
    db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHresponseErrors = ? WHERE MyData_DHInvID = 302"),
              {QStringLiteral("Λάθη Αποστολής myDATA: 101 Λάθος ΑΦΜ αντισυμβαλλόμενου")});
    TfrParoxosSubmit& w = open();
    press("tlbSearch");
    test::SaveScreenshot(&w, QStringLiteral("provider1-batch-window"));
    ASSERT_EQ(listedIds(), (QList<int>{301, 302}));

    // The spy has to be connected before the send, as it records only the signals emitted after
    // its creation.
    QSignalSpy broadcasts(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    press("tlbSend");
    EXPECT_EQ(provider->sends().size(), 2);
    // One numbered step for each document and a closing step: two documents give three texts.
    EXPECT_EQ(wait->shown(), (QStringList{TfrProviderSubmitBase::SendStep + "1", TfrProviderSubmitBase::SendStep + "2",
                                          TfrProviderSubmitBase::FinalStep}));
    EXPECT_FALSE(wait->visible());
    EXPECT_EQ(clock->slept(), 200);
    EXPECT_EQ(state(301), 0);
    EXPECT_EQ(state(302), 0);
    // The broadcast comes once for the run, not once for each document. Being an assertion, it
    // also guards the first() below.
    ASSERT_EQ(broadcasts.count(), 1);
    EXPECT_EQ(broadcasts.first().first().toInt(), Msg::WM_REFRESH_INVOICES);
    // What was sent left the listing.
    EXPECT_TRUE(listedIds().isEmpty());
    EXPECT_TRUE(prompt->texts().isEmpty()) << prompt->texts().join(QLatin1Char('|')).toStdString();

    // Nothing listed: no wait panel and nothing sent, but the lists are told.
    wait.reset(); // the old one uninstalls itself before the new one installs
    wait = std::make_unique<test::RecordingWaitIndicator>();
    press("tlbSend");
    EXPECT_TRUE(wait->shown().isEmpty());
    // Still the two requests of the first run, while the broadcast count goes from 1 to 2.
    EXPECT_EQ(provider->sends().size(), 2);
    EXPECT_EQ(broadcasts.count(), 2);

    // The cancellation of the first, listed again once its cancellation is due.
    markForCancellation(301);
    // The first press leaves the result panel for the filter, the second runs the search anew.
    press("tlbSearch");
    press("tlbSearch");
    ASSERT_EQ(listedIds(), QList<int>{301});
    press("tlbCancel");
    EXPECT_EQ(provider->cancellations().size(), 1);
    // The indicator was renewed before the empty run, which showed nothing, so the list holds the
    // cancellation's steps alone.
    EXPECT_EQ(wait->shown(), (QStringList{TfrProviderSubmitBase::CancelStep + "1", TfrProviderSubmitBase::FinalStep}));
    EXPECT_EQ(state(301), 4);
}

TEST_P(ParoxosSubmitWindowTest, ARunWithNothingForItOrAnInactiveProviderSaysSo)
{
    addDomesticInvoice(301);
    stage(301);
    open();
    press("tlbSearch");
    // 301 is listed but waits to be sent, not cancelled, so the run ends in a prompt and no
    // request reaches the provider.
    press("tlbCancel"); // nothing to cancel
    EXPECT_EQ(prompt->texts(), QStringList{TfrProviderSubmitBase::NoCancelsText});
    EXPECT_TRUE(provider->cancellations().isEmpty());

    // The window must go before open() replaces the data module under it.
    window.reset();
    db().exec(QStringLiteral("UPDATE E_PROVIDERS SET ProviderIsActive = 0"));
    // Drops the prompt of the cancellation run, so that the comparison below sees the new text
    // alone.
    prompt->clear();
    open();
    press("tlbSearch");
    // An inactive provider still allows opening and searching; the refusal comes when the run is
    // started.
    press("tlbSend");
    EXPECT_EQ(prompt->texts(), QStringList{TfrProviderSubmitBase::NotActive});
    EXPECT_TRUE(provider->sends().isEmpty());
}

// The TEST_P bodies above run only through an instantiation, which this line supplies for the
// whole suite.
QV_INSTANTIATE_ENGINES(ParoxosSubmitWindowTest);

} // namespace
