#pragma once

#include "payments/CardTerminalStep.h"

#include <QDialog>
#include <QList>
#include <utility>

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

class Database;

// "Πληρωμή μέσω POS": the terminal, the amount (at most the amount due), the
// tip and the instalments of one card payment. An IRIS payment has no tip and
// no instalments. It closes with OK only through "Πληρωμή" after the checks.
class TfrPOSSelection : public QDialog {
    Q_OBJECT
public:
    TfrPOSSelection(QList<std::pair<int, QString>> terminals, const TTerminalRequest& request,
                    QWidget* parent = nullptr);

    // "Πληρωμή": the checks, then OK; a refusal is shown and the dialog stays.
    void btnDoPayClick();
    const TTerminalChoice& choice() const { return m_choice; }

    QComboBox* terminalBox() const { return m_terminal; }
    QLineEdit* amountEdit() const { return m_amount; }
    QLineEdit* tipEdit() const { return m_tip; }
    QLineEdit* instalmentsEdit() const { return m_instalments; }
    QPushButton* payButton() const { return m_pay; }

    static inline const QString Caption = QStringLiteral("Πληρωμή μέσω POS");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TTerminalRequest m_request;
    TTerminalChoice m_choice;
    QComboBox* m_terminal;
    QLineEdit* m_amount;
    QLineEdit* m_tip;
    QLineEdit* m_instalments;
    QPushButton* m_pay;
};

// "Εκτύπωση παραστατικού": print the document paid by card, or save it as PDF.
class TfrPrintInvWithPOSPmnt : public QDialog {
    Q_OBJECT
public:
    explicit TfrPrintInvWithPOSPmnt(QWidget* parent = nullptr);
    // 0 print, 1 save as PDF.
    int printTo() const;
    void setPrintTo(int index);

    static inline const QString Caption = QStringLiteral("Εκτύπωση παραστατικού");

private:
    QButtonGroup* m_printTo;
};

// The busy cursor for as long as the scope lives, restored however it ends.
class TTempCursor {
public:
    TTempCursor();
    ~TTempCursor();
    TTempCursor(const TTempCursor&) = delete;
    TTempCursor& operator=(const TTempCursor&) = delete;
};

// The busy cursor as the terminal step shows it.
BusyIndicator BusyCursor();

// The terminal dialog over the company's active terminals, shown modally
// (RunModal) in front of parent (none: the modal window open at the time);
// none chosen when it is closed otherwise.
TerminalChooser TerminalDialogChooser(Database& db, QWidget* parent);
// The print choice after a card payment: true to save as PDF.
bool ChoosePdfAfterCardPayment(QWidget* parent);

} // namespace qv
