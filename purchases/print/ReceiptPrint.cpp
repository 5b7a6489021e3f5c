/*
 * Builds a ledger entry's receipt and sends it to a printer or a PDF file. Prepare() does the
 * shared work: it checks the entry, recomputes its balances, loads the template and gathers the
 * company, entry and customer data. Print() and WritePdf() each prepare the report afresh, and
 * WriteEmailPdf() goes through WritePdf(), so every output shows balances computed at that moment.
 */
#include "purchases/print/ReceiptPrint.h"

#include "printing/PrintedAddress.h"
#include "printing/ReportDataSql.h"
#include "printing/ReportLayout.h"
#include "printing/ReportPainter.h"
#include "printing/ReportTemplates.h"
#include "printing/WorkstationPrinter.h"
#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/Database.h"

#include <QDir>

namespace qv::purchases {

namespace {

// DOYNAME is no column of COMPANY: the query in Prepare() joins it from DOYDATA. A name added here
// must be one that query returns.
const QStringList CompanyFields = {QStringLiteral("NAME"),    QStringLiteral("TITLE"),   QStringLiteral("ACTIVITY"),
                                   QStringLiteral("AFM"),     QStringLiteral("DOYNAME"), QStringLiteral("ADDRESS"),
                                   QStringLiteral("CITY"),    QStringLiteral("ZIP"),     QStringLiteral("PHONE1"),
                                   QStringLiteral("EMAIL"),   QStringLiteral("STREETNUMBER")};
const QStringList CustomerFields = {QStringLiteral("CustID"),  QStringLiteral("CustName"), QStringLiteral("VatNum"),
                                    QStringLiteral("Address"), QStringLiteral("City"),     QStringLiteral("Zip"),
                                    QStringLiteral("Phone"),   QStringLiteral("Email"),    QStringLiteral("JobType"),
                                    QStringLiteral("DOYNAME"), QStringLiteral("StreetNumber")};

} // namespace

PreparedReport TReceiptPrint::Prepare(TNewCreditDM& entry)
{
    // Checked first, so an entry that is refused costs no template load or query.
    entry.checkPrintable();
    // Must come before prevBalance and newBalance are read below; it is also why the entry is
    // taken by non-const reference.
    entry.computeBalances();
    // PrintForm holds the name without its extension: "Receipt" loads "Receipt.xml".
    ReportTemplate layout = ReportTemplates::load(m_settings.PrintForm + QStringLiteral(".xml"));
    PointLogo(layout, m_settings.LogoPath, AppHome::path());

    ReportData data;
    // The LEFT JOIN keeps the company's row when its DOYDATA has no match. Each data set's
    // reference is used before the next add(), so none has to outlast a later one.
    ReportDataSet& company =
        data.add(ReportDataSetFromQuery(QStringLiteral("MCCompany"), CompanyFields,
                                        m_db.exec(QStringLiteral("SELECT c.*, d.DOYNAME FROM COMPANY c LEFT JOIN DOYDATA d "
                                                                 "ON c.DOYDATA = d.DOYDATA WHERE c.ISACTIVE = 1"))));
    PrintStreetsWithNumbers(company, QStringLiteral("ADDRESS"), QStringLiteral("STREETNUMBER"));
    const TTaking& t = entry.row();
    ReportDataSet& row = data.add(ReportDataSet(QStringLiteral("NewCredit"), TakingColumns().names()));
    // Names and values both come from TakingColumns(), which keeps them in step.
    row.addRow(TakingColumns().values(t));
    ReportDataSet& customer = data.add(
        ReportDataSetFromQuery(QStringLiteral("Customer"), CustomerFields,
                               m_db.exec(QStringLiteral("SELECT c.*, d.DOYNAME FROM CUSTOMERS c LEFT JOIN DOYDATA d "
                                                        "ON c.DOYDATA = d.DOYDATA WHERE c.CustID = ?"),
                                         {t.CustID})));
    PrintStreetsWithNumbers(customer, QStringLiteral("Address"), QStringLiteral("StreetNumber"));
    data.setVariable(QStringLiteral("prnprevBalance"), entry.prevBalance);
    data.setVariable(QStringLiteral("prnnewBalance"), entry.newBalance);
    data.setVariable(QStringLiteral("prncreditType"), entry.TypeName());
    return PrepareReport(layout, data, ReportFormat{});
}

bool TReceiptPrint::Print(TNewCreditDM& entry, ReportOutput& output)
{
    PreparedReport report = Prepare(entry);
    // Set after Prepare(), which returns a new report each time.
    report.name = entry.ProposedPdfName();
    return TWorkstationPrinter::printOne(output, m_settings.Printer, report);
}

void TReceiptPrint::WritePdf(TNewCreditDM& entry, const QString& fileName)
{
    const PreparedReport report = Prepare(entry);
    WriteReportPdf(report, fileName, PdfInfo{entry.ProposedPdfName()});
}

QString TReceiptPrint::WriteEmailPdf(TNewCreditDM& entry)
{
    const QString folder = QDir(AppHome::path()).filePath(QStringLiteral("Pdf/apodeixeis"));
    // The folder is made before WritePdf() needs it. The path depends on the proposed name alone,
    // so the same name gives the same file again.
    MakeFolder(folder);
    const QString file = QDir(folder).filePath(entry.ProposedPdfName() + QStringLiteral(".pdf"));
    WritePdf(entry, file);
    return file;
}

} // namespace qv::purchases
