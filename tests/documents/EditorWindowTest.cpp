#include "documents/ui/TfrNewInv.h"

#include "documents/list/DocumentsList.h"
#include "documents/ui/DocumentsModule.h"
#include "documents/ui/TransformDialogs.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/StandardQuestions.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/HeaderLayout.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/WholeOnScreen.h"
#include "transmission/DocumentTransmission.h"

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace qv::test {
namespace {

// Counts the paints a window gets.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* window) { window->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
    int count = 0;
};

TEST_P(EditorWindow, AUserEntersSavesIssuesTransmitsAndWritesAnInvoiceToPdf)
{
    TfrNewInv& w = open();
    EXPECT_EQ(w.windowTitle(), TfrNewInv::NewCaption);
    pick(w.seriesBox(), kInvoice);

    // The customer, found by the VAT number typed.
    typeField(w.vatEdit(), QStringLiteral("090000045"));
    EXPECT_EQ(w.nameEdit()->text(), QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."));

    // Two materials, each found by words of its description and "*".
    const int last = w.linesGrid()->model()->rowCount() - 1;
    typeCell(last, TInvLinesModel::MtrlDesc, QStringLiteral("εμπορευμα 24*"), false);
    QApplication::processEvents();
    EXPECT_EQ(cell(0, TInvLinesModel::MtrlCode), QStringLiteral("000004"));
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("10"));
    typeCell(1, TInvLinesModel::MtrlDesc, QStringLiteral("ΕΜΠΟΡΕΥΜΑ 6%*"), false);
    QApplication::processEvents();
    EXPECT_EQ(cell(1, TInvLinesModel::MtrlCode), QStringLiteral("000002"));
    typeCell(1, TInvLinesModel::Qty, QStringLiteral("3"));
    EXPECT_EQ(seenMaterials, (QList<int>{1, 1}));
    // The quantity changes again, and the second line gets a discount.
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("12"));
    typeCell(1, TInvLinesModel::LnDiscAmount, QStringLiteral("10"));
    w.linesGrid()->setCurrentIndex(w.linesGrid()->model()->index(0, 0)); // leaving the line posts it
    QApplication::processEvents();
    EXPECT_EQ(w.Data().doc().lines().size(), 2);
    // 12 × 10 = 120.00 at 24 %, 3 × 10 − 10 % = 27.00 at 6 %: net 147.00, VAT 28.80 + 1.62.
    EXPECT_EQ(w.netBox()->text(), GreekFigure(147.0));
    EXPECT_EQ(w.totalBox()->text(), GreekFigure(177.42));

    // A charge of 12.40 with VAT at 24 %: 10.00 net.
    QTest::mouseClick(w.chargesButton(), Qt::LeftButton);
    EXPECT_EQ(w.Data().doc().header().Expences.value_or(0), 10.0);
    EXPECT_EQ(w.totalBox()->text(), GreekFigure(189.82));
    EXPECT_TRUE(w.postAction()->isEnabled());

    test::SaveLaptopScreenshot(&w, QStringLiteral("document-editor"));

    // Save (Yes), then no print yet.
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::No);
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΤΙΠ-0"));
    EXPECT_FALSE(w.postAction()->isEnabled());
    EXPECT_TRUE(w.deleteAction()->isEnabled());

    // "Αποθήκευση σε PDF" issues, transmits and writes the file.
    w.pdfAction()->trigger();
    const int invId = w.Data().doc().header().InvID;
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΤΙΠ-1"));
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(takings(customer).size(), 1);
    EXPECT_TRUE(takings(customer).first().startsWith(QStringLiteral("189.82/0.00")));
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_EQ(mydata->invalidDocuments(), 0) << mydata->received().first().schemaErrors.toStdString();
    const QString mark = stored(invId, "MyData_invoiceMark");
    EXPECT_FALSE(mark.isEmpty());
    EXPECT_EQ(w.markBox()->text(), mark);
    ASSERT_EQ(pdfFiles().size(), 1);
    const QString pdf = PdfText(QDir(pdfFolder()).filePath(pdfFiles().first()));
    EXPECT_TRUE(pdf.contains(mark)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral("189,82"))) << pdf.toStdString();

    // The stored document: two lines, the discount, the charge.
    EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID = ?"), {invId}), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT LnDiscAmount FROM INVLINES l JOIN MTRLS m ON m.MtrlID = l.MtrlID "
                                   "WHERE l.InvID = ? AND m.MtrlCode = '000002'"),
                    {invId})
                  .toDouble(),
              10.0);
    EXPECT_EQ(value(QStringLiteral("SELECT Expences FROM INVOICES WHERE InvID = ?"), {invId}).toDouble(), 10.0);
    EXPECT_EQ(value(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"), {invId}).toDouble(), 189.82);

    // Issued: the lines and the header are closed, nothing to delete.
    EXPECT_TRUE(w.linesModel()->isReadOnly());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
    EXPECT_TRUE(w.dateEdit()->isReadOnly() || !w.dateEdit()->isEnabled());
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvMtrl", "qv::TfrSearchInvMtrl",
                                    "qv::TfrExpences"}));
}

