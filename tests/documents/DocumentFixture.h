#pragma once

#include "documents/TDocumentCalculator.h"
#include "tests/documents/FakeDocumentLookups.h"
#include "tests/support/ScopedLocale.h"

#include <gtest/gtest.h>
#include <memory>

namespace qv::test {

using L = FakeDocumentLookups;

// The tolerance of amounts compared with EXPECT_NEAR: the double's noise, far below a cent.
constexpr double kCent = 1e-9;

// A document model over the fixed master data, with helpers that enter lines
// the way the editor does: append, type the code, type the values, post.
class DocumentFixture : public ::testing::Test {
public:
    ScopedLocale c; // the amounts asserted as the C locale writes them
    FakeDocumentLookups fake;
    std::unique_ptr<TDocumentCalculator> dm;

    static constexpr int kDocId = 500;

    void start(int seriesId, int lowVat = 0, tInvCmd cmd = tInvCmd::cmnewInvo)
    {
        dm = std::make_unique<TDocumentCalculator>(fake);
        TInvHeader header;
        header.InvID = kDocId;
        header.SeriesID = seriesId;
        header.InvDate = QDateTime(QDate(2024, 5, 10), QTime(0, 0));
        header.LowVat = lowVat;
        header.CustID = 1;
        header.PaymentID = 1000;
        dm->newDocument(cmd, header);
    }

    // Enters one line; a price or discount left out keeps what the material gave.
    void addLine(const QString& code, double qty, std::optional<double> price = std::nullopt,
                 std::optional<double> discount = std::nullopt)
    {
        dm->appendLine();
        dm->setLineMtrlCode(code);
        dm->setLineQty(qty);
        if (price)
            dm->setLinePrice(*price);
        if (discount)
            dm->setLineDiscount(discount);
        dm->postLine();
    }

    void changeLine(int index, std::optional<double> qty, std::optional<double> price)
    {
        dm->editLine(index);
        if (qty)
            dm->setLineQty(*qty);
        if (price)
            dm->setLinePrice(*price);
        dm->postLine();
    }

    // The five totals texts in the order net, VAT, charges, total, quantity.
    QStringList totals() const
    {
        return {dm->pInvNetAmnt(), dm->pInvVatAmnt(), dm->pInvTaxAmnt(), dm->pInvTotAmnt(), dm->pInvTotalQty()};
    }
};

} // namespace qv::test
