#pragma once

#include "mydata/MyDataSubmitDM.h"
#include "tests/mydata/StagingFixture.h"
#include "tests/support/FakeMyData.h"

#include <QDir>
#include <memory>

namespace qv::test {

// Staged invoices of the upgraded company database, a fake myDATA that knows
// the company's user and (sealed) subscription key, and a builder that puts a
// valid invoice of the golden files into each request, numbered as the
// listed document.
class SubmitTest : public StagingTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static inline const QString UserId = QStringLiteral("user-1");
    static inline const QString SubscriptionKey = QStringLiteral("k3y-Secret-1");

    // An invoice of series ΤΙΠ (number = invId) with one line of 10.00 at 24 %,
    // staged; answers its header id.
    int stageInvoice(int invId, const QDate& date = QDate(2024, 3, 10), double price = 10.00);
    // Gives the document a MARK and flags its cancellation as to be sent (state 3).
    void markForCancellation(int invId, const QString& mark);

    // A module over the given documents (all staged ones when none given).
    std::unique_ptr<TMyDataSubmitDM> module(const QList<int>& invIds = {}, InvoiceBuilder builder = {});

    // The test builder: a copy of golden/several_vat_rates.xml with the
    // header's series, number, date and transmission-failure mark.
    static InvoiceBuilder goldenBuilder();

    int state(int invId);
    QDir archiveFolder() const; // InvoiceSubmissions/2024/3
    QStringList archiveFiles() const;
    QString archived(const QString& name) const;
    QString logText() const;

    std::unique_ptr<FakeMyData> mydata;
};

} // namespace qv::test
