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

// The workstation names no printer: the first print goes to the system's
// default printer without a question, every copy; on a system without one,
// the system's print dialog comes up, again without a question.
TEST_P(FirstDay, TheFirstPrintGoesToTheSystemsDefaultPrinter)
{
    enterMyDataLogin();
    const int invId = savedReceipt();
    TfrNewInv& w = *window;

    prompt.clear();
    prompt.answer(PromptButton::Yes); // print
    w.printAction()->trigger();
    QApplication::processEvents();
    // The question to print and what was sent to myDATA, nothing about a printer.
    ASSERT_EQ(prompt.texts().size(), 2) << prompt.texts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompt.texts()[0], StandardQuestions::ConfirmPrint);
    EXPECT_EQ(troubles(), QStringList());
    EXPECT_EQ(output.printerDialogs, 0);
    ASSERT_EQ(output.entries.size(), 2u); // the workstation's two copies
    for (const auto& printed : output.entries)
        EXPECT_EQ(printed.job.printer, output.systemDefault);
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(stored(invId, "IsPrinted"), QStringLiteral("1"));
    EXPECT_EQ(notPrinted(), 0);

    // Reprinted on a system without a default printer: its print dialog, both copies together.
    output.systemDefault.clear();
    output.entries.clear();
    prompt.clear();
    prompt.answer(PromptButton::Yes); // reprint
    w.printAction()->trigger();
    QApplication::processEvents();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmReprint});
    EXPECT_EQ(output.printerDialogs, 1);
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].chosenPrinter);
    EXPECT_EQ(output.entries[0].report.pages.size(), 2u);
}

// A print to a printer this computer lacks (one set on another computer):
// the user may pick one of the system's printers; a print that never came out
// leaves the document not printed, while the MARK of its transmission shows at
// once.
TEST_P(FirstDay, APrintToAMissingPrinterOffersTheSystemsPrintersAndCountsOnlyWhatCameOut)
{
    enterMyDataLogin();
    db().exec(QStringLiteral("UPDATE APPLPARAMS SET PrinterNoSig = 'DEMO'"));
    const int invId = savedReceipt();
    TfrNewInv& w = *window;

    // "Εκτύπωση": issued and transmitted; the printer is missing and the user declines.
    prompt.clear();
    prompt.answer(PromptButton::Yes); // print
    prompt.answer(PromptButton::Ok);  // what was sent to myDATA
    prompt.answer(PromptButton::No);  // no other printer
    w.printAction()->trigger();
    QApplication::processEvents();
    ASSERT_EQ(prompt.texts().size(), 3);
    EXPECT_EQ(prompt.texts()[0], StandardQuestions::ConfirmPrint);
    EXPECT_EQ(prompt.texts()[2], TWorkstationPrinter::PrinterMissing.arg("DEMO"));
    EXPECT_EQ(troubles(), QStringList());
    EXPECT_EQ(output.printerDialogs, 0);
    EXPECT_TRUE(output.entries.empty());
    EXPECT_EQ(stored(invId, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Όχι"));
    EXPECT_EQ(stored(invId, "IsPrinted"), QStringLiteral("0"));
    EXPECT_EQ(notPrinted(), 1);
    // What the transmission stored shows at once, each under its caption.
    const QString mark = stored(invId, "MyData_invoiceMark");
    ASSERT_FALSE(mark.isEmpty());
    w.tabs()->setCurrentIndex(w.tabs()->indexOf(w.myDataTab()));
    EXPECT_EQ(w.markBox()->text(), mark);
    EXPECT_EQ(w.myDataTab()->uidBox()->text(), stored(invId, "MyData_invoiceUid"));
    EXPECT_FALSE(w.myDataTab()->uidBox()->text().isEmpty());
    EXPECT_EQ(w.myDataTab()->authCodeBox()->text(), stored(invId, "MyData_authenticationCode"));
    EXPECT_NE(w.myDataTab()->link()->text(), TfrNewInv::NotSent);
    test::SaveScreenshot(&w, QStringLiteral("document-editor-transmitted"));

    // Printing again: the system's print dialog, cancelled, prints nothing.
    prompt.clear();
    output.choosePrinter = false;
    w.printAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{TNewInvFlow::PrintIssued, TWorkstationPrinter::PrinterMissing.arg("DEMO")}));
    EXPECT_EQ(output.printerDialogs, 1);
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Όχι"));
    EXPECT_EQ(notPrinted(), 1);

    // Then a printer picked: both copies go to it together, and it counts.
    prompt.clear();
    output.choosePrinter = true;
    w.printAction()->trigger();
    EXPECT_EQ(output.printerDialogs, 2);
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].chosenPrinter);
    EXPECT_EQ(output.entries[0].report.pages.size(), 2u); // PrintCopiesNoSig 2, one page each
    EXPECT_EQ(w.printedLabel()->text(), QStringLiteral("Ναί"));
    EXPECT_EQ(stored(invId, "IsPrinted"), QStringLiteral("1"));
    EXPECT_EQ(notPrinted(), 0);
    // Printed once: the next print is a reprint.
    prompt.clear();
    prompt.answer(PromptButton::No);
    w.printAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmReprint});
    EXPECT_EQ(mydata->received().size(), 1); // transmitted once
}

} // namespace
} // namespace qv::test
