// A document's ledger rows are its own: two hand-numbered documents of two
// series with the same number, customer and day keep each their debit through
// the editor's save, the print's balances and the list's delete; rows written
// before the rows carried their document are given it by the upgrade, or by
// the document's save and delete; a document saved again keeps its place in
// its day. Both engines.
#include "documents/LedgerRowOwners.h"
#include "documents/list/InvoicesDM.h"
#include "purchases/Postings.h"
#include "shell/app/AccountBalance.h"
#include "shell/core/StandardQuestions.h"
#include "shell/db/Transaction.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/documents/ListAndEditorFixture.h"
#include "tests/support/ProgramVersions.h"

#include <QAction>
#include <QMap>
#include <QTest>
#include <limits>
#include <random>

namespace qv::test {
namespace {

class OwnLedgerRows : public ListAndEditorDbTest {
protected:
    static constexpr int kPad = 7600;    // a second pad of hand-numbered invoices
    static constexpr int kOldPad = 7601; // a third, of the second's print name and letters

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
    // Every ledger row as "remark → its document" ("-" for none), in the order written.
    QStringList owners()
    {
        QStringList rows;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT Remarks, InvID FROM TAKINGS ORDER BY TakingsId"))))
            rows << r.text("Remarks") + QStringLiteral(" → ") + (r.isNull("InvID") ? QStringLiteral("-") : r.text("InvID"));
        return rows;
    }
    // The rows of one number as "debit → its document", in the order written.
    QStringList placeOwners(int number)
    {
        QStringList rows;
        for (const DbRow& r : AllRows(db().exec(
                 QStringLiteral("SELECT TkngsDebit, InvID FROM TAKINGS WHERE TakingsNum = ? ORDER BY TakingsId"), {number})))
            rows << QString::number(r.number("TkngsDebit"), 'f', 2) + QStringLiteral(" → ")
                        + (r.isNull("InvID") ? QStringLiteral("-") : r.text("InvID"));
        return rows;
    }
    // The pads of kPad's print name and letters, used before the company's
    // new myDATA series: their rows carry one remark for one number.
    void useOldPads()
    {
        db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, SeriesSr, "
                                 "IsActive, SrQtyMv, SrValMv, SrSaleMv, UsePrice, MyData_invoiceTypeID, MyData_sendDoc, "
                                 "IsManual) VALUES (?, 'ΠΑΛ', 'Παλαιό Μπλοκ', 1, 'Τιμολόγιο', 'Χ', 1, 1, 1, "
                                 "130, 1, 1, 0, 1)"),
                  {kOldPad});
        db().exec(QStringLiteral("UPDATE NewMyDataSeries SET LastInvID = ?"), {std::numeric_limits<int>::max()});
    }
    // The document opened from the list, its first line's quantity typed
    // (when given) and saved.
    void saveFromList(int invId, const QString& qty = {})
    {
        auto list = documentsList();
        inEditor = [&](TfrNewInv& editor) {
            EXPECT_EQ(editor.Data().doc().header().InvID, invId);
            editor.show();
            QApplication::processEvents();
            if (!qty.isEmpty()) {
                TypeInCell(editor.linesGrid(), 0, TInvLinesModel::Qty, qty, true);
                QAbstractItemModel* model = editor.linesGrid()->model();
                editor.linesGrid()->setCurrentIndex(model->index(1, 0));
                QApplication::processEvents();
            }
            prompt.answer(PromptButton::Yes);
            editor.postAction()->trigger();
        };
        const int opened = editorsOpened;
        select(*list, invId);
        QTest::keyClick(list->grid(), Qt::Key_Return);
        ASSERT_EQ(editorsOpened, opened + 1);
        inEditor = nullptr;
    }
    // The document deleted from the list.
    void deleteFromList(int invId)
    {
        auto list = documentsList();
        prompt.clear();
        prompt.answer(PromptButton::Yes);
        select(*list, invId);
        list->deleteAction()->trigger();
        EXPECT_EQ(prompt.texts(), QStringList{StandardQuestions::ConfirmDelete});
        EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {invId}), 0);
    }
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
    saveFromList(first, QStringLiteral("5"));
    ASSERT_EQ(editorsOpened, 1);
    EXPECT_EQ(ledger(), (QStringList{"62.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 12", "37.20/0.00/Τιμολόγιο ΧΕΙΡ 12"}));

    // Deleted from the list: the other's debit stays.
    deleteFromList(first);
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
    const QStringList written = owners();
    EXPECT_EQ(written, (QStringList{QStringLiteral("Τιμολόγιο Πώλησης ΤΙΠ 12 → %1").arg(first),
                                    QStringLiteral("Τιμολόγιο ΧΕΙΡ 12 → %1").arg(second),
                                    QStringLiteral("Πιστωτικό Τιμολόγιο ΠΤΔΑ 1 → %1").arg(creditNote)}));

    db().exec(QStringLiteral("UPDATE TAKINGS SET InvID = NULL"));
    ASSERT_TRUE(test::UpgradeFromBefore(db(), 64));
    EXPECT_EQ(owners(), written);
}

