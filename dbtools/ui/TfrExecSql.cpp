/*
 * Gives a text editor whose content is run as an SQL script by the window's own TSqlScriptRunner.
 * The window connects to the company database as it opens, and the two "Use" buttons change the
 * connection for later runs. Errors are shown in message boxes and leave the window open with its
 * text.
 */
#include "dbtools/ui/TfrExecSql.h"

#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

TfrExecSql::TfrExecSql(const ConnectionSettings& company, QWidget* parent)
    : QDialog(parent), m_runner(company), m_script(new QPlainTextEdit(this)), m_result(new QLabel(this)),
      m_execute(new QPushButton(QStringLiteral("Εκτέλεση"), this)),
      m_master(new QPushButton(QStringLiteral("Use master"), this)),
      m_company(new QPushButton(QStringLiteral("Use quorvantela"), this))
{
    setObjectName(QStringLiteral("frExecSql"));
    setWindowTitle(QStringLiteral("Execute Sql Commands"));
    m_script->setObjectName(QStringLiteral("mmSql"));
    m_script->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_script->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves to the next control, so a tab character cannot be typed into the script with that
    // key.
    m_script->setTabChangesFocus(true);
    m_result->setObjectName(QStringLiteral("lbResult"));
    m_execute->setObjectName(QStringLiteral("btnExecute"));
    m_master->setObjectName(QStringLiteral("btnUseMaster"));
    m_company->setObjectName(QStringLiteral("btnUseCompany"));
    // There is no maintenance database beside a company file.
    m_master->setEnabled(m_runner.canUseMaster());

    auto* caption = new QLabel(QStringLiteral("Sql Commands:"), this);
    caption->setBuddy(m_script);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_result, 1);
    buttons->addWidget(m_master);
    buttons->addWidget(m_company);
    buttons->addWidget(m_execute);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(caption);
    layout->addWidget(m_script, 1);
    layout->addLayout(buttons);
    resize(720, 480);

    connect(m_execute, &QPushButton::clicked, this, &TfrExecSql::ExecuteClick);
    connect(m_master, &QPushButton::clicked, this, &TfrExecSql::UseMasterClick);
    connect(m_company, &QPushButton::clicked, this, &TfrExecSql::UseCompanyClick);

    // Comes last because connectWith uses the editor and the title, and may open an error box.
    connectWith(&TSqlScriptRunner::useCompany);
}

// The runner's method to call is passed as a member pointer, so both databases share one path for
// errors, title and focus. A failure is reported and not raised, which lets the constructor finish
// and the user try again with the "Use" buttons.
void TfrExecSql::connectWith(void (TSqlScriptRunner::*how)())
{
    try {
        (m_runner.*how)();
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
    setWindowTitle(QStringLiteral("Execute Sql Commands") + (m_runner.onMaster() ? QStringLiteral(" (master)") : QString()));
    m_script->setFocus();
}

void TfrExecSql::UseMasterClick() { connectWith(&TSqlScriptRunner::useMaster); }

void TfrExecSql::UseCompanyClick() { connectWith(&TSqlScriptRunner::useCompany); }

QString TfrExecSql::resultText() const { return m_result->text(); }

void TfrExecSql::ExecuteClick()
{
    // Declared outside the block so that the result outlives the wait panel, which closes before a
    // message is shown.
    TSqlScriptRunner::Outcome outcome;
    try {
        WaitMessageScope wait(QStringLiteral("Εκτέλεση εντολών SQL"));
        outcome = m_runner.run(m_script->toPlainText());
    } catch (const std::exception& e) {
        // Reached when run itself raises, for example without a connection; the result label then
        // keeps its earlier text.
        UserPrompt::current().error(errorText(e));
        return;
    }
    // Both parts can apply to one run: if the third of three pieces fails, the label shows the
    // rows of the second, and the box shows the error with the text of the third. When no piece
    // succeeded the label is left alone, so the initial -1 is not displayed.
    if (outcome.piecesRun > 0)
        m_result->setText(TSqlScriptRunner::RowsText(outcome.rowsAffected));
    if (!outcome.ok())
        UserPrompt::current().error(outcome.error + QStringLiteral("\r\n\r\n") + outcome.failedStatement);
}

} // namespace qv
