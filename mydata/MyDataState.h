#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace qv {

// The myDATA state of a document as the document lists show it (sInfo1):
// 99 a cancelled document without staging, 98 a cancellation document, else
// the state of its staging header (fnCheckmyDataInfo's rule: 4 cancelled,
// 3 cancellation to send, 1 to send, 0 sent), null without a header. The
// SQL expression over the document (invoice), its series and its staging
// header joined on MyData_DHInvID.
QString MyDataListStateSql(const QString& invoice, const QString& series, const QString& header);

// "0.Καμία (Πλήρης διαβίβαση)" ... "99.Καμία (Ακυρωμένο)"; empty for null and other values.
QString MyDataListStateText(const QVariant& state);
// The texts by state value (0..99, blanks between), for a list column of choices.
QStringList MyDataListStateTexts();

// The choice of a state in the search dialogs: "--.Χωρίς κατάσταση" is no state at all.
constexpr int NoMyDataState = -99;
// The states a search dialog offers, with their values, in order.
QList<std::pair<QString, int>> MyDataStateChoices();

} // namespace qv
