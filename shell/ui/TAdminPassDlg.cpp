/*
 * Asks for the administrator code and checks it. AdminCodeGiven runs whatever asker it is handed,
 * gives the typed text to AdminCode and returns the verdict; AdminCodeDialog supplies the asker
 * that opens TAdminPassDlg modally. Because the asker is passed in, a caller can ask in another
 * way without touching the check.
 */
#include "shell/ui/TAdminPassDlg.h"

#include "shell/core/UserPrompt.h"
#include "shell/security/AdminCode.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TAdminPassDlg::TAdminPassDlg(QWidget* parent) : QDialog(parent), m_code(new QLineEdit(this))
{
    setObjectName(QStringLiteral("AdminPassDlg"));
    setWindowTitle(QStringLiteral("Έλεγχος"));
    m_code->setObjectName(QStringLiteral("Password"));
    m_code->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Κωδικός:"), m_code);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    m_code->setFocus();
}

QString TAdminPassDlg::AdminPass() const { return m_code->text(); }

AdminCodeAsker AdminCodeDialog()
{
    // The dialog lives only for this call, so its text is returned by value. OK on an empty field
    // still gives a value, an empty string, not nullopt.
    return [](QWidget* parent) -> std::optional<QString> {
        TAdminPassDlg dialog(parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.AdminPass();
    };
}

bool AdminCodeGiven(Database& db, QWidget* parent, const AdminCodeAsker& ask)
{
    std::optional<QString> code = ask(parent);
    if (!code || code->isEmpty())
        return false;
    // Checked before the fill below, which overwrites code with null characters.
    const bool right = AdminCode(db).verify(*code);
    code->fill(QChar(0));
    if (!right)
        UserPrompt::current().error(AdminCode::WrongCode);
    return right;
}

} // namespace qv
