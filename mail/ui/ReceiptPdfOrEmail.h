#pragma once

#include "shell/ui/ReceiptToolBar.h"

#include <QString>
#include <functional>

class QWidget;

namespace qv {

class Database;
class TfrSendEmail;

// How a receipt's window writes its receipt, for "Εκτύπωση σε Pdf" and
// "Αποστολή με Email".
struct TReceiptPdfSteps {
    // The receipt's PDF for an e-mail; answers its file.
    std::function<QString()> writeEmailPdf;
    // Raises what refuses the print (before the file dialog shows); answers
    // the file name proposed, without ".pdf".
    std::function<QString()> prepare;
    std::function<void(const QString& path)> writePdf;
    ReceiptPdfChooser chooser;
};

// "Εκτύπωση σε Pdf" and "Αποστολή με Email" of a receipt's window, the same
// for every kind of receipt; what they raise shows in the error box.
class TReceiptPdfOrEmail {
public:
    // The receipt to a file the user picks (nothing is written when the dialog
    // is cancelled); once the window has sent to e-mail, the PDF for the e-mail.
    void toPdf(QWidget* window, const TReceiptPdfSteps& steps);
    // The PDF for the e-mail, then the e-mail window with it for the customer,
    // run by runMail.
    void toEmail(QWidget* window, const TReceiptPdfSteps& steps, Database& db, const std::function<int()>& customer,
                 const std::function<void(TfrSendEmail&)>& runMail);
    QString emailPdfFileName() const { return m_emailPdf; }

private:
    bool m_emailMode = false;
    QString m_emailPdf;
};

} // namespace qv