// Two pads of one print name and the same old letters share a number, a
// customer and a day, so their rows carry one remark: the upgrade tells them
// apart by the amount (the debit is the document's total with its series'
// direction), also on a database an earlier upgrade left them on.
TEST_P(OwnLedgerRows, TheUpgradeTellsTwoPadsOfOneRemarkApartByTheAmount)
{
    useOldPads();
    const int first = enterHandwritten(kPad, QStringLiteral("12"), QStringLiteral("2"));     // 24.80
    const int second = enterHandwritten(kOldPad, QStringLiteral("12"), QStringLiteral("3")); // 37.20
    const QStringList written = owners();
    EXPECT_EQ(written, (QStringList{QStringLiteral("Τιμολόγιο Χ 12 → %1").arg(first),
                                    QStringLiteral("Τιμολόγιο Χ 12 → %1").arg(second)}));
    for (const int from : {63, 66}) {
        SCOPED_TRACE(from);
        db().exec(QStringLiteral("UPDATE TAKINGS SET InvID = NULL"));
        ASSERT_TRUE(test::UpgradeFromBefore(db(), from + 1));
        EXPECT_EQ(owners(), written);
    }
}

// Rows written without their document's key (as a workstation running an
// older version of this program wrote them) are taken by the document's save
// and delete as they were found then, by number, customer and date, and left
// to the other document of the place: one whose amount differs, and one alike
// in everything, which keeps a row of its own. No debit doubled, none left, and
// the missing rows' command finds the document's row there.
TEST_P(OwnLedgerRows, TheSaveAndTheDeleteTakeTheirOwnRowsWrittenWithoutTheKey)
{
    useOldPads();
    const struct Case {
        int number;
        const char* secondQty;
        double secondDebit;
    } cases[] = {{12, "3", 37.20}, {13, "2", 24.80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = QString::number(c.number);
        const int first = enterHandwritten(kPad, number, QStringLiteral("2")); // 24.80
        const int second = enterHandwritten(kOldPad, number, QLatin1String(c.secondQty));
        db().exec(QStringLiteral("UPDATE TAKINGS SET InvID = NULL WHERE TakingsNum = ?"), {c.number});
        const double before = AccountBalance(db(), customer, 0);
        const QString secondRow = QStringLiteral("%1 → %2").arg(QString::number(c.secondDebit, 'f', 2)).arg(second);

        // Saved again with its quantity typed as it was: its rows as they stood.
        saveFromList(first, QStringLiteral("2"));
        EXPECT_EQ(placeOwners(c.number), (QStringList{QStringLiteral("24.80 → %1").arg(first), secondRow}));
        EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, 0), before);

        prompt.clear();
        auto list = documentsList();
        select(*list, second);
        list->command(QStringLiteral("aAddMissingInvPayment"))->trigger();
        EXPECT_EQ(prompt.texts(), QStringList{TInvoicesDM::PaymentCheckLog});
        EXPECT_EQ(placeOwners(c.number), (QStringList{QStringLiteral("24.80 → %1").arg(first), secondRow}));

        deleteFromList(first);
        EXPECT_EQ(placeOwners(c.number), QStringList{secondRow});
        EXPECT_DOUBLE_EQ(AccountBalance(db(), customer, 0), RoundValue(before - 24.80, -2));
    }
}

