// A collection's and a supplier payment's save meeting a database another
// program holds (on PostgreSQL, the receipts' counter): the save waits on
// the wait panel, which offers "Διακοπή", while the entry window paints;
// stopped, no entry and no number; let go, the entry with its number. Both
// engines.
#include "purchases/Postings.h"
#include "purchases/ui/PostingWindows.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/LockWaits.h"
#include "shell/db/WindowLockWait.h"
#include "shell/ui/TWaitForm.h"
#include "tests/support/BusyDatabaseUser.h"
#include "tests/support/ModalWindows.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>

namespace qv::purchases {
namespace {

// Fixture for saves that run into a held database. It adds one customer and puts the wait panel in
// place for the whole program, then takes the panel out again. The test reads the entries and the
// receipts' counter before and after each save and compares the differences.
class BusyDatabasePostings : public qv::test::CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        // A skipped base set-up ends here, before the database is used; customer then stays 0 and
        // no panel is installed.
        if (IsSkipped())
            return;
        testDb().makeMain();
        customer = db().scalar(QStringLiteral("INSERT INTO CUSTOMERS (CustName, VatNum, Address, City, LowVat) "
                                              "VALUES ('ΑΛΦΑ ΕΜΠΟΡΙΚΗ', '800000001', 'ΕΡΜΟΥ 10', 'ΑΘΗΝΑ', 0) "
                                              "RETURNING CustID"))
                       .toInt();
        WaitIndicator::install(&panel);
    }
    void TearDown() override
    {
        // The indicator holds a pointer to this fixture's panel, so it is cleared before the panel
        // is destroyed with the fixture.
        WaitIndicator::install(nullptr);
        CompanyTest::TearDown();
    }
    // Counts collections and payments alike, as both are saved for the same customer.
    int entries() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM TAKINGS WHERE CustID = ?"), {customer}).toInt(); }
    int counter()
    {
        return db().scalar(QStringLiteral("SELECT SEQVAL FROM SQNS WHERE SEQID = ?"), {TNewCreditDM::NumberCounter}).toInt();
    }

    qv::test::RecordingUserPrompt prompt;
    QtWaitIndicator panel;
    ScopedWindowLockWait windowThread;
    int customer = 0;
};

TEST_P(BusyDatabasePostings, ACollectionsAndAPaymentsSaveWaitOnThePanel)
{
    // The first entry makes the receipts' counter, which another program then holds.
    TNewCreditDM first(db(), AccountKind::Customer);
    first.open(-1);
    first.setCustomer(customer);
    first.Amount = 1;
    first.post();
    for (const AccountKind kind : {AccountKind::Customer, AccountKind::Supplier}) {
        // The cases share one database: from one entry, a stopped collection leaves 1, the next
        // makes 2, a stopped payment leaves 2 and the last makes 3.
        for (const bool stop : {true, false}) {
            SCOPED_TRACE(std::string(kind == AccountKind::Customer ? "collection" : "payment")
                         + (stop ? ", stopped" : ", let go"));
            const int entriesBefore = entries();
            const int counterBefore = counter();
            TfrNewCredit w(db(), kind, -1, TReceiptSettings{QStringLiteral("CustmPayment"), QString()});
            w.show();
            w.customerBox()->setCurrentIndex(w.customerBox()->findData(customer));
            w.amountEdit()->setText(QStringLiteral("40"));
            // Taken only once the window is filled, so that the save is what meets the hold.
            // Setting SEQVAL to itself takes the lock without moving the number, which the counter
            // check below relies on.
            qv::test::HeldDatabase held(testDb().openAnother(),
                                    QStringLiteral("UPDATE SQNS SET SEQVAL = SEQVAL WHERE SEQID = '%1'")
                                        .arg(TNewCreditDM::NumberCounter));
            prompt.clear();
            prompt.answer(PromptButton::No); // "Να γίνει εκτύπωση;"
            qv::test::BusyDatabaseUser user(w, held, stop);
            bool saved = false;
            {
                // In place before the save starts, because aPostRecord returns only when its wait
                // has ended.
                qv::test::BoxesAnswered looks([&] { user(); });
                saved = w.aPostRecord();
            }
            EXPECT_FALSE(held.guardRanOut());
            // The other program has to finish before the counts below are read, or they could meet
            // its lock themselves.
            held.releaseAndWait();
            EXPECT_TRUE(user.paintedWhileWaiting());
            EXPECT_EQ(user.panelText(), WaitPanelText(WindowLockWait::BusyText(engine())));
            EXPECT_EQ(TWaitForm::current(), nullptr);
            EXPECT_EQ(saved, !stop);
            EXPECT_EQ(entries(), entriesBefore + (stop ? 0 : 1));
            EXPECT_EQ(counter(), counterBefore + (stop ? 0 : 1));
            // The whole list is compared: a stopped save must not go on to the print question, and
            // one let go must not report a stop.
            EXPECT_EQ(prompt.texts(), stop ? QStringList{LockWaitStopped::TextFor(engine())}
                                           : QStringList{TNewCreditDM::AskPrint});
        }
    }
}

QV_INSTANTIATE_ENGINES(BusyDatabasePostings);

} // namespace
} // namespace qv::purchases
