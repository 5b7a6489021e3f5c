#pragma once

// The company the walks work in, as its owner fills in its window: its name,
// its VAT number and its login to the tax registry (which the purchases'
// download asks for its suppliers' names).
#include "settings/Company.h"
#include "tests/masterdata/MasterTestKit.h"

#include <gtest/gtest.h>

namespace qv::test {

inline void FillInTheWalksCompany(Database& db)
{
    TCompanyDM company(db);
    company.openCompany();
    company.record().NAME = QStringLiteral("ΔΟΚΙΜΗ Α.Ε.");
    company.record().AFM = QStringLiteral("123456783");
    company.record().CHKAFMUSRNAME = QStringLiteral("reg");
    company.enteredChkAfmPassword() = QStringLiteral("pass");
    company.fieldChanged();
    const auto [field, refusal] = SaveRefusal(company);
    ASSERT_TRUE(refusal.isEmpty()) << field.toStdString() << ": " << refusal.toStdString();
}

} // namespace qv::test
