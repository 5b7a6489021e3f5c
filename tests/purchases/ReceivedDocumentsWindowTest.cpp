/*
 * Drives the received documents window and its detail window against the fixture's database, with
 * fakes in place of the myDATA service and the tax registry. The first test writes downloaded
 * documents and purchases straight into the tables and works the filters, sums, detail lines and
 * Excel export on them. The others let the fake service hand out documents and follow them to
 * suppliers, purchases, prompts and the daily log. Dialogs are answered by runners that must be
 * set before the action that opens them, and messages gather in the fixture's prompt. Each test is
 * one sequence: a step relies on the rows, filters and logins that earlier steps left.
 */
#include "tests/purchases/PurchaseWindowsFixture.h"

#include "masterdata/XlsxSheet.h"
#include "masterdata/ui/ColumnFilter.h"
#include "masterdata/ui/GridFooter.h"
#include "purchases/ReceivedDocs.h"
#include "purchases/Suppliers.h"
#include "shell/app/AccountBalance.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/ui/HeaderLayout.h"
#include "tests/masterdata/FilterMarks.h"
#include "tests/purchases/BridgeTestKit.h"
#include "tests/support/FakeGsis.h"
#include "tests/support/FakeMyDataDownload.h"
#include "tests/support/Screenshot.h"

#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <algorithm>
#include <gtest/gtest.h>

