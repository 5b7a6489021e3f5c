/*
 * Drives the report windows as a user would, by typing, clicking and triggering actions, and
 * checks the grid, footer, prompts, prints and written files against the fixture's May 2024 data.
 * The fixture answers modal dialogs and save dialogs through hooks set in SetUp, so a test first
 * sets what the user would choose and then acts. The usual path is to open a window, choose dates
 * and a party or item, run, and read the result. One window is held at a time, and opening the
 * next deletes the one before, so earlier references end there.
 */
#include "documents/ui/EditorDialogs.h"
#include "masterdata/XlsxSheet.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "reports/ForecastReport.h"
#include "reports/ui/ReportWindowsModule.h"
#include "reports/ui/TReportWindow.h"
#include "reports/ui/TfrExpToEsEX.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FileDialogs.h"
#include "tests/masterdata/FilterMarks.h"
#include "tests/printing/PrintTestKit.h"
#include "tests/reports/ReportFixture.h"
#include "tests/support/GridTexts.h"
#include "tests/support/Screenshot.h"
#include "tests/support/Typing.h"

#include "masterdata/ui/GridFooter.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QPointer>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringDecoder>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace qv::test {

namespace {

using reports::TReport;
using reports::TReportWindow;

class ReportWindowsTest : public ReportDbTest {
protected:
    // The base setup may skip the test. A skip there only leaves that function, so IsSkipped is
    // asked before anything else is set up.
    void SetUp() override
    {
        ReportDbTest::SetUp();
        if (IsSkipped())
            return;
        // Plays the user for modal dialogs. It logs the class name, then answers by type: the
        // customer search takes its first row, while the material search and the column filter
        // need pickMaterial or answerFilter to be set. Whatever is left, including a material
        // search with pickMaterial false, ends as Rejected, as if cancelled.
        SetModalDialogRunner([this](QDialog& dialog) {
            dialogs << dialog.metaObject()->className();
            if (auto* search = qobject_cast<TfrSearchInvCust*>(&dialog)) {
                search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
                return int(TfrSearchInvCust::Chosen);
            }
            if (auto* search = qobject_cast<TfrSearchInvMtrl*>(&dialog); search && pickMaterial) {
                search->grid()->setCurrentIndex(search->grid()->model()->index(0, 0));
                return int(QDialog::Accepted);
            }
            if (auto* filter = qobject_cast<TColumnFilterDialog*>(&dialog); filter && answerFilter) {
                // The values are copied before answerFilter runs, so offered holds the list as the
                // dialog presented it, whatever the answer then changes.
                offered.clear();
                for (int i = 0; i < filter->valuesList()->count(); ++i)
                    offered << filter->valuesList()->item(i)->text();
                answerFilter(*filter);
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        });
        TReportWindow::setFileChooser([this](QWidget*, const QString& title, const QString& proposed, const QString&) {
            // The request is logged before it is answered, so asked also gains an entry when the
            // dialog is cancelled. An empty chosenFile means cancelled; otherwise its name is
            // placed in the temporary folder.
            asked << title + QStringLiteral(": ") + proposed;
            return chosenFile.isEmpty() ? QString() : files.filePath(chosenFile);
        });
    }
    void TearDown() override
    {
        // The window goes first, while the fixture it was opened on still exists. A window that
        // has already closed and freed itself has left the QPointer null, and deleting null does
        // nothing. The hooks are then reset because their lambdas hold this fixture or, in the
        // export dialog's test, a local variable.
        delete window;
        TReportWindow::setFileChooser(nullptr);
        reports::TfrExpToEsEX::setFileChooser(nullptr);
        SetModalDialogRunner(nullptr);
        ReportDbTest::TearDown();
    }

    // The fixed size and the handled events give the grid its layout and visibility before a test
    // measures or clicks. The argument is passed on to the window; the ledger of counterparties
    // takes 0 for customers and 1 for suppliers.
    TReportWindow& open(const QString& className, const QVariant& argument = {})
    {
        delete window;
        window = reports::CreateReportWindow(db(), className, argument);
        window->resize(1000, 560);
        window->show();
        QApplication::processEvents();
        return *window;
    }

    // Finds the action by its object name and runs it as a menu or button would. The ASSERT leaves
    // only this helper when the name is wrong: the failure is recorded, but the calling test goes
    // on.
    void trigger(const char* action)
    {
        QAction* a = window->findChild<QAction*>(QLatin1String(action));
        ASSERT_NE(a, nullptr) << action;
        a->trigger();
        QApplication::processEvents();
    }

    // The grid's rows as the user reads them: the shown texts of the named columns.
    QStringList shown(int columns)
    {
        QStringList rows;
        QAbstractItemModel* model = window->grid()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < columns; ++c)
                cells << model->data(model->index(r, c)).toString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Clears the box first because typed text would add to what is there. The click opens the
    // customer search, which the dialog runner answers with its first row, so the typed text must
    // bring the wanted customer first.
    void chooseCustomer(const QString& typed, const QString& button = QStringLiteral("aSearchCustm"))
    {
        window->customerBox()->clear();
        TypeText(window->customerBox(), typed);
        window->findChild<QToolButton*>(button)->click();
        QApplication::processEvents();
    }

    RecordingReportOutput output;
    QTemporaryDir files;
    QString chosenFile;
    QStringList asked;
    QStringList dialogs;
    bool pickMaterial = false; // the material search picks its first row, else is cancelled
    std::function<void(TColumnFilterDialog&)> answerFilter; // what the user ticks in a title's filter
    QStringList offered;                                     // the values the last filter offered
    QPointer<TReportWindow> window; // a closed window frees itself
};

} // namespace

TEST_P(ReportWindowsTest, SalesPerCustomerRunsOverTheChosenMonthCustomerAndSeries)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesCustm"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Πωλήσεις κατά πελάτη"));
    EXPECT_EQ(w.dateChoice()->currentText(), QStringLiteral("Σήμερα"));
    EXPECT_FALSE(w.dateTo()->isVisible());

    // Today (10 May) has no sales: refused.
    trigger("aGetSales");
    EXPECT_EQ(prompt.texts(), QStringList{TReport::NothingToPrint});
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);

    w.dateChoice()->setCurrentIndex(2); // "Τρέχον μήνας"
    EXPECT_EQ(w.dateFrom()->date(), QDate(2024, 5, 1));
    EXPECT_EQ(w.dateTo()->date(), QDate(2024, 5, 31));
    EXPECT_TRUE(w.dateTo()->isVisible());
    EXPECT_TRUE(w.dateFrom()->isReadOnly());
    trigger("aGetSales");
    // The retail customer's 130,00 is 30,00 of goods and 100,00 of services; the unissued invoice
    // of 7 May for 50,00 is left out. The footer adds the rows: 130,00 + 80,00 = 210,00 net, and
    // VAT of 27,90 + 19,20 brings it to 257,10.
    EXPECT_EQ(shown(4), (QStringList{"Πελάτης Λιανικής|1,000|130,00|27,90", "Πελάτης Χονδρικής|-2,000|80,00|19,20"}));
    EXPECT_EQ(w.footerText(QStringLiteral("cNetAmount")), QStringLiteral("210,00"));
    EXPECT_EQ(w.footerText(QStringLiteral("cTotAmount")), QStringLiteral("257,10"));
    SaveScreenshot(&w, QStringLiteral("report-sales-per-customer"));

    chooseCustomer(QStringLiteral("Χονδρ"));
    EXPECT_EQ(dialogs, QStringList{"qv::TfrSearchInvCust"});
    EXPECT_TRUE(w.customerBox()->text().startsWith(QStringLiteral("Πελάτης Χονδρικής (")));
    trigger("aGetSales");
    EXPECT_EQ(shown(1), QStringList{"Πελάτης Χονδρικής"});
    // The share is still taken over the sales of all customers: 80 * 100 / 210 is about 38,10.
    // Taken over the one row shown it would be 100.
    EXPECT_NEAR(w.report().list().value(0, QStringLiteral("cValPerc")).toDouble(), 80.0 * 100 / 210, 1e-9);

    // The search button again forgets the chosen customer, without a dialog.
    w.findChild<QToolButton*>(QStringLiteral("aSearchCustm"))->click();
    EXPECT_TRUE(w.customerBox()->text().isEmpty());
    EXPECT_EQ(dialogs.size(), 1);
    // Series are found by the id kept in the item's user data, not by position or title. With one
    // ticked the run is limited to it, and here only the retail customer has services.
    for (int i = 0; i < w.seriesList()->count(); ++i)
        if (w.seriesList()->item(i)->data(Qt::UserRole).toInt() == kServicesInvoice)
            w.seriesList()->item(i)->setCheckState(Qt::Checked);
    trigger("aGetSales");
    EXPECT_EQ(shown(1), QStringList{"Πελάτης Λιανικής"});

    // An empty box: the search asks for a name.
    prompt.clear();
    w.findChild<QToolButton*>(QStringLiteral("aSearchCustm"))->click();
    EXPECT_EQ(prompt.texts(), QStringList{TReportWindow::CustomerMissing});
}