// Issued from the editor to a myDATA slow to answer (its reply held until the
// test lets it go): the wait panel says the document is going to myDATA, the
// answered questions are gone from the screen and the window keeps answering
// its events while myDATA holds its reply; the box after the send is read and
// clicked with the panel out of its way; the panel is gone at the end.
// At 1000 × 600 (the editor made smaller on a laptop) the lines' description
// keeps a readable width, the figures beside it whole and in sight: it took
// what columns of a fixed width left it, about 45 pixels.
TEST_P(EditorWindow, AtAThousandBySixHundredTheDescriptionStaysReadableBesideTheFigures)
{
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));
    typeCell(w.linesGrid()->model()->rowCount() - 1, TInvLinesModel::MtrlDesc, QStringLiteral("εμπορευμα 24*"), false);
    QApplication::processEvents();
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("1234"));
    w.linesGrid()->setCurrentIndex(w.linesGrid()->model()->index(0, 0));
    w.resize(1000, 600);
    QApplication::processEvents();
    QTableView* lines = w.linesGrid();
    const QHeaderView* header = lines->horizontalHeader();
    const int description = TInvLinesModel::MtrlDesc;
    EXPECT_GE(header->sectionSize(description), header->sectionSizeHint(description)) << "the title «Περιγραφή» is cut";
    EXPECT_GE(header->sectionSize(description), ColumnMinimumWidth(lines, description));
    EXPECT_EQ(GridNotWhole(lines), QStringList{});
    SaveScreenshot(&w, QStringLiteral("document-editor-small-window"));
}

