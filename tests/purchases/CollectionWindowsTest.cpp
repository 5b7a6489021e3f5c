#include "tests/purchases/PurchaseWindowsFixture.h"
#include "tests/mail/MailSettingsFor.h"

#include "mail/SendMailParams.h"
#include "mail/ui/TfrSendEmail.h"
#include "masterdata/ui/GridFooter.h"
#include "printing/WorkstationPrinter.h"
#include "shell/app/TDmMain.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/StandardQuestions.h"
#include "shell/ui/DateEdit.h"
#include "shell/ui/FileDialogs.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/MailParser.h"
#include "tests/support/Screenshot.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <algorithm>
#include <gtest/gtest.h>
#include <tuple>

namespace qv::purchases {
namespace {

using test::PurchaseWindows;

TEST_P(PurchaseWindows, ACollectionIsEnteredPrintedAndMailed)
{
    db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, IsInvoice, "
                             "TypeKind) VALUES (?, ?, 1, 300, 0, 'Τιμολόγιο', 1, 0)"),
              {customer, QDateTime(QDate(2025, 3, 1), QTime(0, 0))});
    TfrNewCredit w(db(), AccountKind::Customer, -1, receipt());
    w.show();
    QApplication::setActiveWindow(&w);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Nέα Είσπραξη"));
    EXPECT_EQ(w.dateEdit()->date(), QDate(2025, 3, 5));

