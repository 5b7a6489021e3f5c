#pragma once

#include "masterdata/MasterList.h"
#include "shell/db/SqlFilter.h"

#include <QDate>

namespace qv {

// The doctors' edition's list of receipts, built on the master lists' paging
// list (MasterList): the receipts of a date window around today with their
// myDATA state and signed amounts, newest first.
namespace receipts {

// The rows: the document, its code and number, its myDATA state as text, the
// patient, the amounts signed by the series' direction (a return counts
// negative) and the MARK.
ListSpec ListSpecOf();

// The window of the list: from 20 days before today to 10 days after it,
// whole days, the bounds bound as date-times so both engines compare them as
// dates (a bound typed as text compares as text).
SqlFilter DateWindow(const QDate& today);
QDate WindowStart(const QDate& today);
QDate WindowEnd(const QDate& today); // the first day after the window

// The text of a row's myDATA state (0 to 4, 98, 99); empty for any other.
QString StateText(int state);

} // namespace receipts
} // namespace qv
