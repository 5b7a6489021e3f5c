#pragma once

#include "dbtools/SqlScriptRunner.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qv {

// "Execute Sql Commands": the support tool that runs a typed script on a
// connection of its own, on the company database or the server's
// maintenance database. Opened only after the administrator code.
class TfrExecSql : public QDialog {
    Q_OBJECT
public:
    explicit TfrExecSql(const ConnectionSettings& company, QWidget* parent = nullptr);

    void ExecuteClick();
    void UseMasterClick();
    void UseCompanyClick();

    QPlainTextEdit* script() const { return m_script; }
    QString resultText() const;
    const TSqlScriptRunner& runner() const { return m_runner; }

private:
    void connectWith(void (TSqlScriptRunner::*how)());

    TSqlScriptRunner m_runner;
    QPlainTextEdit* m_script;
    QLabel* m_result;
    QPushButton* m_execute;
    QPushButton* m_master;
    QPushButton* m_company;
};

} // namespace qv
