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
#include "tests/support/ProgramVersions.h"
#include "tests/support/Typing.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>

namespace qv::test {
namespace {

// A shop's delivery notes on the company as it comes: a note of the seeded
// series is issued but not sent (the series does not send), and the notes'
// search says so; "Ενημέρωση Στοιχείων Διακίνησης" says what it did and counts
// at once; the next note goes to myDATA as a delivery note (9.3), the first is
// sent from the documents list; both become one invoice, transmitted too.
TEST_P(FirstDay, ADeliveryNoteIsIssuedSentAndTurnedIntoAnInvoice)
{
    enterMyDataLogin();
    const int customer = addCustomer();
    main->GetMyDataRec(); // the program's start reads the company's settings once
    chooseTheFirstCustomerFound();

    const int first = issuedDeliveryNote(QStringLiteral("2"));
    EXPECT_EQ(stored(first, "InvNum"), QStringLiteral("1"));
    EXPECT_TRUE(stored(first, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(troubles(), QStringList());
    auto notes = notesWindow();
    {
        const auto [listed, told] = searchNotes(*notes);
        EXPECT_EQ(listed, QStringList());
        EXPECT_EQ(told, QStringList{DeliveryNotesTexts::NothingFound + QStringLiteral("\r\n\r\n")
                                    + DeliveryNotesTexts::LeftOutHeading + QStringLiteral("\r\n")
                                    + DeliveryNotesTexts::SeriesNotSending.arg(QStringLiteral("ΔΑΠ-1"),
                                                                               QStringLiteral("ΔΑΠ"))});
    }

    // "Εργαλεία" → "Σειρές" → "Ενημέρωση Στοιχείων Διακίνησης".
    {
        TfrSetSeriesDeliveryNote tool(db(), *main);
        ASSERT_TRUE(tool.updateButton()->isVisibleTo(&tool));
        prompt.clear();
        tool.updateButton()->click();
        EXPECT_EQ(prompt.texts(), QStringList{TSetSeriesDeliveryNote::Done + QStringLiteral(
                                                  "\r\nΣειρές διακίνησης: ΔΑΠ, ΤΔΑ, ΤΔΑΕΕ, ΤΔΑΤΧ."
                                                  "\r\nΔιαβιβάζονται στο myDATA ως 9.3 Δελτίο Αποστολής: ΔΑΠ."
                                                  "\r\nΗμερομηνία έναρξης διακίνησης: 10/05/2024.")});
        EXPECT_FALSE(tool.updateButton()->isVisibleTo(&tool));
    }

    const int second = noteSentAtOnce(QStringLiteral("3"));
    {
        const auto [listed, told] = searchNotes(*notes);
        EXPECT_EQ(listed, QStringList{QStringLiteral("ΔΑΠ-2")});
        EXPECT_EQ(told, QStringList{DeliveryNotesTexts::LeftOutHeading + QStringLiteral("\r\n")
                                    + DeliveryNotesTexts::NotSentYet.arg(QStringLiteral("ΔΑΠ-1"))});
    }
    // The first one, from the documents list, where the search pointed.
    prompt.clear();
    prompt.answer(PromptButton::Ok);
    EXPECT_TRUE(TListTransmission(db(), *main, nullptr).RecalcMyData(ReadListedDocument(db(), first)));
    EXPECT_EQ(troubles(), QStringList{TListTransmission::RecalcQuestion}); // its question, nothing else
    ASSERT_FALSE(stored(first, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(notSent(), 0);

    // The notes become one invoice of "Τιμολόγιο Πώλησης", the target the series window adds.
    {
        TNewSeriesDM series(db());
        series.open(OpenMode::Edit, {kDeliveryNote});
        series.AddTrfToSeries(kSaleInvoice);
    }
    const auto [listed, told] = searchNotes(*notes);
    ASSERT_EQ(listed, (QStringList{QStringLiteral("ΔΑΠ-1"), QStringLiteral("ΔΑΠ-2")}));
    EXPECT_EQ(told, QStringList());
    SetModalDialogRunner([](QDialog& dialog) {
        if (auto* prepare = qobject_cast<TfrPrepareTrfDaToInvo*>(&dialog)) {
            prepare->targets()->setCurrentIndex(0);
            prepare->executeButton()->click();
            return int(QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    });
    int invoice = 0;
    TMasterListWindow::setModalRunner([&](QDialog* d) {
        std::unique_ptr<QDialog> owned(d);
        auto* editor = dynamic_cast<TfrNewInv*>(d);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Data().doc().header().SeriesID, kSaleInvoice);
        ASSERT_EQ(editor->Data().doc().lines().size(), 1); // the notes' lines grouped
        EXPECT_EQ(editor->Data().doc().lines().first().Qty, 5);
        prompt.answer(PromptButton::Yes); // save
        prompt.answer(PromptButton::Yes); // print
        editor->postAction()->trigger();
        invoice = editor->Data().doc().header().InvID;
    });
    prompt.clear();
    notes->selectAll();
    notes->aTransformDaTo();
    ASSERT_GT(invoice, 0);
    EXPECT_EQ(troubles(), QStringList());
    EXPECT_EQ(stored(invoice, "InvNum"), QStringLiteral("1"));
    const QString invoiceMark = stored(invoice, "MyData_invoiceMark");
    ASSERT_FALSE(invoiceMark.isEmpty());
    EXPECT_TRUE(mydata->acceptedWithMark(invoiceMark.toLongLong()).has_value());
    EXPECT_EQ(lastSentType(), QStringLiteral("1.1"));
    EXPECT_EQ(stored(first, "FullyTransfer"), QStringLiteral("1"));
    EXPECT_EQ(stored(second, "FullyTransfer"), QStringLiteral("1"));
    EXPECT_EQ(notes->list().rowCount(), 0);
    EXPECT_EQ(mydata->invalidDocuments(), 0);
    EXPECT_TRUE(onlyTestEnvironment());
    EXPECT_EQ(notSent(), 0);
    (void)customer;
}

// Two workstations on one company: desk A started before desk B ran
// "Ενημέρωση Στοιχείων Διακίνησης". Desk A's "Αποστολή στο MyData" searches
// the company as it stands then, not as desk A read it at its start: the
// delivery note issued before the update, of a series that now sends, is
// listed by the window's next search and by a window opened anew, and goes to
// myDATA as a delivery note, without desk A starting again.
TEST_P(FirstDay, TheNextSearchSeesTheGoodsMovementStartAnotherDeskSet)
{
    const int note = noteIssuedBeforeTheUpdate();
    ASSERT_TRUE(stored(note, "MyData_invoiceMark").isEmpty());
    window.reset();

    // Desk A's window, open before the update: its series does not send yet.
    TfrMyDataSubmit open(nullptr, false, db(), *main);
    open.SearchDocuments(); // "Σήμερα"
    EXPECT_EQ(listedIds(open), QList<int>());
    open.SearchDocuments(); // back to the filter

    // Desk B: "Εργαλεία" → "Σειρές" → "Ενημέρωση Στοιχείων Διακίνησης".
    {
        test::Workstation deskB(testDb().openAnother());
        TfrSetSeriesDeliveryNote tool(*deskB.db, deskB.dmMain());
        prompt.clear();
        tool.updateButton()->click();
        ASSERT_FALSE(prompt.texts().isEmpty());
        EXPECT_TRUE(prompt.texts().first().startsWith(TSetSeriesDeliveryNote::Done)) << prompt.texts().first().toStdString();
    }

    open.SearchDocuments();
    EXPECT_EQ(listedIds(open), QList<int>{note});
    TfrMyDataSubmit reopened(nullptr, false, db(), *main);
    reopened.SearchDocuments();
    EXPECT_EQ(listedIds(reopened), QList<int>{note});
    sendTheNote(reopened, note);
}

// Two workstations on one company: this one, a client, started before the
// server's workstation ran "Ενημέρωση Στοιχείων Διακίνησης", and had issued a
// delivery note before it (its series neither sent nor had a type then). A
// note it issues afterwards goes to myDATA at once as a delivery note (9.3),
// without this workstation starting again; the one issued before goes from
// "Αποστολή στο MyData". Each keeps the type it was sent with on its row.
TEST_P(FirstDay, AClientStartedBeforeTheGoodsMovementUpdateSendsTheNoteItIssuesAfterIt)
{
    const int before = noteIssuedBeforeTheUpdate();
    ASSERT_TRUE(stored(before, "MyData_invoiceMark").isEmpty());
    const auto typeOf = [this](int invId) {
        return value(QStringLiteral("SELECT MyData_invoiceTypeID FROM INVOICES WHERE InvID = ?"), {invId});
    };
    ASSERT_TRUE(typeOf(before).isNull());

    {
        test::Workstation server(testDb().openAnother());
        TSetSeriesDeliveryNote(*server.db, server.dmMain()).UpdateSeries(QDate(2024, 5, 10));
    }

    const int after = noteSentAtOnce(QStringLiteral("3"));
    EXPECT_EQ(typeOf(after).toInt(), InvoiceTypeId::DeliveryNote);

    window.reset();
    TfrMyDataSubmit submit(nullptr, false, db(), *main);
    submit.SearchDocuments(); // "Σήμερα"
    ASSERT_EQ(listedIds(submit), QList<int>{before});
    sendTheNote(submit, before);
    EXPECT_EQ(typeOf(before).toInt(), InvoiceTypeId::DeliveryNote);
}

// A note issued while its series was sent to myDATA without a myDATA type
// (as the goods-movement update of earlier versions left the seeded series)
// could not be built: it stays issued and unsent. Once the series is mended
// (the upgrade gives it the delivery note's type) the submission window sends
// it and it can be invoiced.
TEST_P(FirstDay, ANoteStuckByItsSeriesIsSentOnceTheSeriesIsMended)
{
    enterMyDataLogin();
    addCustomer();
    db().exec(QStringLiteral("UPDATE SERIES SET isDeliveryNote = 1, MyData_sendDoc = 1 WHERE SrSaleMv IN (110, 210)"));
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = ?"), {QDateTime(QDate(2024, 5, 1), QTime(0, 0))});
    chooseTheFirstCustomerFound();

    const int note = issuedDeliveryNote(QStringLiteral("2"));
    EXPECT_EQ(stored(note, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(troubles(), QStringList{TMyDataSubmitDM::MissingInvCode});
    EXPECT_TRUE(stored(note, "MyData_invoiceMark").isEmpty());
    EXPECT_EQ(notSent(), 1);
    window.reset();

    // The upgrade that mends the series, run as on a company of the version before it.
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(db().engine());
    const auto mending = std::find_if(shipped.begin(), shipped.end(), [](const TDbUpdateCommand& c) {
        return c.SQLCmd.contains(QStringLiteral("MyData_invoiceTypeType = '9.3'"));
    });
    ASSERT_NE(mending, shipped.end());
    ASSERT_TRUE(test::UpgradeFromBefore(db(), mending->DBVersion));
    EXPECT_EQ(value(QStringLiteral("SELECT MyData_invoiceTypeID FROM SERIES WHERE SeriesID = ?"), {kDeliveryNote}).toInt(),
              InvoiceTypeId::DeliveryNote);

    TfrMyDataSubmit submit(nullptr, false, db(), *main);
    submit.SearchDocuments(); // "Σήμερα"
    ASSERT_EQ(listedIds(submit), QList<int>{note});
    sendTheNote(submit, note);

    auto notes = notesWindow();
    EXPECT_EQ(searchNotes(*notes).first, QStringList{QStringLiteral("ΔΑΠ-1")});
}

} // namespace
} // namespace qv::test
