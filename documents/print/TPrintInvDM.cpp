/*
 * Turns one stored document into report pages and sends them to a printer, a preview, a PDF file
 * or the mail queue. PrintInvoice opens the data and PrintRoute picks a path from the InvSigned
 * flag and the DriverB setting. The paths share the same steps: load a template into m_template,
 * adjust its objects, call Prepare, then deliver the result. Each step changes the shared template
 * and format, so the order matters: loading discards earlier adjustments, and anything set after
 * Prepare misses that report. EndPrintInvoice clears the state that must not reach the next
 * document.
 */
#include "documents/print/TPrintInvDM.h"

#include "devices/FiscalReports.h"
#include "devices/TSignatureDevice.h"
#include "printing/ReportLayout.h"
#include "printing/ReportPainter.h"
#include "printing/ReportTemplates.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"
#include "shell/core/SystemInfo.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QDir>
#include <QFile>

namespace qv {

namespace {

// The last part of a template's name by route. Our templates are XML files.
const QString kFormDriverA = QStringLiteral("_drA.xml");
// Shared by the DriverB values that go through PrintTypeA; those devices differ in the marks
// printed, not in the template's ending.
const QString kFormTypeA = QStringLiteral("_drAfp.xml");
const QString kFormTypeB = QStringLiteral("_drB.xml");

// The A5 forms that carry two copies on one sheet.
const QStringList kTwoCopyForms = {QStringLiteral("_apparA5"), QStringLiteral("_apparHLA5"),
                                   QStringLiteral("_sengapparHLA5"), QStringLiteral("_frm1HLA5"),
                                   QStringLiteral("_sengfrm1HLA5")};
const QString kDoctorsForm = QStringLiteral("_dctrsA5");
const QString kDoctorsVatForm = QStringLiteral("_dctrsA5_vat");
const QString kHotelRoll = QStringLiteral("_2lang80mmHotel");

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool containsText(const QStringList& list, const QString& name)
{
    return std::any_of(list.begin(), list.end(), [&](const QString& s) { return sameText(s, name); });
}

} // namespace

TPrintInvDM::TPrintInvDM(Database& db, TPrintWorkstation workstation, ReportOutput& output)
    : m_db(db), m_workstation(std::move(workstation)), m_output(output), m_data(db),
      FRootPath(GetExePath()), FSystemDrive(AppHome::filePath(QStringLiteral("devices")))
{
}

QString TPrintInvDM::CopyCaption(int copyNum)
{
    return copyNum == 1 ? QStringLiteral("ΠΡΩΤΟΤΥΠΟ") : QStringLiteral("ΑΝΤΙΓΡΑΦΟ");
}

// Results of the previous document are reset here, but FSendEmail and FExportPDF are not, because
// the caller sets them before this call.
void TPrintInvDM::PrintInvoice(int invId, bool rePrint, bool printPreview)
{
    FMailSended = false;
    m_mailQueued = {};
    FPrinted = false;
    m_unsignedPrinter.reset();
    FPrintPreview = printPreview;
    m_format = ReportFormat{};
    // The result is kept until the Pdf folder is made and FPdfFileName is assigned; only then does
    // a missing document raise NotFound.
    const bool found = m_data.open(invId, m_workstation);

    const QString pdfFolder = QDir(FRootPath).filePath(QStringLiteral("Pdf"));
    MakeFolder(pdfFolder);
    // The series code is typed by the user: the name is made one plain file name.
    const QDateTime invDate = StoredDateTime(m_data.header(QStringLiteral("InvDate")));
    // Code "AB-12" dated 5 March 2024 gives "AB-12_05-03-2024.pdf". PrintCopy relies on the
    // four-character ending when it builds the names of exported copies.
    FPdfFileName = QDir(pdfFolder).filePath(SafeFileName(m_data.headerText(QStringLiteral("InvCode")) + QLatin1Char('_')
                                                         + invDate.toString(QStringLiteral("dd-MM-yyyy"))
                                                         + QStringLiteral(".pdf")));
    if (!found)
        throw Error(NotFound.arg(invId));
    PrintRoute(invId, rePrint);
    // Runs after every copy and the second form have been handed over, since finish() closes the
    // whole print and not a single copy.
    PrintOnChosenPrinter();
}

// Sets formName, FPrinter and FCopies, which the routes below read, so a route must not be called
// before this has chosen them. A signed document follows DriverB; any other goes to PrintUnsigned.
void TPrintInvDM::PrintRoute(int invId, bool rePrint)
{
    FFormId = m_data.header(QStringLiteral("SrPrintForm"));

    if (m_data.headerFlag(QStringLiteral("InvSigned"))) {
        FPrinter = m_data.parameterText(QStringLiteral("Printer"));
        FCopies = 1;
        switch (m_data.parameterInt(QStringLiteral("DriverB"))) {
        case 0:
            formName = kFormDriverA;
            // Mail mode is switched off here because PrintCopy would otherwise queue copy 1
            // instead of printing it. FCopies is 1 on this branch, so the loop makes one pass.
            FSendEmail = false;
            for (FCopyNum = 1; FCopyNum <= FCopies; ++FCopyNum)
                PrintCopy();
            if (m_data.headerFlag(QStringLiteral("UseSndForm")))
                PrintSecondForm();
            break;
        case 1: formName = kFormTypeA; PrintTypeA(TMarkDevice::AfpSbox); break;
        case 3: formName = kFormTypeA; PrintTypeA(TMarkDevice::Samtec); break;
        case 4: formName = kFormTypeA; PrintTypeA(TMarkDevice::Carat); break;
        case 5: formName = kFormTypeA; PrintTypeA(TMarkDevice::Algobox); break;
        case 6: formName = kFormTypeA; PrintTypeA(TMarkDevice::Synthex); break;
        case 2:
            formName = kFormTypeB;
            if (rePrint)
                ReprintDriverB(invId);
            else
                PrintDriverB(invId, rePrint);
            break;
        case 7:
            formName = kFormDriverA;
            PrintForCashRegister();
            break;
        default:
            break; // no device of ours: nothing is printed
        }
        // Returning before m_unsignedPrinter is created is what makes Print send signed documents
        // straight to the named printer.
        return;
    }
    // No printer set means the system's default one.
    FPrinter = m_data.parameterText(QStringLiteral("PrinterNoSig"));
    // Must exist before PrintUnsigned runs, because Print looks at it to decide where a report
    // goes.
    m_unsignedPrinter.emplace(m_output, FPrinter);
    FCopies = m_data.parameterInt(QStringLiteral("PrintCopiesNoSig"));
    formName = kFormDriverA;
    PrintUnsigned();
}

// Clears the modes the caller had switched on, so the next document does not inherit e-mail or PDF
// output. The results (FPrinted, FMailSended, m_mailQueued, FPdfFileName) are left alone and can
// still be read afterwards.
void TPrintInvDM::EndPrintInvoice()
{
    m_data.close();
    m_template = ReportTemplate{};
    FPrintPreview = false;
    FSendEmail = false;
    FExportPDF = false;
    m_format = ReportFormat{};
}

void TPrintInvDM::PrintUnsigned()
{
    const QVariant programType = m_data.parameter(QStringLiteral("ProgramType"));
    // The null test comes first because a null setting converts to 0 and would pass for program
    // type 0.
    const bool edition = !programType.isNull() && (programType.toInt() == 0 || programType.toInt() == 1);
    static const QStringList passOnce = QStringList{kDoctorsForm} + kTwoCopyForms;
    // With a copy count of zero the body never runs, so no mail or PDF is made either. After a
    // newly queued mail the loop goes on, and copies 2 and up are printed on paper.
    for (FCopyNum = 1; FCopyNum <= FCopies; ++FCopyNum) {
        FFormId = m_data.header(QStringLiteral("SrPrintForm"));
        const QString srFileName = m_data.formFileName(FFormId);
        // A two-copy form's first pass has produced every copy.
        if (edition && FCopyNum > 1 && !FSendEmail && passOnce.contains(srFileName))
            break;
        PrintCopy();
        // A mail queued before, or one that could not be queued: no copy follows on paper.
        if (FMailSended || m_mailQueued.outcome == TMailQueued::NoRecipient)
            break;
    }
    if (m_data.headerFlag(QStringLiteral("UseSndForm")) && !m_data.header(QStringLiteral("SndPrintForm")).isNull())
        PrintSecondForm();
}

// The name is built from up to three parts: PrintForm "A4P", series form "_frm1HLA5" and formName
// "_drA.xml" give "A4P_frm1HLA5_drA.xml". Without UseSrForm the middle part is dropped. Loading
// replaces m_template, so every adjustment must come after this call.
void TPrintInvDM::LoadTemplate(bool standardRoute, const QVariant& formId)
{
    const QString reports = QDir(FRootPath).filePath(QStringLiteral("Reports"));
    const QString printForm = m_data.parameterText(QStringLiteral("PrintForm"));
    // Reset on each load, since the flag would otherwise survive from a template loaded earlier in
    // the same print.
    m_format.english = false;
    if (m_data.headerFlag(QStringLiteral("UseSrForm"))) {
        const QString srFileName = m_data.formFileName(formId);
        if (standardRoute)
            m_data.LoadFormHeaderCsv(reports, srFileName);
        m_template = ReportTemplates::load(printForm + srFileName + formName, reports);
        // A form such as "_sengfrm1HLA5" is English by its first five characters; UseMtrlDesc2
        // turns English on for other series forms too. SetFooterNote reads this flag, so it has to
        // run after the load.
        m_format.english = sameText(srFileName.left(5), QStringLiteral("_seng"))
                           || m_data.headerFlag(QStringLiteral("UseMtrlDesc2"));
    } else {
        m_template = ReportTemplates::load(printForm + formName, reports);
    }
}

void TPrintInvDM::SetFooterNote()
{
    const QString printForm = m_data.parameterText(QStringLiteral("PrintForm"));
    // Only these two layouts get the footer rebound; other templates keep the binding stored in
    // them.
    if (!sameText(printForm, QStringLiteral("A4P")) && !sameText(printForm, QStringLiteral("A4L")))
        return;
    if (ReportObject* o = m_template.findObject(QStringLiteral("FooterNote")))
        o->bindField(QStringLiteral("AppParameters"),
                     m_format.english ? QStringLiteral("FooterMessageEng") : QStringLiteral("FooterMessage"));
}

// The logo is pointed at its file even when it is to be hidden, so PrintDriverB can show it later
// on the same template.
void TPrintInvDM::SetLogo(bool visible)
{
    if (ReportObject* o = PointLogo(m_template, m_data.parameterText(QStringLiteral("LogoPath")), FRootPath))
        o->hidden = !visible;
}

void TPrintInvDM::SetBalanceMemos()
{
    const bool show = m_data.parameterFlag(QStringLiteral("PrintCustBalance"));
    for (const char* name : {"GetBalancePrevBalance", "GetBalanceTotBalance"})
        if (ReportObject* o = m_template.findObject(QString::fromLatin1(name)))
            o->hidden = !show;
}

// A template without the named object is left unchanged and no error is raised, so one caller can
// serve templates that differ in their objects.
void TPrintInvDM::SetText(const char* object, const QString& text)
{
    if (ReportObject* o = m_template.findObject(QString::fromLatin1(object)))
        o->setLiteralText(text);
}

void TPrintInvDM::ApplyHotelRollMargin(const QString& srFileName)
{
    if (sameText(srFileName, kHotelRoll))
        m_template.page.left = 0;
}

// Takes the template, data and format as they stand at this moment. Changes made later need
// another call, as in PrintDriverB, which prepares the same template twice. The document code set
// as the report's name also becomes the print job's name and goes into the PDF's information.
PreparedReport TPrintInvDM::Prepare()
{
    m_data.data().setVariable(QStringLiteral("prnInvTime"), m_data.parameterFlag(QStringLiteral("PrintInvTime")) ? 1 : 0);
    PreparedReport report = PrepareReport(m_template, m_data.data(), m_format);
    report.name = m_data.headerText(QStringLiteral("InvCode"));
    return report;
}

void TPrintInvDM::Print(const PreparedReport& report, const QString& printer, int copies, bool twoPerSheet)
{
    // An unsigned document goes where the workstation's printer choice sends
    // it (asked once per print, see TWorkstationPrinter). A signed document's
    // printer is its device's and is never replaced.
    if (m_unsignedPrinter) {
        // A false result leaves FPrinted as it was, so an earlier copy that did print is not
        // forgotten.
        if (m_unsignedPrinter->print(report, copies, twoPerSheet))
            FPrinted = true;
        return;
    }
    m_output.print(report, PrintJob{printer, copies, twoPerSheet, report.name});
    FPrinted = true;
}

void TPrintInvDM::PrintOnChosenPrinter()
{
    // On the signed routes m_unsignedPrinter is empty and this does nothing; FPrinted then rests
    // on what Print set.
    if (m_unsignedPrinter && m_unsignedPrinter->finish())
        FPrinted = true;
}

void TPrintInvDM::WritePdf(const PreparedReport& report, const QString& fileName)
{
    WriteReportPdf(report, fileName, PdfInfo{report.name, QStringLiteral("Quorvantela"), QStringLiteral("Quorvantela"),
                                             QStringLiteral("Παραστατικό")});
}

// Tells PrintCopy to leave the CopyName text alone. Program type 1 knows only the doctors' form
// here, while every other type uses the list: "_apparA5" is true for type 0 and false for type 1.
bool TPrintInvDM::IsTwoCopyForm(const QString& srFileName) const
{
    const int programType = m_data.parameterInt(QStringLiteral("ProgramType"));
    if (programType == 1)
        return sameText(srFileName, kDoctorsForm);
    return containsText(kTwoCopyForms, srFileName);
}

// Produces the copy numbered FCopyNum, which the caller's loop must have set; the number decides
// the caption, the PDF's name and whether a mail is queued.
void TPrintInvDM::PrintCopy()
{
    LoadTemplate(true, m_data.header(QStringLiteral("SrPrintForm")));
    SetFooterNote();
    SetLogo(true);
    const QString srFileName = m_data.formFileName(FFormId);
    if (!m_data.headerFlag(QStringLiteral("InvSigned")) && !IsTwoCopyForm(srFileName))
        SetText("CopyName", CopyCaption(FCopyNum));
    SetBalanceMemos();
    const bool useSrForm = m_data.headerFlag(QStringLiteral("UseSrForm"));
    // Roll forms are recognised by "80mm" anywhere in the name and lose their left and top
    // margins; the right and bottom ones stay as the template has them.
    if (useSrForm && srFileName.contains(QLatin1String("80mm"))) {
        m_template.page.left = 0;
        m_template.page.top = 0;
    }
    // Two copies on one A4 sheet for the A5 forms that carry them.
    const int programType = m_data.parameterInt(QStringLiteral("ProgramType"));
    // Mail mode turns pairing off, so the attached PDF holds the document once. Otherwise type 0
    // with "_apparA5" gives copies = 2 on one sheet, and type 1 does the same with "_dctrsA5_vat".
    const bool twoPerSheet =
        !FSendEmail && ((programType == 1 && (sameText(srFileName, kDoctorsForm) || sameText(srFileName, kDoctorsVatForm)))
                        || (programType == 0 && containsText(kTwoCopyForms, srFileName)));
    const int copies = twoPerSheet ? 2 : 1;
    const PreparedReport report = Prepare();

    // The order of the tests is the priority: preview wins over PDF export, export over mail, and
    // mail over paper. A preview leaves FPrinted false.
    if (FPrintPreview) {
        m_output.preview(twoPerSheet ? TwoPerSheet(report, copies) : report, report.name);
    } else if (FExportPDF) {
        QString file = FPdfFileName;
        // Cuts ".pdf" off so the copy number can go before it: "AB-12_05-03-2024.pdf" becomes
        // "AB-12_05-03-2024_copy1.pdf". Only the local string changes; FPdfFileName keeps the
        // plain name.
        file.chop(4);
        WritePdf(twoPerSheet ? TwoPerSheet(report, copies) : report, file + QStringLiteral("_copy%1.pdf").arg(FCopyNum));
        FPrinted = true;
    } else if (FSendEmail && FCopyNum == 1) {
        QueueEmail(report);
    } else {
        Print(report, FPrinter, copies, twoPerSheet);
    }
}

// Repeats the naming rule of LoadTemplate with the second form's id, and keeps the formName of the
// route that called it. The copies are asked for in one job of FCopies, not in a loop, and no copy
// caption is set.
void TPrintInvDM::PrintSecondForm()
{
    const QVariant sndForm = m_data.header(QStringLiteral("SndPrintForm"));
    const QString reports = QDir(FRootPath).filePath(QStringLiteral("Reports"));
    const QString printForm = m_data.parameterText(QStringLiteral("PrintForm"));
    m_format.english = false;
    QString srFileName;
    if (m_data.headerFlag(QStringLiteral("UseSndForm"))) {
        srFileName = m_data.formFileName(sndForm);
        m_template = ReportTemplates::load(printForm + srFileName + formName, reports);
        m_format.english = (!srFileName.isEmpty() && sameText(srFileName.left(5), QStringLiteral("_seng")))
                           || m_data.headerFlag(QStringLiteral("UseMtrlDesc2"));
    } else {
        m_template = ReportTemplates::load(printForm + formName, reports);
    }
    SetFooterNote();
    SetLogo(true);
    SetBalanceMemos();
    // srFileName is still empty when no second form is in use, so the margin then stays as loaded.
    ApplyHotelRollMargin(srFileName);
    Print(Prepare(), FPrinter, FCopies);
}

void TPrintInvDM::PrintForCashRegister()
{
    LoadTemplate(false, m_data.header(QStringLiteral("SrPrintForm")));
    SetFooterNote();
    SetLogo(true);
    SetBalanceMemos();
    // The QR object is rebound to the link stored with the cash register's data, whatever field
    // the template names.
    if (ReportObject* qr = m_template.findObject(QStringLiteral("qrCodeUrl")))
        qr->bindField(QStringLiteral("InvoiceHeader"), QStringLiteral("Cashier_qrCodeUrl"));
    ApplyHotelRollMargin(m_data.formFileName(m_data.header(QStringLiteral("SrPrintForm"))));
    const PreparedReport report = Prepare();
    if (FPrintPreview)
        m_output.preview(report, report.name);
    else
        Print(report, FPrinter, FCopies);
}

// Collects the plain values BuildSignatureMarks needs, so that function gets no access to the data
// sets or the database. It reads the open document and must run before EndPrintInvoice closes it.
TMarkDocument TPrintInvDM::MarkDocument() const
{
    TMarkDocument d;
    d.issuerAfm = m_data.company(QStringLiteral("AFM")).toString();
    d.vatNum = m_data.headerText(QStringLiteral("VatNum"));
    d.cardNum = m_data.headerText(QStringLiteral("RcptCardNum"));
    d.gsisSeriesCode = m_data.header(QStringLiteral("GsisSeriesCode"));
    d.exemptionNum = m_data.headerText(QStringLiteral("MyData_vatExemptionCategoryNum"));
    d.invDate = StoredDateTime(m_data.header(QStringLiteral("InvDate")));
    d.invStTime = StoredDateTime(m_data.header(QStringLiteral("InvStTime")));
    d.seriesSr = m_data.headerText(QStringLiteral("SeriesSr"));
    d.invNum = m_data.headerInt(QStringLiteral("InvNum"));
    d.srSaleMv = m_data.headerInt(QStringLiteral("SrSaleMv"));
    d.srValMv = m_data.headerInt(QStringLiteral("SrValMv"));
    d.lowVat = m_data.headerInt(QStringLiteral("LowVat"));
    d.totAmount = m_data.header(QStringLiteral("TotAmount")).toDouble();
    d.email = m_data.headerText(QStringLiteral("Email"));
    d.emailMode = FSendEmail;
    const ReportDataSet& vat = m_data.set("InvoiceVatAnal");
    for (int r = 0; r < vat.rowCount(); ++r)
        d.vat.push_back({vat.value(r, QStringLiteral("VatCat")).toInt(), vat.value(r, QStringLiteral("Amount")).toDouble(),
                         vat.value(r, QStringLiteral("VatAmount")).toDouble()});
    const ReportDataSet& charges = m_data.set("InvExpensesAnal");
    for (int r = 0; r < charges.rowCount(); ++r)
        d.charges.push_back({charges.value(r, QStringLiteral("ExpType")).toInt(),
                             charges.value(r, QStringLiteral("ExpVal")).toDouble()});
    // A cancellation also carries the series and number of the document that InvIDS names. If that
    // document is not flagged IsCancel, or its series has no GSISSERIES row, the query is empty
    // and d.cancelled is not filled.
    if (d.srSaleMv == SaleKind::Cancellation) {
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT g.GsisSeriesCode, i.InvNum, s.SeriesSr FROM GSISSERIES g "
                                               "INNER JOIN SERIES s ON g.GsisSeriesID = s.GsisSeriesID "
                                               "INNER JOIN INVOICES i ON s.SeriesID = i.SeriesID "
                                               "WHERE i.InvID = ? AND i.IsCancel = 1"),
                                {m_data.header(QStringLiteral("InvIDS"))});
        if (q.next())
            d.cancelled = TMarkDocument::Cancelled{q.value(0), q.value(1).toInt(), q.value(2)};
    }
    return d;
}