// The rule that gives a row without its key a document is one rule: the
// upgrade's statements and the save's and delete's code tell every row the
// same document, or leave it to none, over random places (one to three
// documents of pads of one remark, of another, or moving no value; on credit
// or paid in cash) whose rows an older version of this program left: keys cleared, a row
// copied, a remark or an amount changed, a document without its payment
// method. Rows the remark and the amount leave to several documents alike
// the upgrade leaves, and the code gives one to each still without that side.
TEST_P(OwnLedgerRows, TheUpgradeAndTheCodeTellEveryRowTheSameDocument)
{
    useOldPads();
    constexpr int kNoValuePad = 7602;
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, SeriesSr, "
                             "IsActive, SrQtyMv, SrValMv, SrSaleMv, UsePrice, MyData_invoiceTypeID, MyData_sendDoc, "
                             "IsManual) VALUES (?, 'ΔΧΕ', 'Χειρόγραφο Δελτίο', 1, 'Τιμολόγιο', 'Χ', 1, 1, 0, "
                             "110, 1, NULL, 0, 1)"),
              {kNoValuePad});
    const int pads[] = {kInvoice, kPad, kOldPad, kNoValuePad};
    std::mt19937 random(20240510);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    const auto anyOf = [&](const auto& list) { return list[random() % std::size(list)]; };

    struct Place {
        int custId = 0;
        QList<int> documents;
        int moveValue = 0; // the documents of series that move value
    };
    QList<Place> places;
    for (int number = 100; number < 140; ++number) {
        Place place;
        place.custId = chance(50) ? customer : kRetailCustomer; // on credit, or paid in cash
        const int documents = 1 + int(random() % 3);
        QList<int> used;
        for (int d = 0; d < documents; ++d) {
            int pad = anyOf(pads);
            while (used.contains(pad))
                pad = anyOf(pads);
            used << pad;
            startNew(pad, place.custId, place.custId == customer ? vatOf(customer) : QStringLiteral("000000000"));
            addLine(QStringLiteral("000004"), chance(50) ? 2 : 3);
            dm->doc().headerForEdit().InvNum = number;
            dm->setManualLedgerOnSave(pad != kNoValuePad);
            save();
            place.documents << dm->doc().header().InvID;
            place.moveValue += pad != kNoValuePad ? 1 : 0;
        }
        // What an older version of this program left at the place.
        QList<int> rows;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT TakingsId FROM TAKINGS WHERE TakingsNum = ? "
                                                               "AND CustID = ? ORDER BY TakingsId"),
                                                {number, place.custId})))
            rows << r.integer("TakingsId");
        for (int row : rows)
            if (chance(85))
                db().exec(QStringLiteral("UPDATE TAKINGS SET InvID = NULL WHERE TakingsId = ?"), {row});
        if (!rows.isEmpty() && chance(30))
            db().exec(QStringLiteral("INSERT INTO TAKINGS (CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, "
                                     "Remarks, IsInvoice, TypeKind) SELECT CustID, TakingsDate, TakingsNum, TkngsDebit, "
                                     "TkngsCredit, Remarks, IsInvoice, TypeKind FROM TAKINGS WHERE TakingsId = ?"),
                      {anyOf(rows)});
        if (!rows.isEmpty() && chance(20))
            db().exec(QStringLiteral("UPDATE TAKINGS SET Remarks = ? WHERE TakingsId = ?"),
                      {QStringLiteral("Τιμολόγιο Παλαιό Χ %1").arg(number), anyOf(rows)});
        if (!rows.isEmpty() && chance(20))
            db().exec(QStringLiteral("UPDATE TAKINGS SET TkngsDebit = TkngsDebit + 1 WHERE TakingsId = ? AND TkngsDebit <> 0"),
                      {anyOf(rows)});
        if (chance(20))
            db().exec(QStringLiteral("UPDATE INVOICES SET PaymentID = NULL WHERE InvID = ?"), {anyOf(place.documents)});
        places << place;
    }

    // Every row's document as stored now, and after each of the two.
    const auto owners = [&] {
        QMap<int, QVariant> byRow;
        for (const DbRow& r : AllRows(db().exec(QStringLiteral("SELECT TakingsId, InvID FROM TAKINGS"))))
            byRow[r.integer("TakingsId")] = r.value("InvID");
        return byRow;
    };
    const QMap<int, QVariant> left = owners();
    ASSERT_TRUE(test::UpgradeFromBefore(db(), 67));
    const QMap<int, QVariant> upgraded = owners();
    for (auto row = left.begin(); row != left.end(); ++row)
        db().exec(QStringLiteral("UPDATE TAKINGS SET InvID = ? WHERE TakingsId = ?"), {row.value(), row.key()});

    int toldAmongSeveral = 0, alike = 0, none = 0;
    for (const Place& place : places) {
        Transaction tx(db());
        TLedgerRowOwners rule(db());
        const QList<TLedgerRowOwners::TKeylessRow> keyless = rule.KeylessRowsAt(place.documents.front());
        rule.GiveKeylessRowsTheirDocuments(place.documents.front());
        tx.commit();
        const QMap<int, QVariant> given = owners();
        for (const TLedgerRowOwners::TKeylessRow& k : keyless) {
            const int row = k.row.takingsId;
            SCOPED_TRACE(QStringLiteral("row %1 of %2").arg(row).arg(k.row.remark).toStdString());
            // The upgrade gives a row the document the code tells, and no other.
            const QVariant byUpgrade = upgraded.value(row);
            EXPECT_EQ(byUpgrade.isNull() ? QStringLiteral("-") : byUpgrade.toString(),
                      k.told ? QString::number(*k.told) : QStringLiteral("-"))
                << "upgrade";
            if (k.told) {
                toldAmongSeveral += place.moveValue > 1 ? 1 : 0;
                EXPECT_EQ(given.value(row).toInt(), *k.told);
            } else if (!k.alike.isEmpty()) {
                ++alike;
                // One of the documents alike, and then its only row of that side.
                if (!given.value(row).isNull()) {
                    const int owner = given.value(row).toInt();
                    EXPECT_TRUE(k.alike.contains(owner));
                    int sameSide = 0;
                    for (const StoredLedgerRow& own : LedgerRowsOf(db(), owner))
                        sameSide += own.isCredit() == k.row.isCredit() ? 1 : 0;
                    EXPECT_EQ(sameSide, 1);
                }
            } else {
                ++none;
                EXPECT_TRUE(given.value(row).isNull());
            }
        }
    }
    // The places reached every outcome.
    EXPECT_GT(toldAmongSeveral, 0);
    EXPECT_GT(alike, 0);
    EXPECT_GT(none, 0);
}

