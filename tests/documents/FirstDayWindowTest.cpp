#include "tests/documents/FirstDayFixture.h"

#include "documents/list/DeliveryNotes.h"
#include "documents/list/DocumentsList.h"
#include "documents/list/ListTransmission.h"
#include "documents/print/TPrintInvDM.h"
#include "documents/ui/DaToInvoiceWindows.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TInvLinesModel.h"
#include "documents/ui/TfrInvoices.h"
#include "documents/ui/TfrNewInv.h"
#include "masterdata/Series.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "mydata/MyDataListingRow.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "printing/WorkstationPrinter.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/StandardQuestions.h"
#include "shell/schema/SchemaUpgrade.h"
#include "shell/security/SecretBox.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/DropDownFitting.h"
#include "tests/documents/CompanyDocumentsFixture.h"
#include "tests/documents/SecondWorkstation.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/support/FakeMyData.h"
#include "tests/support/GridTexts.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace qv::test {
namespace {

// The demo company, with only its myDATA user and key: a retail receipt to
// the retail customer the receipt proposes, saved as PDF and transmitted to
// the test environment, then an invoice to a customer, the same way.
TEST_P(FirstDay, AReceiptAndAnInvoiceAreIssuedSavedAsPdfAndTransmittedToTheTestEnvironment)
{
    enterMyDataLogin();
    const int customer = addCustomer();

    TfrNewInv& r = open();
    pick(r.seriesBox(), kRetailReceipt);
    // The retail series proposes the retail customer.
    EXPECT_EQ(r.nameEdit()->text(), QStringLiteral("Πελάτης Λιανικής"));
    addLine(QStringLiteral("000004"), QStringLiteral("2"), money(12.40));
    EXPECT_EQ(r.totalBox()->text(), GreekFigure(24.80));
    saveWithoutPrinting(r);
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    r.pdfAction()->trigger();
    QApplication::processEvents();
    const int receipt = r.Data().doc().header().InvID;
    EXPECT_EQ(stored(receipt, "InvNum"), QStringLiteral("1"));
    const QString receiptMark = stored(receipt, "MyData_invoiceMark");
    ASSERT_FALSE(receiptMark.isEmpty());
    EXPECT_EQ(r.markBox()->text(), receiptMark);
    EXPECT_EQ(r.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(stored(receipt, "IsPrinted"), QStringLiteral("1"));
    // The workstation's two copies, one file each.
    ASSERT_EQ(pdfFiles().size(), 2);
    EXPECT_TRUE(pdfText(pdfFiles().first()).contains(receiptMark));
    // Nothing was refused or went wrong on the way: the questions, then what was sent.
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(troubles(), QStringList());

    prompt.clear();
    TfrNewInv& i = open();
    EXPECT_EQ(i.Data().doc().header().SeriesID, kInvoiceDeliveryNote);
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
            search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
            return int(TfrSearchInvCust::Chosen);
        }
        return int(QDialog::Rejected);
    });
    typeField(i.vatEdit(), QStringLiteral("090000045"));
    EXPECT_EQ(i.Data().doc().header().CustID, customer);
    addLine(QStringLiteral("000002"), QStringLiteral("3"));
    EXPECT_EQ(i.totalBox()->text(), GreekFigure(31.80));
    saveWithoutPrinting(i);
    i.pdfAction()->trigger();
    QApplication::processEvents();
    const int invoice = i.Data().doc().header().InvID;
    const QString invoiceMark = stored(invoice, "MyData_invoiceMark");
    ASSERT_FALSE(invoiceMark.isEmpty());
    EXPECT_EQ(i.markBox()->text(), invoiceMark);
    const QStringList invoicePdfs = pdfFiles().filter(i.codeEdit()->text());
    ASSERT_EQ(invoicePdfs.size(), 2);
    const QString printedInvoice = pdfText(invoicePdfs.first());
    EXPECT_TRUE(printedInvoice.contains(invoiceMark));
    EXPECT_TRUE(printedInvoice.contains(QStringLiteral("ΓΡ. ΛΑΜΠΡΑΚΗ 150")));
    // A cash invoice to a customer without earlier sales leaves the balance at nothing.
    EXPECT_TRUE(printedInvoice.contains(QStringLiteral("Προηγούμενο υπόλοιπο: 0,00"))) << printedInvoice.toStdString();
    // No placeholder bank accounts or court on a new company's documents.
    EXPECT_FALSE(printedInvoice.contains(QStringLiteral("GR00"))) << printedInvoice.toStdString();
    if (const QString shots = qEnvironmentVariable("QV_SCREENSHOTS"); !shots.isEmpty())
        QFile::copy(QDir(QDir(home.path()).filePath(QStringLiteral("Pdf"))).filePath(invoicePdfs.first()),
                    QDir(shots).filePath(QStringLiteral("printed-invoice.pdf")));

    ASSERT_EQ(mydata->received().size(), 2);
    EXPECT_EQ(mydata->invalidDocuments(), 0) << mydata->received().first().schemaErrors.toStdString();
    EXPECT_TRUE(onlyTestEnvironment());
    EXPECT_EQ(notPrinted(), 0);

    // The documents list on a laptop's screen shows its first nine columns
    // whole; both MARKs are one click away in the titles' menu.
    TfrInvoices list(TInvoicesContext{db(), *main, nullptr, {}, [](QWidget*) { return QString(); }, {}});
    list.setAttribute(Qt::WA_DeleteOnClose, false);
    list.resize(LaptopWindowInside);
    list.show();
    QApplication::processEvents();
    int markColumn = -1;
    for (int c = 0; c < list.model().columnCount(); ++c)
        if (list.model().fieldOf(c) == QStringLiteral("MyData_invoiceMark"))
            markColumn = c;
    ASSERT_GE(markColumn, DocumentsListDefaultColumns());
    for (int c = 0; c < list.model().columnCount(); ++c) {
        EXPECT_EQ(list.grid()->isColumnHidden(c), c >= DocumentsListDefaultColumns()) << c;
        if (!list.grid()->isColumnHidden(c))
            EXPECT_TRUE(ColumnReadsWhole(list.grid(), c)) << "column " << c << " is cut";
    }
    SaveLaptopScreenshot(&list, QStringLiteral("documents-list-laptop"));
    QMenu* menu = OpenTitlesMenu(list.grid()->horizontalHeader(), 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickMenuEntry(menu, QStringLiteral("Μ.Αρ.Κ.")));
    EXPECT_FALSE(list.grid()->isColumnHidden(markColumn));
    EXPECT_TRUE(ColumnReadsWhole(list.grid(), markColumn));
    QStringList listedMarks;
    for (int row = 0; row < list.model().rowCount(); ++row)
        listedMarks << list.model().index(row, markColumn).data().toString();
    EXPECT_EQ(listedMarks, (QStringList{invoiceMark, receiptMark}));
    list.close();
}