TEST_P(EditorWindow, TheSendShowsTheWaitPanelAndTheWindowPaintsWhileMyDataAnswers)
{
    QtUserPrompt boxes;
    ScopedUserPrompt scope(boxes);
    QtWaitIndicator panel;
    WaitIndicator::install(&panel);
    auto gate = std::make_shared<FakeGate>();
    mydata->holdNextReply(gate);
    TfrNewInv& w = open();
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));

    struct {
        int paintsAsked = -1; // the window's paints when the test asked for one
        bool painted = false;
        QString panelText;
        bool boxOnScreen = true;
    } whileHeld;
    PaintCounter paints(&w);
    BoxesAnswered user([&] {
        if (gate->held() != 1 || whileHeld.painted)
            return;
        // The window's own loop runs while myDATA holds its reply, and the
        // window paints what it is asked to.
        if (whileHeld.paintsAsked < 0) {
            whileHeld.paintsAsked = paints.count;
            w.update();
            return;
        }
        if (paints.count == whileHeld.paintsAsked)
            return;
        const TWaitForm* waitPanel = TWaitForm::current();
        whileHeld.painted = true;
        whileHeld.panelText = waitPanel && waitPanel->isVisible() ? waitPanel->text() : QString();
        whileHeld.boxOnScreen = QApplication::activeModalWidget() != nullptr;
        gate->open();
    });
    w.postAction()->trigger();
    const QList<BoxesAnswered::Box> boxesSeen = user.boxes();
    WaitIndicator::install(nullptr);

    EXPECT_TRUE(whileHeld.painted);
    EXPECT_EQ(whileHeld.panelText, WaitPanelText(TDocumentTransmission::SendingWait));
    EXPECT_FALSE(whileHeld.boxOnScreen);
    ASSERT_EQ(boxesSeen.size(), 3);
    EXPECT_EQ(boxesSeen[0].text, StandardQuestions::ConfirmSave);
    EXPECT_EQ(boxesSeen[1].text, StandardQuestions::ConfirmPrint);
    EXPECT_TRUE(boxesSeen[2].text.startsWith(QStringLiteral("Διαβιβάστηκαν 1 συνόψεις"))) << boxesSeen[2].text.toStdString();
    for (const BoxesAnswered::Box& seen : boxesSeen)
        EXPECT_FALSE(seen.panelShown) << seen.text.toStdString();
    EXPECT_EQ(TWaitForm::current(), nullptr);
    const int invId = w.Data().doc().header().InvID;
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("1"));
    EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(w.markBox()->text(), stored(invId, "MyData_invoiceMark"));
}

// "Όχι" to the print question leaves the document saved, without number and
// not transmitted: the editor says so beside its code, also when it is opened
// again, and so does the documents list beside the code; the issue ends both.
TEST_P(EditorWindow, ADocumentSavedButNotIssuedSaysSo)
{
    const auto listedCode = [this](int invId) {
        MasterList list(db(), DocumentsListSpec());
        SqlFilter only;
        only.add(QStringLiteral("i.InvID = ?"), {invId});
        list.setFilter(only);
        list.open();
        return list.rowCount() == 1 ? list.value(0, QStringLiteral("InvCode")).toString() : QString();
    };
    TfrNewInv& w = open();
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
    EXPECT_FALSE(w.notIssuedLabel()->isVisible()); // not saved yet
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::No);
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    const int invId = w.Data().doc().header().InvID;
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΤΙΠ-0"));
    EXPECT_TRUE(w.notIssuedLabel()->isVisible());
    EXPECT_EQ(w.notIssuedLabel()->text(), TInvEditorWindow::SavedNotIssued);
    EXPECT_EQ(w.notIssuedLabel()->toolTip(), TInvEditorWindow::SavedNotIssuedHint);
    EXPECT_EQ(listedCode(invId), QStringLiteral("ΤΙΠ-0") + NotIssuedMark);
    EXPECT_TRUE(mydata->received().isEmpty());
    test::SaveLaptopScreenshot(&w, QStringLiteral("document-editor-saved"));

    TfrNewInv& again = open({tInvCmd::cmeditInvo, invId});
    EXPECT_TRUE(again.notIssuedLabel()->isVisible());
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    again.printAction()->trigger();
    EXPECT_EQ(prompt.texts().value(0), StandardQuestions::ConfirmPrint);
    EXPECT_EQ(again.codeEdit()->text(), QStringLiteral("ΤΙΠ-1"));
    EXPECT_FALSE(again.notIssuedLabel()->isVisible());
    EXPECT_EQ(listedCode(invId), QStringLiteral("ΤΙΠ-1"));
    EXPECT_EQ(mydata->received().size(), 1);
}