    // The amount takes digits, one separator and a leading minus only.
    typeInto(w.amountEdit(), QStringLiteral("1x0"));
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("10"));
    EXPECT_EQ(prompt.texts().last(), TfrNewCredit::OnlyNumbers);
    typeInto(w.amountEdit(), QStringLiteral("0-"));
    EXPECT_EQ(w.amountEdit()->text(), QStringLiteral("100"));
    EXPECT_EQ(prompt.texts().last(), TfrNewCredit::MinusOnlyFirst.arg(QLatin1Char('-')));

    // No customer yet: refused, focus on the customer.
    prompt.clear();
    EXPECT_FALSE(w.aPostRecord());
    EXPECT_EQ(prompt.texts(), QStringList{TNewCreditDM::NoCustomer});

    // The customer through the search dialog.
    searchCustomer(w, QStringLiteral("αλφα"));
    EXPECT_EQ(w.customerBox()->currentData().toInt(), customer);
    EXPECT_EQ(w.prevBalanceLabel()->text(), GreekFigure(300.0));
    typeInto(w.reasonEdit(), QStringLiteral("Εξόφληση"));
    QTest::keyClick(w.reasonEdit(), Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(w.notesEdit())) << "Enter moves to the next control";

    qv::test::SaveScreenshot(&w, QStringLiteral("postings-entry"));

    prompt.clear();
    prompt.answer(PromptButton::Yes); // "Να γίνει εκτύπωση;"
    ASSERT_TRUE(w.aPostRecord());
    EXPECT_EQ(prompt.texts(), QStringList{TNewCreditDM::AskPrint});
    EXPECT_EQ(w.prevBalanceLabel()->text(), GreekFigure(300.0));
    EXPECT_EQ(w.newBalanceLabel()->text(), GreekFigure(200.0));
    const DbRow stored = FirstRow(db().exec(QStringLiteral("SELECT * FROM TAKINGS WHERE IsInvoice IS NULL")));
    EXPECT_DOUBLE_EQ(stored.number("TkngsCredit"), 100);
    EXPECT_EQ(stored.text("Remarks"), QStringLiteral("Εξόφληση"));
    EXPECT_EQ(stored.integer("TKTypeID"), 1000);

    // The printed receipt.
    ASSERT_EQ(printer.entries.size(), 1u);
    EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptTitle")), QStringLiteral("ΑΠΟΔΕΙΞΗ ΕΙΣΠΡΑΞΗΣ"));
    EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptAmount")), QStringLiteral("100,00"));
    EXPECT_EQ(printer.text(0, QStringLiteral("PrevBalance")), QStringLiteral("300,00"));
    EXPECT_EQ(printer.text(0, QStringLiteral("NewBalance")), QStringLiteral("200,00"));
    EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptType")), QStringLiteral("Τύπος: Απόδειξη Είσπραξης"));

    // The PDF where the user chooses.
    const QString number = QString::number(stored.integer("TakingsNum"));
    QString proposed;
    TfrNewCredit::setPdfChooser([&](QWidget*, const QString& name) {
        proposed = name;
        return home.file(QStringLiteral("receipt.pdf"));
    });
    w.aPrintTakingToPdf();
    EXPECT_EQ(proposed, QStringLiteral("apodeixi_%1_05-03-2025.pdf").arg(number));
    EXPECT_TRUE(qv::test::PdfText(home.file(QStringLiteral("receipt.pdf"))).contains(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ")));
    // A name typed without ".pdf" gets the ending; one whose ending was added
    // here over a file of that name is written only when the user agrees.
    QString typed = home.file(QStringLiteral("receipt of march"));
    TfrNewCredit::setPdfChooser([&](QWidget*, const QString&) { return typed; });
    w.aPrintTakingToPdf();
    EXPECT_TRUE(QFileInfo::exists(typed + QStringLiteral(".pdf")));
    EXPECT_FALSE(QFileInfo::exists(typed));
    typed = home.file(QStringLiteral("receipt.v2"));
    WritePrivateFile(typed + QStringLiteral(".pdf"), QByteArray("kept"));
    prompt.clear();
    prompt.answer(PromptButton::No);
    w.aPrintTakingToPdf();
    EXPECT_EQ(prompt.texts(), QStringList{ReplaceFileQuestion.arg(typed + QStringLiteral(".pdf"))});
    QFile kept(typed + QStringLiteral(".pdf"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    prompt.answer(PromptButton::Yes);
    w.aPrintTakingToPdf();
    EXPECT_TRUE(qv::test::PdfText(typed + QStringLiteral(".pdf")).contains(QStringLiteral("ΑΛΦΑ ΕΜΠΟΡΙΚΗ")));
    prompt.clear();

    // The e-mail: the PDF in Pdf/apodeixeis, sent to the customer through the mail module.
    qv::test::FakeSmtpServer smtp({.user = QStringLiteral("office@example.test"), .password = QStringLiteral("secret")});
    qv::test::MailSettingsFor{.port = smtp.port(),
                              .senderName = QStringLiteral("Λογιστήριο"),
                              .sender = QStringLiteral("office@example.test"),
                              .user = QStringLiteral("office@example.test"),
                              .password = QStringLiteral("secret")}
        .saveIn(db());
    QString mailed;
    TfrNewCredit::setMailRunner([&](QDialog& d) {
        auto& send = static_cast<TfrSendEmail&>(d);
        mailed = send.pdfFile();
        send.SendClick();
    });
    w.aPrintTakingToEmail();
    EXPECT_EQ(mailed, home.file(QStringLiteral("Pdf/apodeixeis/apodeixi_%1_05-03-2025.pdf").arg(number)));
    ASSERT_EQ(smtp.messages().size(), 1) << prompt.texts().join(QLatin1Char('|')).toStdString();
    const qv::test::ParsedMail sent = qv::test::ParseMail(smtp.messages()[0].data);
    ASSERT_EQ(sent.attachments.size(), 1);
    EXPECT_EQ(sent.attachments[0].fileName, QStringLiteral("apodeixi_%1_05-03-2025.pdf").arg(number));
    EXPECT_TRUE(smtp.messages()[0].recipients.contains(QStringLiteral("alpha@example.test")));

    // The week's collections list shows it beside the others, with their sum.
    const int other = db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = '800000002'")).toInt();
    for (const auto& [custId, amount, reason] : {std::tuple{other, 45.5, "Έναντι λογαριασμού"}, std::tuple{customer, 20.0, "Εξόφληση"}}) {
        TNewCreditDM entry(db(), AccountKind::Customer);
        entry.open(-1);
        entry.setCustomer(custId);
        entry.Amount = amount;
        entry.row().Remarks = QString::fromUtf8(reason);
        entry.post();
    }
    TfrCreditList collections(db(), AccountKind::Customer, receipt());
    collections.show();
    EXPECT_EQ(collections.windowTitle(), QStringLiteral("Εισπράξεις Πελατών"));
    EXPECT_EQ(collections.list().rowCount(), 3) << "the document's row is no collection";
    // The sum stands under the amount column, and nowhere else.
    const int amount = collections.amountColumn();
    ASSERT_GE(amount, 0);
    EXPECT_EQ(collections.model().headerData(amount, Qt::Horizontal).toString(), QStringLiteral("Ποσό"));
    EXPECT_EQ(collections.footer()->text(amount), QStringLiteral("165,50"));
    for (int c = 0; c < collections.model().columnCount(); ++c)
        if (c != amount) {
            EXPECT_TRUE(collections.footer()->text(c).isEmpty()) << c;
        }
    QApplication::processEvents(); // the columns fitted once shown
    qv::test::SaveScreenshot(&collections, QStringLiteral("postings-list"));

    // On the second collection of a customer, a new collection elsewhere brings
    // the list back to that customer's first row.
    postEntry(AccountKind::Customer, other, 12);
    const QList<int> otherRows = rowsOf(collections, other);
    ASSERT_EQ(otherRows.size(), 2);
    collections.selectRow(otherRows[1]);
    postEntry(AccountKind::Customer, customer, 5);
    EXPECT_EQ(collections.list().rowCount(), 5);
    EXPECT_EQ(collections.list().currentRow(), rowsOf(collections, other).first());
    EXPECT_EQ(collections.grid()->currentIndex().row(), collections.list().currentRow());
}

// Where a receipt goes on paper, the workstation's printer as the entry
// window reads it: the one set; none set, the system's default printer, or the
// system's print dialog when it has none; one this computer lacks, the
// question first (Yes: the dialog, No: nothing). Documents choose alike.
TEST_P(PurchaseWindows, TheReceiptGoesToTheWorkstationsPrinter)
{
    TDmMain dm(db(), 0, 0, QStringLiteral("demo"));
    dm.SetUpWorkstationRow();
    printer.missingPrinters << QStringLiteral("Αποθήκη");
    TNewCreditDM entry(db(), AccountKind::Customer);
    entry.open(-1);
    entry.setCustomer(customer);
    entry.Amount = 40;
    entry.post();

    struct Case {
        const char* printer; // the workstation's; nullptr: none set
        bool systemDefault;  // the system has a default printer
        PromptButton answer; // to the question of a missing printer
        QString printedOn;   // empty: nothing went to a named printer
        bool dialog;         // the system's print dialog came up and printed
    };
    const QString systemDefault = printer.systemDefault;
    const Case cases[] = {
        {"Laser Λογιστηρίου", true, PromptButton::Yes, QStringLiteral("Laser Λογιστηρίου"), false},
        {nullptr, true, PromptButton::Yes, systemDefault, false},
        {"", true, PromptButton::Yes, systemDefault, false},
        {nullptr, false, PromptButton::Yes, QString(), true},
        {"Αποθήκη", true, PromptButton::Yes, QString(), true},
        {"Αποθήκη", true, PromptButton::No, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printer ? c.printer : "(none)");
        db().exec(QStringLiteral("UPDATE APPLPARAMS SET PrinterNoSig = ?"),
                  {c.printer ? QVariant(QString::fromUtf8(c.printer)) : QVariant()});
        printer.systemDefault = c.systemDefault ? systemDefault : QString();
        printer.entries.clear();
        printer.printerDialogs = 0;
        prompt.clear();
        prompt.answer(c.answer);

        TfrNewCredit w(db(), AccountKind::Customer, entry.row().TakingsId, TReceiptSettings::from(dm));
        w.show();
        w.printAction()->trigger();
        QApplication::processEvents();

        const bool missing = c.printer && printer.missingPrinters.contains(QString::fromUtf8(c.printer));
        EXPECT_EQ(prompt.texts(), missing ? QStringList{TWorkstationPrinter::PrinterMissing.arg(QString::fromUtf8(c.printer))}
                                          : QStringList());
        EXPECT_EQ(printer.printerDialogs, c.dialog ? 1 : 0);
        ASSERT_EQ(printer.entries.size(), c.printedOn.isEmpty() && !c.dialog ? 0u : 1u);
        if (printer.entries.empty())
            continue;
        EXPECT_EQ(printer.entries[0].job.printer, c.printedOn);
        EXPECT_EQ(printer.entries[0].chosenPrinter, c.dialog);
        EXPECT_EQ(printer.text(0, QStringLiteral("ReceiptAmount")), QStringLiteral("40,00"));
        EXPECT_EQ(printer.entries[0].job.documentName, entry.ProposedPdfName());
    }
}

// A saved collection keeps the number its receipt was printed with. Opened
// again only to print it, it closes without a question, by Esc or by the
// window's close; changed and saved, by "Καταχώρηση" or by "Ναι" to the
// question of Esc or of the close, it keeps its number, and only a new
// collection draws the next one from the counter.
TEST_P(PurchaseWindows, ASavedCollectionKeepsItsNumber)
{
    const auto counter = [this] {
        return db().scalar(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = ?"), {TNewCreditDM::NumberCounter}).toInt();
    };
    const auto stored = [this](int id) {
        return FirstRow(db().exec(QStringLiteral("SELECT TakingsNum, Remarks FROM TAKINGS WHERE TakingsId = ?"), {id}));
    };
    int id = 0;
    {
        TfrNewCredit w(db(), AccountKind::Customer, -1, receipt());
        w.show();
        w.customerBox()->setCurrentIndex(w.customerBox()->findData(customer));
        typeInto(w.amountEdit(), QStringLiteral("40"));
        prompt.answer(PromptButton::No); // "Να γίνει εκτύπωση;"
        ASSERT_TRUE(w.aPostRecord());
        id = w.data().row().TakingsId;
    }
    const int number = stored(id).integer("TakingsNum");
    postEntry(AccountKind::Customer, customer, 5); // the next number goes to another collection
    const int last = counter();
    ASSERT_EQ(last, number + 1);

    const auto print = [](TfrNewCredit& w) { w.printAction()->trigger(); };
    const auto escape = [](TfrNewCredit& w) { QTest::keyClick(&w, Qt::Key_Escape); };
    const auto close = [](TfrNewCredit& w) { w.close(); };
    const auto post = [](TfrNewCredit& w) { w.postAction()->trigger(); };
    const struct {
        const char* how;
        bool typed; // the reason changed
        std::vector<std::function<void(TfrNewCredit&)>> steps;
        std::vector<PromptButton> answers;
        QStringList asked;
        int printed;
    } cases[] = {
        {"printed, Esc", false, {print, escape}, {}, {}, 1},
        {"printed, closed", false, {print, close}, {}, {}, 1},
        {"saved as it was", false, {post}, {PromptButton::No}, {TNewCreditDM::AskPrint}, 0},
        {"changed, saved", true, {post}, {PromptButton::Yes}, {TNewCreditDM::AskPrint}, 1},
        {"changed, Esc, Ναι", true, {escape}, {PromptButton::Yes, PromptButton::No},
         {StandardQuestions::ConfirmSave, TNewCreditDM::AskPrint}, 0},
        {"changed, closed, Ναι", true, {close}, {PromptButton::Yes, PromptButton::No},
         {StandardQuestions::ConfirmSave, TNewCreditDM::AskPrint}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const QString reason = c.typed ? QStringLiteral("Έναντι: ") + QString::fromUtf8(c.how) : stored(id).text("Remarks");
        TfrNewCredit w(db(), AccountKind::Customer, id, receipt());
        w.show();
        QApplication::setActiveWindow(&w);
        if (c.typed)
            w.reasonEdit()->setText(reason);
        prompt.clear();
        for (const PromptButton answer : c.answers)
            prompt.answer(answer);
        printer.entries.clear();
        for (const auto& step : c.steps)
            step(w);
        QApplication::processEvents();
        EXPECT_EQ(prompt.texts(), c.asked);
        EXPECT_FALSE(w.isVisible());
        ASSERT_EQ(int(printer.entries.size()), c.printed);
        if (c.printed) {
            EXPECT_EQ(printer.entries[0].job.documentName, QStringLiteral("apodeixi_%1_05-03-2025").arg(number));
        }
        EXPECT_EQ(stored(id).integer("TakingsNum"), number);
        EXPECT_EQ(stored(id).text("Remarks"), reason);
        EXPECT_EQ(counter(), last);
    }

    TNewCreditDM fresh(db(), AccountKind::Customer);
    fresh.open(-1);
    fresh.setCustomer(customer);
    fresh.Amount = 12;
    fresh.post();
    EXPECT_EQ(fresh.row().TakingsNum, last + 1);
}

// A collection of nothing is no receipt: the lists leave out a row of no
// amount, so an entry of 0,00 is refused before it draws a number, and the
// receipts the lists show follow each other.
TEST_P(PurchaseWindows, ACollectionOfNothingIsRefusedBeforeItDrawsANumber)
{
    const auto counter = [this] {
        return db().scalar(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = ?"), {TNewCreditDM::NumberCounter}).toInt();
    };
    const auto rows = [this] { return db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt(); };
    TfrCreditList collections(db(), AccountKind::Customer, receipt());
    collections.show();
    const auto enter = [&](const QString& amount) {
        collections.newRecord();
        auto* w = windows->lastEditor<TfrNewCredit>();
        w->show();
        w->customerBox()->setCurrentIndex(w->customerBox()->findData(customer));
        typeInto(w->amountEdit(), amount);
        return w;
    };
    const auto save = [&](const QString& amount) {
        TfrNewCredit* w = enter(amount);
        prompt.answer(PromptButton::No); // "Να γίνει εκτύπωση;"
        EXPECT_TRUE(w->aPostRecord()) << prompt.texts().join(QLatin1Char('|')).toStdString();
    };

    save(QStringLiteral("10"));
    const int first = counter();
    const QString point = QLocale().decimalPoint();
    for (const QString& nothing : {QStringLiteral("0"), QStringLiteral("0") + point + QStringLiteral("00"), QStringLiteral("-0"),
                                   QStringLiteral("0") + point + QStringLiteral("004")}) {
        SCOPED_TRACE(nothing.toStdString());
        TfrNewCredit* w = enter(nothing);
        prompt.clear();
        EXPECT_FALSE(w->aPostRecord());
        EXPECT_EQ(prompt.texts(), QStringList{TNewCreditDM::NoAmount});
        EXPECT_EQ(w->focusWidget(), static_cast<QWidget*>(w->amountEdit()));
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(counter(), first) << "no number drawn";
        EXPECT_EQ(rows(), 1);
        prompt.answer(PromptButton::No); // "Καταχώριση αλλαγών ;"
        w->close();
        EXPECT_FALSE(w->isVisible());
    }
    // A supplier payment of nothing likewise.
    TNewCreditDM payment(db(), AccountKind::Supplier);
    payment.open(-1);
    payment.setCustomer(customer);
    payment.Amount = 0;
    EXPECT_EQ(qv::test::errorOf([&] { payment.post(); }), TNewCreditDM::NoAmount);
    EXPECT_EQ(counter(), first);

    save(QStringLiteral("20"));
    ASSERT_EQ(collections.list().rowCount(), 2);
    QList<int> numbers;
    for (int r = 0; r < collections.list().rowCount(); ++r)
        numbers << collections.list().value(r, QStringLiteral("TakingsNum")).toInt();
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(numbers, (QList<int>{first, first + 1}));
}

// A saved collection opens with its amount read-only: its keys (Esc,
// Ctrl+A) never meet the amount's check, and Esc closes the window. In a new
// entry Ctrl+A selects the amount and Esc closes too; typed letters are
// still refused.
TEST_P(PurchaseWindows, TheAmountsCheckTakesTypedCharactersOnlyAndEscCloses)
{
    postEntry(AccountKind::Customer, customer, 40);
    TfrCreditList collections(db(), AccountKind::Customer, receipt());
    collections.show();
    ASSERT_EQ(collections.list().rowCount(), 1);
    const auto opened = [&](bool saved) {
        if (saved) {
            collections.selectRow(0);
            collections.editCurrent();
        } else {
            collections.newRecord();
        }
        TfrNewCredit* w = windows->lastEditor<TfrNewCredit>();
        w->show();
        QApplication::setActiveWindow(w);
        w->amountEdit()->setFocus();
        return w;
    };
    const auto press = [](TfrNewCredit* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(w->amountEdit(), key, modifiers);
        QApplication::processEvents();
    };

    TfrNewCredit* saved = opened(true);
    ASSERT_TRUE(saved->amountEdit()->isReadOnly());
    prompt.clear();
    press(saved, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(saved->amountEdit()->selectedText(), saved->amountEdit()->text());
    press(saved, Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_FALSE(saved->isVisible()) << "Esc closes";

    // A new entry closed untouched asks nothing.
    TfrNewCredit* untouched = opened(false);
    press(untouched, Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList());
    EXPECT_FALSE(untouched->isVisible()) << "Esc closes";

    TfrNewCredit* fresh = opened(false);
    typeInto(fresh->amountEdit(), QStringLiteral("12"));
    press(fresh, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(fresh->amountEdit()->selectedText(), QStringLiteral("12"));
    EXPECT_EQ(prompt.texts(), QStringList());
    typeInto(fresh->amountEdit(), QStringLiteral("x"));
    EXPECT_EQ(prompt.texts(), QStringList{TfrNewCredit::OnlyNumbers});
    EXPECT_EQ(fresh->amountEdit()->text(), QStringLiteral("12"));
    prompt.clear();
    prompt.answer(PromptButton::No); // "Καταχώριση αλλαγών ;"
    press(fresh, Qt::Key_Escape);
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave}) << "what was typed is asked about";
    EXPECT_FALSE(fresh->isVisible()) << "Esc closes";
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt(), 1);
}

TEST_P(PurchaseWindows, ASupplierPaymentAndItsList)
{
    TfrCreditList list(db(), AccountKind::Supplier, receipt());
    list.show();
    EXPECT_EQ(list.windowTitle(), QStringLiteral("Πληρωμές Προμηθευτών"));
    EXPECT_EQ(list.list().rowCount(), 0);

    list.newRecord();
    auto* w = windows->lastEditor<TfrNewCredit>();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Nέα Πλήρωμη"));
    w->customerBox()->setCurrentIndex(w->customerBox()->findData(customer));
    typeInto(w->amountEdit(), QStringLiteral("80"));
    prompt.answer(PromptButton::No); // no print
    ASSERT_TRUE(w->aPostRecord());
    const DbRow stored = FirstRow(db().exec(QStringLiteral("SELECT * FROM TAKINGS")));
    EXPECT_DOUBLE_EQ(stored.number("TkngsDebit"), 80);
    EXPECT_DOUBLE_EQ(stored.number("TkngsCredit"), 0);
    EXPECT_EQ(stored.integer("TypeKind"), 1);
    EXPECT_EQ(w->prevBalanceLabel()->text(), GreekFigure(0.0));

    // The list heard of it.
    EXPECT_EQ(list.list().rowCount(), 1);
    EXPECT_EQ(list.footer()->text(list.amountColumn()), QStringLiteral("80,00"));
    EXPECT_EQ(list.model().fieldOf(list.amountColumn()), QStringLiteral("TkngsDebit"));

    // A search of last month finds nothing; this week's finds it again.
    TfrCreditList::setSearchRunner([](TfrCreditSearch& s) {
        s.periodBox()->setCurrentIndex(int(LedgerPeriod::LastMonth));
        return true;
    });
    list.searchRecords();
    EXPECT_EQ(list.list().rowCount(), 0);
    EXPECT_TRUE(list.footer()->text(list.amountColumn()).isEmpty());
    TfrCreditList::setSearchRunner([](TfrCreditSearch& s) {
        s.periodBox()->setCurrentIndex(int(LedgerPeriod::Today));
        EXPECT_FALSE(s.toEdit()->isVisible());
        return true;
    });
    list.searchRecords();
    ASSERT_EQ(list.list().rowCount(), 1);

    // On the second payment of a supplier, a new payment elsewhere keeps the
    // search and brings the list back to that supplier's first row.
    const int other = db().scalar(QStringLiteral("SELECT CustID FROM CUSTOMERS WHERE VatNum = '800000002'")).toInt();
    postEntry(AccountKind::Supplier, other, 30);
    postEntry(AccountKind::Supplier, other, 40);
    ASSERT_EQ(rowsOf(list, other).size(), 2);
    list.selectRow(rowsOf(list, other)[1]);
    postEntry(AccountKind::Supplier, customer, 15);
    EXPECT_EQ(list.list().rowCount(), 4);
    EXPECT_EQ(list.list().currentRow(), rowsOf(list, other).first());
    db().exec(QStringLiteral("DELETE FROM TAKINGS WHERE CustID = ? OR TkngsDebit = 15"), {other});
    list.refresh();

    // Delete, after the question.
    list.selectRow(0);
    prompt.answer(PromptButton::Yes);
    list.deleteCurrent();
    EXPECT_EQ(list.list().rowCount(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) AS N FROM TAKINGS")).toInt(), 0);
}

QV_INSTANTIATE_ENGINES(PurchaseWindows);

} // namespace
} // namespace qv::purchases