TEST_P(ReportWindowsTest, DatesOfOnesOwnAreTypedIntoTheEmptyFields)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesCustm"));
    w.dateChoice()->setCurrentIndex(6); // "Οριζόμενες ημερομηνίες": both empty and open
    ASSERT_EQ(w.dateChoice()->currentText(), QStringLiteral("Οριζόμενες ημερομηνίες"));
    EXPECT_TRUE(w.dateFrom()->isEmpty());
    EXPECT_TRUE(w.dateTo()->isEmpty());
    // Qt gives keyboard focus only within the active window, so without this line the focus checks
    // after Tab could fail.
    QApplication::setActiveWindow(&w);
    w.dateFrom()->setFocus();
    // Typed as bare digits, 01052024 becomes 01/05/2024; the second date is typed with its
    // slashes. Both forms must be accepted, and Tab finishes the first field and moves on to the
    // second.
    TypeText(w.dateFrom(), QStringLiteral("01052024"));
    QTest::keyClick(w.dateFrom(), Qt::Key_Tab);
    EXPECT_TRUE(w.dateTo()->hasFocus());
    TypeText(w.dateTo(), QStringLiteral("31/05/2024"));
    QTest::keyClick(w.dateTo(), Qt::Key_Tab);
    EXPECT_EQ(w.dateFrom()->text(), QStringLiteral("01/05/2024"));
    EXPECT_EQ(w.dateTo()->day(), QDate(2024, 5, 31));
    trigger("aGetSales");
    EXPECT_EQ(shown(1), (QStringList{"Πελάτης Λιανικής", "Πελάτης Χονδρικής"}));
}