namespace qv::purchases {
namespace {

using test::PurchaseWindows;

// One chain over three purchases: the list's own filter dialog, the column filters, sorting, then
// the detail window of one document. Filters stay in force until they are cleared or replaced, so
// moving a step changes the row counts and sums that the later ones expect.
TEST_P(PurchaseWindows, TheReceivedDocumentsListFiltersAndShowsDetails)
{
    // The new name shares no word with the other supplier's, ΒΗΤΑ ΤΕΧΝΙΚΗ, so a filter by name can
    // pick out one supplier alone.
    db().exec(QStringLiteral("UPDATE CUSTOMERS SET CustName = 'ΓΑΜΜΑ ΤΡΟΦΙΜΑ' WHERE CustID = ?"), {customer});
    const int other = db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = '800000002'")).toInt();
    test::StoreDownloaded(db(), {.mark = 400001000000101, .vat = QStringLiteral("800000001"), .aa = QStringLiteral("17"),
                                  .net = 100, .vatAmount = 24, .gross = 124});
    // The two lines add up to the document stored above: 60 + 40 = 100 net and 14.4 + 9.6 = 24
    // VAT. The first has no description on purpose, because the detail window must show a
    // placeholder for it.
    db().exec(QStringLiteral("INSERT INTO mdx_InvoiceDetail (InvoiceMark, LineNumber, ItemDescr, Quantity, NetValue, VatCategory, "
                             "VatAmount) VALUES (400001000000101, 1, NULL, 2, 60, 1, 14.4), (400001000000101, 2, 'Χαρτί', 1, 40, 1, 9.6)"));
    db().exec(QStringLiteral("INSERT INTO mdx_InvoicePayment (InvoiceMark, PaymentType, Amount) VALUES (400001000000101, 3, 124)"));
    // Writes the purchase row that the list shows. The gross value is derived as net + VAT, and
    // series, number and date are the same for every row, so the mark is what tells the purchases
    // apart.
    const auto purchase = [&](const QString& mark, int custId, const QString& vat, double net, double vatAmount, int typeId) {
        db().exec(QStringLiteral("INSERT INTO Purchases (uid, Mark, Series, InvNum, CustID, issuer_vatNumber, PaymentID, "
                                 "MyData_invoiceTypeID, MyData_vatExemptionCategory, totalNetValue, totalVatAmount, "
                                 "totalWithheldAmount, totalGrossValue, InvDate) VALUES ('U', ?, 'A', '17', ?, ?, 2000, ?, 0, ?, ?, 0, ?, ?)"),
                  {mark, custId, vat, typeId, net, vatAmount, net + vatAmount, QDateTime(QDate(2025, 3, 4), QTime(0, 0))});
    };
    purchase(QStringLiteral("400001000000101"), customer, QStringLiteral("800000001"), 100, 24, 1);
    // This purchase has no downloaded document behind it, unlike the other two, and it must still
    // appear in the list.
    purchase(QStringLiteral("400001000000102"), other, QStringLiteral("800000002"), 50, 12, 2);
    // An expense document: its type has no row of the sales types, it shows the code the download kept.
    test::StoreDownloaded(db(), {.mark = 400001000000103, .vat = QStringLiteral("800000002"), .type = QStringLiteral("13.1"),
                                  .source = 2});
    purchase(QStringLiteral("400001000000103"), other, QStringLiteral("800000002"), 10, 2.4, 0);

    TFrmMRequest list(db());
    list.resize(1100, 500);
    list.show();
    // The pending show and resize events have to be handled before the header is measured, or the
    // widths read below would not be those of the shown window.
    QApplication::processEvents();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Παραστατικά αγορών  My Data"));
    // The columns fit their values and their titles with the filter marks,
    // a long text giving way to keep the amounts in sight (down to its least
    // width, whole in its tip); the last one takes no spare room.
    const QHeaderView* titles = list.filterHeader();
    // QTableView redeclares sizeHintForColumn as protected while QAbstractItemView keeps it
    // public. Calling through the base pointer makes it reachable, and the virtual call still
    // gives the table's own answer.
    const auto* cells = static_cast<const QAbstractItemView*>(list.grid());
    for (int c = 0; c < titles->count(); ++c) {
        if (titles->isSectionHidden(c))
            continue;
        // The full width a column wants: the wider of its title with the filter mark and its
        // widest cell. The checks below allow one pixel either way for rounding.
        const int needed = std::max(titles->sectionSizeHint(c), cells->sizeHintForColumn(c));
        // The lower bound for each visible column is its title or its least width, not the whole
        // of its values, since a long text may be shortened.
        EXPECT_GE(titles->sectionSize(c), std::max(titles->sectionSizeHint(c), ColumnMinimumWidth(list.grid(), c)) - 1)
            << "column " << c << " is under its least width";
        // Columns of figures are held to more: never narrower than their widest value, and with
        // their right edge inside the viewport, so an amount is seen without scrolling sideways.
        if (HoldsFigures(list.grid(), c)) {
            EXPECT_GE(titles->sectionSize(c), needed - 1) << "column " << c << " is cut";
            EXPECT_LE(titles->sectionViewportPosition(c) + titles->sectionSize(c), list.grid()->viewport()->width())
                << "column " << c << " is out of sight";
        }
        // The last column is found by its visual place, which can differ from its logical index
        // when the columns are moved.
        if (titles->visualIndex(c) == titles->count() - 1) {
            EXPECT_LE(titles->sectionSize(c), needed + 1) << "the last column " << c;
        }
    }
    ASSERT_EQ(list.list().rowCount(), 3);
    QStringList types;
    for (int row = 0; row < 3; ++row)
        types << list.list().value(row, QStringLiteral("MyData_invoiceTypeName")).toString();
    // The type names are gathered from every row and searched as a set, so the check does not
    // depend on the order in which the list returns the rows.
    EXPECT_TRUE(types.contains(QStringLiteral("13.1"))) << types.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(types.contains(QStringLiteral("Τιμολόγιο Πώλησης")));
    // The sums stand under their columns.
    const auto sumUnder = [&](const char* field) { return list.footer()->text(columnOf(list, QLatin1String(field))); };
    // Net is 100 + 50 + 10 = 160, VAT is 24 + 12 + 2.4 = 38.4 and gross is 124 + 62 + 12.4 =
    // 198.4. The footer is asked by field name, so moving a column does not upset these checks.
    EXPECT_EQ(sumUnder("totalNetValue"), money(160));
    EXPECT_EQ(sumUnder("totalVatAmount"), money(38.4));
    EXPECT_EQ(sumUnder("totalGrossValue"), money(198.4));
    EXPECT_EQ(list.footer()->text(0), TFrmMRequest::SumsCaption);
    EXPECT_FALSE(list.filterPanel()->isVisible());
    EXPECT_EQ(list.downloadAction()->text(), QStringLiteral("Εισ/γή Mydata"));
    qv::test::SaveScreenshot(&list, QStringLiteral("received-documents"));

    // "Φίλτρο": the supplier's name; the sums follow; the panel says it and clears it.
    QStringList captions;
    // Stands in for the user in the filter dialog: it collects the captions, types the name and
    // accepts by returning true. It is set on the class, so it answers each later search until
    // another runner replaces it.
    TFrmMRequest::setFilterRunner([&captions](TfrPurchasesFilter& f) {
        for (const QLabel* label : f.findChildren<QLabel*>())
            captions << label->text();
        // Lower case on purpose: the text must match ΓΑΜΜΑ ΤΡΟΦΙΜΑ whatever the case of the
        // letters.
        f.field(0)->setText(QStringLiteral("γαμμα"));
        return true;
    });
    list.searchRecords();
    // Its captions are Greek ("MARK" is the service's own word).
    EXPECT_TRUE(captions.contains(QStringLiteral("Αρ. MARK:"))) << captions.join(QLatin1Char('|')).toStdString();
    // Finds any run of two or more Latin letters, except the whole word MARK. The second word
    // boundary sits inside the lookahead, so a longer word that merely begins with MARK would
    // still be caught.
    EXPECT_TRUE(captions.filter(QRegularExpression(QStringLiteral("\\b(?!MARK\\b)[A-Za-z]{2,}"))).isEmpty())
        << captions.join(QLatin1Char('|')).toStdString();
    // An assertion that stops the test, because the next lines read row 0.
    ASSERT_EQ(list.list().rowCount(), 1);
    EXPECT_EQ(list.list().value(0, QStringLiteral("Mark")).toString(), QStringLiteral("400001000000101"));
    EXPECT_EQ(sumUnder("totalNetValue"), money(100)) << "the sums follow the filter";
    const int nameColumn = columnOf(list, QStringLiteral("CustName"));
    EXPECT_TRUE(list.filterHeader()->isFiltered(nameColumn));
    EXPECT_TRUE(list.filterPanel()->isVisible());
    EXPECT_EQ(list.filterPanel()->text(), QStringLiteral("Προμηθευτής: περιέχει «γαμμα»"));
    list.clearFilterButton()->click();
    EXPECT_EQ(list.list().rowCount(), 3);
    EXPECT_FALSE(list.filterPanel()->isVisible());
    EXPECT_FALSE(list.filterHeader()->isFiltered(nameColumn));

    // The title of a column offers its values: the other VAT number's rows alone.
    std::function<void(TColumnFilterDialog&)> answer;
    QStringList offered;
    // Answers every column filter opened from here on. It notes the values offered, then calls
    // whatever answer holds at that moment, since both are captured by reference. So answer must
    // be set before each click: calling an empty std::function throws. Any other dialog is
    // rejected.
    SetModalDialogRunner([&](QDialog& d) {
        auto* filter = qobject_cast<TColumnFilterDialog*>(&d);
        if (!filter)
            return int(QDialog::Rejected);
        // Emptied at each opening, so offered holds the values of the last dialog alone.
        offered.clear();
        for (int i = 0; i < filter->valuesList()->count(); ++i)
            offered << filter->valuesList()->item(i)->text();
        answer(*filter);
        return int(QDialog::Accepted);
    });
    const int vatColumn = columnOf(list, QStringLiteral("issuer_vatNumber"));
    answer = [](TColumnFilterDialog& f) {
        EXPECT_EQ(f.textEdit(), nullptr) << "only the name takes a text";
        // Item 0 is the entry for all values, so the first VAT number stands at index 1.
        f.valuesList()->item(1)->setCheckState(Qt::Unchecked); // 800000001
    };
    qv::test::ClickFilterMark(list.filterHeader(), vatColumn);
    // The values are distinct: 800000002 belongs to two purchases and is offered once.
    EXPECT_EQ(offered, (QStringList{TColumnFilterDialog::AllValues, "800000001", "800000002"}));
    ASSERT_EQ(list.list().rowCount(), 2);
    // The rows left are those of 800000002, with 50 + 10 = 60 net.
    EXPECT_EQ(sumUnder("totalNetValue"), money(60));
    EXPECT_TRUE(list.filterHeader()->isFiltered(vatColumn));
    EXPECT_EQ(list.filterPanel()->text(), QStringLiteral("ΑΦΜ: 800000002"));

    // The name's button: a text, beside the values the other choice leaves.
    answer = [](TColumnFilterDialog& f) {
        // Inside a lambda this assertion leaves the lambda alone, not the test. It keeps the next
        // line from using a null text box.
        ASSERT_NE(f.textEdit(), nullptr);
        f.textEdit()->setText(QStringLiteral("βητα"));
    };
    qv::test::ClickFilterMark(list.filterHeader(), nameColumn);
    // The VAT filter is still on, so ΓΑΜΜΑ ΤΡΟΦΙΜΑ is not among the names offered.
    EXPECT_EQ(offered, (QStringList{TColumnFilterDialog::AllValues, "ΒΗΤΑ ΤΕΧΝΙΚΗ"}));
    EXPECT_EQ(list.list().rowCount(), 2);
    EXPECT_EQ(list.currentFilter().CustName, QStringLiteral("βητα"));
    // The filters of two columns must both hold. The VAT filter keeps the ΒΗΤΑ rows and this text
    // asks for ΓΑΜΜΑ, so no row is left and the sum reads as zero money, not as a blank.
    answer = [](TColumnFilterDialog& f) { f.textEdit()->setText(QStringLiteral("γαμμα")); };
    qv::test::ClickFilterMark(list.filterHeader(), nameColumn);
    EXPECT_EQ(list.list().rowCount(), 0);
    EXPECT_EQ(list.footer()->text(columnOf(list, QStringLiteral("totalNetValue"))), money(0));
    // A click on the title beside the mark still sorts.
    list.clearFilterButton()->click();
    // A small area near the left edge of the title, away from the filter mark; its centre lies
    // about eight pixels in. The filters were cleared first, because the order of an empty list
    // could not be checked.
    const QRect title(list.filterHeader()->sectionViewportPosition(vatColumn) + 4, 2, 10, 10);
    QTest::mouseClick(list.filterHeader()->viewport(), Qt::LeftButton, {}, title.center());
    EXPECT_EQ(list.list().sortField(), QStringLiteral("issuer_vatNumber"));
    // The first click sorts upwards, so the single row of 800000001 comes before the two of
    // 800000002.
    EXPECT_EQ(list.list().value(0, QStringLiteral("issuer_vatNumber")).toString(), QStringLiteral("800000001"));

    // The detail window of the first document.
    TFrmMRequest::setFilterRunner([](TfrPurchasesFilter& f) {
        // A part of the mark is enough: of the three marks only 400001000000101 contains 0101. The
        // new runner also replaces the one that wrote into captions.
        f.field(2)->setText(QStringLiteral("0101"));
        return true;
    });
    list.searchRecords();
    list.selectRow(0);
    list.editCurrent();
    auto* detail = windows->lastEditor<TFrmMdataDetail>();
    ASSERT_NE(detail, nullptr);
    detail->show();
    EXPECT_EQ(detail->windowTitle(), QStringLiteral("Τιμολόγιο My Data  [Mark: 400001000000101]"));
    // This model pointer is read again after the lines are filtered and after the filter is
    // cleared, so the detail window has to keep the same model on its grid throughout.
    QAbstractItemModel* lines = detail->linesGrid()->model();
    ASSERT_EQ(lines->rowCount(), 2);
    // The line stored with a NULL description shows this text in its place, and the column filter
    // later offers the same text as a value.
    EXPECT_EQ(lines->index(0, 2).data().toString(), QStringLiteral("(Χωρίς περιγραφή myDATA)"));
    EXPECT_EQ(lines->index(1, 2).data().toString(), QStringLiteral("Χαρτί"));
    EXPECT_EQ(detail->linesFooter()->text(5), money(100));
    EXPECT_EQ(detail->linesFooter()->text(7), money(24));
    EXPECT_EQ(detail->headerField(QStringLiteral("Προμηθευτής"))->text(), QStringLiteral("ΓΑΜΜΑ ΤΡΟΦΙΜΑ"));
    EXPECT_EQ(detail->headerField(QStringLiteral("Αύξων Αρ."))->text(), QStringLiteral("17"));
    EXPECT_EQ(detail->tabs()->tabText(2), QStringLiteral("Πληρωμές"));
    ASSERT_EQ(detail->detailGrid(0)->rowCount(), 1);
    EXPECT_EQ(detail->detailGrid(0)->horizontalHeaderItem(0)->text(), QStringLiteral("Τύπος"));

    // "Φίλτρο" on the lines: the description's column, where the user stands.
    EXPECT_EQ(detail->filterAction()->text(), QStringLiteral("Φίλτρο"));
    EXPECT_EQ(detail->excelAction()->text(), QStringLiteral("Έξαγωγή Excel"));
    // The action filters the column of the current cell, so the cell must be set before it is
    // triggered; column 2 is the description.
    detail->linesGrid()->setCurrentIndex(lines->index(1, 2));
    answer = [](TColumnFilterDialog& f) { f.textEdit()->setText(QStringLiteral("χαρτ")); };
    detail->filterAction()->trigger();
    // Two descriptions and the entry for all values. The size is asserted first because offered[0]
    // is read next, and the order of the two descriptions is left open.
    ASSERT_EQ(offered.size(), 3);
    EXPECT_EQ(offered[0], TColumnFilterDialog::AllValues);
    EXPECT_TRUE(offered.contains(QStringLiteral("(Χωρίς περιγραφή myDATA)")) && offered.contains(QStringLiteral("Χαρτί")));
    ASSERT_EQ(lines->rowCount(), 1);
    EXPECT_EQ(lines->index(0, 2).data().toString(), QStringLiteral("Χαρτί"));
    // Only the second line is left, so the footer drops from 100 and 24 to its own 40 and 9.6.
    EXPECT_EQ(detail->linesFooter()->text(5), money(40));
    EXPECT_EQ(detail->linesFooter()->text(7), money(9.6));
    auto* linesHeader = qobject_cast<TFilterHeader*>(detail->linesGrid()->horizontalHeader());
    ASSERT_NE(linesHeader, nullptr);
    EXPECT_TRUE(linesHeader->isFiltered(2));
    qv::test::SaveScreenshot(detail, QStringLiteral("received-document-detail"));

    // "Έξαγωγή Excel": the lines as shown.
    windows->exportPath = home.file(QStringLiteral("lines"));
    detail->excelAction()->trigger();
    const QList<XlsxRow> sheet = XlsxSheet::readFirst(home.file(QStringLiteral("lines.xlsx")), 8);
    // The header row and the one line that passes the filter; the hidden line must not be
    // exported.
    ASSERT_EQ(sheet.size(), 2);
    EXPECT_EQ(sheet[0].cell(2), QStringLiteral("Περιγραφή"));
    EXPECT_EQ(sheet[1].cell(2), QStringLiteral("Χαρτί"));
    // Read as a number, so the amount has to be usable as a figure in the sheet.
    EXPECT_EQ(sheet[1].cell(5).toDouble(), 40.0);

    // The title's mark of the filtered column: its filter cleared, every line again.
    answer = [](TColumnFilterDialog& f) { f.clearFilter(); };
    qv::test::ClickFilterMark(linesHeader, 2);
    EXPECT_EQ(lines->rowCount(), 2);
    EXPECT_FALSE(linesHeader->isFiltered(2));
}

// Runs the same action three times: without registry credentials, with them, and once more when
// nothing is new.
TEST_P(PurchaseWindows, TheDownloadActionKeepsTheNewDocumentsAndSaysHowMany)
{
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry issuer;
    issuer.afm = QStringLiteral("094019245");
    issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε.");
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    constexpr qint64 firstMark = 400001000000201LL;
    // Two documents of three lines each, with marks that start at firstMark.
    mydata.setDocuments(firstMark, 2, 3);
    // The user and key must equal those given to the fake service above. The key is sealed before
    // it is stored, while the user is kept as plain text.
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?, MyData_IsProdUrl = 0"),
              {SealForStorage(QStringLiteral("key"))});

