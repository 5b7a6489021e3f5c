#pragma once

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;

namespace qv {

class Database;

// "Έλεγχος": asks for the administrator code in one masked field.
class TAdminPassDlg : public QDialog {
    Q_OBJECT
public:
    explicit TAdminPassDlg(QWidget* parent = nullptr);
    QString AdminPass() const;
    QLineEdit* codeField() const { return m_code; }

private:
    QLineEdit* m_code;
};

// How a window asks for the code: the typed text, or nothing when cancelled.
using AdminCodeAsker = std::function<std::optional<QString>(QWidget* parent)>;
// The dialog above.
AdminCodeAsker AdminCodeDialog();

// Asks for the code and checks it against the stored one: false (after
// "Λάθος κωδικός!") for a wrong code, false without a word for an empty or
// cancelled entry.
bool AdminCodeGiven(Database& db, QWidget* parent, const AdminCodeAsker& ask);

} // namespace qv