// A hand-numbered invoice corrected after the day's collection keeps its
// place before it: the collection's receipt shows the balances it showed,
// and the invoice's reprint its own, with its new total where it changed.
TEST_P(OwnLedgerRows, ADocumentSavedAgainKeepsItsPlaceInItsDay)
{
    setParams(QStringLiteral("PrintCustBalance = 1"));
    const int invoice = enterHandwritten(kInvoice, QStringLiteral("12"), QStringLiteral("2")); // 24.80 on credit
    EXPECT_EQ(printedBalances(invoice), QStringLiteral("Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 24,80"));

    purchases::TNewCreditDM collection(db(), purchases::AccountKind::Customer);
    collection.open(-1);
    collection.setCustomer(customer);
    collection.Amount = 24.80;
    collection.post();
    const int collected = collection.row().TakingsId;
    const auto receipt = [&] {
        purchases::TNewCreditDM again(db(), purchases::AccountKind::Customer);
        again.open(collected);
        return QStringLiteral("%1 → %2").arg(again.prevBalance, 0, 'f', 2).arg(again.newBalance, 0, 'f', 2);
    };
    ASSERT_EQ(receipt(), QStringLiteral("24.80 → 0.00"));

    const struct Correction {
        QString qty;
        const char* receipt;
        const char* printed;
    } corrections[] = {
        {QStringLiteral("2"), "24.80 → 0.00", "Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 24,80"},
        {QStringLiteral("3"), "37.20 → 12.40", "Προηγούμενο υπόλοιπο: 0,00|Νέο υπόλοιπο: 37,20"},
    };
    for (const Correction& c : corrections) {
        SCOPED_TRACE(c.qty.toStdString());
        clock.set(clock.now().addSecs(3600));
        saveFromList(invoice, c.qty);
        EXPECT_EQ(receipt(), QString::fromUtf8(c.receipt));
        EXPECT_EQ(printedBalances(invoice), QString::fromUtf8(c.printed));
    }
}

QV_INSTANTIATE_ENGINES(OwnLedgerRows);

} // namespace
} // namespace qv::test