// The MARK, shown from the titles' menu before the document had one, reads
// whole once the document is sent and the list read again, as does the
// myDATA state; so in the next window, over the layout kept. A width the
// user gave the MARK by hand stays, there and in the layout kept.
TEST_P(FirstDay, TheMarkShownFromTheTitlesMenuReadsWholeOnceTheDocumentIsSent)
{
    TfrNewInv& r = open();
    pick(r.seriesBox(), kRetailReceipt);
    addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
    saveWithoutPrinting(r);
    r.pdfAction()->trigger(); // no myDATA login yet: issued, not sent
    QApplication::processEvents();
    const int receipt = r.Data().doc().header().InvID;
    ASSERT_TRUE(stored(receipt, "MyData_invoiceMark").isEmpty());
    window.reset();

    const auto openList = [this] {
        auto list = std::make_unique<TfrInvoices>(TInvoicesContext{db(), *main, nullptr, {}, [](QWidget*) { return QString(); }, {}});
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        list->resize(LaptopWindowInside);
        list->show();
        QApplication::processEvents();
        return list;
    };
    const auto columnOf = [](TfrInvoices& list, const QString& field) {
        for (int c = 0; c < list.model().columnCount(); ++c)
            if (list.model().fieldOf(c) == field)
                return c;
        return -1;
    };
    auto list = openList();
    const int mark = columnOf(*list, QStringLiteral("MyData_invoiceMark"));
    const int state = columnOf(*list, DocumentsListField::State);
    QMenu* menu = OpenTitlesMenu(list->grid()->horizontalHeader(), 0);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(ClickMenuEntry(menu, QStringLiteral("Μ.Αρ.Κ.")));
    ASSERT_FALSE(list->grid()->isColumnHidden(mark));

    enterMyDataLogin();
    {
        TfrMyDataSubmit submit(nullptr, false, db(), *main);
        submit.SearchDocuments();
        submit.tlbSendClick();
    }
    const QString sent = stored(receipt, "MyData_invoiceMark");
    ASSERT_FALSE(sent.isEmpty());
    QTest::keyClick(list->grid(), Qt::Key_F5);
    QApplication::processEvents();
    ASSERT_EQ(list->model().index(0, mark).data().toString(), sent);
    EXPECT_TRUE(ColumnReadsWhole(list->grid(), mark));
    EXPECT_TRUE(ColumnReadsWhole(list->grid(), state));
    SaveLaptopScreenshot(list.get(), QStringLiteral("documents-list-mark"));
    list->close();

    list = openList();
    EXPECT_FALSE(list->grid()->isColumnHidden(mark));
    EXPECT_TRUE(ColumnReadsWhole(list->grid(), mark)) << "over the layout kept";
    EXPECT_TRUE(ColumnReadsWhole(list->grid(), state));

    // The user narrows the MARK by hand: so it stays.
    QHeaderView* header = list->grid()->horizontalHeader();
    DragColumnEdge(header, mark, -40);
    const int byHand = header->sectionSize(mark);
    ASSERT_FALSE(ColumnReadsWhole(list->grid(), mark));
    QTest::keyClick(list->grid(), Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_EQ(header->sectionSize(mark), byHand);
    list->close();
    list = openList();
    EXPECT_EQ(list->grid()->horizontalHeader()->sectionSize(mark), byHand);
    list->close();
}

// Before the user and key are given nothing is posted: the document is
// issued, told why it was not sent, and goes once they are there.
TEST_P(FirstDay, WithoutTheMyDataLoginTheDocumentWaitsAndTheUserIsToldWhere)
{
    TfrNewInv& r = open();
    pick(r.seriesBox(), kRetailReceipt);
    addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
    saveWithoutPrinting(r);
    prompt.clear();
    r.pdfAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TMyDataSubmitDM::NoCredentials});
    EXPECT_TRUE(mydata->peer().requests().isEmpty());
    EXPECT_EQ(stored(r.Data().doc().header().InvID, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(r.myDataTab()->link()->text(), TfrNewInv::NotSent);
}

// A document whose transmission did not happen (no myDATA user and key yet)
// or failed (the service answered 500) is still to be sent: "Αποστολή στο
// MyData" lists it for its day and sends it from there.
TEST_P(FirstDay, AnIssuedDocumentThatWasNotSentIsListedAndSentFromTheSubmissionWindow)
{
    struct Case {
        const char* what;
        bool loginAtIssue;
    };
    for (const Case& c : {Case{"no myDATA user and key", false}, Case{"myDATA answered 500", true}}) {
        SCOPED_TRACE(c.what);
        if (c.loginAtIssue) {
            enterMyDataLogin();
            mydata->next(FakeMyData::Answer::ServerError);
        } else {
            db().execRaw(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = NULL, MyData_SubscriptionKey = NULL"));
        }
        TfrNewInv& r = open();
        pick(r.seriesBox(), kRetailReceipt);
        addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
        saveWithoutPrinting(r);
        r.pdfAction()->trigger();
        QApplication::processEvents();
        const int invId = r.Data().doc().header().InvID;
        ASSERT_GT(stored(invId, "InvNum").toInt(), 0) << "issued";
        ASSERT_TRUE(stored(invId, "MyData_invoiceMark").isEmpty());
        window.reset();

        enterMyDataLogin();
        TfrMyDataSubmit submit(nullptr, false, db(), *main);
        submit.SearchDocuments(); // "Σήμερα"
        QList<int> listed;
        for (const TMyDataListingRow& row : submit.Data().rows())
            listed << row.MyData_DHInvID;
        ASSERT_EQ(listed, QList<int>{invId});
        prompt.clear();
        submit.tlbSendClick();
        EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.")});
        const QString mark = stored(invId, "MyData_invoiceMark");
        ASSERT_FALSE(mark.isEmpty());
        ASSERT_TRUE(mydata->acceptedWithMark(mark.toLongLong()).has_value());
        EXPECT_EQ(mydata->acceptedWithMark(mark.toLongLong())->uid, stored(invId, "MyData_invoiceUid"));
        EXPECT_EQ(stored(invId, "MyData_IsErp"), QStringLiteral("1"));
        EXPECT_EQ(submit.Data().RecordCount(), 0) << "what was sent has left the listing";
    }
}

// myDATA answering a status in place of its reply while the editor sends the
// document it issued (a refused request or login, a failure of its server)
// is told in one box, in Greek, with the status it answered after it; the
// document stays issued, not sent, for the submission window to send.
TEST_P(FirstDay, AStatusInPlaceOfMyDatasReplyIsToldInOneGreekBoxWithTheStatus)
{
    enterMyDataLogin();
    const struct {
        const char* name;
        FakeMyData::Answer answer;
        QString shown;
    } cases[] = {
        {"400", FakeMyData::Answer::BadRequest, TMyDataSubmitDM::Status400 + QStringLiteral("400 Bad Request")},
        {"401", FakeMyData::Answer::Unauthorized, TMyDataSubmitDM::Status401 + QStringLiteral("401 Unauthorized")},
        {"500", FakeMyData::Answer::ServerError,
         TMyDataSubmitDM::Status5xx + QStringLiteral("\r\n500 Internal Server Error")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfrNewInv& r = open();
        r.resize(LaptopWindowInside);
        pick(r.seriesBox(), kRetailReceipt);
        addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
        saveWithoutPrinting(r);
        prompt.clear();
        mydata->next(c.answer);
        r.pdfAction()->trigger();
        QApplication::processEvents();
        EXPECT_EQ(troubles(), QStringList{c.shown});
        const int invId = r.Data().doc().header().InvID;
        EXPECT_GT(stored(invId, "InvNum").toInt(), 0) << "issued";
        EXPECT_TRUE(stored(invId, "MyData_invoiceMark").isEmpty());
        EXPECT_EQ(r.myDataTab()->link()->text(), TfrNewInv::NotSent);
    }
}

// A series kept as fiscally signed on a workstation without its device is
// refused before anything is saved, with where to change either.
TEST_P(FirstDay, ASignedSeriesWithoutItsDeviceIsRefusedBeforeTheSave)
{
    db().exec(QStringLiteral("UPDATE SERIES SET InvSigned = 1 WHERE SeriesID = ?"), {kRetailReceipt});
    lookups->Refresh();
    TfrNewInv& w = open();
    pick(w.seriesBox(), kRetailReceipt);
    addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
    prompt.clear();
    w.postAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{TNewInvFlow::SignedSeriesWithoutDevice.arg(QStringLiteral("ΑΛΠ"))});
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
    // The series can still be changed: the document is not saved.
    EXPECT_TRUE(w.seriesBox()->isVisible());

    // With the device's printer set, the same receipt goes on.
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET Printer = 'Sbox' WHERE IsClnt = 0"));
    lookups->Refresh();
    TfrNewInv& again = open();
    pick(again.seriesBox(), kRetailReceipt);
    addLine(QStringLiteral("000004"), QStringLiteral("1"), money(12.40));
    saveWithoutPrinting(again);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 1);
}

// A price typed on a document is read as the series chosen last reads it:
// net on an invoice series, with VAT on a retail one, whichever came first
// and whether the line was left before the series changed or is still being
// typed. The line, the totals and what is saved agree.
TEST_P(FirstDay, ThePricesVatModeFollowsTheSeriesChosenLast)
{
    enum class Typed { BeforeTheChangeAndLeft, BeforeTheChangeStillInTheLine, AfterTheChange };
    struct Case {
        const char* what;
        int first, last;
        Typed typed;
        double net, vat;
    };
    const double asNet[] = {100.00, 24.00};
    const double withVat[] = {80.65, 19.35}; // 100 with 24 % VAT
    const Case cases[] = {
        {"retail, then invoice; typed and left first", kRetailReceipt, kSaleInvoice, Typed::BeforeTheChangeAndLeft, asNet[0], asNet[1]},
        {"retail, then invoice; still in the line", kRetailReceipt, kSaleInvoice, Typed::BeforeTheChangeStillInTheLine, asNet[0], asNet[1]},
        {"retail, then invoice; typed after", kRetailReceipt, kSaleInvoice, Typed::AfterTheChange, asNet[0], asNet[1]},
        {"invoice, then retail; typed and left first", kSaleInvoice, kRetailReceipt, Typed::BeforeTheChangeAndLeft, withVat[0], withVat[1]},
        {"invoice, then retail; still in the line", kSaleInvoice, kRetailReceipt, Typed::BeforeTheChangeStillInTheLine, withVat[0], withVat[1]},
        {"invoice, then retail; typed after", kSaleInvoice, kRetailReceipt, Typed::AfterTheChange, withVat[0], withVat[1]},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrNewInv& w = open();
        QTableView* grid = w.linesGrid();
        auto type = [&] {
            TypeInCell(grid, 0, TInvLinesModel::MtrlCode, QStringLiteral("000004"), true);
            TypeInCell(grid, 0, TInvLinesModel::Qty, QStringLiteral("1"), true);
            TypeInCell(grid, 0, TInvLinesModel::Price, money(100), true);
        };
        auto leave = [&] {
            grid->setCurrentIndex(grid->model()->index(grid->model()->rowCount() - 1, 0));
            QApplication::processEvents();
        };
        pick(w.seriesBox(), c.first);
        if (c.typed != Typed::AfterTheChange)
            type();
        if (c.typed == Typed::BeforeTheChangeAndLeft)
            leave();
        pick(w.seriesBox(), c.last);
        if (c.typed == Typed::AfterTheChange)
            type();
        leave();
        EXPECT_EQ(grid->model()->index(0, TInvLinesModel::Amount).data().toString(), money(c.net));
        EXPECT_EQ(w.netBox()->text(), GreekFigure(c.net));
        EXPECT_EQ(w.vatBox()->text(), GreekFigure(c.vat));
        EXPECT_EQ(w.totalBox()->text(), GreekFigure(c.net + c.vat));
        saveWithoutPrinting(w);
        const int invId = w.Data().doc().header().InvID;
        EXPECT_EQ(stored(invId, "SeriesID").toInt(), c.last);
        EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(Amount) FROM INVLINES WHERE InvID = ?"), {invId}).toDouble(), c.net);
        EXPECT_DOUBLE_EQ(stored(invId, "DocVatAmount").toDouble(), c.vat);
    }
}

// On a laptop's screen the whole editor shows, from its commands to its
// totals, without scrolling: the chosen series reads whole, also a series
// numbered by hand beside its number, and a drop-down's list opens as wide as
// its entries need, not as wide as the screen.
TEST_P(FirstDay, OnALaptopsScreenTheEditorShowsWholeWithItsSeriesAndItsLists)
{
    TDropDownFitting dropDowns; // as the program's application holds it
    constexpr int kServicesCreditNote = 7304; // "ΠΤΥ - Πιστωτικό Τιμολόγιο Παροχής Υπηρεσιών"
    constexpr int kServicesInvoice = 7204;    // "ΤΠΥ - Τιμολόγιο Παροχής Υπηρεσιών", here numbered by hand
    db().exec(QStringLiteral("UPDATE SERIES SET IsManual = 1 WHERE SeriesID = ?"), {kServicesInvoice});
    lookups->Refresh();
    TfrNewInv& w = open();
    w.resize(LaptopWindowInside);
    QApplication::processEvents();

    const auto readsWhole = [](QWidget* box, const QString& text) {
        return box->width() >= box->fontMetrics().horizontalAdvance(text) + 8;
    };
    const auto shownWhole = [&w](QWidget* control) {
        return control->isVisible() && control->visibleRegion().boundingRect() == control->rect()
               && QRect(QPoint(0, 0), w.size()).contains(QRect(control->mapTo(&w, QPoint(0, 0)), control->size()));
    };
    auto* scroll = w.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QComboBox* series = w.seriesBox();
    for (const int seriesId : {kServicesCreditNote, kServicesInvoice}) {
        pick(series, seriesId);
        SCOPED_TRACE(series->currentText().toStdString());
        EXPECT_TRUE(readsWhole(series->lineEdit(), series->currentText()));
        EXPECT_TRUE(readsWhole(w.typeBox(), w.typeBox()->currentText()));
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        for (QWidget* control : std::initializer_list<QWidget*>{series, w.dateEdit(), w.typeBox(), w.exemptionBox(),
                                                                w.printedLabel(), w.linesGrid(), w.taxButton(),
                                                                w.totalBox()})
            EXPECT_TRUE(shownWhole(control)) << control->metaObject()->className();
    }
    // The number of a series numbered by hand has room for its digits.
    ASSERT_TRUE(w.numberEdit()->isVisible());
    EXPECT_TRUE(shownWhole(w.numberEdit()));
    EXPECT_TRUE(readsWhole(w.numberEdit(), QStringLiteral("1234567890")));
    typeField(w.numberEdit(), QStringLiteral("1234567890"));
    EXPECT_EQ(w.Data().doc().header().InvNum, 1234567890);

    // The lists: every entry whole, and no wider than the widest one (with
    // the list's margins and scroll bar) where the box itself is narrower.
    for (QComboBox* box : {series, w.exemptionBox()}) {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 6, box->height() / 2));
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->window()->isVisible());
        int widest = 0;
        for (int i = 0; i < box->count(); ++i)
            widest = qMax(widest, list->fontMetrics().horizontalAdvance(box->itemText(i)));
        EXPECT_GE(list->viewport()->width(), widest);
        EXPECT_LE(list->window()->width(),
                  qMax(box->width(), widest + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 40));
        box->hidePopup();
        QApplication::processEvents();
    }
    SaveLaptopScreenshot(&w, QStringLiteral("document-editor-laptop"));
}

QV_INSTANTIATE_ENGINES(FirstDay);

} // namespace
} // namespace qv::test