TEST_P(ReportWindowsTest, PrintPdfAndExportsTakeTheShownResult)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesCustVatAnal"));
    trigger("aPrintReport");
    EXPECT_EQ(prompt.texts(), QStringList{TReport::NothingToPrint});
    EXPECT_TRUE(output.entries.empty());

    w.dateChoice()->setCurrentIndex(2);
    trigger("aGetSales");
    // Rows are per customer and VAT rate: the retail customer bought at 13% and 24%, the wholesale
    // one at 24% only, which makes three.
    ASSERT_EQ(w.grid()->model()->rowCount(), 3);
    trigger("aPrintReport");
    ASSERT_EQ(output.entries.size(), 1u);
    const QString printed = output.entries[0].report.pageTexts(0).join(QLatin1Char('\n'));
    EXPECT_TRUE(printed.contains(QStringLiteral("Πωλήσεις κατά πελάτη με ανάλυση ΦΠΑ"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Πελάτης Λιανικής")));
    EXPECT_TRUE(printed.contains(QStringLiteral("01/05/2024"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("257,10"))) << printed.toStdString();

    // PDF: a cancelled dialog writes nothing, a chosen file gets the report.
    trigger("aPrintToPdf");
    // chosenFile is still empty here, so this was the cancelled dialog; the proposed name is the
    // report's own with .pdf.
    EXPECT_EQ(asked.last(), QStringLiteral("Αποθήκευση αρχείου ως: CustSalesVatAnal.pdf"));
    chosenFile = QStringLiteral("sales.pdf");
    trigger("aPrintToPdf");
    ASSERT_TRUE(QFile::exists(files.filePath(chosenFile)));
    EXPECT_TRUE(PdfText(files.filePath(chosenFile)).contains(QStringLiteral("Πελάτης Χονδρικής")));
    trigger("aPrintToPdf");
    EXPECT_EQ(asked.last(), QStringLiteral("Αποθήκευση αρχείου ως: ") + files.filePath(chosenFile));

    chosenFile = QStringLiteral("sales.xlsx");
    trigger("aExcelExp");
    const QList<XlsxRow> sheet = XlsxSheet::readFirst(files.filePath(chosenFile), 8);
    ASSERT_EQ(sheet.size(), 4);
    EXPECT_EQ(sheet[0].cells.mid(0, 3), (QStringList{"Επωνυμία", "% ΦΠΑ", "Συν.Ποσότητα"}));
    EXPECT_EQ(sheet[3].cell(0), QStringLiteral("Πελάτης Χονδρικής"));
    EXPECT_EQ(sheet[3].cell(3).toDouble(), 80.0);

    // The text export of the sales reports: UTF-8, the titles between tabs,
    // every value quoted and followed by a tab.
    chosenFile = QStringLiteral("sales.csv");
    trigger("aExpToCsv");
    QFile csv(files.filePath(chosenFile));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // The three bytes of the UTF-8 mark are cut before decoding, or they would sit in front of the
    // first title. Splitting with empty parts skipped drops the piece after the last line end.
    const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Επωνυμία\t% ΦΠΑ\tΣυν.Ποσότητα\t"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("\"Πελάτης Χονδρικής\"\t\""))) << lines[3].toStdString();
    EXPECT_TRUE(lines[3].endsWith(QStringLiteral("\"\t")));
    EXPECT_EQ(lines[3].count(QLatin1Char('\t')), lines[0].count(QLatin1Char('\t')) + 1);

    // A refused run leaves nothing to export.
    prompt.clear();
    // Back to today, which has no sales. The refused run must also close the May result, or the
    // export would still write it.
    w.dateChoice()->setCurrentIndex(0);
    trigger("aGetSales");
    trigger("aExcelExp");
    EXPECT_EQ(prompt.texts(), (QStringList{TReport::NothingToPrint, TReportWindow::NothingToExport}));
}

// The grid's layout is kept, a width the user gave a column by hand with it;
// a column the program left narrower than the values a later run reads (the
// customers' names) is widened to them.
TEST_P(ReportWindowsTest, TheCustomerSalesGridKeepsItsLayout)
{
    open(QStringLiteral("TfrSalesCustm"));
    // Two widths set in different ways: column 0 by the program, too narrow for a name, and column
    // 1 as if dragged by the user. Only the second has to survive a later run.
    window->grid()->horizontalHeader()->resizeSection(0, 40);
    SizeColumnByHand(window->grid()->horizontalHeader(), 1, 180);
    QApplication::processEvents();
    window->close();
    // A closed window deletes itself through a deferred delete, which processEvents does not carry
    // out here, so it is sent by hand. The ASSERT makes sure the next open reads the kept layout
    // into a new window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(window.isNull());
    TReportWindow& again = open(QStringLiteral("TfrSalesCustm"));
    EXPECT_EQ(again.grid()->horizontalHeader()->sectionSize(1), 180);
    again.dateChoice()->setCurrentIndex(2); // "Τρέχον μήνας"
    trigger("aGetSales");
    ASSERT_EQ(again.grid()->model()->rowCount(), 2);
    // The run brings names longer than 40 pixels can show, so column 0 grows to fit them, while
    // column 1 keeps its 180.
    EXPECT_TRUE(ColumnReadsWhole(again.grid(), 0));
    EXPECT_EQ(again.grid()->horizontalHeader()->sectionSize(1), 180);
}

