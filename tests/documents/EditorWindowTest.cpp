#include "documents/ui/TfrNewInv.h"

#include "clientregister/RegisterClients.h"
#include "documents/ui/DocumentsModule.h"
#include "documents/ui/TransformDialogs.h"
#include "documents/list/DocumentsList.h"
#include "tests/support/ErrorOf.h"
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TWaitForm.h"
#include "shell/ui/WindowRegistry.h"
#include "transmission/DocumentTransmission.h"

#include "documents/ui/TInvLinesModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/PrivateFiles.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/DropDownFitting.h"
#include "shell/ui/HeaderLayout.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/support/Screenshot.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QLabel>
#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace qv::test {
namespace {

// The editor over the flow fixture's company; its small dialogs are driven
// by the test through the modal runner.
class EditorWindow : public EditorWindowDbTest {};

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
    EXPECT_EQ(w.netBox()->text(), QLocale().toString(147.0, 'f', 2));
    EXPECT_EQ(w.totalBox()->text(), QLocale().toString(177.42, 'f', 2));

    // A charge of 12.40 with VAT at 24 %: 10.00 net.
    QTest::mouseClick(w.chargesButton(), Qt::LeftButton);
    EXPECT_EQ(w.Data().doc().header().Expences.value_or(0), 10.0);
    EXPECT_EQ(w.totalBox()->text(), QLocale().toString(189.82, 'f', 2));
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

// Where a text box shows its text from: the place of its cursor once drawn,
// at the left of the box when the text is read from its start.
int DrawnCursorX(QLineEdit* box)
{
    box->grab();
    return box->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
}

// A long customer name reads from its start in "Επωνυμία", filled by the
// look-up and when the saved document opens again, and its tooltip holds it
// whole above the search hint; a name that fits keeps the hint alone.
TEST_P(EditorWindow, ALongNameReadsFromItsStartAndWholeInItsTooltip)
{
    const QString longName = QStringLiteral("ΚΑΤΑΣΚΕΥΕΣ ΚΑΙ ΕΜΠΟΡΙΑ ΕΙΔΩΝ ΣΠΙΤΙΟΥ ΚΑΙ ΚΗΠΟΥ ΑΝΩΝΥΜΗ ΕΤΑΙΡΕΙΑ "
                                            "ΜΕ ΕΝΑ ΟΝΟΜΑ ΠΟΥ ΔΕΝ ΧΩΡΑΕΙ ΕΥΚΟΛΑ");
    const QString hint = QStringLiteral("Πιέστε * και Enter για αναζήτηση με Επωνυμία");
    addCustomer(longName, QStringLiteral("800000051"));
    const auto readsWhole = [&](TfrNewInv& w, const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        QLineEdit* name = w.nameEdit();
        ASSERT_EQ(name->text(), longName);
        ASSERT_LT(name->width(), name->fontMetrics().horizontalAdvance(longName)) << "the name is cut";
        EXPECT_LT(DrawnCursorX(name), name->width() / 4) << "the box shows the name's start";
        EXPECT_EQ(name->toolTip(), longName + QLatin1Char('\n') + hint);
    };

    // On a laptop's screen.
    const auto openOnLaptop = [&](TNewInvRequest request) -> TfrNewInv& {
        TfrNewInv& w = open(request);
        w.resize(test::LaptopWindowInside);
        QApplication::processEvents();
        return w;
    };
    TfrNewInv& w = openOnLaptop({});
    enterInvoice(w, kInvoice, QStringLiteral("800000051"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
    readsWhole(w, "found by its VAT number");
    // Enter in the VAT number moved on to the name, which Tab's focus selects whole.
    w.vatEdit()->setFocus(Qt::TabFocusReason);
    w.nameEdit()->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(w.nameEdit()->selectedText(), longName);
    readsWhole(w, "focused by Tab");
    EXPECT_EQ(w.vatEdit()->toolTip(), QStringLiteral("Πιέστε * και Enter για αναζήτηση με ΑΦΜ")) << "the VAT number fits";
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::No);
    w.postAction()->trigger();
    const int invId = w.Data().doc().header().InvID;
    ASSERT_GT(invId, 0);

    TfrNewInv& again = openOnLaptop({tInvCmd::cmeditInvo, invId});
    readsWhole(again, "opened again");
    test::SaveLaptopScreenshot(&again, QStringLiteral("document-editor-long-name"));

    // A name that fits: the hint alone.
    TfrNewInv& fits = openOnLaptop({});
    enterInvoice(fits, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("1"));
    EXPECT_EQ(fits.nameEdit()->text(), QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."));
    EXPECT_GE(fits.nameEdit()->width(), fits.nameEdit()->fontMetrics().horizontalAdvance(fits.nameEdit()->text()));
    EXPECT_EQ(fits.nameEdit()->toolTip(), hint);
}

// The series box finds a series by a few typed letters; the date is typed.
TEST_P(EditorWindow, TheSeriesIsFoundByTypingPartOfItsNameAndTheDateIsTyped)
{
    TfrNewInv& w = open();
    QComboBox* series = w.seriesBox();
    const int invoice = series->findData(kInvoice);
    ASSERT_GE(invoice, 0);
    const QString wanted = series->itemText(invoice);
    // A few letters from inside the entry, in small letters.
    const QString typed = wanted.mid(wanted.indexOf(QStringLiteral(" - ")) + 3, 5).toLower();
    QApplication::setActiveWindow(&w);
    series->setFocus();
    series->lineEdit()->selectAll();
    TypeText(series->lineEdit(), typed);
    QApplication::processEvents();
    QAbstractItemView* offered = series->completer()->popup();
    ASSERT_TRUE(offered->isVisible());
    QStringList entries;
    for (int r = 0; r < offered->model()->rowCount(); ++r)
        entries << offered->model()->index(r, 0).data().toString();
    ASSERT_TRUE(entries.contains(wanted)) << entries.join(QLatin1Char('|')).toStdString();
    for (const QString& e : entries)
        EXPECT_TRUE(e.contains(typed, Qt::CaseInsensitive)) << e.toStdString();
    offered->setCurrentIndex(offered->model()->index(int(entries.indexOf(wanted)), 0));
    QTest::keyClick(offered, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(series->currentData().toInt(), kInvoice);
    EXPECT_EQ(w.Data().doc().header().SeriesID, kInvoice);

    // A text that is no series gives the chosen one back.
    series->lineEdit()->selectAll();
    TypeText(series->lineEdit(), QStringLiteral("ΧΧΧΧ"));
    QTest::keyClick(series->lineEdit(), Qt::Key_Tab);
    EXPECT_EQ(series->currentText(), wanted);

    // The document's date is typed over.
    const QDate day = w.Data().doc().header().InvDate.date().addDays(-1);
    TDateEdit* date = w.dateEdit();
    date->setFocus();
    date->selectAll();
    TypeText(date, day.toString(QStringLiteral("ddMMyyyy")));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(date->date(), day);
    EXPECT_EQ(w.Data().doc().header().InvDate.date(), day);
}

// The totals follow the line being typed: each change of its material,
// quantity or price shows at once, before the line is left.
TEST_P(EditorWindow, TheTotalsFollowTheLineBeingTyped)
{
    const auto money = [](double v) { return QLocale().toString(v, 'f', 2); };
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("090000045"));
    const QString noLines = w.totalBox()->text();

    // The material comes with quantity 1; a quantity of 0 is no line yet.
    typeCell(0, TInvLinesModel::MtrlCode, QStringLiteral("000004"));
    EXPECT_EQ(w.totalBox()->text(), money(12.40));
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("0"));
    EXPECT_EQ(w.totalBox()->text(), noLines);
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("3"));
    ASSERT_TRUE(w.Data().doc().lines().isEmpty()); // still being typed
    EXPECT_EQ(w.netBox()->text(), money(30));
    EXPECT_EQ(w.totalBox()->text(), money(37.20));
    typeCell(0, TInvLinesModel::Price, QStringLiteral("12"));
    EXPECT_EQ(w.totalBox()->text(), money(44.64));

    // The next line adds its own as it is typed.
    typeCell(1, TInvLinesModel::MtrlCode, QStringLiteral("000002"));
    typeCell(1, TInvLinesModel::Qty, QStringLiteral("2"));
    EXPECT_EQ(w.Data().doc().lines().size(), 1);
    EXPECT_EQ(w.netBox()->text(), money(56)); // 36.00 at 24 %, 20.00 at 6 %
    EXPECT_EQ(w.totalBox()->text(), money(65.84));

    // Back on the first line, its new quantity shows at once.
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("1"));
    EXPECT_EQ(w.totalBox()->text(), money(36.08)); // 12.00 + 2.88, 20.00 + 1.20

