#pragma once

#include "shell/app/MyDataRec.h"
#include "shell/db/SqlFilter.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace qv {

class Database;

// What the user chose in the myDATA submission window's filter.
struct TMyDataSubmitCriteria {
    QString markFrom;
    QString markTo;
    QDate dateFrom; // null: no date chosen
    QDate dateTo;   // null: the from-date's day only
    QList<int> invoiceTypeIds;
    std::optional<int> sInfo;
};

// The MARK condition: a range when both texts are given, the one MARK (a
// trailing "*" dropped) when only the first is, none without the first.
SqlFilter BuildMarkFilter(const QString& from, const QString& to);

// The conditions of the submission listing: the user's criteria, then what is
// always left out (documents not transmitted, before the myDATA start date,
// handed to a provider, already transmitted or cancelled, and goods-movement
// documents before the goods-movement start date).
SqlFilter BuildMyDataSubmitFilter(const TMyDataSubmitCriteria& criteria, const TMyDataRec& rec,
                                  const QDateTime& myDataStartDate);

// The myDATA document types for the windows' pickers: id and "code - name", in code order.
QList<std::pair<int, QString>> MyDataInvoiceTypes(Database& db);

// The period choices of the window, in their order.
QStringList MyDataDateChoices();

struct TMyDataDateRange {
    QDate from;          // null: cleared
    QDate to;            // null: cleared
    bool toShown = false; // the to-date and its label are shown
    bool editable = false;
};

// The dates a period choice sets, as of today.
TMyDataDateRange MyDataDateRange(int choice, const QDate& today);

} // namespace qv
