/*
 * Runs the submission listing's query, keeps its rows in memory and sorts them there, and gives
 * the texts its columns show. A selection is stored first and takes effect at the next Open, which
 * reads all rows, sorts them by the current order and then signals listingChanged. Picking a
 * column sorts the rows already held, without going back to the database. The chosen order is kept
 * apart from the rows, so it outlives closing, refreshing and a new selection.
 */
#include "mydata/MyDataSubmitDM.h"

#include "mydata/MyDataSubmitFilter.h"
#include "mydata/MyDataSubmitParts.h"
#include "shell/db/Database.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace qv {

namespace {

// Decides by the stored type, not the content: a number held as text is no number here, so "10"
// sorts before "9".
bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Listing order: nulls first, numbers by value, date-times by time, texts
// without regard to case (the stored ISO date texts of SQLite sort as dates).
int compareValues(const QVariant& a, const QVariant& b)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    // Two nulls count as equal, which leaves their rows in the order they had.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (isNumber(a) && isNumber(b)) {
        // Both sides go through double so that whole and fractional values in one column compare
        // by value: 9 comes before 10.5.
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDateTime && b.typeId() == QMetaType::QDateTime) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

} // namespace

// ---- the listing ----------------------------------------------------------------------

void TMyDataSubmitDM::setSelection(const SqlFilter& filter)
{
    // The rows of the old selection go first, so they are never shown under the new one. The
    // caller has to call Open to see the result.
    Close();
    m_selection = filter;
}

void TMyDataSubmitDM::Open()
{
    // The condition is appended as text, so FItemSqlQry must end where a WHERE clause can follow.
    // The values are bound in the order of the filter's placeholders.
    QString sql = FItemSqlQry;
    if (!m_selection.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_selection.where();
    QSqlQuery q = m_db.exec(sql, m_selection.values());
    // Rows are gathered aside, and m_rows keeps the previous listing until all have been read.
    std::vector<TMyDataListingRow> rows;
    while (q.next())
        rows.push_back(TMyDataListingRow::fromRow(DbRow(q.record())));
    // The columns must be taken before finish(), because an inactive query returns an empty
    // record. They are known even when no row matched, and SortClientDataSet checks field names
    // against them.
    m_fields = q.record();
    // Nothing of the listing stays open on the connection while the windows
    // that hear of it read what they show.
    q.finish();
    m_rows = std::move(rows);
    m_open = true;
    // Sorting comes before the signal, so listeners read the rows in their final order.
    sortRows();
    Q_EMIT listingChanged();
}

void TMyDataSubmitDM::Close()
{
    // Closing a closed listing does nothing and sends no signal. m_fields and m_indexName are left
    // as they are for the next Open.
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    Q_EMIT listingChanged();
}

// Reads again with the same selection and order. Without a Close first, listeners get one signal
// and do not see an empty listing in between.
void TMyDataSubmitDM::Refresh() { Open(); }

bool TMyDataSubmitDM::SortClientDataSet(const QString& fieldName)
{
    // An unknown column returns false and changes neither order nor rows; before the first Open
    // there are no known columns.
    if (fieldName.isEmpty() || m_fields.indexOf(fieldName) < 0)
        return false;
    const QString ascending = fieldName + QStringLiteral("__IdxA");
    // The suffix holds the direction. Picking CUSTNAME gives "CUSTNAME__IdxA", picking it again
    // "CUSTNAME__IdxD", a third time ascending again; another column starts ascending.
    m_indexName = m_indexName != ascending ? ascending : fieldName + QStringLiteral("__IdxD");
    sortRows();
    Q_EMIT listingChanged();
    return true;
}

void TMyDataSubmitDM::sortRows()
{
    // The default name has no direction suffix, so it must be handled before the suffix is cut off
    // below. It sorts by issue date, then by document code without regard to case.
    if (m_indexName == submit::DefaultListingIndex) {
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const TMyDataListingRow& a, const TMyDataListingRow& b) {
            if (a.MyData_DHissueDate != b.MyData_DHissueDate)
                return a.MyData_DHissueDate < b.MyData_DHissueDate;
            return QString::compare(a.MyData_DHinvCode, b.MyData_DHinvCode, Qt::CaseInsensitive) < 0;
        });
        return;
    }
    const bool descending = m_indexName.endsWith(QStringLiteral("__IdxD"));
    // Six is the length of "__IdxA" and "__IdxD": "NETVALUE__IdxD" leaves "NETVALUE". A change of
    // suffix must change this number too.
    const QString field = m_indexName.left(m_indexName.size() - 6);
    // The sort is stable, so sorting by customer and then by date keeps customers in order within
    // a date. Descending turns the comparison round instead of reversing the rows, so ties still
    // keep their order, and nulls come last.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const TMyDataListingRow& a, const TMyDataListingRow& b) {
        const int c = compareValues(a.value(field), b.value(field));
        return descending ? c > 0 : c < 0;
    });
}