// Opening documents for editing follows the read-only rules.
TEST_P(EditorWindow, IssuedAndTransmittedDocumentsOpenReadOnly)
{
    const int issuedId = issued(kInvoice, customer, {{QStringLiteral("000004"), 2}});
    transmit(issuedId);
    db().exec(QStringLiteral("UPDATE INVOICES SET IsPrinted = 1 WHERE InvID = ?"), {issuedId}); // and printed
    TfrNewInv& w = open({tInvCmd::cmeditInvo, issuedId});
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Τιμολόγιο Πώλησης - ΤΙΠ-1"));
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΤΙΠ-1"));
    EXPECT_FALSE(w.seriesBox()->isVisible());
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_TRUE(w.linesModel()->isReadOnly());
    EXPECT_EQ(w.linesGrid()->model()->rowCount(), 1); // no row to start a line on
    EXPECT_FALSE(w.linesGrid()->model()->flags(w.linesGrid()->model()->index(0, TInvLinesModel::Qty))
                 & Qt::ItemIsEditable);
    EXPECT_FALSE(w.paymentBox()->isEnabled());
    EXPECT_TRUE(w.vatEdit()->isReadOnly());
    EXPECT_FALSE(w.deleteAction()->isEnabled());
    EXPECT_FALSE(w.postAction()->isEnabled());
    EXPECT_EQ(w.markBox()->text(), QStringLiteral("400001923874561"));
    EXPECT_TRUE(w.tabs()->isTabVisible(w.tabs()->indexOf(w.vatAnalysis())));
    // The VAT tab: the rate with two decimals, the net value and the VAT of each rate.
    QTableWidget* vat = w.vatAnalysis();
    ASSERT_EQ(vat->rowCount(), 1);
    EXPECT_EQ(vat->horizontalHeaderItem(0)->text(), QStringLiteral("Φ.Π.Α. %"));
    EXPECT_EQ(vat->horizontalHeaderItem(1)->text(), QStringLiteral("Καθαρή αξία"));
    EXPECT_EQ(vat->horizontalHeaderItem(2)->text(), QStringLiteral("Αξία Φ.Π.Α."));
    const TVatAnalRow stored = w.Data().doc().vatAnal().first();
    EXPECT_EQ(vat->item(0, 0)->text(), GreekFigure(24.0));
    EXPECT_EQ(vat->item(0, 1)->text(), GreekFigure(stored.Amount));
    EXPECT_EQ(vat->item(0, 2)->text(), GreekFigure(stored.VatAmount));
    EXPECT_GT(stored.VatAmount, 0);
    w.close();
    EXPECT_TRUE(prompt.texts().isEmpty()); // nothing changed, nothing asked

    // A manually numbered document without MARK keeps its lines open, but
    // its counterparty is fixed.
    setSeries(kServicesInvoice, QStringLiteral("IsManual = 1"));
    startNew(kServicesInvoice, customer, QStringLiteral("090000045"));
    dm->doc().headerForEdit().InvNum = 77;
    addLine(QStringLiteral("000005"), 1);
    save();
    const int manualId = dm->doc().header().InvID;
    TfrNewInv& m = open({tInvCmd::cmeditInvo, manualId});
    EXPECT_FALSE(m.linesModel()->isReadOnly());
    EXPECT_TRUE(m.vatEdit()->isReadOnly());
    EXPECT_TRUE(m.nameEdit()->isReadOnly());
    EXPECT_TRUE(m.numberEdit()->isVisible());
}

