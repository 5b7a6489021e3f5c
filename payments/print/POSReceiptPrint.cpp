/*
 * Builds the receipt of a saved card payment by reading the payment and its related rows, loading
 * the template named by its series, and filling named data sets and variables for it. Prepare does
 * all of this and refuses a payment it cannot print by throwing. Printing and PDF writing both go
 * through it and differ only in where the prepared report is sent. This class keeps no report
 * between calls, so each output is prepared anew from the run it is given.
 */
#include "payments/print/POSReceiptPrint.h"

#include "payments/PosReceiptDocument.h"
#include "printing/PrintedAddress.h"
#include "printing/ReportDataSql.h"
#include "printing/ReportLayout.h"
#include "printing/ReportPainter.h"
#include "printing/ReportTemplates.h"
#include "printing/WorkstationPrinter.h"
#include "shell/core/AppHome.h"
#include "shell/core/Errors.h"
#include "shell/core/PrivateFiles.h"
#include "shell/db/Database.h"

#include <QDir>
#include <QSqlField>
#include <QSqlRecord>

namespace qv {

namespace {

// A data set of one row holding every column of a database row.
ReportDataSet RowDataSet(const QString& name, const DbRow& row)
{
    QStringList fields;
    QVariantList values;
    const QSqlRecord& record = row.record();
    for (int i = 0; i < record.count(); ++i) {
        fields << record.fieldName(i);
        values << record.value(i);
    }
    ReportDataSet set(name, fields);
    // The field names come from the record whether or not a row was found. A missing row therefore
    // gives a set without rows, not a row of nulls.
    if (row.found())
        set.addRow(values);
    return set;
}

ReportDataSet PaymentDataSet(const TPOSPaymentView& v)
{
    const TPOSPayment& p = v.payment;
    ReportDataSet set(QStringLiteral("NewPOSPayment"),
                      {"POSPmntID", "POSPmntNum", "POSPmntDate", "POSPmntAmount", "RcptCode", "POSSeriesCode",
                       "POSSeriesName", "POSPrintName", "PaymentType", "Remarks", "Comments", "MyData_invoiceUid",
                       "MyData_invoiceMark", "MyData_authenticationCode", "MyData_qrCodeUrl", "ExternalSystemId",
                       "POSTempUid", "IsPrepayment", "POSSrValMv"});
    // The values match the field names above by position only, so a column added to one list needs
    // its value at the same place in the other. A missing number or mark goes in as a null
    // QVariant, and a present mark goes in as text.
    set.addRow({p.POSPmntID, p.POSPmntNum ? QVariant(*p.POSPmntNum) : QVariant(), p.POSPmntDate, p.POSPmntAmount,
                v.RcptCode, v.POSSeriesCode, v.POSSeriesName, v.POSPrintName, p.PaymentType, p.Remarks, p.Comments,
                p.MyData_invoiceUid, p.MyData_invoiceMark ? QVariant(QString::number(*p.MyData_invoiceMark)) : QVariant(),
                p.MyData_authenticationCode, p.MyData_qrCodeUrl, p.ExternalSystemId, p.POSTempUid, p.IsPrepayment,
                v.POSSrValMv});
    return set;
}

ReportDataSet PosDataSet(const TXtraPOSFields& x)
{
    ReportDataSet set(QStringLiteral("XtraPOSFields"),
                      {"Signature", "nspCode", "TransactionId", "POSTerminalId", "TipAmount", "ProviderId"});
    set.addRow({x.Signature, x.nspCode, x.TransactionId, x.POSTerminalId, x.TipAmount,
                x.ProviderId ? QVariant(*x.ProviderId) : QVariant()});
    return set;
}

} // namespace

// A payment without a number is named with 0, so the name starts "apodeixi_0_", while number 57
// gives "apodeixi_57_" and then the date. The dashes in the date matter because WriteEmailPdf uses
// this as a file name, where slashes would be taken for folders.
QString TPOSReceiptPrint::ProposedPdfName(const TPOSPayment& payment)
{
    return QStringLiteral("apodeixi_%1_%2")
        .arg(payment.POSPmntNum.value_or(0))
        .arg(payment.POSPmntDate.date().toString(QStringLiteral("dd-MM-yyyy")));
}

PreparedReport TPOSReceiptPrint::Prepare(TPOSPaymentRun& run)
{
    const int id = run.Payment().POSPmntID;
    // An id of zero or less counts as not saved and is refused before the database is asked for
    // anything.
    if (id <= 0)
        throw Error(NotSaved);
    if (!run.Data().ReadPayment(id))
        throw Error(NothingToPrint);
    // Only a paid payment has a receipt: the sources refuse one without terminal data.
    const TReceiptSources s = ReadReceiptSources(m_db, run.Data(), id);
    const std::optional<TPOSSeriesRow> series = run.CurrentSeries();
    // The series gives only the base name: a POSPrintForm of "Card" loads "Card.xml".
    ReportTemplate layout = ReportTemplates::load((series ? series->POSPrintForm : QString()) + QStringLiteral(".xml"));
    PointLogo(layout, m_logoPath, AppHome::path());

    ReportData data;
    // data.add hands back the set it has just stored, and the street numbers are worked into that
    // stored set. The company's columns are named in capitals and the customer's in mixed case, so
    // each call passes its own names.
    PrintStreetsWithNumbers(data.add(RowDataSet(QStringLiteral("MCCompany"), s.company)), QStringLiteral("ADDRESS"),
                            QStringLiteral("STREETNUMBER"));
    data.add(PaymentDataSet(s.view));
    PrintStreetsWithNumbers(data.add(RowDataSet(QStringLiteral("Customer"), s.customer)), QStringLiteral("Address"),
                            QStringLiteral("StreetNumber"));
    // The join yields a row only for an active company that submits through a provider. For any
    // other company the Provider set has no row.
    data.add(ReportDataSetFromQuery(
        QStringLiteral("Provider"), {QStringLiteral("ProviderName"), QStringLiteral("ProviderWebsite")},
        m_db.exec(QStringLiteral("SELECT p.ProviderName, p.ProviderWebsite FROM COMPANY c "
                                 "JOIN E_PROVIDERS p ON p.ProviderId = c.ProviderId "
                                 "WHERE c.ISACTIVE = 1 AND c.MyData_paroxosSubmit = 1"))));
    data.add(PosDataSet(s.pos));
    const TPOSPaymentBalance balance = run.CalcBalance();
    data.setVariable(QStringLiteral("prnprevBalance"), balance.prev);
    data.setVariable(QStringLiteral("prnnewBalance"), balance.next);
    return PrepareReport(layout, data, ReportFormat{});
}

bool TPOSReceiptPrint::Print(TPOSPaymentRun& run, ReportOutput& output)
{
    PreparedReport report = Prepare(run);
    // The name is put on the prepared report before the report is handed to the printer, so this
    // report cannot be const as the one in WritePdf is.
    report.name = ProposedPdfName(run.Payment());
    return TWorkstationPrinter::printOne(output, m_printer, report);
}

void TPOSReceiptPrint::WritePdf(TPOSPaymentRun& run, const QString& fileName)
{
    const PreparedReport report = Prepare(run);
    WriteReportPdf(report, fileName, PdfInfo{ProposedPdfName(run.Payment())});
}

QString TPOSReceiptPrint::WriteEmailPdf(TPOSPaymentRun& run)
{
    const QString folder = QDir(AppHome::path()).filePath(QStringLiteral("Pdf/apodeixeis"));
    // The folder has to exist before the PDF is written into it. The same payment gives the same
    // path each time, and a refusal thrown by Prepare leaves this method before a path is
    // returned.
    MakeFolder(folder);
    const QString file = QDir(folder).filePath(ProposedPdfName(run.Payment()) + QStringLiteral(".pdf"));
    WritePdf(run, file);
    return file;
}

} // namespace qv
