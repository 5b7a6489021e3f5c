#pragma once

#include "masterdata/CustomerEdit.h"
#include "tests/masterdata/MasterTestKit.h"

#include <functional>
#include <gtest/gtest.h>

namespace qv::test {

// A counterparty saved as its window saves one: a new one (custId -1) or the
// stored one, its record filled in by `fill`, the module's defaults and checks
// applied. The test fails on a refusal. Returns its key.
inline int SaveCustomer(Database& db, int custId, const std::function<void(TCustomer&)>& fill,
                        TCustomerSettings settings = {})
{
    TCustNewDM dm(db, settings);
    dm.openCustomer(custId);
    fill(dm.record());
    dm.fieldChanged();
    const auto [field, refusal] = SaveRefusal(dm);
    EXPECT_TRUE(refusal.isEmpty()) << field.toStdString() << ": " << refusal.toStdString();
    return dm.record().CustID;
}

// What a domestic customer's card holds besides its name and address, as the
// demo company's window fills them: its tax office, normal VAT, the first
// payment method, the head office, the customers' category, Greece.
inline void FillDomesticCustomer(TCustomer& c)
{
    c.DOYDATA = 1101;
    c.LowVat = 0;
    c.PaymentID = 1000;
    c.MyData_branchCode = 0;
    c.CustAcnID = 1101;
    c.CountryID = 1000;
}

} // namespace qv::test
