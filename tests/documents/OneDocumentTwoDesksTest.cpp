// Two workstations with one document in their editors: a save and an issue
// act only on the document as the editor opened it, decided inside their
// transaction under the document's row lock. A document is issued once; a
// save or issue of a document changed or issued elsewhere since it was
// opened writes nothing and offers to open it again; a document is never
// stored without its customer. Through the editor's windows on this
// workstation and another's (each on a connection of its own); both engines,
// and on PostgreSQL also with the other workstation's work under way.
#include "documents/DocumentWriteChecks.h"
#include "documents/TInvoiceRepository.h"
#include "masterdata/Customers.h"
#include "shell/core/StandardQuestions.h"
#include "shell/schema/SchemaUpgrade.h"
#include "tests/documents/EditorWindowFixture.h"
#include "tests/documents/SecondWorkstation.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ProgramVersions.h"

#include <QAction>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>

namespace qv::test {
namespace {

class OneDocumentTwoDesks : public EditorWindowDbTest {
protected:
    // An invoice of one 000004 (10,00 at 24 %: 12,40) to the customer, on
    // credit, saved on this workstation and not issued.
    int savedInvoice()
    {
        startNew(kInvoice, customer, vatOf(customer));
        addLine(QStringLiteral("000004"), 1);
        save();
        return dm->doc().header().InvID;
    }
    // The other workstation's editor of the document (its own connection).
    std::unique_ptr<TfrNewInv> openOn(Workstation& desk, TNewInvRequest request)
    {
        auto w = std::make_unique<TfrNewInv>(TNewInvContext{*desk.db, desk.dmMain(), nullptr, {}, {}}, request);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // A material found by the words and "*" on the editor's last row, its quantity typed, the line left.
    static void addLineIn(TfrNewInv& w, const QString& words, const QString& qty)
    {
        QTableView* grid = w.linesGrid();
        const int last = grid->model()->rowCount() - 1;
        TypeInCell(grid, last, TInvLinesModel::MtrlDesc, words, false);
        QApplication::processEvents();
        TypeInCell(grid, last, TInvLinesModel::Qty, qty);
        leave(w, last);
    }
    static void setQuantity(TfrNewInv& w, int row, const QString& qty)
    {
        TypeInCell(w.linesGrid(), row, TInvLinesModel::Qty, qty);
        leave(w, row);
    }
    // Moving to another row posts the line.
    static void leave(TfrNewInv& w, int row)
    {
        QAbstractItemModel* model = w.linesGrid()->model();
        w.linesGrid()->setCurrentIndex(model->index(row + 1, 0));
        QApplication::processEvents();
        w.linesGrid()->setCurrentIndex(model->index(row, 0));
        QApplication::processEvents();
    }
    // "Καταχώρηση" answered "Ναι", then the answers given; the boxes shown.
    QStringList saveIn(TfrNewInv& w, QList<PromptButton> then)
    {
        prompt.clear();
        prompt.answer(PromptButton::Yes);
        for (PromptButton b : then)
            prompt.answer(b);
        w.postAction()->trigger();
        return prompt.texts();
    }
    QStringList printIn(TfrNewInv& w, QList<PromptButton> answers)
    {
        prompt.clear();
        for (PromptButton b : answers)
            prompt.answer(b);
        w.printAction()->trigger();
        return prompt.texts();
    }

    // This workstation's command answered "Ναι" while the other workstation
    // works: its work done when the question shows, committed, or (underWay)
    // held open until this workstation's command waits on what it locked.
    void yesWhileTheOtherWorks(Workstation& other, bool underWay, const std::function<void(TDmNewInv&)>& work,
                               QAction* command)
    {
        std::optional<HeldWork> held;
        prompt.clear();
        prompt.whileAsked([&] {
            if (underWay)
                held.emplace(other, testDb().openAnother(), work);
            else
                work(other.dm());
        });
        prompt.answer(PromptButton::Yes);
        command->trigger();
        if (held) {
            EXPECT_TRUE(held->release()) << "this workstation did not wait for the other's work";
            EXPECT_EQ(held->error(), QStringLiteral("(no error)"));
        }
    }

    int seriesNum() { return value(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?"), {kInvoice}).toInt(); }
    int lineCount(int invId) { return count(QStringLiteral("INVLINES"), QStringLiteral("InvID = ?"), {invId}); }
    // The document's total as its stored lines give it (the view's) and as its header stores it.
    double linesTotal(int invId)
    {
        return value(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"), {invId}).toDouble();
    }
    double headerTotal(int invId)
    {
        return value(QStringLiteral("SELECT DocTotAmount FROM INVOICES WHERE InvID = ?"), {invId}).toDouble();
    }
    // What the customer's ledger charges the document.
    QList<double> debits(int invId)
    {
        QList<double> out;
        QSqlQuery q = db().exec(QStringLiteral("SELECT TkngsDebit FROM TAKINGS WHERE InvID = ? AND TkngsDebit <> 0 "
                                               "ORDER BY TakingsId"),
                                {invId});
        while (q.next())
            out << q.value(0).toDouble();
        return out;
    }
    // The total of the last document sent to myDATA.
    double sentTotal()
    {
        static const QRegularExpression gross(QStringLiteral("<totalGrossValue>([0-9.]+)</totalGrossValue>"));
        return gross.match(QString::fromUtf8(mydata->received().last().body)).captured(1).toDouble();
    }

    static inline const QString ChangedElsewhere = TInvoiceRepository::RowGone + TNewInvFlow::ReopenChanged;
    static inline const QString SentOne = QStringLiteral("Διαβιβάστηκαν 1 συνόψεις παραστατικών στο MyData.");
};

// Both workstations open the saved invoice; this one answers "Ναι" to "Να
// εκτυπωθεί το παραστατικό ;" while the other issues it: committed before,
// or (PostgreSQL) drawn and booked and not yet committed, when this issue
// waits on the document's row. The document is issued once: one number, the
// series' counter advanced once, one debit; this editor draws, writes, books
// and sends nothing, says the document was issued elsewhere with its code,
// and shows it issued.
TEST_P(OneDocumentTwoDesks, ADocumentIsIssuedOnce)
{
    for (const bool underWay : {false, true}) {
        if (underWay && engine() != Engine::PostgreSQL)
            continue; // SQLite has one writer at a time
        SCOPED_TRACE(underWay ? "the other issue under way" : "the other issue committed");
        const int doc = savedInvoice();
        const int counter = seriesNum();
        TfrNewInv& editor = open({tInvCmd::cmeditInvo, doc});
        Workstation other(testDb().openAnother());
        other.dm().pEditInvo(doc, tInvCmd::cmeditInvo);
        yesWhileTheOtherWorks(other, underWay, [](TDmNewInv& module) { EXPECT_TRUE(module.printInvoice()); },
                              editor.printAction());

        EXPECT_EQ(seriesNum(), counter + 1);
        EXPECT_EQ(stored(doc, "InvNum").toInt(), counter + 1);
        const QString code = codeOf(doc);
        EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmPrint, TNewInvFlow::IssuedElsewhere.arg(code)}));
        EXPECT_EQ(debits(doc), QList<double>{12.40});
        EXPECT_TRUE(mydata->received().isEmpty());
        EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvNum > ?"), {counter + 1}), 0);
        // The editor shows the document as the other workstation issued it.
        EXPECT_EQ(editor.codeEdit()->text(), code);
        EXPECT_EQ(editor.Data().doc().header().InvNum, counter + 1);
        EXPECT_TRUE(editor.Data().doc().readOnly());
        EXPECT_FALSE(editor.postAction()->isEnabled());
        EXPECT_FALSE(editor.deleteAction()->isEnabled());
    }
}

// Both workstations open the saved invoice (12,40) and each adds a line. The
// first saves; the other's save writes nothing and offers to open the
// document again: opened, it shows the first one's line, and its own line,
// typed again, is saved. The first workstation then issues from its open
// editor: refused in the same way, opened again, then issued. What is stored,
// booked and sent is the one document of three lines: the stored lines, the
// header's total, the ledger's debit and the total sent to myDATA agree.
TEST_P(OneDocumentTwoDesks, TwoSavesAndAnIssueWriteOnlyOverWhatEachOpened)
{
    const int doc = savedInvoice();
    TfrNewInv& first = open({tInvCmd::cmeditInvo, doc});
    Workstation desk(testDb().openAnother());
    std::unique_ptr<TfrNewInv> second = openOn(desk, {tInvCmd::cmeditInvo, doc});

    addLineIn(first, QStringLiteral("εμπορευμα 24*"), QStringLiteral("1"));   // 000004: 12,40
    addLineIn(*second, QStringLiteral("ΕΜΠΟΡΕΥΜΑ 6%*"), QStringLiteral("1")); // 000002: 10,60
    EXPECT_EQ(saveIn(first, {PromptButton::No}),
              (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(saveIn(*second, {PromptButton::Yes}), (QStringList{StandardQuestions::ConfirmSave, ChangedElsewhere}));
    EXPECT_EQ(lineCount(doc), 2);
    EXPECT_DOUBLE_EQ(headerTotal(doc), 24.80);
    ASSERT_EQ(second->Data().doc().lines().size(), 2);
    EXPECT_FALSE(second->postAction()->isEnabled());

    addLineIn(*second, QStringLiteral("ΕΜΠΟΡΕΥΜΑ 6%*"), QStringLiteral("1"));
    EXPECT_EQ(saveIn(*second, {PromptButton::No}),
              (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(lineCount(doc), 3);
    EXPECT_DOUBLE_EQ(headerTotal(doc), 35.40);

    EXPECT_EQ(printIn(first, {PromptButton::Yes, PromptButton::Yes}),
              (QStringList{StandardQuestions::ConfirmPrint, ChangedElsewhere}));
    EXPECT_EQ(stored(doc, "InvNum"), QStringLiteral("0"));
    EXPECT_EQ(seriesNum(), 0);
    EXPECT_TRUE(debits(doc).isEmpty());
    EXPECT_TRUE(mydata->received().isEmpty());
    ASSERT_EQ(first.Data().doc().lines().size(), 3);

    EXPECT_EQ(printIn(first, {PromptButton::Yes}), (QStringList{StandardQuestions::ConfirmPrint, SentOne}));
    EXPECT_EQ(stored(doc, "InvNum"), QStringLiteral("1"));
    EXPECT_EQ(first.codeEdit()->text(), QStringLiteral("ΤΙΠ-1"));
    EXPECT_DOUBLE_EQ(linesTotal(doc), 35.40);
    EXPECT_DOUBLE_EQ(headerTotal(doc), 35.40);
    EXPECT_EQ(debits(doc), QList<double>{35.40});
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_DOUBLE_EQ(sentTotal(), 35.40);
}

// An editor opened before another workstation issued the document (issued,
// numbered, transmitted and printed there) changes a quantity and saves: the
// save writes nothing and offers to open the document again, which shows it
// issued and closed. The issued document keeps its lines, header, version,
// debit and what myDATA holds.
TEST_P(OneDocumentTwoDesks, AnEditorOpenedBeforeTheIssueDoesNotWriteIntoTheIssuedDocument)
{
    const int doc = savedInvoice();
    Workstation desk(testDb().openAnother());
    std::unique_ptr<TfrNewInv> late = openOn(desk, {tInvCmd::cmeditInvo, doc});
    TfrNewInv& issuing = open({tInvCmd::cmeditInvo, doc});
    EXPECT_EQ(printIn(issuing, {PromptButton::Yes}), (QStringList{StandardQuestions::ConfirmPrint, SentOne}));
    ASSERT_EQ(stored(doc, "InvNum"), QStringLiteral("1"));
    ASSERT_FALSE(stored(doc, "MyData_invoiceMark").isEmpty());
    const QString version = stored(doc, "InvVersion");

    setQuantity(*late, 0, QStringLiteral("5"));
    EXPECT_TRUE(late->postAction()->isEnabled());
    EXPECT_EQ(saveIn(*late, {PromptButton::Yes}), (QStringList{StandardQuestions::ConfirmSave, ChangedElsewhere}));

    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT SUM(Qty) FROM INVLINES WHERE InvID = ?"), {doc}).toDouble(), 1);
    EXPECT_DOUBLE_EQ(linesTotal(doc), 12.40);
    EXPECT_DOUBLE_EQ(headerTotal(doc), 12.40);
    EXPECT_EQ(stored(doc, "InvVersion"), version);
    EXPECT_EQ(debits(doc), QList<double>{12.40});
    ASSERT_EQ(mydata->received().size(), 1);
    EXPECT_DOUBLE_EQ(sentTotal(), 12.40);
    // Opened again: issued, its quantity as stored, closed to changes.
    EXPECT_EQ(late->codeEdit()->text(), QStringLiteral("ΤΙΠ-1"));
    EXPECT_EQ(late->Data().doc().lines().first().Qty, 1);
    EXPECT_TRUE(late->Data().doc().readOnly());
    EXPECT_FALSE(late->postAction()->isEnabled());
}

// This workstation types an invoice for a customer without documents; while
// "Καταχώριση αλλαγών ;" stands, another workstation deletes that customer:
// committed before "Ναι", or (PostgreSQL) deleted and not yet committed, when
// the save waits on the customer's row. The save is refused in Greek and
// stores nothing; the editor keeps what was typed. Saved first, the
// document keeps its customer: the delete, waiting on the same row, counts it.
TEST_P(OneDocumentTwoDesks, ADocumentIsNeverStoredWithoutItsCustomer)
{
    const QString name = QStringLiteral("Κατάστημα Νέο Ο.Ε.");
    for (const bool underWay : {false, true}) {
        if (underWay && engine() != Engine::PostgreSQL)
            continue; // SQLite has one writer at a time
        SCOPED_TRACE(underWay ? "the delete under way" : "the delete committed");
        const int newCustomer = addCustomer(name, QStringLiteral("094000012"));
        const int documents = count(QStringLiteral("INVOICES"));
        TfrNewInv& editor = open();
        enterInvoice(editor, kInvoice, QStringLiteral("094000012"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
        ASSERT_EQ(editor.Data().doc().header().CustID, newCustomer);

        Workstation other(testDb().openAnother());
        yesWhileTheOtherWorks(
            other, underWay,
            [&](TDmNewInv&) { TCustomerService(*other.db).DeleteCustomerWithValidation(newCustomer, name); },
            editor.postAction());

        EXPECT_EQ(prompt.texts(),
                  (QStringList{StandardQuestions::ConfirmSave, TDocumentWriteChecks::CustomerGone.arg(name)}));
        EXPECT_EQ(count(QStringLiteral("CUSTOMERS"), QStringLiteral("CustID = ?"), {newCustomer}), 0);
        EXPECT_EQ(count(QStringLiteral("INVOICES")), documents);
        EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("CustID NOT IN (SELECT CustID FROM CUSTOMERS)")), 0);
        EXPECT_EQ(editor.Data().doc().lines().size(), 1);
        EXPECT_TRUE(editor.postAction()->isEnabled());
    }

    // Saved first, it holds its customer: the delete is refused.
    const int kept = addCustomer(name, QStringLiteral("094000012"));
    TfrNewInv& editor = open();
    enterInvoice(editor, kInvoice, QStringLiteral("094000012"), QStringLiteral("εμπορευμα 24*"), QStringLiteral("2"));
    EXPECT_EQ(saveIn(editor, {PromptButton::No}),
              (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    Workstation other(testDb().openAnother());
    EXPECT_EQ(errorOf([&] { TCustomerService(*other.db).DeleteCustomerWithValidation(kept, name); }),
              TCustomerService::InDocuments.arg(name));
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("CustID = ?"), {kept}), 1);
}

// Both workstations open the saved invoice and the other one saves a
// change. This editor's "Διαγραφή" then deletes nothing: it says the document
// was changed elsewhere and offers to open it again, which shows the other's
// change. The other workstation then deletes the document: this editor's save
// says so in Greek and offers to close the editor, and so does the issue in an
// editor opened before the delete; answered "Ναι", the editor closes.
TEST_P(OneDocumentTwoDesks, AnotherDesksChangeIsNotDeletedUnseenAndItsDeleteIsSaid)
{
    const int doc = savedInvoice();
    TfrNewInv& editor = open({tInvCmd::cmeditInvo, doc});
    Workstation desk(testDb().openAnother());
    std::unique_ptr<TfrNewInv> other = openOn(desk, {tInvCmd::cmeditInvo, doc});
    setQuantity(*other, 0, QStringLiteral("3"));
    EXPECT_EQ(saveIn(*other, {PromptButton::No}),
              (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));

    prompt.clear();
    prompt.answer(PromptButton::Yes); // "Διαγραφή εγγραφής ;"
    prompt.answer(PromptButton::Yes); // open it again
    editor.deleteAction()->trigger();
    EXPECT_EQ(prompt.texts(), (QStringList{StandardQuestions::ConfirmDelete, ChangedElsewhere}));
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {doc}), 1);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Qty FROM INVLINES WHERE InvID = ?"), {doc}).toDouble(), 3);
    EXPECT_TRUE(editor.isVisible());
    ASSERT_EQ(editor.Data().doc().lines().size(), 1);
    EXPECT_EQ(editor.Data().doc().lines().first().Qty, 3);

    // An editor of this workstation, opened before the other's delete.
    auto issuing = std::make_unique<TfrNewInv>(context(), TNewInvRequest{tInvCmd::cmeditInvo, doc});
    issuing->show();
    QApplication::processEvents();
    prompt.clear();
    prompt.answer(PromptButton::Yes);
    other->deleteAction()->trigger();
    ASSERT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {doc}), 0);

    const QString deleted = TDeletedElsewhere::Text + TNewInvFlow::CloseDeleted;
    setQuantity(editor, 0, QStringLiteral("4"));
    EXPECT_EQ(saveIn(editor, {PromptButton::No}), (QStringList{StandardQuestions::ConfirmSave, deleted}));
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {doc}), 0);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(printIn(*issuing, {PromptButton::Yes, PromptButton::Yes}),
              (QStringList{StandardQuestions::ConfirmPrint, deleted}));
    EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID = ?"), {doc}), 0);
    EXPECT_EQ(seriesNum(), 0);
    EXPECT_FALSE(issuing->isVisible());
}

// A database from before versions were kept: the upgrade adds the column,
// and a document saved then is at its first version. Opened on both
// workstations, the first save is taken (version 2); the other editor's,
// opened at the first version, writes nothing.
TEST_P(OneDocumentTwoDesks, TheUpgradeReadsADocumentSavedBeforeItAsItsFirstVersion)
{
    const int doc = savedInvoice();
    const QList<TDbUpdateCommand> shipped = ShippedDbUpdates(engine());
    const auto adding = std::find_if(shipped.begin(), shipped.end(), [](const TDbUpdateCommand& c) {
        return c.SQLCmd.contains(QStringLiteral("ADD COLUMN InvVersion"));
    });
    ASSERT_NE(adding, shipped.end());
    db().execRaw(QStringLiteral("ALTER TABLE INVOICES DROP COLUMN InvVersion"));
    ASSERT_TRUE(test::UpgradeFromBefore(db(), adding->DBVersion));
    ASSERT_TRUE(value(QStringLiteral("SELECT InvVersion FROM INVOICES WHERE InvID = ?"), {doc}).isNull());

    TfrNewInv& first = open({tInvCmd::cmeditInvo, doc});
    Workstation desk(testDb().openAnother());
    std::unique_ptr<TfrNewInv> second = openOn(desk, {tInvCmd::cmeditInvo, doc});
    setQuantity(first, 0, QStringLiteral("2"));
    setQuantity(*second, 0, QStringLiteral("3"));
    EXPECT_EQ(saveIn(first, {PromptButton::No}),
              (QStringList{StandardQuestions::ConfirmSave, StandardQuestions::ConfirmPrint}));
    EXPECT_EQ(stored(doc, "InvVersion"), QStringLiteral("2"));
    EXPECT_EQ(saveIn(*second, {PromptButton::No}), (QStringList{StandardQuestions::ConfirmSave, ChangedElsewhere}));
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT Qty FROM INVLINES WHERE InvID = ?"), {doc}).toDouble(), 2);
    EXPECT_DOUBLE_EQ(headerTotal(doc), 24.80);
    EXPECT_EQ(stored(doc, "InvVersion"), QStringLiteral("2"));
}

QV_INSTANTIATE_ENGINES(OneDocumentTwoDesks);

} // namespace
} // namespace qv::test
