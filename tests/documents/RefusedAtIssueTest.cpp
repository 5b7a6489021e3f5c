// A document that myDATA would refuse: the issue runs the sending's own check
// before the number is drawn and refuses it with the reasons; a document that
// still meets that check on its way out (one issued before the issue checked,
// or numbered by hand) is told with its reasons in the box of the road that
// sent it. Driven as a user would, on both engines, against the fake myDATA.
#include "documents/ui/TInvLinesModel.h"
#include "documents/ui/TfrInvoices.h"
#include "masterdata/Series.h"
#include "masterdata/ui/MasterListModel.h"
#include "mydata/InvoicesDocCheck.h"
#include "mydata/MyDataSubmitDM.h"
#include "mydata/ui/TfrMyDataRecalcInvoices.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "shell/db/Transaction.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/support/ErrorOf.h"
#include "transmission/DocumentTransmission.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <functional>
#include <memory>

namespace qv::test {
namespace {

// What the check says of the line of −5 pieces of 10.00 at 24 % in the
// invoice named as given ("ΤΙΠ (υπό έκδοση)" before its number, "ΤΙΠ 1"
// after it): the payment, the line's amounts and the document's total, each
// below nought.
QStringList NegativeLineReasons(const QString& document)
{
    const QString negative = QStringLiteral("το ποσό δεν μπορεί να είναι αρνητικό");
    return {QStringLiteral("Το πεδίο «Ποσό» (amount) της πληρωμής 1 του παραστατικού %1 δεν είναι έγκυρο "
                           "(τιμή «-62.00»· %2).")
                .arg(document, negative),
            QStringLiteral("Το πεδίο «Καθαρή αξία» (netValue) της γραμμής 1 του παραστατικού %1 δεν είναι έγκυρο "
                           "(τιμή «-50.00»· %2).")
                .arg(document, negative),
            QStringLiteral("Το πεδίο «Ποσό ΦΠΑ» (vatAmount) της γραμμής 1 του παραστατικού %1 δεν είναι έγκυρο "
                           "(τιμή «-12.00»· %2).")
                .arg(document, negative),
            QStringLiteral("Το πεδίο «Συνολική αξία» (totalGrossValue) της σύνοψης του παραστατικού %1 δεν είναι "
                           "έγκυρο (τιμή «-62.00»· %2).")
                .arg(document, negative)};
}

// Whether the text holds each sentence, on lines of their own.
::testing::AssertionResult SaysEach(const QString& text, const QStringList& sentences)
{
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString& s : sentences)
        if (!lines.contains(s))
            return ::testing::AssertionFailure() << "missing «" << s.toStdString() << "» in «" << text.toStdString()
                                                 << "»";
    return ::testing::AssertionSuccess();
}

class RefusedAtIssue : public EditorWindowDbTest {
protected:
    int takingsOf(int invId) { return count(QStringLiteral("TAKINGS"), QStringLiteral("InvID = ?"), {invId}); }
    int staged(int invId) { return count(QStringLiteral("MyData_DocHeader"), QStringLiteral("MyData_DHInvID = ?"), {invId}); }
    int seriesCounter()
    {
        return value(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?"), {kInvoice}).toInt();
    }
    // The documents list's recalculation of the document, its question answered.
    void recalculateInTheList(int invId)
    {
        TfrInvoices list(TInvoicesContext{db(), *main, nullptr, {}, [](QWidget*) { return QString(); }, {}});
        list.show();
        QApplication::processEvents();
        const std::optional<int> row = list.list().indexOfValue(QStringLiteral("InvID"), invId);
        ASSERT_TRUE(row.has_value());
        list.grid()->setCurrentIndex(list.model().index(*row, 0));
        prompt.answer(PromptButton::Ok); // the recalculation's question
        list.aInsToMyData();
    }
};

// The user enters an invoice with a line of −5 pieces, saves it and answers
// Yes to the print: the issue is refused with the reasons the sending would
// have stored, no number is drawn, nothing is booked or sent, and the document
// stays saved and editable. Corrected to 5 pieces it is issued as the
// series' first, sent and booked.
TEST_P(RefusedAtIssue, AnInvoiceWithANegativeLineIsNotIssuedAndSaysWhy)
{
    const int counterBefore = seriesCounter();
    TfrNewInv& w = open();
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("-5"));
    ASSERT_EQ(w.Data().doc().lines().size(), 1);
    prompt.answer(PromptButton::Yes); // save
    prompt.answer(PromptButton::Yes); // print
    w.postAction()->trigger();
    const int invId = w.Data().doc().header().InvID;
    ASSERT_GT(invId, 0);
    ASSERT_EQ(prompt.texts().size(), 3) << prompt.texts().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    const QString refusal = prompt.texts().at(2);
    EXPECT_TRUE(refusal.startsWith(TDocumentTransmission::NotIssuedRefused)) << refusal.toStdString();
    EXPECT_TRUE(SaysEach(refusal, NegativeLineReasons(QStringLiteral("ΤΙΠ (υπό έκδοση)"))));