// The marks travel inside the printed page: they are written into the cmdline object before
// Prepare and go out with the single copy. Nothing is read back or stored, unlike in PrintDriverB.
void TPrintInvDM::PrintTypeA(TMarkDevice device)
{
    if (FPrintPreview)
        throw Error(NoPreviewOfSigned);
    LoadTemplate(false, m_data.header(QStringLiteral("SrPrintForm")));
    SetFooterNote();
    SetLogo(true);
    SetBalanceMemos();
    if (device != TMarkDevice::AfpSbox)
        SetText("Lektiko", QStringLiteral("ΠΑΗΠΣ:"));
    SetText("cmdline", BuildSignatureMarks(device, MarkDocument()));
    ApplyHotelRollMargin(m_data.formFileName(m_data.header(QStringLiteral("SrPrintForm"))));
    Print(Prepare(), m_data.parameterText(QStringLiteral("Printer")), 1);
}

QString TPrintInvDM::ExchangeFolder() const
{
    return QDir(FSystemDrive).filePath(QStringLiteral("SBOX/EXEC"));
}

// The caller owns waitedMs, so several waits can share one limit. With untilPresent the file must
// exist and be free; without it a missing file also counts as done, which suits waiting for a
// release.
void TPrintInvDM::WaitForCapture(const QString& file, int& waitedMs, bool untilPresent)
{
    // The device driver writes the captured print; it is ready once it exists
    // and no process holds it. Every wait ends at the limit with the print
    // error, so that a silent device never hangs the program.
    for (;;) {
        const bool present = QFile::exists(file);
        const bool busy = present && IsFileInUse(file);
        if (untilPresent ? (present && !busy) : !busy)
            return;
        // Tested after the file check, so a file that becomes ready during the last sleep is still
        // accepted. From zero, the limit of 15000 ms allows 300 sleeps of 50 ms.
        if (waitedMs >= kCaptureWaitMs)
            throw Error(PrintFailed);
        Clock::current().sleepMs(50);
        waitedMs += 50;
    }
}

