#pragma once

#include <QDate>
#include <QWidget>

class QComboBox;
class QLabel;

namespace qv {

class TDateEdit;

// The period row of the submission windows: "Ημερομηνία:" with its choices
// (today, yesterday, this and last month and year, dates of one's own) and
// the from- and to-dates ("από:", "έως:") that a choice sets, shows and locks.
// It starts on today: the from-date fixed, the to-date empty and hidden.
class TPeriodPicker : public QWidget {
    Q_OBJECT
public:
    explicit TPeriodPicker(QWidget* parent);

    // The dates chosen, null when empty.
    QDate from() const;
    QDate to() const;
    QComboBox* choice() const { return cbDateSelect; }

private:
    void cbDateSelectChange();

    QComboBox* cbDateSelect = nullptr;
    QLabel* lbDateFrom = nullptr;
    TDateEdit* dpExpDateFrom = nullptr;
    QLabel* lbDateTo = nullptr;
    TDateEdit* dpExpDateTo = nullptr;
};

} // namespace qv
