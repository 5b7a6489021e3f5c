#pragma once

#include "shell/db/ColumnMap.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace qv::purchases {

// The kind of account a ledger movement belongs to (TAKINGS.TypeKind).
enum class AccountKind { Customer = 0, Supplier = 1 };

// One movement of a customer's or a supplier's account (a TAKINGS row). A
// customer's debits are documents and its credits collections; a supplier's
// credits are purchases and its debits payments.
struct TTaking {
    int TakingsId = -1;
    int CustID = 0;
    QDateTime TakingsDate;
    int TakingsNum = 0;
    double TkngsDebit = 0;
    double TkngsCredit = 0;
    QString Remarks;                 // stored as an empty text, never as no value
    std::optional<bool> IsInvoice;   // set on rows of documents and purchases; none on hand entries
    QString Comments;
    std::optional<int> TKTypeID;
    int TypeKind = 0;                // AccountKind
};

const ColumnMap<TTaking>& TakingColumns();

} // namespace qv::purchases
