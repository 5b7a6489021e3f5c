#pragma once

#include "documents/list/DocumentsList.h"
#include "shell/ui/TfrBaseSearchForm.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace qv {

class Database;
class TDateEdit;

// "Αναζήτηση παραστατικού": the criteria of a document search. OK is refused
// (the dialog stays) while the number is not a whole number.
class TfrSearchInvoices : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrSearchInvoices(Database& db, QWidget* parent = nullptr);

    // The criteria as filled in.
    TDocumentSearch search() const;

    QLineEdit* custName() const { return m_custName; }
    QLineEdit* vatNum() const { return m_vatNum; }
    TDateEdit* dateFrom() const { return m_from; }
    TDateEdit* dateTo() const { return m_to; }
    QListWidget* series() const { return m_series; }
    QLineEdit* truckNo() const { return m_truckNo; }
    QLineEdit* invNum() const { return m_invNum; }
    QComboBox* state() const { return m_state; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Leaving "Έως:" empty after "Από:" makes it tomorrow.
    void toDateLeft();

    QLineEdit* m_custName = nullptr;
    QLineEdit* m_vatNum = nullptr;
    TDateEdit* m_from = nullptr;
    TDateEdit* m_to = nullptr;
    QListWidget* m_series = nullptr;
    QLineEdit* m_truckNo = nullptr;
    QLineEdit* m_invNum = nullptr;
    QComboBox* m_state = nullptr;
};

// "Εισαγωγή Transmission Failure στο παραστατικό": marks the document as a
// transmission failure after the administrator code.
class TfrAddTransFailureToDB : public TfrBaseSearchForm {
    Q_OBJECT
public:
    // How the code is asked: the typed text, empty when cancelled.
    using CodeAsker = std::function<QString(QWidget* parent)>;
    TfrAddTransFailureToDB(Database& db, int invId, const QString& invCode, const QString& custName,
                           CodeAsker askCode, QWidget* parent = nullptr);

    QPushButton* addButton() const { return m_add; }
    // "Εισαγωγή"
    void btnAddTransFailureClick();
    bool inserted() const { return m_inserted; }

private:
    Database& m_db;
    int m_invId;
    CodeAsker m_askCode;
    QPushButton* m_add = nullptr;
    bool m_inserted = false;
};

// The administrator-code dialog as the mark asks it.
TfrAddTransFailureToDB::CodeAsker AdminCodeText();

} // namespace qv
