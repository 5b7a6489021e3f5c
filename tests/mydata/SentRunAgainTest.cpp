#include "mydata/DocumentClaims.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/EveryRow.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace qv;

// Documents sent to myDATA and answered (their marks, UIDs, answers and
// archive on the headers and the documents), a cancellation sent and stored,
// one staged document claimed by a run that goes on: the program's commands
// run again over them (as the upgrade mends a schema that lacks what one of
// them makes) change no row. Upgrade 71 read a claim a run of this program
// took, in UTC already, as local once more.
class SentRunAgain : public test::SubmitTest {};

TEST_P(SentRunAgain, TheProgramsCommandsRunAgainOverSentDocumentsChangeNoRow)
{
    for (const int invId : {101, 102, 201})
        stageInvoice(invId);
    mydata->setFirstMark(400001000000101LL);
    module()->aSendTo_myDATA();
    ASSERT_EQ(mydata->received().size(), 3);
    markForCancellation(201, QStringLiteral("400001000000103"));
    module({201})->aCancel_myDATA();
    ASSERT_EQ(mydata->cancellations(), 1);
    const int waiting = stageInvoice(301);
    TDocumentClaims run(db(), 60000);
    ASSERT_EQ(run.take(waiting), TDocumentClaims::Outcome::Taken);
    // The documents are entered as a workstation from before the stored
    // totals wrote them: the upgrade gives them theirs, once.
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(engine());
    const auto totals = std::find_if(shipped.begin(), shipped.end(), [](const TDbUpdateCommand& c) {
        return c.SQLCmd.contains(QStringLiteral("ADD COLUMN DocTotAmount"));
    });
    ASSERT_NE(totals, shipped.end());
    ASSERT_TRUE(TSchemaUpgrade(db()).runAgain({*totals}));
    ASSERT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE DocTotAmount IS NULL")).toInt(), 0);
    prompt->clear();

    const test::EveryRowOfTheCompany before = test::EveryRow(db());
    EXPECT_TRUE(TSchemaUpgrade(db()).runAgain(ShippedDbUpdates(engine())));
    EXPECT_EQ(test::RowsChanged(before, test::EveryRow(db())).join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(prompt->texts(), QStringList());
}

QV_INSTANTIATE_ENGINES(SentRunAgain);