    TFrmMRequest list(db());
    list.show();

    // Without the registry's credentials nothing is asked.
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TDMMydReq::NoRegistryCredentials});
    // The credentials are checked before the service is called, so a refused run does not fetch a
    // page.
    EXPECT_EQ(mydata.pageRequests(), 0);

    db().exec(QStringLiteral("UPDATE COMPANY SET CHKAFMUSRNAME = 'reg', CHKAFMPASSWD = ?"), {SealForStorage(QStringLiteral("pass"))});
    // The texts are compared with a list of exactly one, so those of the earlier run must be
    // cleared first.
    prompt.clear();
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TFrmMRequest::Downloaded.arg(2)});
    EXPECT_EQ(mydata.pageRequests(), 1);
    // Two documents came in, yet one lookup is enough for their issuer.
    EXPECT_EQ(gsis.lookups().size(), 1) << "the issuer was looked up once";
    ASSERT_EQ(list.list().rowCount(), 2) << "the list shows what was kept";
    EXPECT_EQ(list.list().value(0, QStringLiteral("CustName")).toString(), QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε."));
    EXPECT_DOUBLE_EQ(list.list().value(0, QStringLiteral("totalNetValue")).toDouble(), 300) << "the summary of three lines";

    // Asked again, myDATA has nothing newer.
    prompt.clear();
    list.downloadAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{TFrmMRequest::NoDocuments});
    // Still two: a repeated download must not enter the same documents again.
    EXPECT_EQ(list.list().rowCount(), 2);
}

