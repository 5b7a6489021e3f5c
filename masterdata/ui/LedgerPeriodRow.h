#pragma once

#include "masterdata/CustomerLedger.h"

#include <QWidget>

class QComboBox;
class QLabel;

namespace qv {

class TDateEdit;

// The period row of the searches over dated movements ("Ημερομηνία:", today,
// yesterday, this and last week, month and year, dates of one's own, then
// "από:" and "έως:"): a choice sets the dates and locks them; today and
// yesterday hide the to-date (the from day alone); dates of one's own start
// empty and editable. It starts on today.
class TLedgerPeriodRow : public QWidget {
    Q_OBJECT
public:
    explicit TLedgerPeriodRow(QWidget* parent = nullptr);

    void choose(LedgerPeriod period);
    // The period as chosen: to is null for the from day alone (a hidden or
    // empty to-date), from null when left empty.
    LedgerRange range() const;

    QComboBox* choice() const { return m_choice; }
    TDateEdit* fromEdit() const { return m_from; }
    TDateEdit* toEdit() const { return m_to; }

private:
    QComboBox* m_choice;
    QLabel* m_fromLabel;
    TDateEdit* m_from;
    QLabel* m_toLabel;
    TDateEdit* m_to;
};

} // namespace qv
