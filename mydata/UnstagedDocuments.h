#pragma once

#include "mydata/MyDataInsert.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

namespace qv {

class Database;

// An issued document that a submission window's search could not stage, as
// the window lists it below the staged ones: what the user knows it by and
// why it is not staged (the staging's own text), so that it is read once in
// the list instead of a box at every search.
struct TUnstagedDocument {
    int invId = 0;
    QString invCode;         // "ΤΙΠ-101"
    QString invoiceTypeName; // "1.1 Τιμολόγιο Πώλησης"
    QDateTime issueDate;
    QString custName;
    double net = 0;
    double vat = 0;
    double gross = 0;
    QString reason;

    // The value under a submission listing's column ("MyData_DHinvCode",
    // "invoiceTypeName", "CustName", "NETVALUE", "VATVALUE", "GROSSVALUE", the
    // messages "MyData_DHresponseErrors" in either spelling); null for a
    // column it has nothing for.
    QVariant value(const QString& field) const;

    // The state column's text.
    static inline const QString NotStaged = QStringLiteral("Δεν ετοιμάστηκε για διαβίβαση");
};

// The documents of the failures, in their order; only those of the ticked
// myDATA types when any are given.
QList<TUnstagedDocument> ReadUnstagedDocuments(Database& db, const QList<TStagingFailure>& failures,
                                               const QList<int>& invoiceTypeIds = {});

} // namespace qv
