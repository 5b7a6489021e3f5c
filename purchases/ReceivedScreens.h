#pragma once

#include "masterdata/MasterList.h"

#include <QString>
#include <QHash>
#include <QStringList>
#include <vector>

namespace qv {
class DbRow;
}

namespace qv::purchases {

// The purchases list of the received-documents window: every purchase with
// its supplier, type, exemption and the transport details the download keeps;
// the net, VAT, gross and withheld sums read with the count. A purchase myDATA
// reports cancelled is listed as such ("Ακυρωμένο", drawn grey) and counts in
// no sum.
ListSpec ReceivedPurchasesSpec();

// What the list's filter asks for: each filled text is looked for anywhere in
// its column (values bound, Greek case ignored), and a column's values chosen
// in its title let only those through.
struct TPurchasesFilter {
    QString CustName;
    QString issuer_vatNumber;
    QString Mark;
    QString Series;
    QString InvNum;
    QString MyData_invoiceTypeName;
    QHash<QString, QVariantList> columnValues; // by the list's field
    SqlFilter filter(const Database& db) const;
    // The filter narrows this field of the list.
    bool narrows(const QString& field) const;
    // The text the dialog looks for in this field (empty: none).
    QString text(const QString& field) const;
    bool isEmpty() const;
};

// One table of a document's detail tabs: its caption, the table, the
// captions of its columns (a column the table lacks is left out), and what is
// read of a row where not every column as stored.
struct TDetailTab {
    QString caption;
    QString table;
    QList<std::pair<QString, QString>> columns; // column, caption
    QString select = QStringLiteral("*");
};
const QList<TDetailTab>& DetailTabs();
// The line columns with their captions, in grid order.
const QList<std::pair<QString, QString>>& LineColumns();

// What the detail window reads for a MARK.
class TMdataDetail {
public:
    TMdataDetail(Database& db, qint64 mark) : m_db(db), m_mark(mark) {}
    std::vector<DbRow> Lines();
    std::vector<DbRow> Rows(const TDetailTab& tab);
    // The purchase's header row (not found when it is not a purchase).
    DbRow Header();
    QString Caption() const;
    static inline const QString NoDescription = QStringLiteral("(Χωρίς περιγραφή myDATA)");

private:
    Database& m_db;
    qint64 m_mark;
};

} // namespace qv::purchases