// Each copy is printed twice: first to the device's printer, whose output is captured and signed,
// then to PrinterNoSig with the signature on it. Both printings use the same loaded template, so
// caption and balance settings carry over.
void TPrintInvDM::PrintDriverB(int invId, bool rePrint)
{
    if (FPrintPreview)
        throw Error(NoPreviewOfSigned);
    if (!m_data.headerFlag(QStringLiteral("InvSigned")))
        return;
    // A document that already has stored signatures is not signed again; its copies come from
    // ReprintDriverB.
    if (m_data.set("InvSignatures").rowCount() > 0 || rePrint)
        return;
    if (!m_device)
        throw Error(NoSignatureDevice);
    signSbox.clear();
    const QString folder = ExchangeFolder();
    const QString resultFile = QDir(folder).filePath(QStringLiteral("result.txt"));
    const QString capture = QDir(folder).filePath(QStringLiteral("copyinv.txt"));
    const QString srFileName = m_data.formFileName(m_data.header(QStringLiteral("SrPrintForm")));
    const int copies = m_data.parameterInt(QStringLiteral("PrintCopies"));
    int waited = 0; // over all copies of the document
    for (int i = 1; i <= copies; ++i) {
        LoadTemplate(false, m_data.header(QStringLiteral("SrPrintForm")));
        SetFooterNote();
        SetText("CopyName", CopyCaption(i));
        // The logo is hidden only for the page that is captured for signing; it comes back before
        // the final printing.
        SetLogo(false);
        SetBalanceMemos();
        ApplyHotelRollMargin(srFileName);
        const PreparedReport unsignedCopy = Prepare();

        // Status is asked before each copy, not once, so a device that becomes ready later still
        // serves the remaining copies.
        signSbox = m_device->SboxExecute(TSignatureDevice::Command::Status, QString(), false, resultFile);
        if (!DeviceReady(signSbox))
            continue; // the device is not ready: this copy is skipped
        Print(unsignedCopy, m_data.parameterText(QStringLiteral("Printer")), 1);
        // Signing must wait for this: the Sign command reads the captured file, which the driver
        // may still be writing.
        WaitForCapture(capture, waited, true);
        signSbox = m_device->SboxExecute(TSignatureDevice::Command::Sign, capture, false, resultFile);
        const QString signature = signSbox.value(QStringLiteral("SlipSignature"));
        // Outside any transaction: the copies signed before a failure stay stored.
        m_db.exec(QStringLiteral("INSERT INTO INVSIGNATURES (InvID, Signature, CopyNum) VALUES (?, ?, ?)"),
                  {invId, signature, i});

        // The template is not reloaded, so this second Prepare yields the same page plus signature
        // and logo.
        SetText("digiSign", signature);
        SetLogo(true);
        Print(Prepare(), m_data.parameterText(QStringLiteral("PrinterNoSig")), 1);
        // A fresh counter gives the release its own full limit instead of using up what is left
        // for the captures.
        int released = 0;
        WaitForCapture(capture, released, false);
        // Without this the next copy's wait would find the old capture at once and sign the
        // previous copy's text.
        QFile::remove(capture);
    }
    signSbox.clear();
}