QList<std::pair<int, QString>> TMyDataSubmitDM::InvoiceTypes() const { return MyDataInvoiceTypes(m_db); }

// ---- listing texts ---------------------------------------------------------------------------------------

QString MyDataStateText(const QVariant& sInfo)
{
    // Without this test a null would convert to 0 and be shown as fully transmitted.
    if (sInfo.isNull() || !sInfo.isValid())
        return {};
    switch (sInfo.toInt()) {
    case 0:
        return QStringLiteral("0.Καμία (Πλήρης διαβίβαση)");
    case 1:
        return QStringLiteral("1.Διαβίβαση σύνοψης");
    case 2:
        return QStringLiteral("2.Ασυμφωνία");
    case 3:
        return QStringLiteral("3.Διαβίβαση Ακύρωσης");
    case 4:
        return QStringLiteral("4.Καμία (Ακυρωμένη)");
    default:
        return {};
    }
}

QString MyDataListingLabel(const QString& field)
{
    // Built once, on first use. Keys must be written in lower case, because the field name is
    // lowered before the look-up.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("mydata_dhmark"), QStringLiteral("Μ.ΑΡ.Κ.")},
        {QStringLiteral("custname"), QStringLiteral("Πελάτης")},
        {QStringLiteral("mydata_dhissuedate"), QStringLiteral("Ημερομηνία")},
        {QStringLiteral("invoicetypename"), QStringLiteral("Κωδ.Παραστατικού")},
        {QStringLiteral("netvalue"), QStringLiteral("Καθ.Αξία")},
        {QStringLiteral("vatvalue"), QStringLiteral("Φ.Π.Α.")},
        {QStringLiteral("withheldvalue"), QStringLiteral("Παρακρατήσεις (-)")},
        {QStringLiteral("feesvalue"), QStringLiteral("Τέλη (+)")},
        {QStringLiteral("stampdutyvalue"), QStringLiteral("Χαρτόσημα (+)")},
        {QStringLiteral("othertaxesvalue"), QStringLiteral("Λοιποί φόροι (+)")},
        {QStringLiteral("deductionsvalue"), QStringLiteral("Κρατήσεις (-)")},
        {QStringLiteral("grossvalue"), QStringLiteral("Σύνολο")},
        {QStringLiteral("sinfo"), QStringLiteral("Επόμενη ενέργεια")},
        {QStringLiteral("mydata_dhinvcode"), QStringLiteral("Παραστατικό")},
        {QStringLiteral("mydata_dhresponseerrors"), QStringLiteral("Μηνύματα διαβίβασης")},
        {QStringLiteral("mydata_dhcanceledmark"), QStringLiteral("Μ.ΑΡ.Κ. Ακυρωτικού")},
    };
    // A field without an entry gives an empty text, which lets a caller tell it has no label.
    return labels.value(field.toLower());
}

} // namespace qv