    // Leaving the line, the posted document says the same.
    leaveLine(0);
    EXPECT_EQ(w.Data().doc().lines().size(), 2);
    EXPECT_EQ(w.totalBox()->text(), money(36.08));
    EXPECT_DOUBLE_EQ(w.Data().doc().totals().total, 36.08);
}

// A document that starts in the editor, or from another one, takes the base
// prices in the lines typed into it whatever its customer's price zone; an
// edited one keeps its customer's zone.
TEST_P(EditorWindow, ANewOrTransformedDocumentTakesTheBasePrices)
{
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET PriceCatg = 103 WHERE CustID = ?"), {customer});
    db().exec(QStringLiteral("UPDATE MTRLS SET Price = 10, Price03 = 9, PriceRet = 12.40, PriceRet03 = 11 "
                             "WHERE MtrlCode = '000004'"));
    startNew(kInvoice, customer, QStringLiteral("090000045"));
    addLine(QStringLiteral("000004"), 1);
    ASSERT_DOUBLE_EQ(dm->doc().lines().first().Price, 9.0); // the customer's zone
    save();
    const int saved = dm->doc().header().InvID;
    const int invoice = issued(kInvoice, customer, {{QStringLiteral("000004"), 1}});
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    db().exec(QStringLiteral("INSERT INTO SERIES_TRFTO (SeriesID, SeriesTrfTo, SeriesTrfToCode, SeriesTrfToName) "
                             "VALUES (?, ?, 'ΤΙΠ', 'Τιμολόγιο Πώλησης')"),
              {kDeliveryNote, kInvoice});

    const struct {
        const char* what;
        TNewInvRequest request;
        std::optional<double> typedPrice; // of a line typed into it, where lines can be typed
    } cases[] = {
        {"edited", {tInvCmd::cmeditInvo, saved}, 9.0},
        {"transformed", {tInvCmd::cmtransToInvo, note, kInvoice}, 10.0},
        {"cancelling", {tInvCmd::cmcancelInvo, invoice}, std::nullopt},
        {"new, for the recommended customer", {tInvCmd::cmnewInvo}, 12.40},
    };
    for (const auto& c : cases) {
        if (c.request.cmd == tInvCmd::cmnewInvo)
            setParams(QStringLiteral("UseRcmndCustm = 1, RcmndCustmId = %1, SeriesID = %2").arg(customer).arg(kRetail));
        TfrNewInv& w = open(c.request);
        EXPECT_TRUE(prompt.texts().isEmpty()) << c.what << ": " << prompt.texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), customer) << c.what;
        EXPECT_EQ(w.Data().doc().pPriceCatg(), c.request.cmd == tInvCmd::cmeditInvo ? 103 : -1) << c.what;
        if (!c.typedPrice)
            continue;
        const int row = w.linesGrid()->model()->rowCount() - 1;
        typeCell(row, TInvLinesModel::MtrlCode, QStringLiteral("000004"));
        EXPECT_EQ(w.Data().doc().currentLine().MtrlCode, QStringLiteral("000004")) << c.what;
        EXPECT_DOUBLE_EQ(w.Data().doc().currentLine().Price, *c.typedPrice) << c.what;
        prompt.clear();
        prompt.answer(PromptButton::No); // closing: the changes are not kept
        w.close();
        prompt.clear();
    }
}

