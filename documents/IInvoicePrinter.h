#pragma once

#include "mail/MailQueue.h"

#include <QString>

namespace qv {

// What the document editor asks of the printing of a stored document (the
// print module implements it; tests record the calls). Per document: set the
// PDF or e-mail switch when wanted, PrintInvoice, read the PDF's name, whether
// the document came out or whether the mail was queued before, then
// EndPrintInvoice, also when PrintInvoice raised.
class IInvoicePrinter {
public:
    virtual ~IInvoicePrinter() = default;
    virtual void PrintInvoice(int invId, bool rePrint, bool printPreview) = 0;
    virtual void EndPrintInvoice() = 0;
    virtual void setExportPDF(bool on) = 0;
    // E-mail mode: the first copy's PDF goes into the mail sender's queue (SENDMAIL).
    virtual void setSendEmail(bool on) = 0;
    // After an e-mail-mode print: the document was queued before, nothing new was queued.
    virtual bool pMailSended() const = 0;
    // After an e-mail-mode print: what became of its mail (queued, queued again,
    // queued before, or not queued for want of an address), and what to tell.
    virtual const TMailQueued& pMailQueued() const = 0;
    virtual const QString& pPdfFileName() const = 0;
    // The last PrintInvoice produced the document (paper, PDF or e-mail).
    virtual bool pPrinted() const = 0;
};

} // namespace qv
