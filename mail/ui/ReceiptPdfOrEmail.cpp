/*
 * Writes a receipt's PDF to a path the user picks, or hands it to an e-mail window. Both ways go
 * through toPdf: toEmail sets the mode flag, lets toPdf leave the file name in m_emailPdf, and
 * opens the mail window only when there is one.
 */
#include "mail/ui/ReceiptPdfOrEmail.h"

#include "mail/ui/TfrSendEmail.h"
#include "shell/core/Async.h"

#include <memory>

namespace qv {

void TReceiptPdfOrEmail::toPdf(QWidget* window, const TReceiptPdfSteps& steps)
{
    RunReportingErrors([&] {
        if (m_emailMode) {
            m_emailPdf = steps.writeEmailPdf();
            return;
        }
        const QString proposed = steps.prepare() + QStringLiteral(".pdf"); // the refusals come before the file dialog
        const QString path = AskReceiptPdfPath(window, proposed, steps.chooser);
        // A cancelled file dialog writes nothing.
        if (!path.isEmpty())
            steps.writePdf(path);
    });
}

void TReceiptPdfOrEmail::toEmail(QWidget* window, const TReceiptPdfSteps& steps, Database& db,
                                 const std::function<int()>& customer, const std::function<void(TfrSendEmail&)>& runMail)
{
    m_emailMode = true;
    // Errors in toPdf are reported there and do not reach this method, so an empty name is the
    // sign of failure. Without the clear, a failed write would mail the previous file.
    m_emailPdf.clear();
    toPdf(window, steps);
    if (m_emailPdf.isEmpty())
        return;
    RunReportingErrors([&] {
        std::unique_ptr<TfrSendEmail> mail = TfrSendEmail::forReceipt(db, customer(), m_emailPdf, window);
        runMail(*mail);
    });
}

} // namespace qv