// The series box shows the chosen series from its beginning, whole where the
// window has room; its list opens as wide as its longest series.
TEST_P(EditorWindow, TheSeriesBoxShowsTheChosenSeriesWhole)
{
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesName = ? WHERE SeriesID = ?"),
              {QStringLiteral("Τιμολόγιο Πώλησης - Δελτίο Αποστολής Εμπορευμάτων προς Τρίτους"), kServicesInvoice});
    TfrNewInv& w = open();
    QComboBox* series = w.seriesBox();
    QLineEdit* text = series->lineEdit();
    ASSERT_EQ(series->currentData().toInt(), kDefaultSeries);
    EXPECT_EQ(series->currentText(), QStringLiteral("ΤΔΑ - Τιμολόγιο - Δ.Αποστολής"));

    // The editor opens on it, its text selected to be typed over, shown from
    // its beginning; on a laptop's screen the whole of it shows.
    w.resize(1366, 728);
    QApplication::processEvents();
    ASSERT_TRUE(text->hasFocus());
    EXPECT_EQ(text->selectedText(), series->currentText());
    EXPECT_EQ(text->cursorPosition(), 0);
    EXPECT_GE(text->width(), text->fontMetrics().horizontalAdvance(series->currentText()) + 4);

    // The list holds every series whole.
    QTest::mouseClick(series, Qt::LeftButton, {}, QPoint(series->width() - 6, series->height() / 2));
    QAbstractItemView* list = series->view();
    ASSERT_TRUE(list->window()->isVisible());
    EXPECT_GE(list->viewport()->width(), list->sizeHintForColumn(series->modelColumn()));
    series->hidePopup();

    // Another series chosen from the list shows from its beginning, even
    // where the window is too narrow for the whole of it.
    w.resize(560, 600);
    pick(series, kServicesInvoice);
    QApplication::processEvents();
    EXPECT_LT(text->width(), text->fontMetrics().horizontalAdvance(series->currentText()));
    EXPECT_EQ(text->cursorPosition(), 0);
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
    EXPECT_EQ(vat->item(0, 0)->text(), QLocale().toString(24.0, 'f', 2));
    EXPECT_EQ(vat->item(0, 1)->text(), QLocale().toString(stored.Amount, 'f', 2));
    EXPECT_EQ(vat->item(0, 2)->text(), QLocale().toString(stored.VatAmount, 'f', 2));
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

