#pragma once

#include "printing/PreparedReport.h"
#include "printing/ReportOutput.h"
#include "purchases/Postings.h"

namespace qv::purchases {

// The receipt of a hand-entered ledger movement: the workstation's receipt
// template (Reports/<CreditPrintForm>.xml) filled from the company
// ("MCCompany"), the movement ("NewCredit") and its counterparty
// ("Customer"), with the balances and the entry type's name as variables.
class TReceiptPrint {
public:
    TReceiptPrint(Database& db, TReceiptSettings settings) : m_db(db), m_settings(std::move(settings)) {}

    // Refuses what cannot be printed (see TNewCreditDM::checkPrintable) and
    // recomputes the balances first.
    PreparedReport Prepare(TNewCreditDM& entry);
    // Prints the receipt on the workstation's printer (TWorkstationPrinter);
    // true when it was printed.
    bool Print(TNewCreditDM& entry, ReportOutput& output);
    // Writes the receipt to a PDF file.
    void WritePdf(TNewCreditDM& entry, const QString& fileName);
    // The file an e-mail sends: <home>/Pdf/apodeixeis/<proposed name>.pdf, written.
    QString WriteEmailPdf(TNewCreditDM& entry);

private:
    Database& m_db;
    TReceiptSettings m_settings;
};

} // namespace qv::purchases