    // Nothing of the issue stays: no number, no ledger row, no staging, nothing posted.
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("0"));
    EXPECT_EQ(seriesCounter(), counterBefore);
    EXPECT_EQ(takingsOf(invId), 0);
    EXPECT_EQ(staged(invId), 0);
    EXPECT_TRUE(mydata->received().isEmpty());
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΤΙΠ-0"));
    EXPECT_TRUE(w.notIssuedLabel()->isVisible());
    EXPECT_FALSE(w.linesModel()->isReadOnly());

    // The quantity corrected: issued as the first of the series, sent, booked.
    prompt.clear();
    typeCell(0, TInvLinesModel::Qty, QStringLiteral("5"));
    leaveLine(0);
    prompt.answer(PromptButton::Yes);
    prompt.answer(PromptButton::Yes);
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts().mid(0, 2), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΤΙΠ-1"));
    EXPECT_EQ(takings(customer).size(), 1);
    EXPECT_TRUE(takings(customer).value(0).startsWith(QStringLiteral("62.00/0.00")))
        << takings(customer).value(0).toStdString();
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isEmpty());
}

// A document that meets the check on its way out, by each road that sends
// one: the box of that road says the reasons whole after its count, and
// nothing is posted.
TEST_P(RefusedAtIssue, ASendingRefusedByTheCheckSaysWhyInItsBox)
{
    // Issued by a writer that does not check, as every document was before
    // the issue checked: the program's own issue without the check.
    const auto issuedUnchecked = [this] {
        startNew(kInvoice, customer, QStringLiteral("090000045"));
        addLine(QStringLiteral("000004"), -5);
        save();
        EXPECT_TRUE(dm->printInvoice());
        return dm->doc().header().InvID;
    };
    struct Road {
        const char* name;
        QString document; // as the reasons name it
        std::function<int()> send;
    };
    const QList<Road> roads{
        {"the submission window", QStringLiteral("ΤΙΠ 1"),
         [&] {
             const int invId = issuedUnchecked();
             const std::unique_ptr<TfrMyDataSubmit> submit = submissionWindowOfMay();
             EXPECT_EQ(submit->Data().RecordCount(), 1);
             submit->tlbSendClick();
             return invId;
         }},
        {"the documents list's recalculation", QStringLiteral("ΤΙΠ 2"),
         [&] {
             const int invId = issuedUnchecked();
             TfrInvoices list(TInvoicesContext{db(), *main, nullptr, {}, [](QWidget*) { return QString(); }, {}});
             list.show();
             QApplication::processEvents();
             const std::optional<int> row = list.list().indexOfValue(QStringLiteral("InvID"), invId);
             EXPECT_TRUE(row.has_value());
             list.grid()->setCurrentIndex(list.model().index(row.value_or(0), 0));
             prompt.answer(PromptButton::Ok); // the recalculation's question
             list.aInsToMyData();
             return invId;
         }},
        {"the editor's save of a hand-numbered document", QStringLiteral("ΤΙΠ 7"),
         [&] {
             setSeries(kInvoice, QStringLiteral("IsManual = 1"));
             TfrNewInv& w = open();
             enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"),
                          QStringLiteral("-5"));
             typeField(w.numberEdit(), QStringLiteral("7"));
             prompt.answer(PromptButton::Yes); // save
             w.postAction()->trigger();
             return w.Data().doc().header().InvID;
         }},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        prompt.clear();
        const int invId = road.send();
        ASSERT_GT(invId, 0) << prompt.texts().join(QStringLiteral("\n")).toStdString();
        const QStringList boxes = prompt.texts().filter(QStringLiteral("Απέτυχε η διαβίβαση"));
        ASSERT_EQ(boxes.size(), 1) << prompt.texts().join(QStringLiteral("\n")).toStdString();
        EXPECT_TRUE(boxes.first().startsWith(QStringLiteral("Απέτυχε η διαβίβαση 1 συνόψεων παραστατικών στο MyData.\r\n\r\n")
                                             + TMyDataSubmitDM::ErrorsHeading))
            << boxes.first().toStdString();
        EXPECT_TRUE(SaysEach(boxes.first(), NegativeLineReasons(road.document)));
        EXPECT_TRUE(mydata->received().isEmpty());
        EXPECT_TRUE(stored(invId, "MyData_invoiceMark").isEmpty());
    }

    // The three sent again at once (eight reasons each): the box names the
    // first reasons and counts the others, so that it stays on a laptop's screen.
    prompt.clear();
    const std::unique_ptr<TfrMyDataSubmit> submit = submissionWindowOfMay();
    ASSERT_EQ(submit->Data().RecordCount(), 3);
    submit->tlbSendClick();
    const QStringList boxes = prompt.texts().filter(QStringLiteral("Απέτυχε η διαβίβαση"));
    ASSERT_EQ(boxes.size(), 1) << prompt.texts().join(QStringLiteral("\n")).toStdString();
    const QStringList lines = boxes.first().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 3 + TMyDataSubmitDM::MaxReasonsInSummary + 1) << boxes.first().toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("Απέτυχε η διαβίβαση 3 συνόψεων παραστατικών στο MyData."));
    EXPECT_EQ(lines.last(), TMyDataSubmitDM::MoreReasons.arg(3 * 8 - TMyDataSubmitDM::MaxReasonsInSummary));
    EXPECT_TRUE(mydata->received().isEmpty());
}

