#pragma once

#include <QString>

namespace qv {

// What the document editor asks of the printing of a stored document (the
// print module implements it; tests record the calls). Per document: set the
// PDF switch when wanted, PrintInvoice, read the PDF's name and whether the
// document came out, then EndPrintInvoice, also when PrintInvoice raised.
class IInvoicePrinter {
public:
    virtual ~IInvoicePrinter() = default;
    virtual void PrintInvoice(int invId, bool rePrint, bool printPreview) = 0;
    virtual void EndPrintInvoice() = 0;
    virtual void setExportPDF(bool on) = 0;
    virtual const QString& pPdfFileName() const = 0;
    // The last PrintInvoice produced the document (paper, PDF or e-mail).
    virtual bool pPrinted() const = 0;
};

} // namespace qv