// An issuer whose registry entry has no name is refused by the customer
// module with its own text and stored nowhere; its documents wait, and the
// next download, once the registry names it, makes the supplier (completed by
// the module: the postal code "0" of an entry without one) and the purchases.
TEST_P(PurchaseWindows, AnIssuerTheRegistryGivesNoNameIsRefusedAndItsDocumentsWait)
{
    qv::test::FakeMyDataDownload mydata{QStringLiteral("user"), QStringLiteral("key")};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry issuer;
    issuer.afm = QStringLiteral("094019245");
    // The entry has an activity but its name is left unset, which is the reason for the refusal
    // tested here.
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    mydata.setDocuments(400001000000201LL, 2, 1);
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_AADE_UserId = 'user', MyData_SubscriptionKey = ?, MyData_IsProdUrl = 0, "
                             "CHKAFMUSRNAME = 'reg', CHKAFMPASSWD = ?"),
              {SealForStorage(QStringLiteral("key")), SealForStorage(QStringLiteral("pass"))});
    const auto suppliers = [&] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM CUSTOMERS WHERE VatNum = '094019245'")).toInt();
    };

    TFrmMRequest list(db());
    list.show();
    list.downloadAction()->trigger();
    // At least two texts are needed because the refusal is read at index 1 and the last text is
    // checked separately.
    ASSERT_GE(prompt.texts().size(), 2);
    EXPECT_EQ(prompt.texts()[1],
              TFrmMRequest::SuppliersNotCreated.arg(TDMMydReq::IssuerRefused.arg(QStringLiteral("094019245"), TCustNewDM::NoName)));
    // An empty argument leaves the fixed opening of the text, so the check does not depend on the
    // details that follow it.
    EXPECT_TRUE(prompt.texts().last().startsWith(TFrmMRequest::LeftOutText.arg(QString()))) << prompt.texts().last().toStdString();
    EXPECT_EQ(suppliers(), 0) << "no nameless supplier";
    EXPECT_EQ(list.list().rowCount(), 0);

    issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Β.Ε.");
    // The fake was handed a copy of the entry, so the changed name reaches it only by registering
    // the entry again.
    gsis.registry({issuer});
    prompt.clear();
    list.downloadAction()->trigger();
    // The service sends nothing this time, so the supplier and the two purchases below can come
    // only from the documents kept by the first run.
    EXPECT_EQ(prompt.texts(), QStringList{TFrmMRequest::NoDocuments}) << "myDATA has nothing newer";
    EXPECT_EQ(suppliers(), 1);
    EXPECT_EQ(list.list().rowCount(), 2) << "the documents that waited are kept";
    const DbRow made = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE VatNum = '094019245'")));
    EXPECT_EQ(made.text("CustName"), QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Β.Ε."));
    EXPECT_EQ(made.text("Zip"), QStringLiteral("0"));
    EXPECT_EQ(made.integer("MyData_branchCode"), 0);
    EXPECT_EQ(made.integer("CustAcnID"), DomesticAccounts);
    EXPECT_TRUE(made.isNull("MyData_vatExemptionCategory"));
}