// An invoice of 5 pieces at 0 % (VAT category 7) for a customer without a VAT
// exemption, of a series without one: myDATA would refuse it for the line's
// missing exemption, which the schema lets out. The issue is refused before
// a number is drawn, naming the line; nothing is written and the series'
// counter stays. Once an exemption is given (in the editor's drop-down, in the
// customer's window and the customer picked again, in the series' window
// while the editor stays open) it is issued and sent, its line carrying the
// exemption as the document took it.
TEST_P(RefusedAtIssue, AZeroVatLineWithoutItsExemptionIsNotIssuedUntilOneIsGiven)
{
    constexpr int kExemption = 4; // seeded: article 14 of the VAT code
    const QString reason = QStringLiteral("Λείπει το πεδίο «Κατηγορία εξαίρεσης ΦΠΑ» (vatExemptionCategory) της "
                                          "γραμμής 1 του παραστατικού ΤΙΠ (υπό έκδοση): %1.")
                               .arg(mydata::CheckReasons::ZeroVatWithoutExemption);
    struct Case {
        const char* name;
        QString vatNum; // the customer's
        // Gives the exemption and issues the open editor's document (save and print, or print).
        std::function<void(TfrNewInv& w, int custId)> giveAndIssue;
    };
    const QList<Case> cases{
        {"on the document", QStringLiteral("090000045"),
         [&](TfrNewInv& w, int) {
             pick(w.exemptionBox(), kExemption);
             prompt.answer(PromptButton::Yes); // save
             prompt.answer(PromptButton::Yes); // print
             w.postAction()->trigger();
         }},
        {"through the customer", QStringLiteral("094019245"),
         [&](TfrNewInv& w, int custId) {
             SaveCustomer(db(), custId, [&](TCustomer& c) { c.MyData_vatExemptionCategory = kExemption; });
             QApplication::processEvents();
             typeField(w.nameEdit(), QStringLiteral("Αγροτικά")); // the customer picked again, by its name
             prompt.answer(PromptButton::Yes);
             prompt.answer(PromptButton::Yes);
             w.postAction()->trigger();
         }},
        {"through the series", QStringLiteral("090000045"),
         [&](TfrNewInv& w, int) {
             TNewSeriesDM seriesWindow(db());
             seriesWindow.open(OpenMode::Edit, {kInvoice});
             seriesWindow.record().MyData_vatExemptionCategory = kExemption;
             seriesWindow.fieldChanged();
             EXPECT_TRUE(seriesWindow.save());
             QApplication::processEvents();
             prompt.answer(PromptButton::Yes); // "Να εκτυπωθεί το παραστατικό ;"
             w.printAction()->trigger();
         }},
    };
    // A customer entered in its window, without an exemption.
    const int second = SaveCustomer(db(), -1, [](TCustomer& c) {
        FillDomesticCustomer(c);
        c.CustName = QStringLiteral("Αγροτικά Εφόδια Λάρισας Α.Ε.");
        c.VatNum = QStringLiteral("094019245");
        c.Address = QStringLiteral("Παπαναστασίου 12");
        c.City = QStringLiteral("Λάρισα");
        c.Zip = QStringLiteral("41222");
    });
    int issued = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int custId = c.vatNum == QLatin1String("094019245") ? second : customer;
        const int counterBefore = seriesCounter();
        TfrNewInv& w = open();
        enterInvoice(w, kInvoice, c.vatNum, QStringLiteral("εμπορευμα 0*"), QStringLiteral("5"));
        ASSERT_EQ(w.Data().doc().lines().size(), 1);
        ASSERT_FALSE(w.Data().doc().header().MyData_vatExemptionCategory.has_value());
        prompt.clear();
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        w.postAction()->trigger();
        const int invId = w.Data().doc().header().InvID;
        ASSERT_GT(invId, 0);
        EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint,
                                               TDocumentTransmission::NotIssuedRefused + reason}));
        EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("0"));
        EXPECT_EQ(seriesCounter(), counterBefore);
        EXPECT_EQ(takingsOf(invId), 0);
        EXPECT_EQ(staged(invId), 0);
        EXPECT_EQ(mydata->received().size(), issued);

        prompt.clear();
        c.giveAndIssue(w, custId);
        EXPECT_EQ(stored(invId, "InvNum"), QString::number(counterBefore + 1)) << prompt.texts().join(QStringLiteral("\n")).toStdString();
        EXPECT_EQ(stored(invId, "MyData_vatExemptionCategory"), QString::number(kExemption));
        EXPECT_GT(takingsOf(invId), 0);
        ASSERT_EQ(mydata->received().size(), ++issued);
        EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isEmpty());
        const QString sent = QString::fromUtf8(mydata->received().last().body);
        EXPECT_TRUE(sent.contains(QStringLiteral("<vatCategory>7</vatCategory>")));
        EXPECT_TRUE(sent.contains(QStringLiteral("<vatExemptionCategory>%1</vatExemptionCategory>").arg(kExemption)))
            << sent.toStdString();
    }
}

