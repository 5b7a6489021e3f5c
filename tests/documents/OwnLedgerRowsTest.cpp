// A document's ledger rows are its own: two hand-numbered documents of two
// series with the same number, customer and day keep each their debit through
// the editor's save, the print's balances and the list's delete; rows written
// before the rows carried their document are given it by the upgrade. Both
// engines.
#include "shell/app/AccountBalance.h"
#include "shell/app/SchemaUpgrade.h"
#include "shell/core/StandardQuestions.h"
#include "tests/documents/ListAndEditorFixture.h"

#include <QAction>
#include <QTest>

namespace qv::test {
namespace {

class OwnLedgerRows : public ListAndEditorDbTest {
protected:
    static constexpr int kPad = 7600; // a second pad of hand-numbered invoices

    void SetUp() override
    {
        ListAndEditorDbTest::SetUp();
        if (IsSkipped())
            return;
        // Two pads of handwritten invoices, not transmitted from here (their
        // remarks carry the series code: they came after the new myDATA series).
        setSeries(kInvoice, QStringLiteral("IsManual = 1, MyData_sendDoc = 0"));
        db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, SeriesSr, "
                                 "IsActive, SrQtyMv, SrValMv, SrSaleMv, UsePrice, MyData_invoiceTypeID, MyData_sendDoc, "
                                 "IsManual) VALUES (?, 'ΧΕΙΡ', 'Χειρόγραφο Τιμολόγιο', 1, 'Τιμολόγιο', 'Χ', 1, 1, 1, "
                                 "130, 1, 1, 0, 1)"),
                  {kPad});
    }

    // A handwritten invoice entered in the editor as a user does: its pad,
    // its number, the customer, one line; saved. Its id.
    int enterHandwritten(int seriesId, const QString& number, const QString& qty)
    {
        TfrNewInv& w = open();
        pick(w.seriesBox(), seriesId);
        typeField(w.vatEdit(), QStringLiteral("090000045"));
        EXPECT_FALSE(w.nameEdit()->text().isEmpty());
        typeField(w.numberEdit(), number);
        typeCell(0, TInvLinesModel::MtrlDesc, QStringLiteral("εμπορευμα 24*"), false);
        QApplication::processEvents();
        typeCell(0, TInvLinesModel::Qty, qty);
        leaveLine(0);
        prompt.clear();
        prompt.answer(PromptButton::Yes);
        w.postAction()->trigger();
        EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmSave});
        return w.Data().doc().header().InvID;
    }
    // The customer's ledger rows as "debit/credit/remark", in the order written.
    QStringList ledger() { return takings(customer); }
    // The balances the document's print shows.
    QString printedBalances(int invId)
    {
        printDoc(invId, true);
        const size_t entry = output.entries.size() - 1;
        return output.text(entry, QStringLiteral("GetBalancePrevBalance")) + QLatin1Char('|')
               + output.text(entry, QStringLiteral("GetBalanceTotBalance"));
    }
};

