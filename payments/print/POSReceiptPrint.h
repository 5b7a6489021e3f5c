#pragma once

#include "payments/POSPaymentRun.h"
#include "printing/PreparedReport.h"
#include "printing/ReportOutput.h"

namespace qv {

class Database;

// The receipt of a paid card payment: the series' template
// (Reports/<POSPrintForm>.xml) filled from the company ("MCCompany"), the
// payment with its series and registration ("NewPOSPayment"), its customer
// ("Customer"), the company's e-invoicing provider ("Provider") and the
// terminal data of the signed payment ("XtraPOSFields"), with the balances
// before and after it as the variables prnprevBalance and prnnewBalance; the
// logo is the workstation's unless the template holds its own.
class TPOSReceiptPrint {
public:
    // printer: the workstation's (APPLPARAMS.PrinterNoSig; none: the system's default).
    TPOSReceiptPrint(Database& db, QString logoPath, QString printer)
        : m_db(db), m_logoPath(std::move(logoPath)), m_printer(std::move(printer))
    {
    }

    // Refuses a payment that is not saved or not paid.
    PreparedReport Prepare(TPOSPaymentRun& run);
    // Prints the receipt on the workstation's printer (TWorkstationPrinter);
    // true when it was printed.
    bool Print(TPOSPaymentRun& run, ReportOutput& output);
    void WritePdf(TPOSPaymentRun& run, const QString& fileName);
    // The file an e-mail sends: <home>/Pdf/apodeixeis/<proposed name>.pdf, written.
    QString WriteEmailPdf(TPOSPaymentRun& run);
    // "apodeixi_<number>_<dd-MM-yyyy>", without the extension.
    static QString ProposedPdfName(const TPOSPayment& payment);

    static inline const QString NotSaved = QStringLiteral("Πρέπει να καταχωρηθεί η εγγραφή\r\n\r\nγια να γίνει εκτύπωση.");
    static inline const QString NothingToPrint = QStringLiteral("Δεν υπάρχει τίποτα για εκτύπωση.");

private:
    Database& m_db;
    QString m_logoPath;
    QString m_printer;
};

} // namespace qv