// Prints from the stored signatures and does not touch the device. Only when none are stored does
// it hand over to PrintDriverB, passing false because true would make that method return at once.
void TPrintInvDM::ReprintDriverB(int invId)
{
    if (!m_data.headerFlag(QStringLiteral("InvSigned")))
        return;
    const ReportDataSet& stored = m_data.set("InvSignatures");
    if (stored.rowCount() == 0) {
        PrintDriverB(invId, false);
        return;
    }
    if (FPrintPreview)
        throw Error(NoPreviewOfSigned);
    const QString srFileName = m_data.formFileName(m_data.header(QStringLiteral("SrPrintForm")));
    // One page is printed per stored row, under the row's own CopyNum. If rows exist for copies 1
    // and 3, those two come out, whatever PrintCopies says now.
    for (int r = 0; r < stored.rowCount(); ++r) {
        LoadTemplate(false, m_data.header(QStringLiteral("SrPrintForm")));
        SetFooterNote();
        SetText("CopyName", CopyCaption(stored.value(r, QStringLiteral("CopyNum")).toInt()));
        SetLogo(true);
        SetBalanceMemos();
        SetText("digiSign", stored.value(r, QStringLiteral("Signature")).toString());
        ApplyHotelRollMargin(srFileName);
        Print(Prepare(), m_data.parameterText(QStringLiteral("PrinterNoSig")), 1);
    }
}