// On a series numbered by hand the number, the counterparty and the lines
// are typed in any order, the number first included: the document is saved
// with all of them. Once stored with its number its counterparty is fixed.
TEST_P(EditorWindow, OnASeriesNumberedByHandTheBoxesAreFilledInAnyOrder)
{
    setSeries(kServicesInvoice, QStringLiteral("IsManual = 1"));
    const QString name = QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε.");
    enum class Step { Number, VatNumber, Name, Line };
    using S = Step;
    const struct {
        const char* order;
        QList<Step> steps;
    } cases[] = {
        {"number, VAT number, line", {S::Number, S::VatNumber, S::Line}},
        {"number, name, line", {S::Number, S::Name, S::Line}},
        {"number, line, VAT number", {S::Number, S::Line, S::VatNumber}},
        {"VAT number, number, line", {S::VatNumber, S::Number, S::Line}},
        {"line, name, number", {S::Line, S::Name, S::Number}},
    };
    int number = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.order);
        ++number;
        TfrNewInv& w = open();
        pick(w.seriesBox(), kServicesInvoice);
        for (const Step step : c.steps) {
            switch (step) {
            case S::Number:
                typeField(w.numberEdit(), QString::number(number));
                break;
            case S::VatNumber:
                typeField(w.vatEdit(), QStringLiteral("090000045"));
                break;
            case S::Name:
                typeField(w.nameEdit(), name);
                break;
            case S::Line: {
                const int last = w.linesGrid()->model()->rowCount() - 1;
                typeCell(last, TInvLinesModel::MtrlCode, QStringLiteral("000005"));
                typeCell(last, TInvLinesModel::Qty, QStringLiteral("2"));
                leaveLine(last);
                break;
            }
            }
        }
        EXPECT_EQ(w.nameEdit()->text(), name);
        EXPECT_EQ(w.vatEdit()->text(), QStringLiteral("090000045"));
        EXPECT_EQ(w.Data().doc().header().CustID, customer);
        EXPECT_EQ(w.Data().doc().header().InvNum, number);

        prompt.clear();
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::No);  // no print now
        w.postAction()->trigger();
        const int invId = w.Data().doc().header().InvID;
        ASSERT_GT(invId, 0) << prompt.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(stored(invId, "InvNum"), QString::number(number));
        EXPECT_EQ(stored(invId, "CustID"), QString::number(customer));
        EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID = ?"), {invId}), 1);
        // Stored with its number: the counterparty is fixed.
        EXPECT_TRUE(w.vatEdit()->isReadOnly());
        EXPECT_TRUE(w.nameEdit()->isReadOnly());
    }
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

TEST_P(EditorWindow, ACustomerNotFoundIsOfferedForAddingAndAStarInAnotherColumnDoesNothing)
{
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.vatEdit(), QStringLiteral("999999999"));
    EXPECT_EQ(dialogs, QStringList{"qv::TfrAddCust"});
    EXPECT_TRUE(w.vatEdit()->text().isEmpty());

    const int last = w.linesGrid()->model()->rowCount() - 1;
    w.linesGrid()->setCurrentIndex(w.linesGrid()->model()->index(last, TInvLinesModel::MtrlCode));
    TypeText(w.linesGrid(), QStringLiteral("*"));
    QApplication::processEvents();
    EXPECT_EQ(dialogs, QStringList{"qv::TfrAddCust"});
}

