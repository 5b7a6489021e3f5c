#pragma once

#include "masterdata/Lookups.h"

#include <QDate>
#include <QList>
#include <QString>

namespace qv {

class Database;

// The series a document of this series may be turned into (SERIES_TRFTO),
// each shown as "id-code-name".
QList<LookupItem> TransformTargets(Database& db, int seriesId);

// A document another one was built from, as the "Προήλθε από" list shows it.
struct TTransferredFrom {
    int InvID = 0;
    QDate InvDate;
    QString InvCode;
    QString PrintName;
    QString CustName;
};

// The documents of the customer that the document was built from: those its
// lines name (a document made of delivery notes, once each) and those whose
// MARK it correlates.
QList<TTransferredFrom> TransferredFrom(Database& db, int invId, int custId);

} // namespace qv