// Looks in the queue first, then makes the PDF, then adds the row, so a row is not added before
// its attachment has been written. The mail carries only the file's name, without the folder.
void TPrintInvDM::QueueEmail(const PreparedReport& report, const QString& aTxt, const QString& bTxt)
{
    const TMailToQueue mail{m_data.header(QStringLiteral("InvID")).toInt(),
                            m_data.header(QStringLiteral("CustID")).toInt(),
                            m_data.headerText(QStringLiteral("CustName")),
                            m_data.headerText(QStringLiteral("Email")),
                            QFileInfo(FPdfFileName).fileName(),
                            aTxt,
                            bTxt};
    TMailQueue queue(m_db);
    m_mailQueued = queue.look(mail);
    if (m_mailQueued.queuedBefore()) {
        // Nothing is made again; the copies stop here.
        FMailSended = true;
        return;
    }
    WritePdf(report, FPdfFileName);
    // The PDF is made; a mail that could not go is not queued.
    if (m_mailQueued.outcome == TMailQueued::NoRecipient)
        return;
    m_mailQueued = queue.queue(mail, m_mailQueued);
    // Stays false for a newly queued mail, which shows in FPrinted instead; PrintUnsigned stops
    // its copies on this flag.
    FMailSended = m_mailQueued.queuedBefore();
    FPrinted = m_mailQueued.queued();
}

} // namespace qv