// A cancellation is read-only even before it has a number, and cannot be
// deleted; a manually numbered document with a MARK is closed as any issued one.
TEST_P(EditorWindow, ACancellationAndAManualDocumentWithItsMarkOpenReadOnly)
{
    const int cancelled = issued(kInvoice, customer, {{QStringLiteral("000004"), 2}});
    dm = module();
    dm->pCancelInvo(cancelled, tInvCmd::cmcancelInvo);
    save();
    const int cancellation = dm->doc().header().InvID;
    ASSERT_EQ(stored(cancellation, "InvNum"), QStringLiteral("0"));
    TfrNewInv& c = open({tInvCmd::cmeditInvo, cancellation});
    EXPECT_TRUE(c.linesModel()->isReadOnly());
    EXPECT_FALSE(c.paymentBox()->isEnabled());
    EXPECT_FALSE(c.deleteAction()->isEnabled());
    c.aDelete();
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {cancellation}), 1);

    setSeries(kServicesInvoice, QStringLiteral("IsManual = 1"));
    startNew(kServicesInvoice, customer, QStringLiteral("090000045"));
    dm->doc().headerForEdit().InvNum = 78;
    addLine(QStringLiteral("000005"), 1);
    TNewInvFlowView view;
    TNewInvFlow flow(*dm, *print, TTransmissionRoute{db(), *main, nullptr}, view);
    prompt.answer(PromptButton::Yes);
    flow.aPostNewInv(); // saved with its number and transmitted
    const int manual = dm->doc().header().InvID;
    ASSERT_FALSE(stored(manual, "MyData_invoiceMark").isEmpty());
    // The document was read again: its MARK is what the window shows.
    EXPECT_EQ(dm->doc().header().MyData_invoiceMark, stored(manual, "MyData_invoiceMark"));
    TfrNewInv& m = open({tInvCmd::cmeditInvo, manual});
    EXPECT_TRUE(m.linesModel()->isReadOnly());
    EXPECT_TRUE(m.vatEdit()->isReadOnly());
    EXPECT_FALSE(m.paymentBox()->isEnabled());
    EXPECT_TRUE(m.numberEdit()->isReadOnly());
    EXPECT_FALSE(m.deleteAction()->isEnabled());
}

TEST_P(EditorWindow, ClosingWithChangesAsksAndCancelKeepsTheWindow)
{
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));
    prompt.answer(PromptButton::Cancel);
    w.close();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave});
    prompt.answer(PromptButton::No);
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
}

// A new document left as the editor offered it holds nothing to keep:
// closing it asks nothing. Once anything is entered, closing asks.
TEST_P(EditorWindow, ANewDocumentClosesWithoutAQuestionUntilSomethingIsEnteredInIt)
{
    struct Case {
        const char* name;
        std::function<void(TfrNewInv&)> enter;
        QStringList asked;
    };
    const Case cases[] = {
        {"nothing", [](TfrNewInv&) {}, {}},
        {"another series", [&](TfrNewInv& w) { pick(w.seriesBox(), kInvoice); }, {StandardQuestions::ConfirmSave}},
        {"a customer's VAT number", [&](TfrNewInv& w) { typeField(w.vatEdit(), QStringLiteral("090000045")); },
         {StandardQuestions::ConfirmSave}},
        {"a line's description", [&](TfrNewInv&) { typeCell(0, TInvLinesModel::MtrlDesc, QStringLiteral("ΔΟΚΙΜΗ"), false); },
         {StandardQuestions::ConfirmSave}},
    };
    for (const Case& c : cases) {
        TfrNewInv& w = open();
        c.enter(w);
        const qsizetype before = prompt.texts().size();
        prompt.answer(PromptButton::No);
        w.close();
        EXPECT_FALSE(w.isVisible()) << c.name;
        EXPECT_EQ(prompt.texts().mid(before), c.asked) << c.name;
        prompt.clear();
    }
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
}

TEST_P(EditorWindow, TheMainWindowsEntryOpensTheEditorOnANewDocument)
{
    struct Shared : SharedModules {
        Shared(Database& db, TDmMain& dm, TRegisterClients& clients) : db(db), dm(dm), clients(clients) {}
        Database& database() override { return db; }
        TDmMain& dmMain() override { return dm; }
        TRegisterClients* registerClients() override { return &clients; }
        Database& db;
        TDmMain& dm;
        TRegisterClients& clients;
    } shared(db(), *main, registerClients);
    // The editors of the program print on the cash register and correlate
    // with the register; the card payments are what their own module adds.
    const TNewInvContext context = DocumentEditorContext(shared);
    EXPECT_TRUE(context.services.cashRegister);
    EXPECT_FALSE(context.services.cardPayment) << "a build without the card payments' module";
    EXPECT_FALSE(context.services.pickPrepayments);
    EXPECT_EQ(context.registerClients, &registerClients);
    WindowRegistry registry;
    DocumentsModule module;
    module.registerWindows(registry, shared);
    ASSERT_TRUE(registry.hasDialog(DocumentsModule::NewDocumentClass));

    QStringList opened;
    QList<bool> registerTabs;
    SetModalDialogRunner([&](QDialog& dialog) {
        if (auto* editor = qobject_cast<TfrNewInv*>(&dialog)) {
            registerTabs << (editor->registerTab() && !editor->registerTabShown());
            opened << editor->windowTitle() + QLatin1Char('|')
                          + QString::number(int(editor->Data().doc().vInvCmd())) + QLatin1Char('|')
                          + QString::number(editor->Data().doc().header().SeriesID.value_or(0));
        }
        return int(QDialog::Rejected);
    });
    EXPECT_TRUE(registry.runDialog(DocumentsModule::NewDocumentClass, nullptr));
    // A new document of the workstation's default series.
    EXPECT_EQ(opened, QStringList{TfrNewInv::NewCaption + QStringLiteral("|0|%1").arg(kDefaultSeries)});
    // The register tab is there, closed for a new document.
    EXPECT_TRUE(registerTabs.value(0));
}