// The company's own expense documents (14.30 and the like) carry the company
// as issuer and their supplier as counterpart: each is booked to that
// supplier, made as any other new one (the registry's name for a Greek one,
// the document's for a foreign one), retail expenses to the generic retail
// supplier, and nothing to the company itself.
TEST_P(PurchaseWindows, TheCompanysOwnExpenseDocumentsAreBookedToTheirRealSuppliers)
{
    using Party = qv::test::FakeMyDataDownload::Issuer;
    const QString company = QStringLiteral("123456783");
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry delta;
    delta.afm = QStringLiteral("800123456");
    delta.onomasia = QStringLiteral("ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.");
    delta.activities = {{QStringLiteral("1"), QStringLiteral("ΕΝΟΙΚΙΑΣΗ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({delta});
    giveLogins();
    // One case: what the service sends and the purchase that must come of it.
    struct Doc {
        QString type;
        Party counterpart;
        QString supplier; // the list's name of the purchase's supplier; empty: no purchase
        QString vat;      // the purchase's VAT number
    };
    // A document's place in this list is its mark less FirstMark. The fake's callbacks and the
    // checks below both use that rule, so a case can be added at any place as long as the expected
    // counts and balances follow.
    const QList<Doc> docs = {
        {"14.30", {"800123456", {}}, "ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.", "800123456"},
        {"14.30", {"800000002", {}}, "ΒΗΤΑ ΤΕΧΝΙΚΗ", "800000002"},
        {"14.30", {"800123456", {}}, "ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.", "800123456"},
        {"14.31", {"800123456", {}}, "ΔΕΛΤΑ ΕΝΟΙΚΙΑΣΕΙΣ Α.Ε.", "800123456"},
        {"14.1", {"DE123456789", "Muster GmbH", "DE"}, "Muster GmbH", "DE123456789"},
        {"13.1", {}, "ΓΕΝΙΚΑ ΕΞΟΔΑ ΛΙΑΝΙΚΗΣ", ""},
        {"16.1", {}, "", ""},              // nobody but the company on it
        {"14.30", {company, {}}, "", ""}, // the company on both sides
    };
    mydata.setDocuments(FirstMark, int(docs.size()));
    mydata.setTypeOf([&](qint64 mark) { return docs[int(mark - FirstMark)].type; });
    // The company is the issuer of every document, so the supplier can only be found from the
    // counterpart or the document's type.
    mydata.setIssuerOf([&](qint64) { return Party{company, {}}; });
    mydata.setCounterpartOf([&](qint64 mark) { return docs[int(mark - FirstMark)].counterpart; });

    downloadAndBridge(smExpenseDocs);

    EXPECT_EQ(custByVat(company), 0) << "the company is nobody's supplier";
    // Opened after the download has finished, so the window reads purchases that are already
    // stored.
    TFrmMRequest list(db());
    list.show();
    // Eight documents give six purchases: the 16.1 without a counterpart and the 14.30 with the
    // company on both sides give none.
    ASSERT_EQ(list.list().rowCount(), 6);
    for (int i = 0; i < int(docs.size()); ++i) {
        SCOPED_TRACE(i);
        const int row = rowOfMark(list, FirstMark + i);
        // Checked before the branch below, so it covers the documents without a purchase too: they
        // count as handled.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT BridgeProcessed FROM mdx_Invoice WHERE Mark = ?"), {FirstMark + i}).toInt(), 1);
        if (docs[i].supplier.isEmpty()) {
            EXPECT_EQ(row, -1) << "no purchase";
            continue;
        }
        ASSERT_GE(row, 0);
        EXPECT_EQ(list.list().value(row, QStringLiteral("CustName")).toString(), docs[i].supplier);
        EXPECT_EQ(list.list().value(row, QStringLiteral("issuer_vatNumber")).toString(), docs[i].vat);
    }
    // Two purchases and a credit note of 124 each, one purchase each.
    const int deltaId = custByVat(QStringLiteral("800123456"));
    // What is owed to a supplier is negative. The two 14.30 documents give -124 each and the 14.31
    // credit note gives +124 back, so -124 is left.
    EXPECT_DOUBLE_EQ(AccountBalance(db(), deltaId, int(AccountKind::Supplier)), -124);
    EXPECT_DOUBLE_EQ(AccountBalance(db(), custByVat(QStringLiteral("800000002")), int(AccountKind::Supplier)), -124);
    EXPECT_DOUBLE_EQ(AccountBalance(db(), custByVat(QStringLiteral("DE123456789")), int(AccountKind::Supplier)), -124);
    const DbRow greek = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE CustID = ?"), {deltaId}));
    EXPECT_EQ(greek.integer("CountryID"), Greece);
    EXPECT_EQ(greek.integer("CustAcnID"), DomesticAccounts);
    const DbRow foreign = FirstRow(db().exec(QStringLiteral("SELECT * FROM CUSTOMERS WHERE VatNum = 'DE123456789'")));
    EXPECT_EQ(foreign.integer("CountryID"),
              db().scalar(QStringLiteral("SELECT CountryID FROM COUNTRY WHERE CountryInterCode = 'DE'")).toInt());
    EXPECT_EQ(foreign.integer("CustAcnID"), EuAccounts);
    // The new Greek supplier is on three documents but looked up once. ΒΗΤΑ ΤΕΧΝΙΚΗ was already a
    // customer and the German one takes its name from the document, so neither adds a lookup.
    EXPECT_EQ(gsis.lookups().size(), 1) << "the registry named the new Greek supplier once";
}

// What stops the download is said in Greek, once, and its own words (the
// exception's kind, the database's text) go to the daily log.
TEST_P(PurchaseWindows, TheDownloadsFailuresAreGreekWithTheirDetailsInTheLog)
{
    QuietDownloadLogger();
    qv::test::FakeMyDataDownload mydata{TestUserId, TestSubscriptionKey};
    mydata.serve();
    qv::test::FakeGsis gsis;
    qv::test::GsisEntry issuer;
    issuer.afm = QStringLiteral("094019245");
    issuer.onomasia = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α.Ε.");
    issuer.activities = {{QStringLiteral("1"), QStringLiteral("ΕΜΠΟΡΙΟ"), QStringLiteral("1"), QStringLiteral("ΚΥΡΙΑ")}};
    gsis.registry({issuer});
    mydata.setDocuments(FirstMark, 2);
    giveLogins();
    struct Case {
        const char* what;
        QStringList refusal; // the statements that make the database refuse
        QString told;
        QString logged;      // in the daily log, the database's own words
    };
    // The order matters, because the damage of one case is not undone before the next. The second
    // run meets both the missing category and the missing table and reports only DownloadFailed,
    // so the table has to be dropped last.
    const QList<Case> cases = {
        // The accounting category a new supplier takes is gone (the books'
        // counterparties moved off it first).
        {"a supplier cannot be created",
         {QStringLiteral("UPDATE CUSTOMERS SET CustAcnID = 1103 WHERE CustAcnID = 1101"),
          QStringLiteral("DELETE FROM CUSTACNCATEGS WHERE CustAcnID = 1101")},
         TFrmMRequest::SuppliersNotCreated.arg(TDMMydReq::SupplierFailed), QStringLiteral("foreign key")},
        {"the received rows cannot be kept", {QStringLiteral("DROP TABLE MDataReqDocs")}, TFrmMRequest::DownloadFailed,
         QStringLiteral("MDataReqDocs")},
    };
    TFrmMRequest list(db());
    list.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& statement : c.refusal)
            db().execRaw(statement);
        prompt.clear();
        list.downloadAction()->trigger();
        // Exactly one text, although two documents meet the same failure.
        ASSERT_EQ(prompt.texts(), QStringList{c.told});
        EXPECT_EQ(prompt.texts().first().count(QStringLiteral("Δεν ήταν δυνατή")), c.told.count(QStringLiteral("Δεν ήταν δυνατή")));
        // Any word of two or more Latin letters other than myDATA would mean that the database's
        // own wording had reached the user.
        EXPECT_TRUE(prompt.texts().first().contains(QRegularExpression(QStringLiteral("\\b(?!myDATA\\b)[A-Za-z]{2,}"))) == false)
            << prompt.texts().first().toStdString();
        // The log is found by its category and by the date of the fixture's clock, which need not
        // be the computer's date.
        QFile log(DailyLogPath(LogCategory::MyDataSync, clock.now().date()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        EXPECT_TRUE(logged.contains(QStringLiteral("Received documents download: EDatabaseError: "))) << logged.toStdString();
        // Letter case is ignored, since the wording is the database's own.
        EXPECT_TRUE(logged.contains(c.logged, Qt::CaseInsensitive)) << logged.toStdString();
    }
    // Neither failed run may leave a purchase behind.
    EXPECT_EQ(list.list().rowCount(), 0);
}

} // namespace
} // namespace qv::purchases