// ΤΙΠ 12 and ΧΕΙΡ 12 of one customer on one day: the print counts each one's
// own debit, correcting one rewrites only its rows, deleting it deletes only
// its rows.
TEST_P(OwnLedgerRows, TwoHandwrittenDocumentsOfOneNumberKeepEachTheirRows)
{
    setParams(QStringLiteral("PrintCustBalance = 1"));
    const int first = enterHandwritten(kInvoice, QStringLiteral("12"), QStringLiteral("2")); // 24.80 on credit
    const int second = enterHandwritten(kPad, QStringLiteral("12"), QStringLiteral("3"));    // 37.20
    ASSERT_EQ(stored(first, "InvNum"), QStringLiteral("12"));
    ASSERT_EQ(stored(second, "InvNum"), QStringLiteral("12"));
    EXPECT_EQ(ledger(), (QStringList{"24.80/0.00/Τιμολόγιο Πώλησης ΤΙΠ 12", "37.20/0.00/Τιμολόγιο ΧΕΙΡ 12"}));

    // Each print shows its own document's place and debit.
    EXPECT_EQ(printedBalances(first), QStringLiteral("Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 24,80"));
    EXPECT_EQ(printedBalances(second), QStringLiteral("Προηγούμενο υπόλοιπο: 24,80|Νέο υπόλοιπο: 62,00"));

    // The first corrected from the list (5 pieces) and saved: its rows alone
    // are written again.
    auto list = documentsList();
    inEditor = [&](TfrNewInv& editor) {
        EXPECT_EQ(editor.Data().doc().header().InvID, first);
        editor.show();
        QApplication::processEvents();
        TypeInCell(editor.linesGrid(), 0, TInvLinesModel::Qty, QStringLiteral("5"), true);
        QAbstractItemModel* model = editor.linesGrid()->model();
        editor.linesGrid()->setCurrentIndex(model->index(1, 0));
        QApplication::processEvents();
        prompt.answer(PromptButton::Yes);
        editor.postAction()->trigger();
    };
    select(*list, first);
    QTest::keyClick(list->grid(), Qt::Key_Return);
    ASSERT_EQ(editorsOpened, 1);
    EXPECT_EQ(ledger(), (QStringList{"37.20/0.00/Τιμολόγιο ΧΕΙΡ 12", "62.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 12"}));

    // Deleted from the list: the other's debit stays.
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    select(*list, first);
    list->deleteAction()->trigger();
    EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {first}), 0);
    EXPECT_EQ(ledger(), QStringList{"37.20/0.00/Τιμολόγιο ΧΕΙΡ 12"});
    EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, 0), 37.20);
    EXPECT_EQ(printedBalances(second), QStringLiteral("Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 37,20"));
}

// The rows written before a row carried its document (as the program wrote
// them then) are given it by the upgrade: by customer, number and day where
// one document of a series that moves value has them, by the remark where
// two do; a document that moves no value takes none.
TEST_P(OwnLedgerRows, TheUpgradeGivesTheRowsWrittenBeforeItTheirDocument)
{
    const int first = enterHandwritten(kInvoice, QStringLiteral("12"), QStringLiteral("2"));
    const int second = enterHandwritten(kPad, QStringLiteral("12"), QStringLiteral("3"));
    const int creditNote = issued(kCreditNote, customer, {{QStringLiteral("000004"), 1}});
    const int note = issued(kDeliveryNote, customer, {{QStringLiteral("000004"), 1}});
    ASSERT_EQ(stored(note, "InvNum"), QStringLiteral("1"));
    ASSERT_EQ(stored(creditNote, "InvNum"), QStringLiteral("1"));
    const auto owners = [this] {
        QStringList rows;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT Remarks, InvID FROM TAKINGS ORDER BY TakingsId"))))
            rows << r.text("Remarks") + QStringLiteral(" → ") + (r.isNull("InvID") ? QStringLiteral("-") : r.text("InvID"));
        return rows;
    };
    const QStringList written = owners();
    EXPECT_EQ(written, (QStringList{QStringLiteral("Τιμολόγιο Πώλησης ΤΙΠ 12 → %1").arg(first),
                                    QStringLiteral("Τιμολόγιο ΧΕΙΡ 12 → %1").arg(second),
                                    QStringLiteral("Πιστωτικό Τιμολόγιο ΠΤΔΑ 1 → %1").arg(creditNote)}));

    db().exec(QStringLiteral("UPDATE TAKINGS SET InvID = NULL"));
    db().exec(QStringLiteral("UPDATE DBVersion SET VersionId = 63"));
    ASSERT_TRUE(TSchemaUpgrade(db()).applyCommands(ShippedDbUpdates(engine())));
    EXPECT_EQ(owners(), written);
}

QV_INSTANTIATE_ENGINES(OwnLedgerRows);

} // namespace
} // namespace qv::test
