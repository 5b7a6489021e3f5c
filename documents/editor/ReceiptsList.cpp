#include "documents/editor/ReceiptsList.h"

#include <QDateTime>

namespace qv::receipts {

namespace {

// The myDATA state of a row as its text: of the staging header (cancelled 4,
// cancellation to send 3, to send 1, sent 0); a cancelled document without
// one 99, a cancellation 98; none without a staging header.
QString StateSql()
{
    const auto text = [](int state) { return QStringLiteral("'%1'").arg(StateText(state)); };
    return QStringLiteral(
               "CASE WHEN h.MyData_DHID IS NULL AND i.IsCancel = 1 THEN %1 "
               "WHEN i.IsCancel = 0 AND i.InvIDS IS NOT NULL AND s.SrSaleMv = 160 THEN %2 "
               "WHEN h.MyData_DHID IS NULL THEN NULL "
               "WHEN COALESCE(h.MyData_DHIsCancel, 0) = 1 AND (COALESCE(h.MyData_DHMark, '') = '' "
               "OR COALESCE(h.MyData_DHCanceledMark, '') <> '') THEN %3 "
               "WHEN COALESCE(h.MyData_DHIsCancel, 0) = 1 THEN %4 "
               "WHEN COALESCE(h.MyData_DHMark, '') = '' THEN %5 ELSE %6 END")
        .arg(text(99), text(98), text(4), text(3), text(1), text(0));
}

} // namespace

QString StateText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("0.Καμία (Πλήρης διαβίβαση)");
    case 1: return QStringLiteral("1.Διαβίβαση σύνοψης");
    case 2: return QStringLiteral("2.Ασυμφωνία");
    case 3: return QStringLiteral("3.Διαβίβαση Ακύρωσης");
    case 4: return QStringLiteral("4.Καμία (Ακυρωμένη)");
    case 98: return QStringLiteral("98.Ακυρωτικό");
    case 99: return QStringLiteral("99.Καμία (Ακυρωμένο)");
    default: return {};
    }
}

ListSpec ListSpecOf()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("INVOICES i INNER JOIN SERIES s ON s.SeriesID = i.SeriesID "
                               "INNER JOIN CUSTOMERS c ON c.CustID = i.CustID "
                               "LEFT JOIN MyData_DocHeader h ON h.MyData_DHInvID = i.InvID");
    spec.columns = {
        ListColumn(QStringLiteral("InvID"), QStringLiteral("ID"), K::Integer).from(QStringLiteral("i.InvID")).hidden(),
        ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημερ/νία"), K::Date).from(QStringLiteral("i.InvDate")),
        ListColumn(QStringLiteral("InvCode"), QStringLiteral("Απόδειξη"))
            .from(QStringLiteral("s.SeriesCode || '-' || CAST(COALESCE(i.InvNum, 0) AS VARCHAR(12))")),
        ListColumn(QStringLiteral("sInfo1"), QStringLiteral("Κατάσταση myDATA")).from(StateSql()),
        ListColumn(QStringLiteral("InvNum"), QStringLiteral("Αριθμός"), K::Integer).from(QStringLiteral("i.InvNum")),
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")).from(QStringLiteral("c.CustName")),
        ListColumn(QStringLiteral("ExportNetAmount"), QStringLiteral("Καθαρή Αξία"), K::Number)
            .from(QStringLiteral("i.DocNetAmount * s.SrValMv")).withDecimals(2),
        ListColumn(QStringLiteral("ExportVatAmount"), QStringLiteral("Αξία Φ.Π.Α."), K::Number)
            .from(QStringLiteral("i.DocVatAmount * s.SrValMv")).withDecimals(2),
        ListColumn(QStringLiteral("ExportTotAmount"), QStringLiteral("Συνολ. Αξία"), K::Number)
            .from(QStringLiteral("i.DocTotAmount * s.SrValMv")).withDecimals(2),
        ListColumn(QStringLiteral("MyData_invoiceMark"), QStringLiteral("Μ.Αρ.Κ."))
            .from(QStringLiteral("i.MyData_invoiceMark")),
    };
    spec.keyFields = {QStringLiteral("InvID")};
    spec.defaultOrder = QStringLiteral("InvDate");
    spec.defaultDescending = true;
    return spec;
}

QDate WindowStart(const QDate& today) { return today.addDays(-20); }

QDate WindowEnd(const QDate& today) { return today.addDays(11); }

SqlFilter DateWindow(const QDate& today)
{
    SqlFilter filter;
    filter.add(QStringLiteral("i.InvDate >= ? AND i.InvDate < ?"),
               {QDateTime(WindowStart(today), QTime(0, 0)), QDateTime(WindowEnd(today), QTime(0, 0))});
    return filter;
}

} // namespace qv::receipts
