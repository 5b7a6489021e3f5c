#pragma once

#include "documents/IInvoicePrinter.h"
#include "documents/SignatureMarks.h"
#include "documents/print/TPrintInvData.h"
#include "printing/ReportOutput.h"
#include "printing/ReportTemplate.h"
#include "printing/WorkstationPrinter.h"

#include <QString>
#include <optional>

namespace qv {

class Database;
class TSignatureDevice;

// Puts one stored sales document on paper, on the screen, into PDF files or
// into the e-mail queue, through the report template that its series and the
// workstation's settings choose. It reads the document and writes only the
// queue row (SENDMAIL) and the type-B device's signatures (INVSIGNATURES).
// Call order per document: set pSendEmail or pExportPDF when wanted,
// PrintInvoice, read pMailSended, pMailQueued or pPdfFileName, then
// EndPrintInvoice (also when PrintInvoice raised). E-mail mode queues the
// mail only when it can go (TMailQueue): for a customer without an address
// it makes the PDF, queues nothing and says so (pMailQueued).
class TPrintInvDM : public IInvoicePrinter {
public:
    TPrintInvDM(Database& db, TPrintWorkstation workstation, ReportOutput& output);

    // The program folder (the home) that holds Reports/ and Pdf/.
    void setRootPath(const QString& path) { FRootPath = path; }
    const QString& pRootPath() const { return FRootPath; }
    // The folder that holds the device exchange folders (SBOX/EXEC); the
    // home's devices/ folder unless set.
    void setSystemDrive(const QString& path) { FSystemDrive = path; }
    void setSignatureDevice(TSignatureDevice* device) { m_device = device; }

    void PrintInvoice(int invId, bool rePrint, bool printPreview) override;
    void EndPrintInvoice() override;

    bool pSendEmail() const { return FSendEmail; }
    void setSendEmail(bool on) override { FSendEmail = on; }
    bool pExportPDF() const { return FExportPDF; }
    void setExportPDF(bool on) override { FExportPDF = on; }
    bool pMailSended() const override { return FMailSended; }
    const TMailQueued& pMailQueued() const override { return m_mailQueued; }
    const QString& pPdfFileName() const override { return FPdfFileName; }
    // The last PrintInvoice put the document on paper, into a PDF file or into
    // the e-mail queue (a preview, a print the user gave up or a route that
    // prints nothing leave it false).
    bool pPrinted() const override { return FPrinted; }

    static QString CopyCaption(int copyNum);

    // The longest the type-B route waits for the device's captured print, in
    // 50 ms steps over all copies of a document.
    static constexpr int kCaptureWaitMs = 15000;

    // Texts.
    static inline const QString NotFound = QStringLiteral("Το τιμολόγιο %1 δεν βρέθηκε.");
    static inline const QString NoPreviewOfSigned =
        QStringLiteral("Δεν μπορείτε να κάνετε προεπισκόπηση\r\nσε θεωρημένες αποδείξεις.");
    static inline const QString PrintFailed =
        QStringLiteral("Παρουσιάστηκε λάθος κατά την εκτύπωση.\r\nΠαρακαλώ δώστε επανεκτύπωση του παραστατικού.");
    static inline const QString NoSignatureDevice =
        QStringLiteral("Δεν υπάρχει σύνδεση με τη συσκευή σήμανσης.");

private:
    // The routes.
    void PrintRoute(int invId, bool rePrint);
    void PrintOnChosenPrinter();
    void PrintUnsigned();
    void PrintCopy();
    void PrintSecondForm();
    void PrintTypeA(TMarkDevice device);
    void PrintDriverB(int invId, bool rePrint);
    void ReprintDriverB(int invId);
    void PrintForCashRegister();

    // Steps shared by the routes.
    void LoadTemplate(bool standardRoute, const QVariant& formId);
    void SetFooterNote();
    void SetLogo(bool visible);
    void SetBalanceMemos();
    void SetText(const char* object, const QString& text);
    void ApplyHotelRollMargin(const QString& srFileName);
    PreparedReport Prepare();
    void Print(const PreparedReport& report, const QString& printer, int copies, bool twoPerSheet = false);
    void WritePdf(const PreparedReport& report, const QString& fileName);
    void QueueEmail(const PreparedReport& report, const QString& aTxt = {}, const QString& bTxt = {});
    bool IsTwoCopyForm(const QString& srFileName) const;
    TMarkDocument MarkDocument() const;
    QString ExchangeFolder() const;
    void WaitForCapture(const QString& file, int& waitedMs, bool untilPresent);

    Database& m_db;
    TPrintWorkstation m_workstation;
    ReportOutput& m_output;
    TSignatureDevice* m_device = nullptr;
    TPrintInvData m_data;
    ReportTemplate m_template;
    ReportFormat m_format;

    QString FRootPath;
    QString FSystemDrive;
    QString FPdfFileName;
    QString formName;
    QString FPrinter;
    int FCopies = 0;
    int FCopyNum = 0;
    QVariant FFormId; // the series form looked up last (SrPrintForm)
    bool FPrintPreview = false;
    bool FExportPDF = false;
    bool FSendEmail = false;
    bool FMailSended = false;
    TMailQueued m_mailQueued;
    bool FPrinted = false;
    std::optional<TWorkstationPrinter> m_unsignedPrinter; // where this print's unsigned copies go
    QMap<QString, QString> signSbox;
};

} // namespace qv
