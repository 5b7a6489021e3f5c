#pragma once

#include "providers/EpsilonConnection.h"
#include "providers/ProviderListing.h"
#include "providers/QebJSONDM.h"
#include "shell/app/TDmMain.h"
#include "shell/app/MyDataRec.h"
#include "tests/mydata/StagingFixture.h"
#include "tests/support/FakeProvider.h"

#include <QStringList>
#include <memory>

namespace qv::test {

// Issued documents of the upgraded company database, staged as the providers
// find them: the company with its address and VAT number, a wholesale
// customer with a full address, provider 1 as the company's active provider
// from 1 January 2024, the retail series sending, and a clock on 10 March
// 2024, the day the documents are issued.
class ProviderDocumentsTest : public StagingTest {
protected:
    void SetUp() override;

    static inline const QString CompanyVat = QStringLiteral("800123456");
    static inline const QString ProviderLogin = QStringLiteral("orvelik-user");
    static inline const QString ProviderPassword = QStringLiteral("Κωδ1κός:με;σύμβολα");
    static constexpr int InvoiceSeries = 7202; // ΤΙΠ, 1.1
    static constexpr int RetailSeries = 7102;  // ΑΛΠ, 11.1

    // The listing of the day the documents are issued.
    TProviderSelection selection() const;
    // The company's settings as the shared data module reads them.
    TMyDataRec myDataRec();
    // Points the provider's send address at url.
    void setProviderUrl(const QString& url);

    // 2 x 10.00 less 10 % and 3 x 3.35, stamp duty 3.6 % on 28.05, two connected MARKs.
    void addDomesticInvoice(int invId, int invNum = 0);
    // A retail receipt of 12.40 with VAT, of which 5.00 were prepaid by card.
    void addPrepaidRetailReceipt(int invId);
    // One line of 30.00 and a freight charge of 5.00 at 24 %.
    void addInvoiceWithFreight(int invId);
    // A delivery note (9.3) from the warehouse branch, outside the issuer's
    // site, to a building site, by truck: 5 x 10.00 and 2 of no value.
    void addDeliveryNote(int invId);
    // A credit note (5.1) of 1 x 10.00 at 24 % crediting the document credited,
    // with that document's MARK staged as its correlated MARK.
    void addCreditNote(int invId, int credited, qint64 creditedMark);
    // A card prepayment of the customer, transmitted, correlated with the document.
    void addCardPrepayment(int paymentId, int invId, double amount, qint64 mark);

    void stage(int invId);
    int state(int invId);
    // The INVOICES row as column (lower case) -> value.
    QVariantMap document(int invId);
    // Gives a transmitted document its cancellation to send (state 3).
    void markForCancellation(int invId);

    // The archive folder of the day (InvoiceSubmissions/2024/3), its files and their bytes.
    QStringList archiveFiles() const;
    QByteArray archived(const QString& name) const;
};

// The same documents with a fake provider 1 on 127.0.0.1 as the company's
// provider, expecting the company's login.
class Provider1DocumentsTest : public ProviderDocumentsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A module over the given documents, set up as the batch window sets it.
    std::unique_ptr<TQebJSONDM> module(const QList<int>& invIds);
    // The documents sent through it, as the batch window's send sends them.
    void send(const QList<int>& invIds);

    std::unique_ptr<FakeProvider1> provider;
};

// The same documents with a fake provider 2 on 127.0.0.1 as the company's
// active provider (its login address, key, e-mail and password, its port for
// the status requests) and the shared data module of the program logged in to
// it, as the start leaves it.
class Provider2DocumentsTest : public ProviderDocumentsTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The program's session (the shared data module's).
    TEpsilonJWT& session();

    std::unique_ptr<FakeProvider2> provider;
    std::unique_ptr<TDmMain> dmMain;
};

} // namespace qv::test
