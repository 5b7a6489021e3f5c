/*
 * Issues documents in a test database, prints them through the print module and checks what came
 * out. Most tests take the same path: enter and issue a document, transmit it where a mark is
 * wanted, call printDoc, then read the recorded jobs and pages in output.entries or the PDF files
 * in the test home. The entries pile up over the prints of one test until it clears them, so an
 * index counts the prints before it. PDF and e-mail mode are set again before each print that
 * needs them. The signed tests add a fake signature device and a printer whose jobs are captured
 * to a file.
 */
#include "mail/MailQueueSender.h"
#include "mail/Mailer.h"
#include "printing/ReportPainter.h"
#include "shell/core/Errors.h"
#include "shell/db/StoredValues.h"
#include "tests/documents/FakeSignatureDevice.h"
#include "tests/documents/PrintFixture.h"
#include "tests/mail/MailSettingsFor.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/FakeSmtpServer.h"
#include "tests/support/MailParser.h"
#include "tests/support/TestHome.h"

#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace qv::test {
namespace {

// Adds nothing to the base fixture; it gives the unsigned tests a suite name of their own, apart
// from SignedPrinting, whose SetUp would put a signature device in the way.
class Printing : public PrintDbTest {};

// Follows one transmitted invoice from the database to the printed page: the job, the company,
// customer and document texts, the lines, the total and the QR code.
TEST_P(Printing, AnInvoiceShowsItsBlocksAndTheQrCodeReadsBackAsTheAddress)
{
    const int custId = addCustomer(QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."), QStringLiteral("090000045"));
    const int invId = issued(kInvoice, custId, {{QStringLiteral("000004"), 10}, {QStringLiteral("000002"), 3}});
    // The transmission comes before the print because the mark and the QR code are printed only
    // for a document that already has them.
    transmit(invId);
    printDoc(invId);

    ASSERT_EQ(output.entries.size(), 1u);
    const auto& e = output.entries[0];
    EXPECT_FALSE(e.preview);
    EXPECT_EQ(e.job.printer, QStringLiteral("Laser"));
    EXPECT_EQ(e.job.copies, 1);
    // The series code and number are read back from the database, so the check holds whatever
    // number the document was given.
    const QString code = value(QStringLiteral("SELECT SeriesCode FROM SERIES WHERE SeriesID = ?"), {kInvoice}).toString();
    const int number = value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
    EXPECT_EQ(e.job.documentName, QStringLiteral("%1-%2").arg(code).arg(number));
    EXPECT_EQ(output.text(0, QStringLiteral("CompanyName")), QStringLiteral("Αφοί Παπαδόπουλοι Ο.Ε."));
    EXPECT_EQ(output.text(0, QStringLiteral("DocTitle")), QStringLiteral("ΤΙΜΟΛΟΓΙΟ ΠΩΛΗΣΗΣ"));
    EXPECT_EQ(output.text(0, QStringLiteral("DocNumber")), QString::number(number));
    EXPECT_EQ(output.text(0, QStringLiteral("DocDate")), QStringLiteral("10/05/2024"));
    EXPECT_EQ(output.text(0, QStringLiteral("CopyName")), QStringLiteral("ΠΡΩΤΟΤΥΠΟ"));
    EXPECT_EQ(output.text(0, QStringLiteral("CustName")), QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."));
    EXPECT_EQ(output.text(0, QStringLiteral("CustVat")), QStringLiteral("090000045"));
    const auto values = e.report.itemsNamed(QStringLiteral("LineValue"));
    ASSERT_EQ(values.size(), 2u);
    // Ten pieces at 10.00 make 100,00, the value before the 24 % VAT.
    EXPECT_EQ(values[0]->text(), QStringLiteral("100,00"));
    EXPECT_EQ(e.report.itemsNamed(QStringLiteral("LineQty"))[0]->text(), QStringLiteral("10,00"));
    EXPECT_EQ(e.report.itemsNamed(QStringLiteral("LineVatp"))[0]->text(), QStringLiteral("24%"));
    // The expected total is the stored one, formatted as the report formats it, so the two-line
    // invoice needs no amount worked out here.
    const double total = value(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"), {invId}).toDouble();
    EXPECT_EQ(output.text(0, QStringLiteral("TotalPayable")), ReportFormat{}.number(total, 2));
    EXPECT_EQ(output.text(0, QStringLiteral("Mark")), QStringLiteral("ΜΑΡΚ: 400001923874561"));
    const auto qr = e.report.itemsNamed(QStringLiteral("qrCodeUrl"));
    ASSERT_EQ(qr.size(), 1u);
    // Two separate checks: the item holds the right matrix, and a scan of the page rendered at 300
    // still reads as the same address. The second would catch a code drawn too small or clipped
    // although its matrix is right.
    EXPECT_EQ(qr[0]->qr, QrMatrix::encode(kQrUrl));
    EXPECT_EQ(DecodeQrCodes(ReportPainter::renderPage(e.report.pages[0], 300)), QStringList{kQrUrl});
    // The registry login of the company row is never in the data sets.
    EXPECT_TRUE(output.text(0, QStringLiteral("FooterNote")).startsWith(QStringLiteral("Τα εμπορεύματα ταξιδεύουν")));
}

// The customer's balance before the document is the ledger before the
// document's own rows: a cash invoice (charged and settled at once) leaves it
// as it was, an invoice on credit adds its total. A reprint, after later
// documents, shows the balances of its own place in the ledger again. The
// issuer's street number follows its street.
TEST_P(Printing, ThePreviousBalanceIsTheCustomersBalanceBeforeTheDocument)
{
    // Without this setting the form leaves the balance items out altogether.
    setParams(QStringLiteral("PrintCustBalance = 1"));
    db().exec(QStringLiteral("UPDATE COMPANY SET ADDRESS = 'Εγνατίας', STREETNUMBER = '112'"));
    const int custId = addCustomer(QStringLiteral("Νέος Πελάτης"), QStringLiteral("090000045"));
    // Joins the previous and the new balance with a bar, so one expected string per case covers
    // both.
    const auto balances = [&](size_t entry) {
        return output.text(entry, QStringLiteral("GetBalancePrevBalance")) + QLatin1Char('|')
               + output.text(entry, QStringLiteral("GetBalanceTotBalance"));
    };
    struct Case {
        int paymentId;   // 1000 cash (settled at once), 2000 on credit
        const char* expected;
    };
    // 10 × 10.00 at 24 %: 124.00 a document.
    const Case cases[] = {
        {1000, "Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 0,00"},
        {2000, "Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 124,00"},
        {1000, "Προηγούμενο υπόλοιπο: 124,00|Νέο υπόλοιπο: 124,00"},
        {2000, "Προηγούμενο υπόλοιπο: 124,00|Νέο υπόλοιπο: 248,00"},
    };
    std::vector<int> documents;
    size_t entry = 0;
    // The order of the cases matters, as each document starts from the ledger the one before left:
    // 0 stays 0 with cash, goes to 124 on credit, stays 124 with cash and ends at 248 on credit.
    for (const Case& c : cases) {
        startNew(kInvoice, custId, QStringLiteral("090000045"));
        // The payment is set on the open document before it is saved, and it decides whether the
        // total stays in the customer's balance.
        dm->doc().headerForEdit().PaymentID = c.paymentId;
        addLine(QStringLiteral("000004"), 10);
        save();
        ASSERT_TRUE(dm->printInvoice());
        documents.push_back(dm->doc().header().InvID);
        printDoc(documents.back());
        ASSERT_EQ(output.entries.size(), entry + 1);
        EXPECT_EQ(balances(entry), QString::fromUtf8(c.expected)) << c.paymentId;
        // The output is not cleared here, so the index runs on: entries 0 to 3 are the first
        // prints and 4 to 7 the reprints.
        ++entry;
    }
    // All four documents are in the ledger by now. A balance taken from today's ledger would put
    // 248,00 on each reprint, while the first one must still say 0,00.
    for (size_t i = 0; i < documents.size(); ++i) {
        printDoc(documents[i], true);
        EXPECT_EQ(balances(entry), QString::fromUtf8(cases[i].expected)) << "reprint " << i;
        ++entry;
    }
    // The last reprint is entry 7. The blank after 112 makes sure the number ends there and that
    // more of the address follows it.
    EXPECT_TRUE(output.text(entry - 1, QStringLiteral("CompanyAddress")).startsWith(QStringLiteral("Εγνατίας 112 ")))
        << output.text(entry - 1, QStringLiteral("CompanyAddress")).toStdString();
}

// The items must be missing from the page, not merely blank, and a scan of the rendered page must
// find no QR code either.
TEST_P(Printing, ADocumentNotYetTransmittedShowsNoMyDataBlock)
{
    const int invId = issued(kInvoice, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    printDoc(invId);
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].report.itemsNamed(QStringLiteral("qrCodeUrl")).empty());
    EXPECT_TRUE(output.entries[0].report.itemsNamed(QStringLiteral("Mark")).empty());
    EXPECT_TRUE(DecodeQrCodes(ReportPainter::renderPage(output.entries[0].report.pages[0], 200)).isEmpty());
}

// One kind of document with the texts its PDF must and must not contain. They are looked for as
// plain substrings of the whole text, so a short piece such as the start of a mark is enough.
struct KindCase {
    const char* name;
    int series;
    bool retailSlip;
    std::vector<const char*> shown;
    std::vector<const char*> hidden;
};

// Each kind of document through its PDF file, read back with pdftotext.
TEST_P(Printing, EveryKindOfDocumentPrintsItsFieldsTotalsAndMarkIntoThePdf)
{
    const int custId = addCustomer(QStringLiteral("Δομική Κατασκευαστική Α.Ε."), QStringLiteral("090000045"));
    // The line is 10 pieces at 10.00 with 24 % VAT, hence 124,00 wherever totals are printed. The
    // delivery note shows the quantity 10,00 but no amount to pay. Marks are given as 4000
    // followed by the document's id, so only the fixed start is compared.
    const KindCase cases[] = {
        {"invoice", kInvoice, false, {"ΤΙΜΟΛΟΓΙΟ ΠΩΛΗΣΗΣ", "Δομική Κατασκευαστική Α.Ε.", "090000045", "124,00", "24%", "ΜΑΡΚ: 4000"}, {}},
        {"credit note", kCreditNote, false, {"ΠΙΣΤΩΤΙΚΟ ΤΙΜΟΛΟΓΙΟ", "124,00", "ΠΛΗΡΩΤΕΟ ΠΟΣΟ", "ΜΑΡΚ: 4000"}, {}},
        {"delivery note", kDeliveryNote, false, {"ΔΕΛΤΙΟ ΑΠΟΣΤΟΛΗΣ", "Δομική Κατασκευαστική Α.Ε.", "10,00"}, {"ΠΛΗΡΩΤΕΟ ΠΟΣΟ", "124,00"}},
        {"retail receipt", kRetail, true, {"ΑΠΟΔΕΙΞΗ ΛΙΑΝΙΚΗΣ ΠΩΛΗΣΗΣ", "ΠΛΗΡΩΤΕΟ ΠΟΣΟ", "ΜΑΡΚ: 4000"}, {"Δομική"}},
    };
    setSeries(kRetail, QStringLiteral("UseSrForm = 1, SrPrintForm = 11")); // the 80 mm slip
    print->setExportPDF(true);
    for (const KindCase& c : cases) {
        const bool retail = c.series == kRetail;
        // The receipt goes to the retail customer, which is why the company name of the other
        // documents must not turn up on it.
        const int invId = issued(c.series, retail ? kRetailCustomer : custId, {{QStringLiteral("000004"), 10}});
        if (c.series != kDeliveryNote)
            transmit(invId, QStringLiteral("4000%1").arg(invId));
        // The end of a print clears PDF mode, so it is switched on again for each document;
        // otherwise the next one would go to the printer.
        print->setExportPDF(true);
        printDoc(invId);
        ASSERT_FALSE(print->pPdfFileName().isEmpty()) << c.name;
        QString file = print->pPdfFileName();
        // The name the print module reports carries no copy number, while the file on disk does:
        // for X.pdf the first copy is X_copy1.pdf.
        file.replace(QStringLiteral(".pdf"), QStringLiteral("_copy1.pdf"));
        ASSERT_TRUE(QFile::exists(file)) << c.name;
        const QString text = PdfText(file);
        for (const char* s : c.shown)
            EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << c.name << ": " << s << "\n" << text.toStdString();
        for (const char* s : c.hidden)
            EXPECT_FALSE(text.contains(QString::fromUtf8(s))) << c.name << ": " << s;
        EXPECT_EQ(PdfPageCount(file), 1) << c.name;
    }
    // No document may have reached a printer as well, since all four were printed in PDF mode.
    EXPECT_TRUE(output.entries.empty());
}

// Items that belong to a line, to each page and to the end of the report are told apart by their
// counts over both pages: 40, 2 and 1.
TEST_P(Printing, FortyLinesContinueOnASecondPageAndTheTotalsPrintOnceOnTheLast)
{
    const int custId = addCustomer(QStringLiteral("Deutsche Großhandel für Haushaltswaren und Elektrogeräte GmbH"),
                                   QStringLiteral("DE811234567"), 1030);
    QList<QPair<QString, double>> lines;
    for (int i = 0; i < 40; ++i)
        lines.append({QStringLiteral("00000%1").arg(1 + i % 4), double(i + 1)});
    const int invId = issued(kInvoice, custId, lines);
    transmit(invId);
    printDoc(invId);
    ASSERT_EQ(output.entries.size(), 1u);
    const PreparedReport& r = output.entries[0].report;
    ASSERT_EQ(r.pages.size(), 2u);
    EXPECT_EQ(r.itemsNamed(QStringLiteral("LineValue")).size(), 40u);
    EXPECT_EQ(r.itemsNamed(QStringLiteral("DocTitle")).size(), 2u);
    EXPECT_EQ(r.itemsNamed(QStringLiteral("TotalPayable")).size(), 1u);
    // Pages count from 0 here, so page 1 is the second and last sheet, the one the single total
    // has to be on.
    EXPECT_FALSE(r.pageTexts(1).filter(QStringLiteral("ΠΛΗΡΩΤΕΟ ΠΟΣΟ")).isEmpty());
    EXPECT_EQ(r.itemsNamed(QStringLiteral("PageNumber")).back()->text(), QStringLiteral("Σελίδα 2 από 2"));
    EXPECT_FALSE(r.pageTexts(0).filter(QStringLiteral("Χώρα")).isEmpty()); // a foreign customer's country
    // The QR code is read from the last page, beside the totals.
    EXPECT_EQ(DecodeQrCodes(ReportPainter::renderPage(r.pages[1], 300)), QStringList{kQrUrl});
}

TEST_P(Printing, CopiesAreCaptionedAndATwoCopyFormPutsBothOnOneSheet)
{
    const int invId = issued(kInvoice, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    // On an ordinary form each copy is a print job of its own with its own caption, so two copies
    // give two entries.
    setParams(QStringLiteral("PrintCopiesNoSig = 2"));
    printDoc(invId);
    ASSERT_EQ(output.entries.size(), 2u);
    EXPECT_EQ(output.text(0, QStringLiteral("CopyName")), QStringLiteral("ΠΡΩΤΟΤΥΠΟ"));
    EXPECT_EQ(output.text(1, QStringLiteral("CopyName")), QStringLiteral("ΑΝΤΙΓΡΑΦΟ"));

    output.entries.clear();
    // The form's file name is put together from the workstation's form, the SrFileName and the
    // ending _drA.xml: A4P, _apparA5 and _drA.xml give the file written below.
    db().exec(QStringLiteral("INSERT INTO SRPRINTFORMS (SrFormID, SrFileName, SrName) VALUES (20, '_apparA5', 'Α5')"));
    setSeries(kInvoice, QStringLiteral("UseSrForm = 1, SrPrintForm = 20"));
    QFile::copy(QStringLiteral(":/reports/A5_drA.xml"), QDir(home.path()).filePath(QStringLiteral("Reports/A4P_apparA5_drA.xml")));
    // QFile::copy makes no folders and does not overwrite, so the folder has to exist for the
    // copy; a file already there is left as it is.
    QDir().mkpath(QDir(home.path()).filePath(QStringLiteral("Reports")));
    QFile::copy(QStringLiteral(":/reports/A5_drA.xml"), QDir(home.path()).filePath(QStringLiteral("Reports/A4P_apparA5_drA.xml")));
    printDoc(invId);
    // Both copies now share one job, printed two to a sheet. A caption for one copy would be wrong
    // for the other, so the caption reads empty.
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_TRUE(output.entries[0].job.twoPerSheet);
    EXPECT_EQ(output.entries[0].job.copies, 2);
    EXPECT_EQ(output.text(0, QStringLiteral("CopyName")), QString());
}

TEST_P(Printing, PdfModeWritesOneFilePerCopyUnderASafeName)
{
    const int invId = issued(kInvoice, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    setParams(QStringLiteral("PrintCopiesNoSig = 3"));
    // The series code goes into the file name and here holds characters that would lead out of the
    // PDF folder.
    setSeries(kInvoice, QStringLiteral("SeriesCode = '../ΤΙ/Π'"));
    print->setExportPDF(true);
    printDoc(invId);
    EXPECT_TRUE(output.entries.empty());
    const int number = value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt();
    // Slashes and the leading dot become underscores while the second dot stays: ../ΤΙ/Π turns
    // into _._ΤΙ_Π. The document's number and its date with dashes follow.
    const QString base = QStringLiteral("_._ΤΙ_Π-%1_10-05-2024").arg(number);
    EXPECT_EQ(pdfFiles(), (QStringList{base + QStringLiteral("_copy1.pdf"), base + QStringLiteral("_copy2.pdf"),
                                       base + QStringLiteral("_copy3.pdf")}));
    // The reported name is the common base without a copy number, so in this mode it is not itself
    // one of the three files.
    EXPECT_EQ(print->pPdfFileName(), QDir(pdfFolder()).filePath(base + QStringLiteral(".pdf")));
    EXPECT_FALSE(print->pExportPDF()); // cleared by the end of the print
    // The PDFs' folder and the forms copied beside it are the user's alone.
    EXPECT_TRUE(QFileInfo(QDir(home.path()).filePath(QStringLiteral("Reports"))).isDir());
    EXPECT_EQ(FoldersNotPrivate(home.path()), "");
}

TEST_P(Printing, EmailModeQueuesTheDocumentOnceAndPrintsLaterCopiesOnPaper)
{
    const int custId = addCustomer(QStringLiteral("Πελάτης Email"), QStringLiteral("090000045"), 1000,
                                   QStringLiteral("logistirio@example.gr"));
    const int invId = issued(kInvoice, custId, {{QStringLiteral("000004"), 1}});
    // Two copies show the split: the first goes out by mail and the second is printed on paper.
    setParams(QStringLiteral("PrintCopiesNoSig = 2"));
    // One copy address is NULL and the other an empty string on purpose, so the queued row shows
    // whether the difference is kept.
    db().exec(QStringLiteral("INSERT INTO SENDMAILPARAMS (SenderName, SenderMail, CCMail, BCMail, SMTPServer, SMTPPort, "
                             "UseTLS, SMTPUsername, SMTPPassword, SendReceipt, AutoSend, MailSubject, PdfFolder) "
                             "VALUES ('Εταιρεία', 'info@example.gr', NULL, '', 'smtp.example.gr', 587, 1, 'u', 'x', 0, 0, "
                             "'Παραστατικό', 'Pdf')"));
    print->setSendEmail(true);
    printDoc(invId);
    // This flag stays false for the print that queues the mail; it turns true only when a later
    // print finds the document queued already.
    EXPECT_FALSE(print->pMailSended());
    ASSERT_EQ(count(QStringLiteral("SENDMAIL")), 1);
    QSqlQuery row = db().exec(QStringLiteral("SELECT SendStatus, InvID, CustID, ReceiptName, ReceiptMail, CCMail, BCMail, "
                                             "PdfName, a_txt, SendDate FROM SENDMAIL"));
    ASSERT_TRUE(row.next());
    const QString base = QFileInfo(print->pPdfFileName()).fileName();
    // The status a row has straight after queueing, before a sender has run.
    EXPECT_EQ(row.value(0).toInt(), -1);
    EXPECT_EQ(row.value(1).toInt(), invId);
    EXPECT_EQ(row.value(2).toInt(), custId);
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("Πελάτης Email"));
    EXPECT_EQ(row.value(4).toString(), QStringLiteral("logistirio@example.gr"));
    EXPECT_TRUE(row.value(5).isNull());
    // A NULL would also read as an empty string, so the null check is what tells the two apart.
    EXPECT_FALSE(row.value(6).isNull());
    EXPECT_EQ(row.value(6).toString(), QString());
    EXPECT_EQ(row.value(7).toString(), base);
    EXPECT_TRUE(row.value(8).isNull());
    EXPECT_EQ(StoredDateTime(row.value(9)), QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
    // In e-mail mode the file has the reported name itself, with no copy number, and it is the
    // only one written.
    EXPECT_EQ(pdfFiles(), QStringList{base});
    ASSERT_EQ(output.entries.size(), 1u); // the second copy, on paper
    EXPECT_EQ(output.text(0, QStringLiteral("CopyName")), QStringLiteral("ΑΝΤΙΓΡΑΦΟ"));

    // With the first PDF gone, a file written by the second print would show in the folder.
    QFile::remove(QDir(pdfFolder()).filePath(base));
    output.entries.clear();
    print->setSendEmail(true);
    printDoc(invId);
    EXPECT_TRUE(print->pMailSended());
    EXPECT_EQ(count(QStringLiteral("SENDMAIL")), 1);
    EXPECT_TRUE(pdfFiles().isEmpty());
    EXPECT_TRUE(output.entries.empty()); // the loop stops at once
}

// Takes a document the whole way: print into the queue, send from the queue, then parse the
// message the server received.
TEST_P(Printing, AQueuedDocumentReachesTheMailServerWithItsPdf)
{
    const int custId = addCustomer(QStringLiteral("Πελάτης Email"), QStringLiteral("090000045"), 1000,
                                   QStringLiteral("logistirio@example.gr"));
    const int invId = issued(kInvoice, custId, {{QStringLiteral("000004"), 1}});
    FakeSmtpServer smtp;
    // Points the mail settings at the fake server's port, which is known only once that server
    // exists.
    MailSettingsFor{.port = smtp.port(), .senderName = QStringLiteral("Εταιρεία"), .sender = QStringLiteral("info@example.gr")}
        .saveIn(db());

    print->setSendEmail(true);
    printDoc(invId);
    const QString queuedPdf = QDir(pdfFolder()).filePath(QFileInfo(print->pPdfFileName()).fileName());
    // The PDF is read before the queue is sent, so the attachment is compared with what the print
    // wrote, whatever sending does with the file.
    QFile file(queuedPdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();

    TMailer mailer(db());
    // One pending row gives one sent message. The stored status is checked apart from the count,
    // as it is what the queue keeps for later runs.
    EXPECT_EQ(TMailQueueSender(db(), mailer).SendPending().sent, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT SendStatus FROM SENDMAIL WHERE InvID = ?"), {invId}).toInt(),
              TMailQueueSender::Sent);
    ASSERT_EQ(smtp.messages().size(), 1);
    EXPECT_EQ(smtp.messages().at(0).recipients, QStringList{QStringLiteral("logistirio@example.gr")});
    const ParsedMail mail = ParseMail(smtp.messages().at(0).data);
    ASSERT_EQ(mail.attachments.size(), 1);
    EXPECT_EQ(mail.attachments.at(0).fileName, QFileInfo(queuedPdf).fileName());
    EXPECT_EQ(mail.attachments.at(0).data, bytes);
}

// E-mail mode for a customer without an address (the retail customer's, as
// V_INVOICES gives it, and one of blanks) makes the PDF but queues nothing,
// prints no copy on paper and says so naming the customer: the row it wrote
// before was never sent, and blocked the mail once the address was filled
// in. With an address and no mail settings the copies stay empty.
TEST_P(Printing, EmailModeForACustomerWithoutAnAddressQueuesNothingAndSaysSo)
{
    // With two copies the second would normally go to paper, so the empty output at the end of
    // each round really tests that it was held back.
    setParams(QStringLiteral("PrintCopiesNoSig = 2"));
    const QString blanks = QStringLiteral("Πελάτης Χωρίς Email");
    // An address of three blanks is not empty as a string but has to count as no address.
    const int withBlanks = addCustomer(blanks, QStringLiteral("090000045"), 1000, QStringLiteral("   "));
    const struct {
        int custId;
        QString name;
    } cases[] = {{kRetailCustomer, QStringLiteral("Πελάτης Λιανικής")}, {withBlanks, blanks}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const int invId = issued(kInvoice, c.custId, {{QStringLiteral("000004"), 1}});
        output.entries.clear();
        print->setSendEmail(true);
        printDoc(invId);
        EXPECT_EQ(count(QStringLiteral("SENDMAIL"), QStringLiteral("InvID = ?"), {invId}), 0);
        EXPECT_EQ(print->pMailQueued().outcome, TMailQueued::NoRecipient);
        EXPECT_EQ(print->pMailQueued().told(), TMailQueue::MailWithoutRecipient.arg(c.name));
        // The line above compares with the program's own text; this one makes sure that the text
        // does put the customer's name between quotes.
        EXPECT_TRUE(print->pMailQueued().told().contains(QStringLiteral("«%1»").arg(c.name)));
        EXPECT_FALSE(print->pMailSended());
        EXPECT_FALSE(print->pPrinted()); // nothing reached the customer
        EXPECT_TRUE(QFileInfo(print->pPdfFileName()).isFile());
        EXPECT_TRUE(output.entries.empty()); // no copy on paper either
    }

    const int invId = issued(kInvoice, addCustomer(QStringLiteral("Πελάτης Email"), QStringLiteral("090000045"), 1000,
                                                   QStringLiteral("logistirio@example.gr")),
                             {{QStringLiteral("000004"), 1}});
    print->setSendEmail(true);
    printDoc(invId);
    // The same print object has just reported two customers without an address, so this also shows
    // that the outcome belongs to the latest print.
    EXPECT_EQ(print->pMailQueued().outcome, TMailQueued::Queued);
    EXPECT_EQ(count(QStringLiteral("SENDMAIL"), QStringLiteral("InvID = ? AND CCMail IS NULL AND BCMail IS NULL"), {invId}), 1);
}

TEST_P(Printing, RefusalsAndRoutesThatPrintNothing)
{
    // An unknown id is an error that names it, unlike the cancelled dialog and the unknown device
    // below, which end quietly.
    EXPECT_EQ(errorOf([&] { printDoc(987654); }), QStringLiteral("Το τιμολόγιο 987654 δεν βρέθηκε."));
    const int invId = issued(kInvoice, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    // No printer set on a system without a default printer: its print dialog, cancelled.
    setParams(QStringLiteral("PrinterNoSig = NULL"));
    output.systemDefault.clear();
    output.choosePrinter = false;
    // Cancelling the dialog is the user's choice and not an error: the dialog came up once and
    // nothing counts as printed.
    EXPECT_NO_THROW(printDoc(invId));
    EXPECT_EQ(output.printerDialogs, 1);
    EXPECT_FALSE(print->pPrinted());
    // The printer is back, so only the form can fail now: A3X has no file, and the error names the
    // one that was looked for.
    setParams(QStringLiteral("PrinterNoSig = 'Laser', PrintForm = 'A3X'"));
    EXPECT_TRUE(errorOf([&] { printDoc(invId); }).contains(QStringLiteral("A3X_drA.xml")));
    EXPECT_TRUE(output.entries.empty());

    // A signed series on a workstation with an unknown device prints nothing and says nothing.
    setSeries(kRetail, QStringLiteral("InvSigned = 1"));
    const int receipt = issued(kRetail, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    // The valid form is restored together with the unknown device, so the missing form cannot be
    // what stops this print.
    setParams(QStringLiteral("PrintForm = 'A4P', DriverB = 8"));
    EXPECT_NO_THROW(printDoc(receipt));
    EXPECT_TRUE(output.entries.empty());
}

TEST_P(Printing, PreviewShowsTheDocumentAndTheSecondFormGoesToThePrinter)
{
    const int invId = issued(kInvoice, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    setSeries(kInvoice, QStringLiteral("UseSndForm = 1, SndPrintForm = 1"));
    // The arguments after the id are reprint and preview, here a first print shown as a preview.
    printDoc(invId, false, true);
    // The preview is recorded first and the second form after it as a real print job. Both use the
    // same report in this setup, so the entries differ in where they went.
    ASSERT_EQ(output.entries.size(), 2u);
    EXPECT_TRUE(output.entries[0].preview);
    EXPECT_FALSE(output.entries[1].preview);
    EXPECT_EQ(output.entries[1].job.printer, QStringLiteral("Laser"));
    EXPECT_EQ(output.entries[1].report.name, output.entries[0].report.name);
}

TEST_P(Printing, EnglishFormsPrintTheEnglishFooterAndNumbers)
{
    // A hundred pieces at 10.00 make 1240.00 with VAT, large enough to show the thousands
    // separator as well as the decimal one.
    const int invId = issued(kInvoice, kRetailCustomer, {{QStringLiteral("000004"), 100}});
    setSeries(kInvoice, QStringLiteral("UseSrForm = 1, SrPrintForm = 3")); // _seng
    printDoc(invId);
    EXPECT_EQ(output.text(0, QStringLiteral("FooterNote")), QStringLiteral("Goods travel at the buyer's risk."));
    EXPECT_EQ(output.text(0, QStringLiteral("TotalPayable")), QStringLiteral("1,240.00"));
    // With the series' own form switched off the same document falls back to the Greek one, and
    // its number format changes with it. This print is entry 1.
    setSeries(kInvoice, QStringLiteral("UseSrForm = 0"));
    printDoc(invId);
    EXPECT_EQ(output.text(1, QStringLiteral("TotalPayable")), QStringLiteral("1.240,00"));
    EXPECT_TRUE(output.text(1, QStringLiteral("FooterNote")).startsWith(QStringLiteral("Τα εμπορεύματα")));
}

TEST_P(Printing, TheBalanceShowsOnlyWhereTheWorkstationAsksForIt)
{
    const int custId = addCustomer(QStringLiteral("Πελάτης με πίστωση"), QStringLiteral("090000045"));
    const int invId = issued(kInvoice, custId, {{QStringLiteral("000004"), 1}});
    printDoc(invId);
    // The item is absent, not printed empty, while the setting is off.
    EXPECT_TRUE(output.entries[0].report.itemsNamed(QStringLiteral("GetBalanceTotBalance")).empty());
    setParams(QStringLiteral("PrintCustBalance = 1"));
    printDoc(invId);
    // One piece at 10.00 with 24 % VAT is 12.40, the whole balance of a customer with no earlier
    // document.
    EXPECT_TRUE(output.text(1, QStringLiteral("GetBalanceTotBalance")).contains(QStringLiteral("12,40")));
}

// Opens the print data directly, without a form, because a login field no form happens to draw
// would go unnoticed on the printed page.
TEST_P(Printing, TheDataSetsNeverCarryTheRegistryLogin)
{
    const int invId = issued(kInvoice, kRetailCustomer, {{QStringLiteral("000004"), 1}});
    TPrintInvData data(db());
    ASSERT_TRUE(data.open(invId, TPrintWorkstation{0, main->vClntVlSer}));
    // A field that is there is read first, so the nulls below cannot come from a company set that
    // is simply empty.
    EXPECT_EQ(data.company(QStringLiteral("AFM")).toString(), QStringLiteral("094019245"));
    EXPECT_TRUE(data.company(QStringLiteral("CHKAFMUSRNAME")).isNull());
    EXPECT_TRUE(data.company(QStringLiteral("CHKAFMPASSWD")).isNull());
    EXPECT_EQ(data.set("InvoiceHeader").fields(), TPrintInvData::HeaderFields);
    // The fixed count guards the list itself: adding or dropping a header field fails here even
    // though the line above compares the set with that same list.
    EXPECT_EQ(data.set("InvoiceHeader").fields().size(), 120);
    EXPECT_FALSE(data.set("Provider").isOpen());
    EXPECT_FALSE(data.set("FormHeader").isOpen());
}

// Fixture for a series signed by a device. A copy is first printed to the device's printer Sbox,
// which leaves a capture file; the device signs that file, the signature is stored for the copy,
// and the copy is then printed on Laser with it. SetUp leaves one receipt issued but not yet
// printed.
class SignedPrinting : public PrintDbTest {
protected:
    void SetUp() override
    {
        PrintDbTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself before it touches a database that was not set up.
        if (IsSkipped())
            return;
        setParams(QStringLiteral("DriverB = 2, PrintCopies = 2"));
        print->setSignatureDevice(&device);
        // The lambda is asked at the time of a print, so a test can still turn captures off after
        // SetUp has run.
        capture = CaptureDevicePrints(output, home.path(), QStringLiteral("Sbox"), [this] { return driverCaptures; });
        startNew(kRetail, kRetailCustomer, QStringLiteral("000000000"));
        // Two pieces at 10.00 with VAT included make the 20.00 that the device's command line
        // splits into net value and VAT.
        addLine(QStringLiteral("000004"), 2, 10.0);
        save();
        EXPECT_TRUE(dm->printInvoice());
        receipt = dm->doc().header().InvID;
    }
    // The stored signatures as copy:signature, in the order they were written.
    QStringList stored()
    {
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT CopyNum, Signature FROM INVSIGNATURES WHERE InvID = ? ORDER BY InvSignID"),
                                {receipt});
        while (q.next())
            rows << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
        return rows;
    }
    // The printers in the order the jobs reached them, captures included, which shows how signing
    // and printing alternate.
    QStringList printers() const
    {
        QStringList p;
        for (const auto& e : output.entries)
            p << e.job.printer;
        return p;
    }

    FakeSignatureDevice device;
    QString capture;
    bool driverCaptures = true;
    int receipt = 0;
    // Kept in the fixture because the device's callback opens the file while the test closes it
    // after the print has ended.
    int lockFd = -1;
};

TEST_P(SignedPrinting, EachCopyIsSignedStoredAndPrintedWithItsSignature)
{
    printDoc(receipt);
    EXPECT_EQ(stored(), (QStringList{QStringLiteral("1:A1B2C3D4E5F61 0007 00012345"),
                                     QStringLiteral("2:A1B2C3D4E5F62 0007 00012345")}));
    // A copy is captured, signed and printed on paper before the next one begins. Entries 0 and 2
    // are therefore captures, and 1 and 3 the paper copies checked below.
    EXPECT_EQ(printers(), (QStringList{QStringLiteral("Sbox"), QStringLiteral("Laser"), QStringLiteral("Sbox"),
                                       QStringLiteral("Laser")}));
    // Both copies pass through the same capture path, one after the other, and no file is left
    // there at the end.
    EXPECT_EQ(device.signedFiles, (QStringList{capture, capture}));
    EXPECT_EQ(output.text(1, QStringLiteral("digiSign")), QStringLiteral("A1B2C3D4E5F61 0007 00012345"));
    EXPECT_EQ(output.text(3, QStringLiteral("CopyName")), QStringLiteral("ΑΝΤΙΓΡΑΦΟ"));
    EXPECT_FALSE(QFile::exists(capture));

    // A first print of a signed document prints nothing; a reprint prints the stored copies only.
    output.entries.clear();
    printDoc(receipt);
    EXPECT_TRUE(output.entries.empty());
    printDoc(receipt, true);
    EXPECT_EQ(printers(), (QStringList{QStringLiteral("Laser"), QStringLiteral("Laser")}));
    EXPECT_EQ(output.text(1, QStringLiteral("digiSign")), QStringLiteral("A1B2C3D4E5F62 0007 00012345"));
    // Still the two signatures of the first print: the reprint used the stored ones and did not go
    // to the device again.
    EXPECT_EQ(device.signedFiles.size(), 2);
    EXPECT_EQ(errorOf([&] { printDoc(receipt, true, true); }), TPrintInvDM::NoPreviewOfSigned);
}

TEST_P(SignedPrinting, ACopyTheDeviceIsNotReadyForIsSkippedAndTheReprintHasOnlyTheStoredOne)
{
    // One answer for each copy. The second gets no Sbox job at all, so readiness is asked before
    // the copy is sent to the device's printer.
    device.readyAnswers = {true, false};
    printDoc(receipt);
    EXPECT_EQ(stored().size(), 1);
    EXPECT_EQ(printers(), (QStringList{QStringLiteral("Sbox"), QStringLiteral("Laser")}));
    output.entries.clear();
    // Two copies are still set for the workstation, but a reprint goes by the stored signatures,
    // and there is only one.
    printDoc(receipt, true);
    EXPECT_EQ(printers(), QStringList{QStringLiteral("Laser")});
}

TEST_P(SignedPrinting, ACaptureThatNeverComesEndsAtTheLimitWithThePrintError)
{
    driverCaptures = false;
    // The wait is measured as the time slept on the fixture's clock. Two copies are set but
    // exactly one limit passes, so the first failed capture ends the whole print.
    const qint64 before = clock.slept();
    EXPECT_EQ(errorOf([&] { printDoc(receipt); }), TPrintInvDM::PrintFailed);
    EXPECT_EQ(clock.slept() - before, TPrintInvDM::kCaptureWaitMs);
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(device.signedFiles.isEmpty());
}

TEST_P(SignedPrinting, ACaptureStillHeldAfterSigningEndsAtTheLimitInsteadOfHanging)
{
    // The driver signs and keeps the captured print locked.
    setParams(QStringLiteral("PrintCopies = 1"));
    // The lock is taken after the signature is made, so signing succeeds and only the step that
    // needs the captured file free again has to wait. An flock belongs to the open file it was
    // taken through, so it holds against another opening of the file in this same process too.
    device.onSign = [this] {
        lockFd = ::open(QFile::encodeName(capture).constData(), O_RDWR);
        ::flock(lockFd, LOCK_EX);
    };
    const qint64 before = clock.slept();
    EXPECT_EQ(errorOf([&] { printDoc(receipt); }), TPrintInvDM::PrintFailed);
    // Exactly one limit again: the wait for the file to be released is bounded just as the wait
    // for it to appear is.
    EXPECT_EQ(clock.slept() - before, TPrintInvDM::kCaptureWaitMs);
    EXPECT_EQ(stored().size(), 1); // the signed copy stays stored; a reprint prints it
    ::close(lockFd);
}

TEST_P(SignedPrinting, TypeADevicesPrintTheirMarkOnTheDocument)
{
    // Only the driver changes; the two copies set in SetUp stay, yet a single job comes out,
    // printed straight on the device's printer with no separate paper copy.
    setParams(QStringLiteral("DriverB = 3"));
    transmit(receipt);
    printDoc(receipt);
    ASSERT_EQ(output.entries.size(), 1u);
    EXPECT_EQ(output.entries[0].job.printer, QStringLiteral("Sbox"));
    EXPECT_EQ(output.text(0, QStringLiteral("Lektiko")), QStringLiteral("ΠΑΗΠΣ:"));
    const int number = value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {receipt}).toInt();
    // The text wraps on the form, so line breaks are taken out before comparing. The amounts
    // follow from the receipt: 20.00 with 24 % VAT included is 16.13 net and 3.87 VAT. The
    // document number is filled in, as it is not fixed.
    EXPECT_EQ(output.text(0, QStringLiteral("cmdline")).remove(QLatin1Char('\n')),
              QStringLiteral("<=BEGIN=>094019245;;;173;ΑΛΠ;%1;0.00;0.00;16.13;0.00;0.00;0.00;0.00;3.87;0.00;20.00;0;;;<=END=>")
                  .arg(number));
    // The refusal to preview a signed document holds for this kind of device too.
    EXPECT_EQ(errorOf([&] { printDoc(receipt, false, true); }), TPrintInvDM::NoPreviewOfSigned);
}

// A TEST_P suite runs only through an instantiation. GoogleTest pairs tests with parameters when
// it starts up, so the Printing test defined further down is covered as well.
QV_INSTANTIATE_ENGINES(Printing);
QV_INSTANTIATE_ENGINES(SignedPrinting);

} // namespace
} // namespace qv::test

namespace qv::test {
namespace {

// The pictures of docs/: an invoice and a retail receipt with demo data, as
// PDF files into $QV_PRINT_DEMO_DIR (run on its own:
// documents_test --gtest_also_run_disabled_tests --gtest_filter='*DISABLED_DemoPdfs*SQLite').
TEST_P(Printing, DISABLED_DemoPdfs)
{
    // The folder has to exist already, as nothing here creates it; without the variable the test
    // stops before it changes data.
    const QString out = qEnvironmentVariable("QV_PRINT_DEMO_DIR");
    ASSERT_FALSE(out.isEmpty());
    // Gives the test items presentable names and sets the retail price to the net price plus 24 %.
    db().exec(QStringLiteral("UPDATE MTRLS SET MtrlDesc = CASE MtrlCode WHEN '000001' THEN 'Βιβλίο λογιστικής (απαλλασσόμενο)' "
                             "WHEN '000002' THEN 'Ελαιόλαδο εξαιρετικό παρθένο 5 lt' WHEN '000003' THEN 'Καφές φίλτρου 1 kg' "
                             "ELSE 'Ηλεκτρική σκούπα χωρίς σακούλα 2200W' END, PriceRet = Price * 1.24"));
    const int custId = addCustomer(QStringLiteral("Ηλεκτρικά Είδη Μαρουσίου Μονοπρόσωπη Ι.Κ.Ε."), QStringLiteral("090000045"));
    startNew(kInvoice, custId, QStringLiteral("090000045"));
    addLine(QStringLiteral("000004"), 2, 189.90);
    addLine(QStringLiteral("000002"), 12, 38.50);
    addLine(QStringLiteral("000003"), 20, 11.20);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int invoice = dm->doc().header().InvID;
    transmit(invoice);
    print->setExportPDF(true);
    printDoc(invoice);
    QString file = print->pPdfFileName();
    // QString::replace changes the string in place and returns it, so the copy is made from the
    // first copy's file. QFile::copy does not overwrite, so pictures from an earlier run have to
    // be removed first to get new ones.
    QFile::copy(file.replace(QStringLiteral(".pdf"), QStringLiteral("_copy1.pdf")), QDir(out).filePath(QStringLiteral("invoice.pdf")));

    setSeries(kRetail, QStringLiteral("UseSrForm = 1, SrPrintForm = 11"));
    startNew(kRetail, kRetailCustomer, QStringLiteral("000000000"));
    addLine(QStringLiteral("000002"), 1, 47.70);
    addLine(QStringLiteral("000003"), 2, 13.90);
    save();
    ASSERT_TRUE(dm->printInvoice());
    const int receipt = dm->doc().header().InvID;
    // The receipt gets a mark of its own, different from the one transmit gives when none is
    // passed, so the two pictures do not show the same one.
    transmit(receipt, QStringLiteral("400001923874562"));
    // PDF mode ended with the invoice's print and has to be asked for again.
    print->setExportPDF(true);
    printDoc(receipt);
    file = print->pPdfFileName();
    QFile::copy(file.replace(QStringLiteral(".pdf"), QStringLiteral("_copy1.pdf")), QDir(out).filePath(QStringLiteral("receipt.pdf")));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("invoice.pdf"))));
    EXPECT_TRUE(QFile::exists(QDir(out).filePath(QStringLiteral("receipt.pdf"))));
}

} // namespace
} // namespace qv::test
