#pragma once

#include <QString>

namespace qv {

// Hands a customer saved in the customer window back to the document editor
// that asked for it.
struct TLastAddedCustomer {
    bool Pending = false;
    QString VatNum;
    int CustId = -1;

    void clear()
    {
        Pending = false;
        VatNum.clear();
        CustId = -1;
    }
};

TLastAddedCustomer& LastAddedCustomer();

} // namespace qv
