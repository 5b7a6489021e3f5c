#pragma once

#include "reports/AccountingExport.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;

namespace qv {
class TDateEdit;
}

namespace qv::reports {

// The period, the file and the export of the sales documents for the
// book-keeping program. A successful export closes it; a failed one is shown
// and leaves the window open, so the user can mend the file or the period and
// export again.
class TfrExpToEsEX : public QDialog {
    Q_OBJECT
public:
    TfrExpToEsEX(Database& db, TAccountCodes codes, QWidget* parent = nullptr);

    // Tests: answers the save dialog, empty for a cancel.
    using FileChooser = std::function<QString(QWidget* parent)>;
    static void setFileChooser(FileChooser chooser);

    void aSelectFile();
    void aExpTo();

    TDateEdit* dateFrom() const { return dpDateFrom; }
    TDateEdit* dateTo() const { return dpDateTo; }
    QLineEdit* fileName() const { return eFileName; }

    static inline const QString Caption = QStringLiteral("Εξαγωγή αρχείου για εισαγωγή στα Έσοδα-Έξοδα της EpsilonNet");

protected:
    // Enter moves to the next field, as in the other windows.
    void keyPressEvent(QKeyEvent* event) override;

private:
    Database& m_db;
    TAccountCodes m_codes;
    TDateEdit* dpDateFrom = nullptr;
    TDateEdit* dpDateTo = nullptr;
    QLineEdit* eFileName = nullptr;
};

} // namespace qv::reports
