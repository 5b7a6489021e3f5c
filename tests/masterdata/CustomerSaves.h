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

} // namespace qv::test