// The check that cannot run refuses the issue: the staging's view gone (the
// editor, as the user issues), the builder failing (the module's issue with
// the editor's check, over a builder that raises). Refused in Greek with the
// failure's text; no number drawn, nothing written, booked, staged or sent.
TEST_P(RefusedAtIssue, ACheckThatCannotRunRefusesTheIssue)
{
    struct Case {
        const char* name;
        QString reason; // what the refusal says after its first line (part of it)
        // Enters an invoice and tries to issue it; its id, and the refusal.
        std::function<int(QString& refusal)> issue;
    };
    const QString builderFailure = QStringLiteral("Η κατασκευή του παραστατικού απέτυχε.");
    const QList<Case> cases{
        {"a builder that fails", builderFailure,
         [&](QString& refusal) {
             startNew(kInvoice, customer, QStringLiteral("090000045"));
             addLine(QStringLiteral("000004"), 2);
             save();
             TDocumentTransmission road(db(), *main, nullptr,
                                        InvoiceBuilder([&](Database&, const TMyDataListingRow&, mydata::TXMLInvoicesDoc&) {
                                            throw Error(builderFailure);
                                        }));
             refusal = errorOf([&] { dm->printInvoice([&](int invId) { road.CheckBeforeIssue(invId); }); });
             return dm->doc().header().InvID;
         }},
        {"the staging's view gone", QStringLiteral("V_EXPENSESANAL"),
         [&](QString& refusal) {
             db().execRaw(QStringLiteral("DROP VIEW V_EXPENSESANAL"));
             TfrNewInv& w = open();
             enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
             prompt.answer(PromptButton::Yes); // save
             prompt.answer(PromptButton::Yes); // print
             w.postAction()->trigger();
             EXPECT_EQ(w.codeEdit()->text(), QStringLiteral("ΤΙΠ-0"));
             EXPECT_EQ(prompt.texts().mid(0, 2),
                       (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
             refusal = prompt.texts().value(2);
             return w.Data().doc().header().InvID;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int counterBefore = seriesCounter();
        prompt.clear();
        QString refusal;
        const int invId = c.issue(refusal);
        ASSERT_GT(invId, 0);
        EXPECT_TRUE(refusal.startsWith(TDocumentTransmission::NotIssuedUnchecked)) << refusal.toStdString();
        EXPECT_TRUE(refusal.contains(c.reason, Qt::CaseInsensitive)) << refusal.toStdString();
        EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("0"));
        EXPECT_EQ(seriesCounter(), counterBefore);
        EXPECT_EQ(takingsOf(invId), 0);
        EXPECT_EQ(staged(invId), 0);
        EXPECT_TRUE(mydata->received().isEmpty());
    }
}

// An invoice with a line at 0 % whose exemption came from the document (its
// drop-down) or from its series, for a customer without one, issued and
// staged but not yet sent (automatic sending off), then rebuilt by each road
// that rebuilds a staging: the recalculation window, the documents list's
// recalculation, the editor's save of a hand-numbered document again. The
// exemption stays on the document, and the document goes to myDATA with it.
TEST_P(RefusedAtIssue, AnExemptionTheDocumentOrItsSeriesGaveIsKeptByEveryRecalculation)
{
    constexpr int kExemption = 4; // seeded: article 14 of the VAT code
    const auto seriesExemption = [&](std::optional<int> category) {
        TNewSeriesDM seriesWindow(db());
        seriesWindow.open(OpenMode::Edit, {kInvoice});
        seriesWindow.record().MyData_vatExemptionCategory = category;
        seriesWindow.fieldChanged();
        EXPECT_TRUE(seriesWindow.save());
    };
    const auto autoSubmit = [&](bool on) {
        db().exec(QStringLiteral("UPDATE COMPANY SET MyData_autoSubmit = ?"), {on ? 1 : 0});
    };
    struct Source {
        const char* name;
        std::function<void()> before;      // before the editor opens
        std::function<void(TfrNewInv&)> in; // in the editor, once the line is in
        std::function<void()> after;
    };
    const QList<Source> sources{
        {"the document's own", [] {}, [&](TfrNewInv& w) { pick(w.exemptionBox(), kExemption); }, [] {}},
        {"its series'", [&] { seriesExemption(kExemption); }, [](TfrNewInv&) {}, [&] { seriesExemption(std::nullopt); }},
    };
    struct Road {
        const char* name;
        bool handNumbered;
        std::function<void(int invId)> rebuildAndSend;
    };
    const QList<Road> roads{
        {"the recalculation window", false,
         [&](int invId) {
             TfrMyDataRecalcInvoices recalc(db(), *main);
             recalc.show();
             recalc.findChild<QPushButton*>(QStringLiteral("bbSearch"))->click();
             const std::optional<int> row = recalc.list().indexOfValue(QStringLiteral("InvID"), invId);
             ASSERT_TRUE(row.has_value());
             recalc.grid()->selectRow(*row);
             recalc.findChild<QPushButton*>(QStringLiteral("bbExecute"))->click();
             submissionWindowOfMay()->tlbSendClick();
         }},
        {"the documents list's recalculation", false, [&](int invId) { recalculateInTheList(invId); }},
        {"the editor's save of a hand-numbered document again", true,
         [&](int) {
             typeCell(0, TInvLinesModel::Qty, QStringLiteral("6"));
             leaveLine(0);
             prompt.answer(PromptButton::Yes); // save
             window->postAction()->trigger();
         }},
    };
    int number = 20;
    for (const Road& road : roads) {
        setSeries(kInvoice, road.handNumbered ? QStringLiteral("IsManual = 1") : QStringLiteral("IsManual = 0"));
        for (const Source& source : sources) {
            SCOPED_TRACE(std::string(road.name) + ", " + source.name);
            source.before();
            autoSubmit(false);
            prompt.clear();
            TfrNewInv& w = open();
            enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 0*"), QStringLiteral("5"));
            source.in(w);
            if (road.handNumbered)
                typeField(w.numberEdit(), QString::number(++number));
            prompt.answer(PromptButton::Yes); // save
            prompt.answer(PromptButton::Yes); // print
            w.postAction()->trigger();
            const int invId = w.Data().doc().header().InvID;
            ASSERT_GT(invId, 0);
            ASSERT_NE(stored(invId, "InvNum"), QStringLiteral("0")) << prompt.texts().join(QStringLiteral("\n")).toStdString();
            ASSERT_EQ(stored(invId, "MyData_vatExemptionCategory"), QString::number(kExemption));
            ASSERT_EQ(staged(invId), 1);
            const qsizetype sent = mydata->received().size();

            autoSubmit(true);
            prompt.clear();
            road.rebuildAndSend(invId);
            EXPECT_EQ(stored(invId, "MyData_vatExemptionCategory"), QString::number(kExemption));
            ASSERT_EQ(mydata->received().size(), sent + 1) << prompt.texts().join(QStringLiteral("\n")).toStdString();
            EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isEmpty());
            EXPECT_TRUE(QString::fromUtf8(mydata->received().last().body)
                            .contains(QStringLiteral("<vatExemptionCategory>%1</vatExemptionCategory>").arg(kExemption)));
            source.after();
        }
    }
}

// A document without an exemption (its series and its customer had none when
// it was entered) is recalculated after the shop gave the series one and the
// customer another: it takes the one the editor gives a document of that
// series and customer, its series', not its customer's, and goes to myDATA
// with it.
TEST_P(RefusedAtIssue, ADocumentWithoutAnExemptionTakesItsSeriesBeforeItsCustomersAtTheRecalculation)
{
    constexpr int kSeriesExemption = 4;    // seeded: article 14 of the VAT code
    constexpr int kCustomerExemption = 14; // article 28, as a customer of another EU country has it
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_autoSubmit = 0"));
    TfrNewInv& w = open();
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("5"));
    prompt.answer(PromptButton::Yes); // save
    prompt.answer(PromptButton::Yes); // print
    w.postAction()->trigger();
    const int invId = w.Data().doc().header().InvID;
    ASSERT_NE(stored(invId, "InvNum"), QStringLiteral("0")) << prompt.texts().join(QStringLiteral("\n")).toStdString();
    ASSERT_TRUE(
        value(QStringLiteral("SELECT MyData_vatExemptionCategory FROM INVOICES WHERE InvID = ?"), {invId}).isNull());

    {
        TNewSeriesDM seriesWindow(db());
        seriesWindow.open(OpenMode::Edit, {kInvoice});
        seriesWindow.record().MyData_vatExemptionCategory = kSeriesExemption;
        seriesWindow.fieldChanged();
        ASSERT_TRUE(seriesWindow.save());
    }
    SaveCustomer(db(), customer, [&](TCustomer& c) { c.MyData_vatExemptionCategory = kCustomerExemption; });
    // What the editor gives a new document of that series and customer.
    TfrNewInv& next = open();
    pick(next.seriesBox(), kInvoice);
    typeField(next.vatEdit(), QStringLiteral("090000045"));
    EXPECT_EQ(next.exemptionBox()->currentData().toInt(), kSeriesExemption);
    window.reset();

    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_autoSubmit = 1"));
    const qsizetype sent = mydata->received().size();
    recalculateInTheList(invId);
    EXPECT_EQ(stored(invId, "MyData_vatExemptionCategory"), QString::number(kSeriesExemption));
    ASSERT_EQ(mydata->received().size(), sent + 1) << prompt.texts().join(QStringLiteral("\n")).toStdString();
    EXPECT_FALSE(stored(invId, "MyData_invoiceMark").isEmpty());
}

// A hand-numbered invoice with a line at 0 % without its exemption: its paper
// exists already, so its save is never refused for what myDATA would refuse,
// but asks, naming the reasons, whether to save it as it stands; the question
// stands with no transaction open. "Όχι" saves nothing. "Ναι" saves it; while
// the question stands, another workstation takes the customer's VAT number
// off, and the save, checking the document again under its lock, asks once
// more with that reason beside the first. Saved on "Ναι", with its number and
// ledger rows; its sending refuses it as before, nothing is posted.
TEST_P(RefusedAtIssue, AHandNumberedDocumentMyDataWouldRefuseIsSavedOnlyOnYes)
{
    setSeries(kInvoice, QStringLiteral("IsManual = 1"));
    TfrNewInv& w = open();
    enterInvoice(w, kInvoice, QStringLiteral("090000045"), QStringLiteral("εμπορευμα 0*"), QStringLiteral("5"));
    typeField(w.numberEdit(), QStringLiteral("7"));
    const QString zeroVat = QStringLiteral("Λείπει το πεδίο «Κατηγορία εξαίρεσης ΦΠΑ» (vatExemptionCategory) της "
                                           "γραμμής 1 του παραστατικού ΤΙΠ 7: %1.")
                                .arg(mydata::CheckReasons::ZeroVatWithoutExemption);
    const QString noVat =
        QStringLiteral("Το πεδίο «ΑΦΜ» (vatNumber) του λήπτη του παραστατικού ΤΙΠ 7 δεν είναι έγκυρο (τιμή "
                       "«000000000»· %1).")
            .arg(mydata::CheckReasons::CounterpartWithoutVatNumber.arg(
                QStringLiteral("1.1"), QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε.")));
    const auto stored7 = [&] {
        return count(QStringLiteral("INVOICES"), QStringLiteral("SeriesID = ? AND InvNum = 7"), {kInvoice});
    };
    // The question after the save's: asked with no transaction open.
    QList<bool> inTransaction;
    const auto atTheQuestion = [&](std::function<void()> meanwhile) {
        prompt.whileAsked([&, meanwhile] { // the save's question
            prompt.whileAsked([&, meanwhile] {
                inTransaction << Transaction::active(db());
                meanwhile();
            });
        });
    };

    // "Όχι": nothing saved.
    atTheQuestion([] {});
    prompt.answer(PromptButton::Yes); // save
    prompt.answer(PromptButton::No);  // as it stands?
    w.postAction()->trigger();
    EXPECT_EQ(prompt.texts(),
              (QStringList{StandardQuestions::ConfirmSave, TNewInvFlow::HandNumberedRefused.arg(zeroVat)}));
    EXPECT_EQ(stored7(), 0);
    EXPECT_EQ(inTransaction, QList<bool>{false});
    EXPECT_TRUE(takings(customer).isEmpty());

    // "Ναι", while another workstation takes the customer's VAT number off.
    prompt.clear();
    std::unique_ptr<Database> other = testDb().openAnother();
    atTheQuestion([&] {
        SaveCustomer(*other, customer, [](TCustomer& c) { c.VatNum = QStringLiteral("000000000"); });
        other->closeThreadConnection();
    });
    prompt.answer(PromptButton::Yes); // save
    prompt.answer(PromptButton::Yes); // as it stands?
    prompt.answer(PromptButton::Yes); // as it stands, with the reason found again?
    w.postAction()->trigger();
    ASSERT_GE(prompt.texts().size(), 3) << prompt.texts().join(QStringLiteral("\n")).toStdString();
    EXPECT_EQ(prompt.texts().mid(0, 3),
              (QStringList{StandardQuestions::ConfirmSave, TNewInvFlow::HandNumberedRefused.arg(zeroVat),
                           TNewInvFlow::HandNumberedRefused.arg(noVat + QStringLiteral("\r\n") + zeroVat)}));
    EXPECT_EQ(inTransaction, (QList<bool>{false, false}));
    EXPECT_EQ(stored7(), 1);
    const int invId = w.Data().doc().header().InvID;
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("7"));
    EXPECT_EQ(takingsOf(invId), 1);
    // Its sending still refuses it, with both reasons: nothing is posted.
    const QStringList boxes = prompt.texts().filter(QStringLiteral("Απέτυχε η διαβίβαση"));
    ASSERT_EQ(boxes.size(), 1) << prompt.texts().join(QStringLiteral("\n")).toStdString();
    EXPECT_TRUE(SaysEach(boxes.first(), {noVat, zeroVat}));
    EXPECT_TRUE(mydata->received().isEmpty());
}

QV_INSTANTIATE_ENGINES(RefusedAtIssue);

} // namespace
} // namespace qv::test
