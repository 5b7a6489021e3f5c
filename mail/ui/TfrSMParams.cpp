/*
 * Edits the mail settings kept in the database and shows the mail queue on a second tab. Values
 * travel in a circle: load fills the widgets and remembers the set in m_loaded, gather builds a
 * new set from that copy and the widgets, and SaveClick validates, stores and loads again. The
 * test mail saves first. m_modified decides whether closing asks about unsaved edits, and
 * m_loading keeps the signals set off by load from counting as edits.
 */
#include "mail/ui/TfrSMParams.h"

#include "mail/Mailer.h"
#include "mail/ui/MailQueueList.h"
#include "mail/ui/TfrSendEmail.h"
#include "shell/core/Errors.h"
#include "shell/core/StandardQuestions.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/security/SecretBox.h"
#include "masterdata/ui/TMasterDetailGrid.h"
#include "shell/ui/FormKeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qv {

TfrSMParams::TfrSMParams(Database& db, QWidget* parent)
    : QDialog(parent), m_db(db), m_senderName(new QLineEdit(this)), m_senderMail(new QLineEdit(this)),
      m_cc(new QLineEdit(this)), m_bcc(new QLineEdit(this)), m_server(new QLineEdit(this)), m_port(new QSpinBox(this)),
      m_tls(new QComboBox(this)), m_user(new QLineEdit(this)), m_password(new QLineEdit(this)),
      m_receipt(new QCheckBox(this)), m_subject(new QLineEdit(this)), m_folder(new QLineEdit(this)),
      m_message(new QPlainTextEdit(this))
{
    setObjectName(QStringLiteral("frSMParams"));
    setWindowTitle(QStringLiteral("Παράμετροι αποστολής email"));
    const struct {
        QWidget* w;
        const char* name;
    } names[] = {{m_senderName, "edSenderName"}, {m_senderMail, "edSenderMail"}, {m_cc, "edCCMail"},
                 {m_bcc, "edBCMail"},           {m_server, "edSMTPServer"},     {m_port, "edSMTPPort"},
                 {m_tls, "cbUseTLS"},           {m_user, "edSMTPUsername"},     {m_password, "edSMTPPassword"},
                 {m_receipt, "chkSendReceipt"}, {m_subject, "edMailSubject"},   {m_folder, "edPdfFolder"},
                 {m_message, "mmKfasMessage"}};
    for (const auto& n : names)
        n.w->setObjectName(QLatin1String(n.name));
    m_port->setRange(0, 65535);
    m_tls->addItems({QStringLiteral("ΟΧΙ"), QStringLiteral("Αυτόματα"), QStringLiteral("SSL/TLS"), QStringLiteral("STARTTLS")});
    m_password->setEchoMode(QLineEdit::Password);
    // Tab leaves the message box instead of typing a tab character into it.
    m_message->setTabChangesFocus(true);

    auto* folderButton = new QPushButton(QStringLiteral("..."), this);
    folderButton->setObjectName(QStringLiteral("btnChooseFolder"));
    folderButton->setFocusPolicy(Qt::NoFocus);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_folder, 1);
    folderRow->addWidget(folderButton);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Όνομα αποστολέα :"), m_senderName);
    form->addRow(QStringLiteral("Email αποστολέα :"), m_senderMail);
    form->addRow(QStringLiteral("Κοινοποίηση :"), m_cc);
    form->addRow(QStringLiteral("Κρυφή κοινοποίηση :"), m_bcc);
    form->addRow(QStringLiteral("SMTP Server :"), m_server);
    form->addRow(QStringLiteral("SMTP Port :"), m_port);
    form->addRow(QStringLiteral("TLS (SSL) :"), m_tls);
    form->addRow(QStringLiteral("SMTP Username :"), m_user);
    form->addRow(QStringLiteral("SMTP Password :"), m_password);
    form->addRow(QStringLiteral("Απόδειξη παραλαβής :"), m_receipt);
    form->addRow(QStringLiteral("Θέμα :"), m_subject);
    form->addRow(QStringLiteral("Φάκελλος αρχείων Pdf :"), folderRow);
    form->addRow(QStringLiteral("Κείμενο μηνύματος:"), m_message);

    auto button = [this](const QString& text, const char* name) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Push buttons in a QDialog are auto-default, so Enter in a field could press one of them.
        // Here Enter has to move to the next field.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton* gmail = button(QStringLiteral("Ρυθμίσεις Gmail"), "btnGmail");
    QPushButton* yahoo = button(QStringLiteral("Ρυθμίσεις Yahoo"), "btnYahoo");
    QPushButton* test = button(QStringLiteral("Δοκιμή"), "btnTest");
    QPushButton* save = button(QStringLiteral("Καταχώρηση"), "btnSave");
    QPushButton* cancel = button(QStringLiteral("Άκυρο"), "btnCancel");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(gmail);
    buttons->addWidget(yahoo);
    buttons->addStretch();
    buttons->addWidget(test);
    buttons->addWidget(save);
    buttons->addWidget(cancel);
    // The settings, and beside them the mails not sent yet with why.
    auto* settings = new QWidget(this);
    settings->setLayout(form);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pcMail"));
    m_tabs->addTab(settings, QStringLiteral("Ρυθμίσεις"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    resize(900, 560); // the queue's reasons take the room the settings leave

    connect(gmail, &QPushButton::clicked, this, &TfrSMParams::GmailClick);
    connect(yahoo, &QPushButton::clicked, this, &TfrSMParams::YahooClick);
    connect(test, &QPushButton::clicked, this, &TfrSMParams::TestClick);
    connect(save, &QPushButton::clicked, this, [this] {
        if (SaveClick())
            accept();
    });
    // close, not reject, so that closeEvent gets to ask about unsaved edits.
    connect(cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(folderButton, &QPushButton::clicked, this, &TfrSMParams::ChooseFolderClick);
    connect(m_tls, &QComboBox::currentIndexChanged, this, &TfrSMParams::TlsChanged);
    auto* saveKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this);
    // The shortcut clicks the button instead of calling SaveClick, so a successful save by key
    // closes the dialog too.
    connect(saveKey, &QShortcut::activated, save, &QPushButton::click);

    // A new row starts from the defaults.
    const std::optional<TSendMailParams> stored = TSendMailParamsRepository(m_db).read();
    // A row whose sender name, sender address and server are all blank counts as new, whatever
    // else it holds. With only a port of 587 stored, for example, the defaults still replace it.
    const bool empty = !stored
                       || (stored->SenderName.isEmpty() && stored->SenderMail.isEmpty() && stored->SMTPServer.isEmpty());
    load(empty ? TSendMailParams::defaults() : *stored);
    m_modified = false;

    // textEdited comes from typing and not from setText, so load needs no guard here. The other
    // side of this is that code which fills a field for the user, such as preset, must set
    // m_modified itself.
    for (QLineEdit* e : findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, [this] { m_modified = true; });
    // Unlike textEdited, valueChanged also fires when code sets the value, hence the m_loading
    // check.
    connect(m_port, &QSpinBox::valueChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    connect(m_receipt, &QCheckBox::toggled, this, [this] { m_modified = true; });
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    // The message box is left out of the Enter filter because there Enter has to start a new line.
    for (QWidget* w : findChildren<QWidget*>())
        if (w != m_message)
            w->installEventFilter(this);
    // Created after the two loops over the child widgets, so the queue's own widgets neither mark
    // the settings as modified nor get the Enter filter. Moving it up would change both.
    m_queue = MakeMailQueueGrid(m_db, m_tabs);
    m_tabs->addTab(m_queue, MailQueueCaption);
}

void TfrSMParams::showQueue() { m_tabs->setCurrentWidget(m_queue); }

void TfrSMParams::load(const TSendMailParams& p)
{
    // Setting the TLS index below fires TlsChanged, which returns at once while this is set.
    // Otherwise showing stored settings would mark them as modified.
    m_loading = true;
    m_loaded = p;
    m_senderName->setText(p.SenderName);
    m_senderMail->setText(p.SenderMail);
    m_cc->setText(p.CCMail);
    m_bcc->setText(p.BCMail);
    m_server->setText(p.SMTPServer);
    // A stored value outside the four list entries is pulled to the nearest one: 7 becomes 3 and
    // -1 becomes 0.
    m_tls->setCurrentIndex(qBound(0, p.UseTLS, 3));
    m_port->setValue(p.SMTPPort);
    m_user->setText(p.SMTPUsername);
    m_password->clear();
    // The placeholder is the one hint that a password is stored. The field itself must stay empty,
    // since its text is passed to save as the typed password.
    m_password->setPlaceholderText(p.hasPassword() ? QStringLiteral("(αποθηκευμένος)") : QString());
    m_receipt->setChecked(p.SendReceipt);
    m_subject->setText(p.MailSubject);
    m_folder->setText(p.PdfFolder);
    m_message->setPlainText(p.KfasMessage);
    m_loading = false;
}

// Starts from the loaded set, so whatever has no field here, or is not read from one, keeps its
// loaded value. The typed password is not in the result; SaveClick passes it on separately.
// Subject and message text are taken as typed, while the other texts are trimmed.
TSendMailParams TfrSMParams::gather() const
{
    TSendMailParams p = m_loaded;
    p.SenderName = m_senderName->text().trimmed();
    p.SenderMail = m_senderMail->text().trimmed();
    p.CCMail = m_cc->text().trimmed();
    p.BCMail = m_bcc->text().trimmed();
    p.SMTPServer = m_server->text().trimmed();
    p.SMTPPort = m_port->value();
    p.UseTLS = m_tls->currentIndex();
    p.SMTPUsername = m_user->text().trimmed();
    p.SendReceipt = m_receipt->isChecked();
    p.MailSubject = m_subject->text();
    QString folder = m_folder->text().trimmed();
    // A folder always ends in a separator, so a file name can be appended directly. On Windows
    // "C:\Pdf" becomes "C:\Pdf\", "C:/Pdf/" stays as it is, and an empty folder stays empty.
    if (!folder.isEmpty() && !folder.endsWith(QDir::separator()) && !folder.endsWith(QLatin1Char('/')))
        folder += QDir::separator();
    p.PdfFolder = folder;
    p.KfasMessage = m_message->toPlainText();
    return p;
}

// SaveClick uses the result without a null check, so each field that the validation can report
// needs a case here. The switch has no default, which lets a compiler warn about an enumerator
// left out.
QWidget* TfrSMParams::fieldWidget(SendMailField field) const
{
    switch (field) {
    case SendMailField::SenderName:
        return m_senderName;
    case SendMailField::SenderMail:
        return m_senderMail;
    case SendMailField::SMTPServer:
        return m_server;
    case SendMailField::SMTPPort:
        return m_port;
    case SendMailField::UseTLS:
        return m_tls;
    case SendMailField::SMTPUsername:
        return m_user;
    case SendMailField::SMTPPassword:
        return m_password;
    case SendMailField::MailSubject:
        return m_subject;
    case SendMailField::PdfFolder:
        return m_folder;
    }
    return nullptr;
}

// Returns true only after the settings are stored. On false the callers hold back: the save button
// does not accept, TestClick sends nothing and closeEvent keeps the window open.
bool TfrSMParams::SaveClick()
{
    const TSendMailParams p = gather();
    if (const auto problem = ValidateSendMailParams(p, m_password->text())) {
        UserPrompt::current().warn(problem->message);
        // The settings tab comes to the front first, because the field to be focused may be hidden
        // behind the queue.
        m_tabs->setCurrentIndex(0);
        fieldWidget(problem->field)->setFocus();
        return false;
    }
    try {
        TSendMailParamsRepository(m_db).save(p, m_password->text());
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        return false;
    }
    QString typed = m_password->text();
    WipeSecret(typed);
    // Reads back what was stored, so m_loaded, from which the next gather starts, matches the
    // database. The row must exist at this point, as save has just returned without raising.
    load(*TSendMailParamsRepository(m_db).read());
    // Comes after load, because the receipt box's handler does not look at m_loading and could set
    // the flag during it.
    m_modified = false;
    return true;
}

void TfrSMParams::TestClick()
{
    // The mailer is given the database and none of the widgets, so edits have to be stored before
    // they can be tested.
    if (!SaveClick())
        return;
    TMailer mailer(m_db);
    bool sent = false;
    try {
        // Lives only inside the try block, so it is destroyed before an error or result box opens,
        // also when the send raises.
        WaitMessageScope wait(QStringLiteral("Αποστολή δοκιμαστικού μηνύματος"));
        // There is no document, recipient or file here. The fourth argument, which TfrSendEmail
        // passes as false for a real document, marks the test message.
        sent = mailer.SendDocumentMail(0, {}, {}, true, {}, {});
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
        return;
    }
    // A message the server refused says why, as the send dialog does.
    if (!sent)
        UserPrompt::current().error(TfrSendEmail::NotSent + mailer.lastError());
    else
        UserPrompt::current().inform(TestSent);
}

void TfrSMParams::preset(const QString& server, const QString& domain)
{
    m_server->setText(server);
    // Index 3 is STARTTLS in the list. A change of index makes TlsChanged put in that mode's
    // default port, so the preset's own port must be set after it. When the index is 3 already, no
    // signal comes and the next line is what sets the port.
    m_tls->setCurrentIndex(3);
    m_port->setValue(587);
    // Leaves "@gmail.com", for example, with the cursor in front of it, so the user types just the
    // part before the sign.
    m_user->setText(QLatin1Char('@') + domain);
    m_user->setFocus();
    m_user->setCursorPosition(0);
    m_modified = true;
}

void TfrSMParams::GmailClick() { preset(QStringLiteral("smtp.gmail.com"), QStringLiteral("gmail.com")); }

void TfrSMParams::YahooClick() { preset(QStringLiteral("smtp.mail.yahoo.com"), QStringLiteral("yahoo.com")); }

// Choosing another mode replaces the port, even one typed by hand. During load nothing happens, so
// a stored port that differs from the default survives.
void TfrSMParams::TlsChanged(int index)
{
    if (m_loading)
        return;
    m_port->setValue(DefaultPortFor(index));
    m_modified = true;
}

void TfrSMParams::ChooseFolderClick()
{
    // Opens at the folder now in the field, saved or not, since gather reads the widgets.
    QFileDialog dialog(this, QStringLiteral("Επιλογή φακέλλου"), ResolvedPdfFolder(gather()));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Επιλογή"));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        m_folder->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()) + QDir::separator());
        m_modified = true;
    }
}

void TfrSMParams::closeEvent(QCloseEvent* event)
{
    // The order of the tests matters: the question comes only for unsaved edits of a dialog not
    // yet accepted, and the save runs only if the user agrees. Declining closes and drops the
    // edits; a failed save keeps the window open.
    if (m_modified && result() != QDialog::Accepted && ConfirmSave() && !SaveClick()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TfrSMParams::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape takes the same way out as the cancel button, through the question in closeEvent.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrSMParams::eventFilter(QObject* watched, QEvent* event)
{
    // Enter moves to the next field, as Tab does.
    if (QWidget* from = EnterPressedIn(this, watched, event))
        return FocusNextInForm(this, from);
    return QDialog::eventFilter(watched, event);
}

} // namespace qv