TEST_P(ReportWindowsTest, TheStatementShowsTheChosenCounterpartysLedger)
{
    TReportWindow& w = open(QStringLiteral("TfrCustmMoves"), 0);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Καρτέλα Πελατών"));
    EXPECT_EQ(w.dateChoice()->count(), 9);
    EXPECT_TRUE(w.dateFrom()->isReadOnly());

    trigger("aGetMoves");
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Πρέπει να επιλέξετε συναλλασσόμενο για να\r\n\r\nπροχωρήσετε με την εκτύπωση!")});
    EXPECT_TRUE(w.customerBox()->hasFocus());

    // The periods are placed differently here: the current month is index 4, where the sales
    // windows have it at 2.
    w.dateChoice()->setCurrentIndex(4); // "Τρέχον μήνας"
    chooseCustomer(QStringLiteral("Χονδρ"), QStringLiteral("aSearchCust"));
    trigger("aGetMoves");
    // The first row carries forward what came before the period, so the four rows are that one and
    // three moves. The 61,60 of the last row is also what the footer shows under LnTotBalance.
    ASSERT_EQ(w.grid()->model()->rowCount(), 4);
    EXPECT_EQ(w.grid()->model()->data(w.grid()->model()->index(0, 4)).toString(), QStringLiteral("Από μεταφορά"));
    EXPECT_EQ(w.grid()->model()->data(w.grid()->model()->index(3, 0)).toString(), QStringLiteral("12/05/2024"));
    EXPECT_EQ(w.grid()->model()->data(w.grid()->model()->index(3, 3)).toString(), QStringLiteral("61,60"));
    EXPECT_EQ(w.footerText(QStringLiteral("TkngsDebit")), QStringLiteral("111,60"));
    EXPECT_EQ(w.footerText(QStringLiteral("LnTotBalance")), QStringLiteral("61,60"));
    SaveScreenshot(&w, QStringLiteral("report-account-statement"));

    trigger("aPrintReport");
    ASSERT_EQ(output.entries.size(), 1u);
    const QString printed = output.entries[0].report.pageTexts(0).join(QLatin1Char('\n'));
    EXPECT_TRUE(printed.contains(QStringLiteral("Πελάτης Χονδρικής ("))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("Από μεταφορά")));
    EXPECT_TRUE(printed.contains(QStringLiteral("12/05/2024")));

    w.findChild<QToolButton*>(QStringLiteral("bbClearCustName"))->click();
    EXPECT_TRUE(w.customerBox()->text().isEmpty());
    // Zero means nobody is chosen; clearing must reset the id as well as the text, or the next run
    // would still use the old customer.
    EXPECT_EQ(w.selection().custId, 0);

    TReportWindow& suppliers = open(QStringLiteral("TfrCustmMoves"), 1);
    EXPECT_EQ(suppliers.windowTitle(), QStringLiteral("Καρτέλα Προμηθευτών"));
    EXPECT_EQ(suppliers.selection().kind, 1);
}

TEST_P(ReportWindowsTest, ItemSalesChooseTheirTypeAndDescriptionRange)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesMtrl"));
    EXPECT_EQ(w.materialFrom()->count(), 0);
    w.dateChoice()->setCurrentIndex(2);
    w.materialType()->setCurrentIndex(0); // "Όλα"
    ASSERT_GE(w.materialFrom()->count(), 5);
    w.materialFrom()->setCurrentIndex(w.materialFrom()->findText(QStringLiteral("ΕΜΠΟΡΕΥΜΑ 13%")));
    w.materialTo()->setCurrentIndex(w.materialTo()->findText(QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24%")));
    trigger("aGetSales");
    // The percentage is over all items sold in the period, not over the range: 30 * 100 / 260
    // gives 11,54 and 130 gives 50,00. The 260 includes 100,00 of services, while the footer adds
    // just the two rows to 160,00. The 130,00 includes the unissued 50,00 that the customer report
    // leaves out.
    EXPECT_EQ(shown(4), (QStringList{"ΕΜΠΟΡΕΥΜΑ 13%|0,000|30,00|11,54", "ΕΜΠΟΡΕΥΜΑ 24%|-2,000|130,00|50,00"}));
    EXPECT_EQ(w.footerText(QStringLiteral("TotAmount")), QStringLiteral("160,00"));
    SaveScreenshot(&w, QStringLiteral("report-sales-per-item"));

    // Another type empties the lists: no range, only the services series.
    w.materialType()->setCurrentIndex(2);
    // Index -1 means no range end is chosen. The old range must go with the old type, otherwise it
    // would shut out the services.
    EXPECT_EQ(w.materialFrom()->currentIndex(), -1);
    EXPECT_EQ(w.materialFrom()->count(), 1);
    trigger("aGetSales");
    EXPECT_EQ(shown(1), QStringList{"ΥΠΗΡΕΣΙΑ 24%"});

    TReportWindow& analysis = open(QStringLiteral("TfrSalesMtrlan"));
    analysis.dateChoice()->setCurrentIndex(2);
    // "Επιλογή όλων" ticks every series, "Κατάργηση επιλογής" none.
    const auto ticked = [&] {
        int n = 0;
        for (int i = 0; i < analysis.seriesList()->count(); ++i)
            n += analysis.seriesList()->item(i)->checkState() == Qt::Checked;
        return n;
    };
    ASSERT_GT(analysis.seriesList()->count(), 1);
    QToolButton* all = analysis.findChild<QToolButton*>(QStringLiteral("imgSelectAll"));
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->toolTip(), QStringLiteral("Επιλογή όλων"));
    all->click();
    EXPECT_EQ(ticked(), analysis.seriesList()->count());
    EXPECT_EQ(analysis.selection().seriesIds.size(), analysis.seriesList()->count());
    QToolButton* none = analysis.findChild<QToolButton*>(QStringLiteral("imgUnselectAll"));
    EXPECT_EQ(none->toolTip(), QStringLiteral("Κατάργηση επιλογής"));
    none->click();
    EXPECT_EQ(ticked(), 0);
    // With no series ticked the run is not limited to any, so all three items appear.
    trigger("aGetSales");
    EXPECT_EQ(shown(5), (QStringList{"ΕΜΠΟΡΕΥΜΑ 13%|0,000|30,00|3,90|33,90", "ΕΜΠΟΡΕΥΜΑ 24%|-2,000|130,00|31,20|161,20",
                                     "ΥΠΗΡΕΣΙΑ 24%|1,000|100,00|24,00|124,00"}));
    trigger("aPrintReport");
    ASSERT_EQ(output.entries.size(), 1u);
    // The printed total is the gross amounts added: 33,90 + 161,20 + 124,00 = 319,10.
    EXPECT_TRUE(output.entries[0].report.pageTexts(0).join(QLatin1Char('\n')).contains(QStringLiteral("319,10")));
}

