// The settings a series gives its documents (the myDATA type, the exemption
// category, whether it moves goods) as they stand when a document is opened
// and when it is written, though another workstation changed them after this
// workstation's editors read them. Through the editor's windows over the
// lookups this workstation's editors share; both engines.
#include "documents/list/DeliveryNotes.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/documents/SecondWorkstation.h"

#include <QLabel>
#include <memory>

namespace qv::test {
namespace {

class SeriesAsItStands : public EditorWindowDbTest {
protected:
    void SetUp() override
    {
        EditorWindowDbTest::SetUp();
        if (IsSkipped())
            return;
        shared = std::make_shared<TDbDocumentLookups>(db(), *main);
    }
    void TearDown() override
    {
        window.reset();
        shared.reset();
        EditorWindowDbTest::TearDown();
    }
    TNewInvContext context() override
    {
        TNewInvContext c = EditorWindowDbTest::context();
        c.lookups = shared;
        return c;
    }
    std::shared_ptr<TDbDocumentLookups> shared; // as the program's editors share one
};

// A company whose delivery notes' series has not had the goods-movement
// update: it neither moves goods nor sends, and has no myDATA type. This
// workstation's editor of a new delivery note is open when another
// workstation runs "Ενημέρωση Στοιχείων Διακίνησης". An editor this
// workstation opens afterwards shows the note's type, 9.3, and its goods
// movement at once; the note of the editor opened before is stored with the
// type its series now gives (what myDATA will be sent), and shows it.
TEST_P(SeriesAsItStands, ADeliveryNoteIsOpenedAndWrittenWithItsSeriesAsItStands)
{
    setSeries(kDeliveryNote, QStringLiteral("isDeliveryNote = 0, MyData_sendDoc = 0, MyData_invoiceTypeID = NULL"));
    db().exec(QStringLiteral("UPDATE COMPANY SET MyData_StartDateDiak = NULL"));
    TfrNewInv& before = open();
    enterInvoice(before, kDeliveryNote, vatOf(customer), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
    ASSERT_FALSE(before.Data().doc().header().MyData_invoiceTypeID.has_value());
    ASSERT_FALSE(before.goodsMark()->isVisible());

    {
        Workstation desk(testDb().openAnother());
        TSetSeriesDeliveryNote(*desk.db, desk.dmMain()).UpdateSeries(QDate(2024, 5, 10));
    }

    TfrNewInv after(context(), TNewInvRequest{});
    after.show();
    QApplication::processEvents();
    pick(after.seriesBox(), kDeliveryNote);
    EXPECT_EQ(after.typeBox()->currentData().toInt(), InvoiceTypeId::DeliveryNote);
    EXPECT_TRUE(after.goodsMark()->isVisible());

    prompt.clear();
    prompt.answer(PromptButton::Yes); // "Καταχώριση αλλαγών ;"
    prompt.answer(PromptButton::No);  // "Να εκτυπωθεί το παραστατικό ;"
    before.postAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    const int note = before.Data().doc().header().InvID;
    ASSERT_GT(note, 0);
    EXPECT_EQ(stored(note, "MyData_invoiceTypeID"), QString::number(InvoiceTypeId::DeliveryNote));
    EXPECT_EQ(before.typeBox()->currentData().toInt(), InvoiceTypeId::DeliveryNote);
}

QV_INSTANTIATE_ENGINES(SeriesAsItStands);

} // namespace
} // namespace qv::test
