/*
 * Mails a PDF that already exists, after letting the user change the recipient and add copies. The
 * two static factories are the way in: they check the file, and raise before a window is built.
 * m_receipt then settles what m_id means, a customer for a receipt or an invoice for a document,
 * and which mailer call SendClick makes. The dialog is accepted only when the mailer reports the
 * message as sent, so after a failure the typed addresses are still there.
 */
#include "mail/ui/TfrSendEmail.h"

#include "mail/Mailer.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/net/SmtpClient.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

std::unique_ptr<TfrSendEmail> TfrSendEmail::forDocument(Database& db, int invId, const QString& pdfFileName,
                                                        QWidget* parent)
{
    if (invId <= 0)
        throw Error(NoDocument);
    if (pdfFileName.trimmed().isEmpty())
        throw Error(NoPdfName);
    // The check and the mail both use the name of the first copy, not the name passed in, so a
    // file that exists only under the given name is refused.
    const QString copy = FirstCopyPdf(pdfFileName);
    if (!QFileInfo(copy).isFile())
        throw Error(NoDocumentPdf);
    // The constructor is private, so make_unique could not call it. With a parent given, Qt's
    // parent would delete the dialog as well, so the returned pointer must be released before the
    // parent is destroyed.
    return std::unique_ptr<TfrSendEmail>(new TfrSendEmail(db, false, invId, copy, parent));
}

// Unlike forDocument, this mails the given file itself and passes the customer id on unchecked.
std::unique_ptr<TfrSendEmail> TfrSendEmail::forReceipt(Database& db, int custId, const QString& pdfFileName,
                                                       QWidget* parent)
{
    if (pdfFileName.trimmed().isEmpty())
        throw Error(NoPdfName);
    if (!QFileInfo(pdfFileName).isFile())
        throw Error(NoReceiptPdf);
    return std::unique_ptr<TfrSendEmail>(new TfrSendEmail(db, true, custId, pdfFileName, parent));
}

TfrSendEmail::TfrSendEmail(Database& db, bool receipt, int id, QString pdf, QWidget* parent)
    : QDialog(parent), m_db(db), m_receipt(receipt), m_id(id), m_pdf(std::move(pdf)), m_recipient(new QLineEdit(this)),
      m_cc(new QLineEdit(this)), m_bcc(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frSendEmail"));
    setWindowTitle(QStringLiteral("Αποστολή Email"));
    m_recipient->setObjectName(QStringLiteral("edEmail"));
    m_cc->setObjectName(QStringLiteral("edCC"));
    m_bcc->setObjectName(QStringLiteral("edBCC"));

    auto* info = new QLabel(
        QStringLiteral("Η αποστολή θα γίνει στο email 1 που έχετε δηλώσει στα στοιχεία του πελάτη. Μπορείτε να αλλάξετε "
                       "το email στο οποίο θα σταλεί. Μπορείτε επίσης να προσθέσετε email για κοινοποίηση ή κρυφή "
                       "κοινοποίηση χωρισμένα με \";\"."),
        this);
    info->setObjectName(QStringLiteral("lbInfo"));
    info->setWordWrap(true);
    auto* file = new QLabel(QFileInfo(m_pdf).fileName(), this);
    file->setObjectName(QStringLiteral("lbFile"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Αρχείο:"), file);
    form->addRow(QStringLiteral("Αλλαγή email:"), m_recipient);
    form->addRow(QStringLiteral("Κοινοποίηση:"), m_cc);
    form->addRow(QStringLiteral("Κρυφή κοινοποίηση:"), m_bcc);
    auto* send = new QPushButton(QStringLiteral("Αποστολή Email"), this);
    send->setObjectName(QStringLiteral("btnSend"));
    // Enter in one of the address fields sends the mail.
    send->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Άκυρο"), this);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(520);

    connect(send, &QPushButton::clicked, this, &TfrSendEmail::SendClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrSendEmail::SendClick()
{
    TMailer mailer(m_db);
    // A blank recipient is not refused here; it goes to the mailer as an empty text.
    const QString to = m_recipient->text().trimmed();
    const QString cc = m_cc->text().trimmed();
    const QString bcc = m_bcc->text().trimmed();
    bool sent = false;
    // Sending can fail in two ways: an exception, shown with its own text, or a false result,
    // explained by the mailer's lastError. Both return before accept.
    try {
        WaitMessageScope wait(QStringLiteral("Αποστολή email"));
        sent = m_receipt ? mailer.SendReceiptMail(m_id, to, m_pdf, cc, bcc)
                         : mailer.SendDocumentMail(m_id, to, m_pdf, false, cc, bcc);
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        return;
    }
    if (!sent) {
        // The reason is in the daily log as well; the dialog stays for another try.
        UserPrompt::current().error(NotSent + mailer.lastError());
        return;
    }
    UserPrompt::current().inform(Sent);
    // A message can go out although some addresses were refused. The user then sees the success
    // box, followed by a warning with the refused addresses joined by ";" and the server's
    // replies, and the dialog still closes.
    if (!mailer.refusedRecipients().isEmpty())
        UserPrompt::current().warn(NotSentTo + mailer.refusedRecipients().join(QLatin1Char(';'))
                                   + ServerReplyLines(mailer.refusals()));
    accept();
}

} // namespace qv