TEST_P(ReportWindowsTest, TheItemLedgerAsksForTypeAndMaterialAndPrintsTheMaterial)
{
    TReportWindow& w = open(QStringLiteral("TfrMtrlMoves"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Κινήσεις είδους"));
    w.dateChoice()->setCurrentIndex(2);
    // Type and material are asked for in that order, because the material list stays empty until a
    // type is chosen.
    trigger("aGetMoves");
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Πρέπει να επιλέξετε τον τύπο του είδους.")});
    w.materialType()->setCurrentIndex(1);
    trigger("aGetMoves");
    EXPECT_EQ(prompt.texts().last(), QStringLiteral("Πρέπει να επιλέξετε κάποιο είδος για αναζήτηση."));
    w.materialFrom()->setCurrentIndex(w.materialFrom()->findText(QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24%")));
    trigger("aGetMoves");
    // The unissued ΤΙΠ-0 of 7 May is listed too, so the total is 100,00 - 20,00 + 50,00 = 130,00,
    // the same figure the item sales show for this material.
    EXPECT_EQ(shown(8), (QStringList{"1|02/05/2024|ΤΙΠ-2|Τιμολόγιο Πώλησης|Πελάτης Χονδρικής|0,000|10,00|100,00",
                                     "2|03/05/2024|ΠΤΔΑ-1|Πιστωτικό Τιμολόγιο|Πελάτης Χονδρικής|-2,000|10,00|-20,00",
                                     "3|07/05/2024|ΤΙΠ-0|Τιμολόγιο Πώλησης|Πελάτης Λιανικής|0,000|10,00|50,00"}));
    EXPECT_EQ(w.footerText(QStringLiteral("TotNetAmount")), QStringLiteral("130,00"));
    SaveScreenshot(&w, QStringLiteral("report-item-ledger"));
    trigger("aPrintReport");
    ASSERT_EQ(output.entries.size(), 1u);
    const QString printed = output.entries[0].report.pageTexts(0).join(QLatin1Char('\n'));
    EXPECT_TRUE(printed.contains(QStringLiteral("Είδος: 000004  ΕΜΠΟΡΕΥΜΑ 24%"))) << printed.toStdString();
}

TEST_P(ReportWindowsTest, PartyAnalysesSwitchBetweenDetailedAndGrouped)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesMtrlPerCustm"));
    w.dateChoice()->setCurrentIndex(2);
    trigger("aGetSales");
    EXPECT_EQ(prompt.texts(),
              QStringList{QStringLiteral("Πρέπει να επιλέξετε πελάτη για να\r\n\r\nπροχωρήσετε με την εκτύπωση!")});
    chooseCustomer(QStringLiteral("Χονδρ"));
    trigger("aGetSales");
    // An invoice and a credit note on one item; the sums further down come from these two: 100,00
    // - 20,00 = 80,00.
    EXPECT_EQ(shown(6), (QStringList{"02/05/2024|ΤΙΠ-2|000004|ΕΜΠΟΡΕΥΜΑ 24%|0,000|100,00",
                                     "03/05/2024|ΠΤΔΑ-1|000004|ΕΜΠΟΡΕΥΜΑ 24%|-2,000|-20,00"}));
    SaveScreenshot(&w, QStringLiteral("report-items-per-customer"));

    // The analyses' grid: "A/A" over the row numbers, "Συν." under them,
    // the value sum in euros.
    const auto* corner = w.grid()->findChild<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
    // The corner button was looked up among the grid's direct children, which keeps buttons deeper
    // inside the grid out of the search.
    ASSERT_NE(corner, nullptr);
    EXPECT_EQ(corner->text(), QStringLiteral("A/A"));
    EXPECT_TRUE(w.grid()->verticalHeader()->isVisible());
    EXPECT_EQ(w.findChild<TGridFooter*>(QStringLiteral("gReportFooter"))->rowHeaderText(), TReportWindow::FooterCaption);
    EXPECT_EQ(w.footerText(QStringLiteral("LnAmount")), QStringLiteral("80,00 €"));
    EXPECT_EQ(w.footerText(QStringLiteral("Qty")), QStringLiteral("-2,000"));

    // Their text export: ";" between values, in the Windows Greek code page.
    chosenFile = QStringLiteral("lines.csv");
    trigger("aExpToCsv");
    QFile csv(files.filePath(chosenFile));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    // Decoded as windows-1253, since read as UTF-8 the Greek letters would be lost. A title line
    // and two rows give three lines; the values stand unquoted, unlike in the sales export.
    const QStringList lines = QString(QStringDecoder("windows-1253").decode(bytes)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("02/05/2024;ΤΙΠ-2;000004;ΕΜΠΟΡΕΥΜΑ 24%;0,000;100,00"));

    // Grouped and detailed results have different columns, so switching closes the shown result
    // and the window has to be run again.
    w.groupedBox()->setChecked(true);
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);
    trigger("aGetSales");
    // Both documents fall into one row per item: quantities 0 and -2 give -2,000, amounts 100,00
    // and -20,00 give 80,00.
    EXPECT_EQ(shown(4), QStringList{"000004|ΕΜΠΟΡΕΥΜΑ 24%|-2,000|80,00"});
    trigger("aPrintReport");
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].report.pageTexts(0).join(QLatin1Char('\n')).contains(QStringLiteral("Πελάτης Χονδρικής (")));
    chosenFile = QStringLiteral("grouped.xlsx");
    trigger("aExcelExp");
    EXPECT_EQ(XlsxSheet::readFirst(files.filePath(chosenFile), 4).size(), 2);

    // Clearing the customer closes the shown result.
    w.findChild<QToolButton*>(QStringLiteral("bbClearCustName"))->click();
    EXPECT_EQ(w.grid()->model()->rowCount(), 0);

    TReportWindow& perItem = open(QStringLiteral("TfrSalesCustmPerMtrl"));
    perItem.dateChoice()->setCurrentIndex(2);
    TypeText(perItem.materialCodeBox(), QStringLiteral("000099"));
    perItem.findChild<QToolButton*>(QStringLiteral("aSearchMtrlCode"))->click();
    EXPECT_EQ(prompt.texts().last(), TReportWindow::MaterialNotFound);
    // Cleared first, or the next code would be typed onto the end of the unknown one.
    perItem.materialCodeBox()->clear();
    TypeText(perItem.materialCodeBox(), QStringLiteral("000004"));
    perItem.findChild<QToolButton*>(QStringLiteral("aSearchMtrlCode"))->click();
    EXPECT_EQ(perItem.materialBox()->text(), QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24% (000004)"));
    trigger("aGetSales");
    EXPECT_EQ(shown(5), (QStringList{"02/05/2024|ΤΙΠ-2|Πελάτης Χονδρικής|0,000|100,00",
                                     "03/05/2024|ΠΤΔΑ-1|Πελάτης Χονδρικής|-2,000|-20,00"}));
}

// The analyses' titles offer each column's values, over the rows the
// other columns' filters leave; the sums, the exports and the print take the
// rows let through, a title click beside the mark still sorts, and a new run
// shows every row again. Their save dialogs propose no bare ending (these
// windows have no file name of their own) and end a name typed without one,
// asking before the ended name replaces a file.
TEST_P(ReportWindowsTest, TheNewerWindowsFilterByTheirTitlesAndEndTheFilesTheyWrite)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesMtrlPerCustm"));
    w.dateChoice()->setCurrentIndex(2);
    chooseCustomer(QStringLiteral("Χονδρ"));
    trigger("aGetSales");
    ASSERT_EQ(shown(2), (QStringList{"02/05/2024|ΤΙΠ-2", "03/05/2024|ΠΤΔΑ-1"}));
    auto* header = qobject_cast<TFilterHeader*>(w.grid()->horizontalHeader());
    ASSERT_NE(header, nullptr);
    // Places in this grid: 0 date, 1 document, 2 code, 3 description, 4 quantity, 5 amount.
    constexpr int DocumentColumn = 1;
    constexpr int QuantityColumn = 4;

    // Item 0 is the entry for all values, so item 1 is the first real one, ΠΤΔΑ-1; unticking it
    // leaves ΤΙΠ-2.
    answerFilter = [](TColumnFilterDialog& f) { f.valuesList()->item(1)->setCheckState(Qt::Unchecked); };
    ClickFilterMark(header, DocumentColumn);
    // The offered values are not in row order: the invoice comes first in the grid but last here.
    EXPECT_EQ(offered, (QStringList{TColumnFilterDialog::AllValues, "ΠΤΔΑ-1", "ΤΙΠ-2"}));
    EXPECT_EQ(shown(2), QStringList{"02/05/2024|ΤΙΠ-2"});
    EXPECT_TRUE(header->isFiltered(DocumentColumn));
    EXPECT_EQ(w.footerText(QStringLiteral("LnAmount")), QStringLiteral("100,00 €"));
    // Another title offers what the first filter leaves, and keeps everything when nothing is unticked.
    answerFilter = [](TColumnFilterDialog&) {};
    ClickFilterMark(header, QuantityColumn);
    // The -2,000 belongs to the credit note hidden by the document filter, so it is not offered.
    EXPECT_EQ(offered, (QStringList{TColumnFilterDialog::AllValues, "0,000"}));
    EXPECT_FALSE(header->isFiltered(QuantityColumn));
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);

    // The exports and the print take the rows shown; the dialogs propose no name.
    chosenFile = QStringLiteral("filtered");
    // The chosen name has no ending, so the file is read back as filtered.xlsx. Titles plus the
    // one row let through make two rows.
    trigger("aExcelExp");
    EXPECT_EQ(asked.last(), QStringLiteral("Επιλογή αρχείου: "));
    const QList<XlsxRow> sheet = XlsxSheet::readFirst(files.filePath(QStringLiteral("filtered.xlsx")), 6);
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet[1].cell(1), QStringLiteral("ΤΙΠ-2"));
    trigger("aExpToCsv");
    EXPECT_EQ(asked.last(), QStringLiteral("Αποθήκευση αρχείου ως: "));
    QFile csv(files.filePath(QStringLiteral("filtered.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll().count("\r\n"), 2);
    // The part after the dot is not taken for a file ending, so .pdf is still added and the name
    // becomes filtered.Μάιος.pdf.
    chosenFile = QStringLiteral("filtered.Μάιος");
    trigger("aPrintToPdf");
    EXPECT_EQ(asked.last(), QStringLiteral("Αποθήκευση αρχείου ως: "));
    ASSERT_TRUE(QFile::exists(files.filePath(QStringLiteral("filtered.Μάιος.pdf"))));
    EXPECT_FALSE(PdfText(files.filePath(QStringLiteral("filtered.Μάιος.pdf"))).contains(QStringLiteral("ΠΤΔΑ-1")));
    // The ended name is a file the dialog did not ask about: the user is asked before it is replaced.
    chosenFile = QStringLiteral("filtered");
    prompt.clear();
    // Sets No as the reply to the coming question. The question names the full ended path, which
    // exists since the export above, and the file must still open with its two rows.
    prompt.answer(PromptButton::No);
    trigger("aExcelExp");
    EXPECT_EQ(prompt.texts(), QStringList{ReplaceFileQuestion.arg(files.filePath(QStringLiteral("filtered.xlsx")))});
    EXPECT_EQ(XlsxSheet::readFirst(files.filePath(QStringLiteral("filtered.xlsx")), 6).size(), 2);

    // A title click beside the mark sorts the rows let through.
    const QRect title(header->sectionViewportPosition(DocumentColumn) + 4, 2, 10, 10);
    // The click lands near the left edge of the title. fieldOf then turns the grid column into the
    // list's field, since the sort is kept by field, and the row count shows that sorting leaves
    // the filter in place.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(w.report().list().sortField(), static_cast<MasterListModel*>(w.grid()->model())->fieldOf(DocumentColumn));
    EXPECT_EQ(w.grid()->model()->rowCount(), 1);

    // A new run shows every row again.
    trigger("aGetSales");
    EXPECT_EQ(w.grid()->model()->rowCount(), 2);
    EXPECT_FALSE(header->isFiltered(DocumentColumn));
    EXPECT_EQ(w.footerText(QStringLiteral("LnAmount")), QStringLiteral("80,00 €"));
}

// The description search of the customers-per-item window: an empty box is
// refused, a chosen material is forgotten by a second press, a cancelled
// search leaves nothing chosen, a picked row is taken.
TEST_P(ReportWindowsTest, TheMaterialSearchOfTheCustomersPerItemWindow)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesCustmPerMtrl"));
    QToolButton* search = w.findChild<QToolButton*>(QStringLiteral("aSearchMtrl"));
    search->click();
    EXPECT_EQ(prompt.texts(), QStringList{TReportWindow::MaterialMissing});
    EXPECT_TRUE(dialogs.isEmpty());

    pickMaterial = true;
    TypeText(w.materialBox(), QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24"));
    search->click();
    EXPECT_EQ(dialogs, QStringList{"qv::TfrSearchInvMtrl"});
    EXPECT_EQ(w.materialBox()->text(), QStringLiteral("ΕΜΠΟΡΕΥΜΑ 24% (000004)"));
    EXPECT_GT(w.selection().mtrlId, 0);

    // Pressed again over the chosen material: forgotten, no dialog.
    search->click();
    EXPECT_TRUE(w.materialBox()->text().isEmpty());
    EXPECT_EQ(w.selection().mtrlId, 0);
    EXPECT_EQ(dialogs.size(), 1);

    // Chosen by code, then a search cancelled: nothing stays chosen.
    TypeText(w.materialCodeBox(), QStringLiteral("000004"));
    w.findChild<QToolButton*>(QStringLiteral("aSearchMtrlCode"))->click();
    ASSERT_GT(w.selection().mtrlId, 0);
    pickMaterial = false;
    w.materialBox()->clear();
    TypeText(w.materialBox(), QStringLiteral("ΕΜΠΟΡΕΥΜΑ"));
    // The box has been retyped and no longer shows the chosen material, so this press searches
    // instead of forgetting, and the dialog count goes to 2.
    search->click();
    EXPECT_EQ(dialogs.size(), 2);
    EXPECT_TRUE(w.materialBox()->text().isEmpty());
    EXPECT_EQ(w.selection().mtrlId, 0);
    EXPECT_TRUE(w.materialBox()->hasFocus());
    // Run without a material: the cursor waits in the description box.
    prompt.clear();
    w.dateChoice()->setCurrentIndex(2);
    // The focus is moved away first; it was already in the description box, and the last check
    // would otherwise prove nothing.
    w.dateChoice()->setFocus();
    trigger("aGetSales");
    EXPECT_EQ(prompt.texts(), QStringList{QStringLiteral("Πρέπει να επιλέξετε είδος για να\r\n\r\nπροχωρήσετε με τον υπολογισμό!")});
    EXPECT_TRUE(w.materialBox()->hasFocus());
}

// A description no material holds: the report says the material does not
// exist, offers no adding (it has no material window, and a new material has
// no sales to show), opens no empty dialog and keeps nothing chosen.
TEST_P(ReportWindowsTest, AMaterialSearchThatFindsNothingSaysSoWithoutOfferingToAdd)
{
    TReportWindow& w = open(QStringLiteral("TfrSalesCustmPerMtrl"));
    TypeText(w.materialCodeBox(), QStringLiteral("000004"));
    w.findChild<QToolButton*>(QStringLiteral("aSearchMtrlCode"))->click();
    // The earlier choice must be real before the failed search, or the final check for 0 would
    // pass without showing that it was dropped.
    ASSERT_GT(w.selection().mtrlId, 0);
    w.materialBox()->clear();
    TypeText(w.materialBox(), QStringLiteral("ΑΝΥΠΑΡΚΤΟ ΕΙΔΟΣ"));
    prompt.clear();
    prompt.answer(PromptButton::Yes); // were anything asked, the user would take the offer
    w.findChild<QToolButton*>(QStringLiteral("aSearchMtrl"))->click();
    // Comparing the whole list shows that the message was the only prompt, so the prepared Yes was
    // not used for an offer.
    EXPECT_EQ(prompt.texts(), QStringList{TReportWindow::MaterialNotFound});
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(w.materialBox()->text().isEmpty());
    EXPECT_EQ(w.selection().mtrlId, 0);
}

TEST_P(ReportWindowsTest, TheForecastOpensOnThisMonthAndRunsTheChosenMonths)
{
    // Stored before the window opens, because the window already shows this month's figures on
    // opening.
    storePurchase(QStringLiteral("500001"), QStringLiteral("1.1"), 50, 12, QDateTime(QDate(2024, 5, 9), QTime(0, 0)));
    open(QStringLiteral("TFrmForCastSP"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Πρόβλεψη ΦΠΑ - Κέρδοι - Ζημίες"));
    EXPECT_EQ(window->yearChoice()->currentText(), QStringLiteral("2024"));
    EXPECT_EQ(window->yearChoice()->count(), 11);
    EXPECT_EQ(window->monthFrom()->currentText(), QStringLiteral("5"));
    // Sales, purchases and their difference, each as net and VAT: 210,00 - 50,00 = 160,00 and
    // 47,10 - 12,00 = 35,10.
    EXPECT_EQ(shown(8), QStringList{"2024|5|210,00|47,10|50,00|12,00|160,00|35,10"});
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("aPrintReport"))->isEnabled(), false);
    EXPECT_EQ(window->findChild<QAction*>(QStringLiteral("aExpToCsv")), nullptr);

    // Months are listed from 1, so index 3 is April and the run covers April to May. The total of
    // 170,00 means April adds 10,00 to May's 160,00.
    window->monthFrom()->setCurrentIndex(3);
    trigger("aShowDataforCast");
    EXPECT_EQ(shown(2), (QStringList{"2024|4", "2024|5"}));
    EXPECT_EQ(window->footerText(QStringLiteral("DifSalesPurch")), QStringLiteral("170,00"));
    SaveScreenshot(window, QStringLiteral("report-vat-forecast"));

    chosenFile = QStringLiteral("forecast.xlsx");
    trigger("aExportExcel");
    EXPECT_EQ(asked.last(), QStringLiteral("Επιλογή αρχείου: ForCastSP.xlsx"));
    EXPECT_TRUE(QFile::exists(files.filePath(chosenFile)));

    window->yearChoice()->setEditText(QStringLiteral("δύο"));
    trigger("aShowDataforCast");
    EXPECT_EQ(prompt.texts(), QStringList{reports::ForecastYearNotANumber});
}

TEST_P(ReportWindowsTest, TheExportDialogWritesTheChosenFileAndCloses)
{
    // This dialog is made on the stack and does not pass through open or the dialog runner; its
    // buttons are clicked directly. It has its own file chooser, which the hook for report windows
    // does not cover.
    reports::TfrExpToEsEX dialog(db(), reports::TAccountCodes{1, QStringLiteral(".")});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Εξαγωγή αρχείου για εισαγωγή στα Έσοδα-Έξοδα της EpsilonNet"));
    dialog.dateFrom()->setDate(QDate(2024, 5, 1));
    dialog.dateTo()->setDate(QDate(2024, 5, 31));
    const QString path = files.filePath(QStringLiteral("sales"));
    reports::TfrExpToEsEX::setFileChooser([&](QWidget*) { return path; });
    dialog.findChild<QPushButton*>(QStringLiteral("aSelectFile"))->click();
    EXPECT_EQ(dialog.fileName()->text(), path + QStringLiteral(".xml"));

    // The unissued invoice of 7 May stops it.
    dialog.findChild<QPushButton*>(QStringLiteral("aExpTo"))->click();
    EXPECT_EQ(prompt.texts(), QStringList{reports::TAccountingExport::Unprinted});
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".xml")));

    // Ending on 6 May leaves the unissued invoice outside the period, so the run can get as far as
    // the file.
    dialog.dateTo()->setDate(QDate(2024, 5, 6));
    // A file that cannot be written: the failure is shown and the window stays
    // open for another try.
    dialog.fileName()->setText(files.filePath(QStringLiteral("missing/folder/sales.xml")));
    prompt.clear();
    // The dialog has not been shown until now; without this the visibility check would fail
    // whatever the export did.
    dialog.show();
    dialog.findChild<QPushButton*>(QStringLiteral("aExpTo"))->click();
    EXPECT_EQ(prompt.shown().size(), 1);
    EXPECT_EQ(prompt.shown().first().kind, PromptKind::Error);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // The same dialog is used again after the failure, with only the file name changed, and this
    // time it ends as Accepted.
    dialog.fileName()->setText(path + QStringLiteral(".xml"));
    dialog.findChild<QPushButton*>(QStringLiteral("aExpTo"))->click();
    EXPECT_EQ(prompt.texts().last(), reports::TAccountingExport::Succeeded);
    EXPECT_TRUE(QFile::exists(path + QStringLiteral(".xml")));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// TEST_P only defines tests; without an instantiation there is no parameter to run them with.
QV_INSTANTIATE_ENGINES(ReportWindowsTest);

} // namespace qv::test
