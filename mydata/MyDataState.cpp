/*
 * Derives a document's myDATA state as a number inside SQL, and turns that number into the texts
 * for list columns and search dialogs. The SQL, the texts and the choices share 98 and 99, so
 * these must stay in step.
 */
#include "mydata/MyDataState.h"

#include "mydata/MyDataSubmitDM.h"
#include "shell/app/DocumentKinds.h"

namespace qv {

namespace {
constexpr int CancellationDocumentState = 98;
constexpr int CancelledUnstagedState = 99;
} // namespace

QString MyDataListStateSql(const QString& invoice, const QString& series, const QString& header)
{
    // The header's state is read from the joined row, so a list of thousands
    // of documents asks nothing per row.
    const QString h = header + QLatin1Char('.');
    // The first matching branch wins: 99 and 98 are tested before the missing-header branch, which
    // would otherwise give null. A cancelled header with a MARK but no cancelling MARK gives 3;
    // without a MARK it gives 4.
    return QStringLiteral(
               "(CASE WHEN %2MyData_DHID IS NULL AND COALESCE(%1.IsCancel, 0) = 1 THEN %5 "
               "WHEN COALESCE(%1.IsCancel, 0) = 0 AND %1.InvIDS IS NOT NULL AND %3.SrSaleMv = %4 THEN %6 "
               "WHEN %2MyData_DHID IS NULL THEN NULL "
               "WHEN COALESCE(%2MyData_DHIsCancel, 0) = 1 AND RTRIM(COALESCE(%2MyData_DHMark, '')) = '' THEN 4 "
               "WHEN COALESCE(%2MyData_DHIsCancel, 0) = 1 AND RTRIM(COALESCE(%2MyData_DHCanceledMark, '')) <> '' THEN 4 "
               "WHEN COALESCE(%2MyData_DHIsCancel, 0) = 1 THEN 3 "
               "WHEN RTRIM(COALESCE(%2MyData_DHMark, '')) = '' THEN 1 "
               "ELSE 0 END)")
        .arg(invoice, h, series)
        .arg(SaleKind::Cancellation)
        .arg(CancelledUnstagedState)
        .arg(CancellationDocumentState);
}

QString MyDataListStateText(const QVariant& state)
{
    // Tested first because toInt() turns null into 0, which would show a document without a header
    // as fully sent.
    if (state.isNull() || !state.isValid())
        return {};
    switch (state.toInt()) {
    case CancellationDocumentState:
        return QStringLiteral("98.Ακυρωτικό");
    case CancelledUnstagedState:
        return QStringLiteral("99.Καμία (Ακυρωμένο)");
    default:
        return MyDataStateText(state);
    }
}

QStringList MyDataListStateTexts()
{
    QStringList texts;
    // The list index is the state value, so 5 to 97 stay as empty entries and 98 lands at index
    // 98.
    for (int v = 0; v <= CancelledUnstagedState; ++v)
        texts << MyDataListStateText(v);
    return texts;
}

QList<std::pair<QString, int>> MyDataStateChoices()
{
    QList<std::pair<QString, int>> choices;
    for (int v : {0, 1, 2, 3, 4, CancellationDocumentState, CancelledUnstagedState})
        choices.append({MyDataListStateText(v), v});
    choices.append({QStringLiteral("--.Χωρίς κατάσταση"), NoMyDataState});
    return choices;
}

} // namespace qv