// Names from the registry come in capitals without accents: a part of one,
// typed in small letters with its accents, opens the search with the names
// that hold it, and the customer chosen there fills the document; only a
// name nowhere to be found is offered for adding.
TEST_P(EditorWindow, APartOfANameTypedWithAccentsFindsTheCustomerInCapitals)
{
    const int builder = addCustomer(QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ Α.Ε."), QStringLiteral("094019245"));
    TfrNewInv& w = open();
    pick(w.seriesBox(), kInvoice);
    typeField(w.nameEdit(), QStringLiteral("δομικά υλικά"));
    EXPECT_EQ(dialogs, QStringList{"qv::TfrSearchInvCust"});
    EXPECT_EQ(w.nameEdit()->text(), QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ Α.Ε."));
    EXPECT_EQ(w.vatEdit()->text(), QStringLiteral("094019245"));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), builder);

    // A final sigma typed finds the capital sigma inside a name.
    typeField(w.nameEdit(), QStringLiteral("παπαδόπουλος"));
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvCust"}));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), builder);

    typeField(w.nameEdit(), QStringLiteral("κατασκευαστική"));
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvCust", "qv::TfrAddCust"}));

    // A "*" of the user's says where the rest stands: "υλικά*" is a name
    // that begins so, and none does.
    typeField(w.nameEdit(), QStringLiteral("υλικά*"));
    EXPECT_EQ(dialogs, (QStringList{"qv::TfrSearchInvCust", "qv::TfrSearchInvCust", "qv::TfrAddCust", "qv::TfrAddCust"}));
    typeField(w.nameEdit(), QStringLiteral("*υλικά*"));
    EXPECT_EQ(dialogs.size(), 5);
    EXPECT_EQ(dialogs.last(), QStringLiteral("qv::TfrSearchInvCust"));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), builder);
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
    header->resizeSection(1, 233);
    header->moveSection(3, 0);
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

// The counterparty search tells two customers named alike apart by their
// names: each name reads whole, and the columns left empty (their phones)
// leave it their room. Pictured as a user sees it over the editor.
TEST_P(EditorWindow, TheCounterpartySearchReadsNamesAlikeWhole)
{
    const auto save = [this](const QString& name, const QString& vat) {
        return SaveCustomer(db(), -1, [&](TCustomer& c) {
            c.CustName = name;
            c.VatNum = vat;
            c.Address = QStringLiteral("26ης Οκτωβρίου 54");
            c.Zip = QStringLiteral("54627");
            c.City = QStringLiteral("Θεσσαλονίκη");
            FillDomesticCustomer(c);
        });
    };
    const QString partnership = QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ ΚΩΝΣΤΑΝΤΙΝΟΣ ΚΑΙ ΣΙΑ Ο.Ε.");
    const QString limited = QStringLiteral("ΔΟΜΙΚΑ ΥΛΙΚΑ ΠΑΠΑΔΟΠΟΥΛΟΣ ΚΩΝΣΤΑΝΤΙΝΟΣ ΚΑΙ ΣΙΑ Ε.Ε.");
    const int chosen = save(partnership, QStringLiteral("094019245"));
    save(limited, QStringLiteral("800123456"));

    QStringList names;
    SetModalDialogRunner([&](QDialog& dialog) {
        auto* search = qobject_cast<TfrSearchInvCust*>(&dialog);
        if (!search)
            return int(QDialog::Rejected);
        search->show();
        QApplication::processEvents();
        QTableView* grid = search->grid();
        QHeaderView* header = grid->horizontalHeader();
        constexpr int name = 0;
        constexpr int phone = 4;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            names << grid->model()->index(row, name).data().toString();
            EXPECT_TRUE(CellReadsWhole(grid, row, name)) << names.last().toStdString();
        }
        for (int column = 1; column < header->count(); ++column)
            if (!header->isSectionHidden(column)) {
                EXPECT_TRUE(ColumnReadsWhole(grid, column)) << column;
            }
        // The empty phones take no more than their title.
        EXPECT_EQ(grid->model()->index(0, phone).data().toString(), QString());
        EXPECT_LE(header->sectionSize(phone), header->sectionSizeHint(phone) + 2);
        SaveScreenshot(search, QStringLiteral("counterparty-search"));
        grid->setCurrentIndex(grid->model()->index(1, 0)); // the partnership, by its name
        return int(TfrSearchInvCust::Chosen);
    });
    TfrNewInv& w = open();
    w.resize(LaptopWindowInside);
    pick(w.seriesBox(), kInvoice);
    typeField(w.nameEdit(), QStringLiteral("παπαδόπουλος"));
    EXPECT_EQ(names, (QStringList{limited, partnership}));
    EXPECT_EQ(w.Data().doc().header().CustID.value_or(0), chosen);
    EXPECT_EQ(w.nameEdit()->text(), partnership);
}

QV_INSTANTIATE_ENGINES(EditorWindow);

} // namespace qv::test
