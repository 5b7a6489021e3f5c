#include "mydata/DocumentClaims.h"
#include "mydata/MyDataInsert.h"
#include "purchases/Bridge.h"
#include "purchases/Postings.h"
#include "purchases/ProcessLocks.h"
#include "shell/schema/SchemaRecord.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/masterdata/CustomerSaves.h"
#include "tests/purchases/BridgeTestKit.h"
#include "tests/support/EveryRow.h"
#include "tests/support/ScopedTimeZone.h"

namespace qv::test {

// A company at work: documents issued (one whose copy has not come out yet)
// and saved (one whose lines add up to its net in doubles only off the cent),
// staged for myDATA, one of them claimed by a send run; purchases downloaded
// and booked by the bridge to a supplier's ledger; a collection and a
// supplier's payment posted; a background job's lock taken. The upgrade runs
// the program's commands again where it mends a schema that lacks what one of
// them makes (runAgain): they change no row (a command that converts rows
// written before converts them once, and stores what the program stores).
// Run again by a workstation in Greece, upgrade 71 read the lock's time,
// already in UTC, as local once more (two or three hours back, so another
// workstation took the job at once), upgrade 60 counted the document as
// printed, and 48 and 62 stored the totals unrounded.
class ShippedUpgradeAgain : public DocumentDbTest {};

TEST_P(ShippedUpgradeAgain, RunAgainOverACompanysRowsTheyChangeNone)
{
    constexpr const char* Athens = "Europe/Athens";
    const int notPrinted = issuedInvoice();
    ASSERT_EQ(value(QStringLiteral("SELECT IsPrinted FROM INVOICES WHERE InvID = ?"), {notPrinted}).toInt(), 0);
    const int other = issuedInvoice(kWholesaleCustomer);
    // Totals whose sum in doubles is not the amount to the cent (0.1 + 0.2):
    // the save stores them rounded.
    startInvoice();
    addLine(QStringLiteral("000004"), 1, 0.1);
    addLine(QStringLiteral("000004"), 1, 0.2);
    save();
    ASSERT_EQ(value(QStringLiteral("SELECT DocNetAmount FROM INVOICES WHERE InvID = ?"), {dm->doc().header().InvID}).toDouble(),
              0.3);
    InsertInvsToMyData(db(), {notPrinted, other}, false);
    const int claimed = value(QStringLiteral("SELECT MyData_DHID FROM MyData_DocHeader WHERE MyData_DHInvID = ?"), {other}).toInt();
    TDocumentClaims claims(db(), 60000);
    ASSERT_EQ(claims.take(claimed), TDocumentClaims::Outcome::Taken);

    const int supplier = SaveCustomer(db(), -1, [](TCustomer& c) {
        c.CustName = QStringLiteral("ΠΡΟΜΗΘΕΥΤΗΣ Α");
        c.VatNum = QStringLiteral("800000001");
        c.LowVat = 0;
        c.CountryID = 1000;
        c.CustAcnID = 1101;
        c.MyData_branchCode = 0;
    });
    purchases::test::StoreDownloaded(db(), {.mark = 400000001, .vat = QStringLiteral("800000001"), .net = 100.10,
                                            .vatAmount = 24.02, .gross = 124.12});
    purchases::test::StoreDownloaded(db(), {.mark = 400000002, .vat = QStringLiteral("800000001"),
                                            .type = QStringLiteral("5.1"), .aa = QStringLiteral("2"), .net = -10,
                                            .vatAmount = -2.4, .gross = -12.4});
    ASSERT_EQ(purchases::TMyDataBridgeService(db()).ProcessPendingInvoices(), 2);
    for (const auto& [kind, custId, amount] :
         {std::tuple{purchases::AccountKind::Customer, int(kRetailCustomer), 12.34}, std::tuple{purchases::AccountKind::Supplier, supplier, 99.99}}) {
        purchases::TNewCreditDM posting(db(), kind);
        posting.open(-1);
        posting.setCustomer(custId);
        posting.Amount = amount;
        posting.post();
    }

    ASSERT_TRUE(purchases::TProcessLocks(db()).Acquire(purchases::ProcessLockId::Sync, 30));
    ASSERT_FALSE(value(QStringLiteral("SELECT LockedAt FROM mdx_ProcessLock WHERE Id = ?"),
                       {purchases::ProcessLockId::Sync})
                     .isNull());
    const EveryRowOfTheCompany before = EveryRow(db());
    for (const char* table : {"MYDATA_DOCHEADER", "PURCHASES", "TAKINGS", "MDX_PROCESSLOCK", "INVOICES"})
        ASSERT_FALSE(before.at(QLatin1String(table)).isEmpty()) << table;

    {
        ScopedSessionTimeZone greece(Athens);
        const std::unique_ptr<Database> server = testDb().openAnother();
        EXPECT_TRUE(TSchemaUpgrade(*server).runAgain(ShippedDbUpdates(engine())));
        server->closeThreadConnection();
    }
    EXPECT_TRUE(prompt.shown().isEmpty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(RowsChanged(before, EveryRow(db())).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(TSchemaUpgrade(db()).currentVersion(), SchemaRecord::VersionPastEveryFile);
}

QV_INSTANTIATE_ENGINES(ShippedUpgradeAgain);

} // namespace qv::test