TEST_P(EditorWindow, TheTargetSeriesOfATransformationIsChosenOrRefused)
{
    EXPECT_EQ(errorOf([&] { TfrPrepareTrfInvo(db(), kServicesInvoice, QStringLiteral("ΤΠΥ-3"), QStringLiteral("ΤΠΥ")); }),
              QStringLiteral("Δεν έχετε ορίσει σειρά μετασχηματισμού\r\nγια τη σειρά %1 - ΤΠΥ").arg(kServicesInvoice));

    db().exec(QStringLiteral("INSERT INTO SERIES_TRFTO (SeriesID, SeriesTrfTo, SeriesTrfToCode, SeriesTrfToName) "
                             "VALUES (?, ?, 'ΤΙΠ', 'Τιμολόγιο Πώλησης')"),
              {kDeliveryNote, kInvoice});
    TfrPrepareTrfInvo dialog(db(), kDeliveryNote, QStringLiteral("ΔΑΠ-4"), QStringLiteral("ΔΑΠ"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Μετασχηματισμός παραστατικούΔΑΠ-4"));
    ASSERT_EQ(dialog.targets()->count(), 1);
    EXPECT_EQ(dialog.targets()->currentIndex(), -1); // one target, still not chosen
    EXPECT_EQ(dialog.targets()->itemText(0), QStringLiteral("%1-ΤΙΠ-Τιμολόγιο Πώλησης").arg(kInvoice));
    dialog.btnExecuteClick();
    EXPECT_EQ(prompt.texts(), QStringList{TfrPrepareTrfInvo::NoChoice});
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    dialog.targets()->setCurrentIndex(0);
    dialog.btnExecuteClick();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.TrfSeries(), kInvoice);
}

// The sources of a document: those its lines name, once each, and those
// whose MARK it correlates, of the same customer only.
TEST_P(EditorWindow, TheDocumentsADocumentCameFromAreListedOnceAndOpenInTheEditor)
{
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    const int marked = issued(kInvoice, customer, {{QStringLiteral("000004"), 1}});
    const int other = issued(kInvoice, kWholesaleCustomer, {{QStringLiteral("000004"), 1}});
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = ? WHERE InvID = ?"), {QStringLiteral("400000000000777"), marked});
    db().exec(QStringLiteral("UPDATE INVOICES SET MyData_invoiceMark = ? WHERE InvID = ?"), {QStringLiteral("400000000000778"), other});
    const int built = issued(kInvoice, customer, {{QStringLiteral("000004"), 1}, {QStringLiteral("000002"), 1}});
    db().exec(QStringLiteral("UPDATE INVOICES SET TransferMode = 1 WHERE InvID = ?"), {built});
    db().exec(QStringLiteral("UPDATE INVLINES SET InvIDS = ? WHERE InvID = ?"), {note, built});
    db().exec(QStringLiteral("INSERT INTO InvCorrelatedInvoices (InvID, MARK) VALUES (?, 400000000000777), (?, 400000000000778)"),
              {built, built});

    QList<int> opened;
    TfrTransferredFrom dialog(db(), built, [&](QWidget*, int invId) { opened << invId; });
    ASSERT_EQ(dialog.grid()->rowCount(), 2);
    EXPECT_EQ(dialog.grid()->item(0, 3)->text(), QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."));
    EXPECT_EQ(dialog.grid()->item(0, 0)->text(), QStringLiteral("10/05/2024"));
    dialog.grid()->setCurrentCell(1, 0);
    dialog.aGetInvoice();
    EXPECT_EQ(opened, (QList<int>{qMax(note, marked)}));
    EXPECT_TRUE(prompt.texts().isEmpty());

    // The columns as the user left them are kept on this workstation.
    dialog.show();
    QHeaderView* header = dialog.grid()->horizontalHeader();
    SizeColumnByHand(header, 1, 233);
    header->moveSection(3, 0);
    QApplication::processEvents();
    dialog.close();
    ASSERT_TRUE(QFile::exists(HeaderLayoutFile(TfrTransferredFrom::LayoutName)));
    EXPECT_FALSE(IsOpenToOthers(HeaderLayoutFile(TfrTransferredFrom::LayoutName)));
    TfrTransferredFrom again(db(), built, {});
    again.show();
    EXPECT_EQ(again.grid()->horizontalHeader()->sectionSize(1), 233);
    EXPECT_EQ(again.grid()->horizontalHeader()->visualIndex(3), 0);
    EXPECT_EQ(again.grid()->horizontalHeader()->visualIndex(0), 1);
    again.close();

    TfrTransferredFrom empty(db(), note, {});
    EXPECT_EQ(empty.grid()->rowCount(), 0);
    EXPECT_EQ(prompt.texts(), QStringList{TfrTransferredFrom::NoRows});
}

} // namespace

// The register's settling-document dialog has a new document issued here and
// takes its MARK; an editor closed without an issued document gives none.
TEST_P(EditorWindow, ADocumentIssuedForAVehiclesEntryAnswersItsMark)
{
    int editors = 0;
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* editor = qobject_cast<TfrNewInv*>(&dialog);
        if (!editor)
            return answerDialog(dialog);
        ++editors;
        editor->show();
        if (editors == 1)
            return int(QDialog::Rejected);
        EXPECT_EQ(editor->windowTitle(), TfrNewInv::NewCaption);
        pick(editor->seriesBox(), kInvoice);
        typeField(editor->vatEdit(), QStringLiteral("090000045"));
        const int last = editor->linesGrid()->model()->rowCount() - 1;
        TypeInCell(editor->linesGrid(), last, TInvLinesModel::MtrlDesc, QStringLiteral("εμπορευμα 24*"), false);
        QApplication::processEvents();
        TypeInCell(editor->linesGrid(), 0, TInvLinesModel::Qty, QStringLiteral("2"));
        editor->linesGrid()->setCurrentIndex(editor->linesGrid()->model()->index(0, 0));
        QApplication::processEvents();
        prompt.answer(PromptButton::Yes);
        prompt.answer(PromptButton::No);
        editor->postAction()->trigger();
        editor->pdfAction()->trigger();
        return int(QDialog::Accepted);
    });
    const TNewInvContext context{db(), *main, nullptr, {}, {}, &registerClients};
    EXPECT_EQ(IssueDocumentForVehicle(nullptr, context), std::nullopt);
    const std::optional<QString> mark = IssueDocumentForVehicle(nullptr, context);
    EXPECT_EQ(editors, 2);
    ASSERT_EQ(mydata->received().size(), 1);
    ASSERT_TRUE(mark);
    EXPECT_FALSE(mark->isEmpty());
    // The MARK myDATA gave the document the editor issued.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE MyData_invoiceMark = ? AND InvNum = 1"), {*mark})
                  .toInt(),
              1);
}

QV_INSTANTIATE_ENGINES(EditorWindow);

} // namespace qv::test
