#include "shell/core/GreekFigures.h"
#include "shell/db/StoredValues.h"
#include "shell/core/AmountBounds.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"
#include "shell/db/Database.h"
#include "shell/db/Numbering.h"
#include "shell/db/Transaction.h"
#include "documents/TDocumentIssuer.h"
#include "tests/documents/DocumentDbFixture.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ScopedLocale.h"

#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <map>

using namespace qv;
using namespace qv::test;

class Issuing : public DocumentDbTest {
protected:
    ScopedLocale c; // the amounts asserted as the C locale writes them
    int seriesNum(int seriesId)
    {
        return value(QStringLiteral("SELECT SeriesNum FROM SERIES WHERE SeriesID = ?"), {seriesId}).toInt();
    }
    // The commits of the statements counted beyond the connection's draws of
    // key blocks, each a statement and commit of its own (now and then).
    quint64 commitsBeyondKeyBlocks(const Database::StatementCounts& counted)
    {
        const qsizetype draws = db().countedStatements().filter(QRegularExpression(QStringLiteral("^INSERT INTO SQNS "))).size();
        return counted.commits - quint64(draws);
    }
    QString dailyLog(const QString& category)
    {
        QFile f(DailyLogPath(category, QDate(2024, 5, 10)));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

// What the program cannot hold to the cent is written by no road: a
// document whose fields were filled past the bounds without the rules of the
// editor's fields (the fields written directly, as a window does those
// without rules of their own) is refused by its save, and nothing of it is
// written; the same document within them is saved and issued.
TEST_P(Issuing, ADocumentPastTheBoundsIsNotWrittenWhateverRoadFilledIt)
{
    const struct {
        const char* what;
        std::function<void(TDocumentCalculator&)> fill;
        QString refusal;
    } cases[] = {
        {"a quantity of 14 digits", [](TDocumentCalculator& d) { d.lineForEdit().Qty = 99'999'999'999'999; },
         TAmountBounds::QuantityBeyond},
        {"a price past the bound", [](TDocumentCalculator& d) { d.lineForEdit().Price = 1'000'000'000; },
         TAmountBounds::PriceBeyond},
        {"a line's value of more than 15 digits",
         [](TDocumentCalculator& d) {
             d.lineForEdit().Qty = 123'456.789;
             d.lineForEdit().Price = 1'234.5678;
         },
         TAmountBounds::LineValueInexact},
        {"a document charge past the bound", [](TDocumentCalculator& d) { d.headerForEdit().Expences = 2e9; },
         TAmountBounds::AmountBeyond},
        {"a total past the bound from a charge within it",
         [](TDocumentCalculator& d) { d.headerForEdit().Expences = 999'999'999.99; }, TAmountBounds::TotalBeyond},
        {"within the bounds, by the editor's rules", [](TDocumentCalculator& d) { d.setLinePrice(500'000'000); },
         QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int before = count(QStringLiteral("INVOICES"));
        startInvoice(kWholesaleCustomer);
        dm->doc().appendLine();
        dm->doc().setLineMtrlCode(QStringLiteral("000004")); // 10.00 at 24 %
        dm->doc().setLineQty(1);
        c.fill(dm->doc());
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(dm->SaveAndIssue());
            EXPECT_EQ(count(QStringLiteral("INVOICES")), before + 1);
            continue;
        }
        EXPECT_EQ(errorOf([&] { dm->SaveAndIssue(); }), c.refusal);
        EXPECT_EQ(count(QStringLiteral("INVOICES")), before);
        EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID NOT IN (SELECT InvID FROM INVOICES)")), 0);
    }
}

// A change that values every line again (the VAT regime, the series) is the
// rules' work, not a value typed: it is not refused half way through the
// lines, which would leave some valued the new way and some the old. The
// document it takes past the bound is refused by its save.
TEST_P(Issuing, ALinesRevaluationIsNotRefusedHalfWayButItsSaveIs)
{
    startInvoice(kWholesaleCustomer);
    dm->doc().setLowVat(1); // the reduced rates: 17 % for 24 %
    addLine(QStringLiteral("000004"), 1, 420'000'000);
    addLine(QStringLiteral("000004"), 1, 420'000'000);
    ASSERT_EQ(dm->doc().totals().total, 2 * 491'400'000.0);
    EXPECT_EQ(errorOf([&] { dm->doc().setLowVat(0); }), QStringLiteral("(no error)"));
    EXPECT_EQ(dm->doc().totals().total, 2 * 520'800'000.0) << "both lines at 24 %";
    const int before = count(QStringLiteral("INVOICES"));
    EXPECT_EQ(errorOf([&] { dm->SaveAndIssue(); }), TAmountBounds::TotalBeyond);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), before);
}

// Issuing numbers the document, stamps the time of issue, locks it and writes
// its ledger rows: a debit of direction × total, and a credit for a payment
// method that settles itself.
TEST_P(Issuing, NumberAndLedgerRows)
{
    struct Case {
        const char* name;
        int series;
        int customer;
        QString vat;
        QStringList takings;
        QString code;
    } cases[] = {
        {"invoice paid in cash", kInvoice, kRetailCustomer, "000000000",
         {"124.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 1", "0.00/124.00/Από Τιμολόγιο Πώλησης ΤΙΠ 1"}, "ΤΙΠ-1"},
        {"invoice on credit", kInvoice, kWholesaleCustomer, "1", {"124.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 2"}, "ΤΙΠ-2"},
        {"credit note paid in cash", kCreditNote, kRetailCustomer, "000000000",
         {"-124.00/0.00/Πιστωτικό Τιμολόγιο ΠΤΔΑ 1", "0.00/-124.00/Από Πιστωτικό Τιμολόγιο ΠΤΔΑ 1"}, "ΠΤΔΑ-1"},
        {"delivery note", kDeliveryNote, kRetailCustomer, "000000000", {}, "ΔΑΠ-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM TAKINGS"));
        startNew(c.series, c.customer, c.vat);
        addLine(QStringLiteral("000004"), 10);
        save();
        clock.advanceMs(1000);
        EXPECT_TRUE(dm->printInvoice());
        const int number = c.code.section(QLatin1Char('-'), 1).toInt();
        EXPECT_EQ(dm->doc().header().InvNum, number);
        EXPECT_EQ(dm->pInvCode(), c.code);
        EXPECT_TRUE(dm->doc().readOnly());
        EXPECT_FALSE(dm->doc().Modified());
        EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {dm->doc().header().InvID}).toInt(),
                  number);
        EXPECT_EQ(dbv::toDateTime(value(QStringLiteral("SELECT InvStTime FROM INVOICES WHERE InvID = ?"),
                                        {dm->doc().header().InvID})),
                  QDateTime(dm->doc().header().InvDate.date(), clock.now().time()));
        EXPECT_EQ(takings(c.customer), c.takings);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAKINGS WHERE TakingsNum = ? AND TakingsDate = ? "
                                       "AND IsInvoice = 1"),
                        {number, dm->doc().header().InvDate})
                      .toInt(),
                  c.takings.size());
    }
    EXPECT_EQ(seriesNum(kInvoice), 2);
    EXPECT_EQ(seriesNum(kCreditNote), 1);
}

// A new document saved and issued by program is one transaction and one
// commit (the connection's key block, when it draws one, a commit of its own
// before it): its key and its lines' keys from the connection's block, the header
// written once with its number, time of issue and an external id made from its
// key, the lines in one statement, the ledger rows from its own total.
TEST_P(Issuing, SaveAndIssueIsOneCommit)
{
    startInvoice();
    for (int qty = 1; qty <= 5; ++qty)
        addLine(QStringLiteral("000004"), qty); // 150.00 + 36.00
    EXPECT_EQ(dm->doc().header().InvID, 0);
    db().countStatements(true);
    ASSERT_TRUE(dm->SaveAndIssue());
    const Database::StatementCounts counted = db().statementCounts();
    EXPECT_EQ(commitsBeyondKeyBlocks(counted), 1u);
    db().countStatements(false);
    EXPECT_LE(counted.executed, 12u);

    const TInvHeader& h = dm->doc().header();
    EXPECT_EQ(h.InvID, 1);
    EXPECT_EQ(h.InvNum, 1);
    EXPECT_TRUE(h.ExternalSystemId.startsWith(QStringLiteral("1.2024.05.10.10.20.30.400."))) << h.ExternalSystemId.toStdString();
    EXPECT_EQ(dm->pInvCode(), QStringLiteral("ΤΙΠ-1"));
    EXPECT_TRUE(dm->doc().readOnly());
    EXPECT_FALSE(dm->doc().Modified());
    QList<int> lineKeys;
    for (const TInvLine& l : dm->doc().lines())
        lineKeys << l.InvLineID;
    EXPECT_EQ(lineKeys, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID = 1")), 5);
    EXPECT_GT(NextVal(db(), QStringLiteral("InvLineID")), 5); // nobody draws the lines' keys again
    const DbRow stored = FirstRow(db().exec(
        QStringLiteral("SELECT InvNum, InvStTime, ExternalSystemId, DocTotAmount FROM INVOICES WHERE InvID = 1")));
    EXPECT_EQ(stored.integer("InvNum"), 1);
    EXPECT_EQ(stored.dateTime("InvStTime"), QDateTime(QDate(2024, 5, 10), clock.now().time()));
    EXPECT_EQ(stored.text("ExternalSystemId"), h.ExternalSystemId);
    EXPECT_DOUBLE_EQ(stored.number("DocTotAmount"), 186.00);
    EXPECT_EQ(takings(kRetailCustomer),
              (QStringList{"186.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 1", "0.00/186.00/Από Τιμολόγιο Πώλησης ΤΙΠ 1"}));
    EXPECT_EQ(seriesNum(kInvoice), 1);
}

// The statements of a document entered and issued in an editor of its own
// (the customer and the material read afresh, as another workstation may have
// changed them; the series, the workstation and the company read once for
// the editors: not counted in the program's first document), whatever its
// number of lines: at most 12, one commit, the same for every size but for the
// statement (a commit of its own) that now and then draws the connection's
// next key block (each size's fewest are compared).
TEST_P(Issuing, SaveAndIssueRunsAFixedBudgetOfStatements)
{
    const auto issue = [&](int lines) {
        lookups->StartEditor();
        dm = std::make_unique<TDmNewInv>(*lookups, db());
        dm->initializeVars();
        db().countStatements(true);
        dm->NewInvoice(-1, tInvCmd::cmnewInvo);
        dm->doc().setSeriesID(kInvoice);
        dm->doc().getCustDetails(QStringLiteral("000000000"), kRetailCustomer);
        for (int line = 1; line <= lines; ++line)
            addLine(QStringLiteral("000004"), line);
        EXPECT_TRUE(dm->SaveAndIssue());
        Database::StatementCounts counted = db().statementCounts();
        counted.commits = commitsBeyondKeyBlocks(counted);
        db().countStatements(false);
        return counted;
    };
    issue(1); // the program's first document: the editors' lookups read once
    constexpr int kRounds = 3;
    std::map<int, quint64> fewest;
    for (int lines : {1, 5, 40}) {
        for (int round = 0; round < kRounds; ++round) {
            const Database::StatementCounts counted = issue(lines);
            EXPECT_EQ(counted.commits, 1u) << lines << " lines";
            EXPECT_LE(counted.executed, 12u) << lines << " lines";
            const auto kept = fewest.find(lines);
            fewest[lines] = kept == fewest.end() ? counted.executed : std::min(kept->second, counted.executed);
        }
    }
    EXPECT_EQ(fewest[1], fewest[5]);
    EXPECT_EQ(fewest[5], fewest[40]);
    EXPECT_EQ(count(QStringLiteral("INVLINES")), 1 + kRounds * (1 + 5 + 40));
}

// The series' counter stays locked from its draw to the commit, so on
// PostgreSQL the draw comes after the document's header and lines and writes
// the header's number and the ledger rows in its own statement: only the
// commit follows it, and a workstation issuing in the same series waits for
// no more. SQLite lets one writer in at a time from the transaction's start,
// so there the number is drawn first and the header written once with it: the
// draw precedes the document's inserts and the ledger rows, and nothing writes
// the header again.
TEST_P(Issuing, OnlyTheCommitFollowsTheNumbersDraw)
{
    startInvoice();
    for (int qty = 1; qty <= 5; ++qty)
        addLine(QStringLiteral("000004"), qty);
    db().countStatements(true);
    ASSERT_TRUE(dm->SaveAndIssue());
    const QStringList ran = db().countedStatements();
    db().countStatements(false);
    const auto draw = std::find_if(ran.cbegin(), ran.cend(), [](const QString& sql) {
        return sql.contains(QStringLiteral("UPDATE SERIES SET SeriesNum"));
    });
    ASSERT_NE(draw, ran.cend()) << ran.join(QLatin1Char('\n')).toStdString();
    const QStringList before(ran.cbegin(), draw);
    const QStringList after(draw + 1, ran.cend());
    const bool drawnFirst = GetParam() == Engine::SQLite;
    EXPECT_EQ(before.filter(QRegularExpression(QStringLiteral("^INSERT INTO (INVOICES|INVLINES) "))).size(),
              drawnFirst ? 0 : 2)
        << ran.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(draw->contains(QStringLiteral("INSERT INTO TAKINGS")), !drawnFirst) << draw->toStdString();
    QStringList expected{QStringLiteral("COMMIT")};
    if (drawnFirst)
        expected = QStringList{QStringLiteral("INSERT INTO INVOICES"), QStringLiteral("INSERT INTO INVLINES"),
                               QStringLiteral("INSERT INTO TAKINGS")}
                   + expected;
    EXPECT_EQ(ran.filter(QRegularExpression(QStringLiteral("^UPDATE INVOICES"))).size(), 0)
        << ran.join(QLatin1Char('\n')).toStdString();
    QStringList followed;
    for (const QString& sql : after)
        followed << sql.section(QLatin1Char(' '), 0, sql.startsWith(QLatin1String("UPDATE")) ? 3 : 2);
    EXPECT_EQ(followed, expected) << ran.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {dm->doc().header().InvID}).toInt(), 1);
    EXPECT_EQ(dm->doc().header().InvNum, 1);
    EXPECT_EQ(takings(kRetailCustomer),
              (QStringList{"186.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 1", "0.00/186.00/Από Τιμολόγιο Πώλησης ΤΙΠ 1"}));
}

// Numbered after it is written (PostgreSQL), a document's header carries the
// number its connection is likely to draw next (the one after the last it
// drew in the series and year), and the draw writes the header again only
// when another number came out: the first document of a connection and one
// after another workstation took the next number are written twice, the rest
// once (the header's row then older than its lines', by the command that
// wrote it). Either way every document takes the counter's next number, and
// another document that carries the likely number still makes the draw refuse
// it. On SQLite the number is drawn first and the header written once with it.
TEST_P(Issuing, TheHeaderCarriesTheLikelyNumberAndIsWrittenAgainOnlyWhenItMisses)
{
    const bool numberedAfter = !NumbersBeforeWriting(db());
    struct Case {
        const char* name;
        int othersTakeNumbers; // numbers drawn meanwhile on the series' counter elsewhere
        int number;
        bool writtenOnce;
    } cases[] = {
        {"the connection's first", 0, 1, !numberedAfter},
        {"the next one", 0, 2, true},
        {"the next one again", 0, 3, true},
        {"after another workstation took one", 1, 5, !numberedAfter},
        {"the next one after that", 0, 6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = SeriesNum + ? WHERE SeriesID = ?"),
                  {c.othersTakeNumbers, kInvoice});
        startInvoice();
        addLine(QStringLiteral("000004"), 1);
        addLine(QStringLiteral("000004"), 2);
        ASSERT_TRUE(dm->SaveAndIssue());
        const int invId = dm->doc().header().InvID;
        EXPECT_EQ(dm->doc().header().InvNum, c.number);
        EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {invId}).toInt(), c.number);
        EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("TakingsNum = %1").arg(c.number)), 2);
        if (GetParam() == Engine::PostgreSQL) {
            const int header = value(QStringLiteral("SELECT CAST(CAST(cmin AS TEXT) AS INTEGER) FROM INVOICES "
                                                    "WHERE InvID = ?"),
                                     {invId})
                                   .toInt();
            const int lines = value(QStringLiteral("SELECT MIN(CAST(CAST(cmin AS TEXT) AS INTEGER)) FROM INVLINES "
                                                   "WHERE InvID = ?"),
                                    {invId})
                                  .toInt();
            EXPECT_EQ(header < lines, c.writtenOnce) << "header " << header << ", lines " << lines;
        }
    }
    EXPECT_EQ(seriesNum(kInvoice), 6);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(DISTINCT InvNum) FROM INVOICES")).toInt(), 5);

    // A document of another workstation that carries the number this one is
    // likely to draw (7) keeps it from being drawn, and nothing of the issue
    // stays.
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat, PaymentID) "
                             "VALUES (900, 7202, 7, ?, 1, 0, 1000)"),
              {QDateTime(QDate(2024, 3, 1), QTime(9, 0))});
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    EXPECT_EQ(errorOf([&] { dm->SaveAndIssue(); }),
              QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά 7202 με αριθμό 7"));
    EXPECT_EQ(seriesNum(kInvoice), 6);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 6);
    EXPECT_EQ(dm->doc().header().InvNum, 0);
}

// The ledger rows written with the number's draw (NumberDocumentWithTakings)
// are, column for column, the rows WriteInvoiceTakings writes once the number
// is known: remarks cut at 255 characters before, inside and after the
// number's digits (the credit's "Από " four more), texts of two UTF-16 units
// a character, quotes, a credit of what prepayments left and of the whole
// amount, a credit note's signs.
TEST_P(Issuing, LedgerRowsDrawnWithTheNumberAreTheRowsWrittenAfterIt)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 10);
    save();
    const TInvHeader h = dm->doc().header();
    const QString greek = QStringLiteral("Τιμολόγιο Πώλησης ΤΙΠ ");
    // A remark of n UTF-16 units before the number, ending in a space.
    const auto remarkOf = [&](int n, const QString& start) {
        QString r = start;
        while (r.size() < n - 1)
            r += QStringLiteral("Ωx'");
        return r.left(n - 1) + QLatin1Char(' ');
    };
    struct Case {
        const char* name;
        QString remark;
        int direction;
        double total;
        bool autoPayment;
        bool wholeCredit;
        bool prepayments;
    } cases[] = {
        {"short, debit only", greek, 1, 124, false, false, false},
        {"short, with its credit", greek, 1, 124.37, true, false, true},
        {"credit of the whole amount", greek, 1, 0, true, true, false},
        {"credit note", QStringLiteral("Πιστωτικό Τιμολόγιο ΠΤΔΑ "), -1, 80.1, true, false, false},
        {"all digits fit the debit, three of the credit", remarkOf(250, greek), 1, 1.05, true, false, false},
        {"cut inside the digits", remarkOf(252, greek), 1, 3.3, true, false, false},
        {"no room for the number", remarkOf(255, greek), 1, 2, true, true, false},
        {"cut before the number", remarkOf(270, greek), 1, 2, true, false, false},
        {"characters of two units", remarkOf(251, QStringLiteral("\U0001F600\U0001F600 ")), 1, 7, true, false, false},
    };
    const auto rowsOf = [&] {
        QStringList rows;
        QSqlQuery q = db().exec(QStringLiteral("SELECT CustID, TakingsDate, TakingsNum, TkngsDebit, TkngsCredit, Remarks, "
                                               "IsInvoice, Comments, TKTypeID, InvID FROM TAKINGS ORDER BY TakingsId"));
        while (q.next()) {
            QStringList columns;
            for (int i = 0; i < 10; ++i)
                columns << (q.value(i).isNull() ? QStringLiteral("NULL")
                            : i == 3 || i == 4  ? QString::number(q.value(i).toDouble(), 'g', 17)
                                                : q.value(i).toString());
            rows << columns.join(QLatin1Char('|'));
        }
        return rows;
    };
    db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 12344 WHERE SeriesID = ?"), {kInvoice});
    TDocumentIssuer issuer(db());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TDocumentIssuer::LedgerEntry entry;
        entry.direction = c.direction;
        entry.total = c.total;
        entry.remark = c.remark;
        entry.autoPayment = c.autoPayment;
        entry.prepaymentsPossible = c.prepayments;
        QStringList drawn;
        {
            Transaction tx(db());
            EXPECT_EQ(issuer.NumberDocumentWithTakings(entry, h.InvID, kInvoice, h.InvDate, kRetailCustomer,
                                                       c.wholeCredit),
                      12345);
            EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {h.InvID}).toInt(), 12345);
            drawn = rowsOf();
        } // rolled back
        QStringList written;
        {
            Transaction tx(db());
            issuer.WriteInvoiceTakings(entry, h.InvID, 12345, h.InvDate, kRetailCustomer, c.wholeCredit);
            written = rowsOf();
        }
        EXPECT_EQ(drawn, written);
        EXPECT_EQ(written.size(), c.autoPayment ? 2 : 1);
    }
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 0);
    EXPECT_EQ(seriesNum(kInvoice), 12344);
}

// When a save and issue fails, nothing of the document is written, the
// number drawn is undone with the transaction and the keys it was given are
// forgotten by the document (lost: keys may have gaps); the next try takes
// the same number and keys of its own.
TEST_P(Issuing, AFailedSaveAndIssueLeavesNoKeyBehind)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 10);
    addLine(QStringLiteral("000003"), 1);
    db().execRaw(QStringLiteral("ALTER TABLE TAKINGS RENAME TO TAKINGS_AWAY"));
    EXPECT_NE(errorOf([&] { dm->SaveAndIssue(); }), QStringLiteral("(no error)"));
    EXPECT_EQ(dm->doc().header().InvID, 0);
    EXPECT_EQ(dm->doc().header().InvNum, 0);
    EXPECT_TRUE(dm->doc().header().ExternalSystemId.isEmpty());
    EXPECT_EQ(dm->doc().lines()[0].InvLineID, 0);
    EXPECT_EQ(dm->doc().lines()[1].InvLineID, 0);
    EXPECT_TRUE(dm->doc().Modified());
    EXPECT_FALSE(dm->doc().readOnly());
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 0);
    EXPECT_EQ(count(QStringLiteral("INVLINES")), 0);
    EXPECT_EQ(seriesNum(kInvoice), 0);

    db().execRaw(QStringLiteral("ALTER TABLE TAKINGS_AWAY RENAME TO TAKINGS"));
    ASSERT_TRUE(dm->SaveAndIssue());
    const int invId = dm->doc().header().InvID;
    EXPECT_GT(invId, 0);
    EXPECT_EQ(dm->doc().header().InvNum, 1);
    EXPECT_GT(dm->doc().lines()[0].InvLineID, 0);
    EXPECT_EQ(dm->doc().lines()[1].InvLineID, dm->doc().lines()[0].InvLineID + 1);
    EXPECT_EQ(count(QStringLiteral("INVLINES"), QStringLiteral("InvID = ?"), {invId}), 2);
    EXPECT_EQ(count(QStringLiteral("INVOICES")), 1);
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("TakingsNum = 1")), 2);
}

// A document is issued once: the second print finds its number and writes
// nothing.
TEST_P(Issuing, IssuingTwiceChangesNothing)
{
    const int id = issuedInvoice();
    dm = module();
    dm->pEditInvo(id, tInvCmd::cmeditInvo);
    EXPECT_FALSE(dm->printInvoice());
    EXPECT_TRUE(dm->pInvoicePrinted());
    EXPECT_EQ(seriesNum(kInvoice), 1);
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 2);
}

// Card prepayments correlated with the document are taken off its credit row;
// when they cover the whole amount there is no credit row.
TEST_P(Issuing, PrepaymentsReduceTheCredit)
{
    // Card prepayments of the seeded prepayment series (3), paid at the
    // terminal and registered with their MARK.
    struct Case {
        double prepaid;
        QStringList takings;
    } cases[] = {
        {50.00, {"124.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 1", "0.00/74.00/Από Τιμολόγιο Πώλησης ΤΙΠ 1"}},
        {124.00, {"124.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 2"}},
        {130.00, {"124.00/0.00/Τιμολόγιο Πώλησης ΤΙΠ 3"}},
    };
    int payment = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prepaid);
        ++payment;
        db().exec(QStringLiteral("DELETE FROM TAKINGS"));
        db().exec(QStringLiteral("INSERT INTO POSPAYMENTS (POSPmntID, POSSeriesID, POSPmntNum, POSPmntDate, CustID, "
                                 "POSPmntAmount, IsPrepayment, MyData_invoiceMark, POSTempUid) "
                                 "VALUES (?, 3, ?, ?, ?, ?, 1, ?, 'TMP')"),
                  {payment, payment, clock.now(), kRetailCustomer, c.prepaid, 600000000000LL + payment});
        startInvoice();
        addLine(QStringLiteral("000004"), 10);
        dm->doc().addCorrelated(600000000000LL + payment);
        save();
        EXPECT_DOUBLE_EQ(dm->GetPOSCorrelatedAmount(dm->doc().header().InvID, kRetailCustomer), c.prepaid);
        ASSERT_EQ(dm->GetPOSCorrelatedRecords(kRetailCustomer, dm->doc().header().InvID).size(), 1);
        EXPECT_TRUE(dm->printInvoice());
        EXPECT_EQ(takings(kRetailCustomer), c.takings);
    }
}

// The number, the saved document, its ledger rows and the mark on the
// cancelled document commit together: when a ledger row cannot be written,
// the series keeps its counter, the document stays unissued and editable,
// the cancelled document stays uncancelled, and the failure reaches the
// caller (and the log). Issuing again then takes the number that was not used.
TEST_P(Issuing, AFailureLeavesNoGapAndNoHalfIssue)
{
    const int source = issuedInvoice();
    dm = module();
    dm->pCancelInvo(source, tInvCmd::cmcancelInvo);
    save();
    const int cancellation = dm->doc().header().InvID;

    db().execRaw(QStringLiteral("ALTER TABLE TAKINGS RENAME TO TAKINGS_AWAY"));
    EXPECT_NE(errorOf([&] { dm->printInvoice(); }), QStringLiteral("(no error)"));
    EXPECT_EQ(seriesNum(9401), 0); // the cancellations' shared counter
    EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {cancellation}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT IsCancel FROM INVOICES WHERE InvID = ?"), {source}).toInt(), 0);
    EXPECT_EQ(dm->doc().header().InvNum, 0);
    EXPECT_FALSE(dm->doc().readOnly());
    EXPECT_FALSE(dm->isPrinting());
    EXPECT_TRUE(dailyLog(LogCategory::General).contains(QStringLiteral("Error in insert debit to Takings table - EDatabaseError - ")));

    db().execRaw(QStringLiteral("ALTER TABLE TAKINGS_AWAY RENAME TO TAKINGS"));
    EXPECT_TRUE(dm->printInvoice());
    EXPECT_EQ(dm->doc().header().InvNum, 1);
    EXPECT_EQ(seriesNum(9401), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT IsCancel FROM INVOICES WHERE InvID = ?"), {source}).toInt(), 1);
    EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("TakingsNum = 1 AND TkngsDebit = -124")), 1);
}

// A number that a document of the series already has this year is refused;
// the counter stays, the refusal is recorded, the document stays unissued.
TEST_P(Issuing, ATakenNumberIsRefused)
{
    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat, PaymentID) "
                             "VALUES (900, 7202, 1, ?, 1, 0, 1000)"),
              {QDateTime(QDate(2024, 3, 1), QTime(9, 0))});
    startInvoice();
    addLine(QStringLiteral("000004"), 1);
    save();
    EXPECT_EQ(errorOf([&] { dm->printInvoice(); }),
              QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά 7202 με αριθμό 1"));
    EXPECT_EQ(seriesNum(kInvoice), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {dm->doc().header().InvID}).toInt(), 0);
    EXPECT_EQ(count(QStringLiteral("DB_Errors")), 1);
    EXPECT_EQ(count(QStringLiteral("TAKINGS")), 0);
}

// A refused number undoes the whole issue, also where the commit goes to the
// server with the draw: a document saved and issued at once is not written at
// all, one saved before keeps what it had, and the next issue once the number
// is free takes it.
TEST_P(Issuing, ARefusedNumberUndoesTheWholeIssue)
{
    struct Case {
        const char* name;
        bool savedFirst;
    } cases[] = {{"saved and issued at once", false}, {"saved before", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().exec(QStringLiteral("DELETE FROM DB_Errors"));
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat, PaymentID) "
                                 "VALUES (900, 7202, 1, ?, 1, 0, 1000)"),
                  {QDateTime(QDate(2024, 3, 1), QTime(9, 0))});
        startInvoice();
        addLine(QStringLiteral("000004"), 1);
        if (c.savedFirst)
            save();
        const int lines = count(QStringLiteral("INVLINES"));
        EXPECT_EQ(errorOf([&] { c.savedFirst ? dm->printInvoice() : dm->SaveAndIssue(); }),
                  QStringLiteral("Υπάρχει καταχωρημένο παραστατικό για τη σειρά 7202 με αριθμό 1"));
        EXPECT_EQ(seriesNum(kInvoice), 0);
        EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvID <> 900")), c.savedFirst ? 1 : 0);
        EXPECT_EQ(count(QStringLiteral("INVOICES"), QStringLiteral("InvNum <> 0 AND InvID <> 900")), 0);
        EXPECT_EQ(count(QStringLiteral("INVLINES")), lines);
        EXPECT_EQ(count(QStringLiteral("TAKINGS")), 0);
        EXPECT_EQ(count(QStringLiteral("DB_Errors")), 1);
        EXPECT_EQ(dm->doc().header().InvNum, 0);
        EXPECT_FALSE(dm->doc().readOnly());

        db().exec(QStringLiteral("DELETE FROM INVOICES WHERE InvID = 900"));
        EXPECT_TRUE(c.savedFirst ? dm->printInvoice() : dm->SaveAndIssue());
        EXPECT_EQ(dm->doc().header().InvNum, 1);
        EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {dm->doc().header().InvID}).toInt(),
                  1);
        EXPECT_EQ(count(QStringLiteral("TAKINGS"), QStringLiteral("TakingsNum = 1")), 2);
        EXPECT_EQ(seriesNum(kInvoice), 1);
        db().exec(QStringLiteral("DELETE FROM TAKINGS"));
        db().exec(QStringLiteral("DELETE FROM INVLINES"));
        db().exec(QStringLiteral("DELETE FROM INVOICES"));
        db().exec(QStringLiteral("UPDATE SERIES SET SeriesNum = 0 WHERE SeriesID = ?"), {kInvoice});
    }
}

// The date check of a series: no issued document of the series may be dated
// on a later day than the one being issued.
TEST_P(Issuing, NoIssuedDocumentOnALaterDay)
{
    dm = module();
    EXPECT_TRUE(dm->CheckPrevInvDate(kInvoice, QDateTime(QDate(2020, 1, 1), QTime(0, 0))));
    issuedInvoice(); // 10 May 2024 10:20:30
    struct Case {
        QDate day;
        bool allowed;
    } cases[] = {{QDate(2024, 5, 9), false}, {QDate(2024, 5, 10), true}, {QDate(2024, 5, 11), true}};
    for (const Case& c : cases)
        EXPECT_EQ(dm->CheckPrevInvDate(kInvoice, QDateTime(c.day, QTime(0, 0))), c.allowed) << c.day.toString().toStdString();
    EXPECT_TRUE(dm->CheckPrevInvDate(kCreditNote, QDateTime(QDate(2024, 5, 9), QTime(0, 0))));
}

// A manually numbered document's ledger rows are written again by each save
// that replaces them, in its transaction: the rows of the document as it was
// stored go (whatever its number, customer or date were), the debit and
// (cash) an equal credit of the document as saved come.
TEST_P(Issuing, ManualDocumentsRewriteTheirLedgerRows)
{
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, SeriesType, PrintName, SeriesSr, IsActive, "
                             "SrValMv, SrSaleMv, UsePrice, MyData_invoiceTypeID, IsManual) "
                             "VALUES (7600, 'ΧΕΙΡ', 'Χειρόγραφο', 1, 'Τιμολόγιο', 'Χ', 1, 1, 130, 1, 1, 1)"));
    startNew(7600, kRetailCustomer, QStringLiteral("000000000"));
    addLine(QStringLiteral("000004"), 10);
    dm->doc().headerForEdit().InvNum = 7;
    dm->setManualLedgerOnSave(true);
    struct Step {
        const char* name;
        std::function<void()> change;
        QStringList retail, wholesale; // each customer's ledger rows
    };
    const Step steps[] = {
        {"the first save", [] {}, {"124.00/0.00/Τιμολόγιο ΧΕΙΡ 7", "0.00/124.00/Από Τιμολόγιο ΧΕΙΡ 7"}, {}},
        {"another quantity",
         [this] {
             dm->doc().editLine(0);
             dm->doc().setLineQty(5);
             dm->doc().postLine();
         },
         {"62.00/0.00/Τιμολόγιο ΧΕΙΡ 7", "0.00/62.00/Από Τιμολόγιο ΧΕΙΡ 7"}, {}},
        {"another number",
         [this] {
             dm->doc().headerForEdit().InvNum = 8;
             dm->doc().postHeader();
         },
         {"62.00/0.00/Τιμολόγιο ΧΕΙΡ 8", "0.00/62.00/Από Τιμολόγιο ΧΕΙΡ 8"}, {}},
        {"another day", [this] { dm->doc().setInvDate(QDateTime(QDate(2024, 5, 8), QTime(12, 0))); },
         {"62.00/0.00/Τιμολόγιο ΧΕΙΡ 8", "0.00/62.00/Από Τιμολόγιο ΧΕΙΡ 8"}, {}},
        {"another customer, on credit", [this] { dm->doc().getCustDetails(QStringLiteral("1"), kWholesaleCustomer); },
         {}, {"62.00/0.00/Τιμολόγιο ΧΕΙΡ 8"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        dm->doPost(false);
        dm->doPost(true);
        EXPECT_EQ(takings(kRetailCustomer), step.retail);
        EXPECT_EQ(takings(kWholesaleCustomer), step.wholesale);
        EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TAKINGS WHERE TakingsDate = ?"), {dm->doc().header().InvDate})
                      .toInt(),
                  step.retail.size() + step.wholesale.size());
    }
    // Without the switch a save leaves the ledger alone.
    dm->setManualLedgerOnSave(false);
    dm->doc().editLine(0);
    dm->doc().setLineQty(1);
    dm->doc().postLine();
    dm->doPost(true);
    EXPECT_EQ(takings(kWholesaleCustomer), QStringList{"62.00/0.00/Τιμολόγιο ΧΕΙΡ 8"});
}

// Issuing a document built from delivery notes takes them; one whose notes
// cannot be found is not issued: the failure is logged and raised, and the
// document keeps no number.
TEST_P(Issuing, NoNotesToMark)
{
    startInvoice();
    addLine(QStringLiteral("000004"), 10);
    dm->doc().headerForEdit().TransferMode = 1;
    dm->doc().postHeader();
    save();
    const int id = dm->doc().header().InvID;
    EXPECT_EQ(errorOf([&] { dm->printInvoice(); }),
              QStringLiteral("Δεν βρέθηκαν τα δελτία που επιλέχθηκαν\r\nγια μετασχηματισμό (updatefullytrasfer)."));
    EXPECT_TRUE(dailyLog(LogCategory::UpdateFullyTransfer).contains(QStringLiteral(" INVID: %1, CustID: 2").arg(id)));
    EXPECT_EQ(value(QStringLiteral("SELECT InvNum FROM INVOICES WHERE InvID = ?"), {id}).toInt(), 0);
    EXPECT_EQ(dm->doc().header().InvNum.value_or(0), 0);
    EXPECT_TRUE(takings(kRetailCustomer).isEmpty());
    EXPECT_EQ(seriesNum(kInvoice), 0);
}

// The ledger takes the amount due the editor shows: a withholding that does
// not count in it stays out of the debit, one that counts is taken off.
TEST_P(Issuing, LedgerTotalIsTheAmountDue)
{
    addMaterial(QStringLiteral("ΣΥΜΒ"), 2, 3, 300.01, 0, 1); // a service carrying the seeded 20 % withholding
    struct Case {
        bool reduces;
        const char* total;
        const char* debit;
    } cases[] = {
        // 300.01 + 72.00 VAT; the withholding −60.00 kept apart
        {false, "372.01", "372.01/0.00/Τιμολόγιο Παροχής Υπηρεσιών ΤΠΥ 1"},
        // 300.01 + 72.00 − 60.00
        {true, "312.01", "312.01/0.00/Τιμολόγιο Παροχής Υπηρεσιών ΤΠΥ 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reduces);
        db().exec(QStringLiteral("DELETE FROM TAKINGS"));
        db().exec(QStringLiteral("UPDATE EXPENSES SET ExpReducesAmount = ? WHERE ExpID = 1"), {c.reduces});
        startNew(kServicesInvoice, kWholesaleCustomer, QStringLiteral("1"));
        addLine(QStringLiteral("ΣΥΜΒ"), 1);
        ASSERT_EQ(dm->doc().charges().size(), 1);
        EXPECT_DOUBLE_EQ(dm->doc().charges()[0].ExpVal, -60.00);
        EXPECT_EQ(dm->doc().pInvTaxAmnt(), QStringLiteral("-60,00"));
        EXPECT_EQ(dm->doc().pInvTotAmnt(), GreekFigure(QString::fromUtf8(c.total).toDouble()));
        save();
        EXPECT_EQ(QString::number(value(QStringLiteral("SELECT TotAmount FROM V_INVOICES WHERE InvID = ?"),
                                        {dm->doc().header().InvID})
                                      .toDouble(),
                                  'f', 2),
                  QString::fromUtf8(c.total));
        dm->doc().getVatAnal();
        dm->doc().getInvTotals();
        EXPECT_EQ(dm->doc().pInvTotAmnt(), GreekFigure(QString::fromUtf8(c.total).toDouble())); // from the stored analysis
        EXPECT_TRUE(dm->printInvoice());
        EXPECT_EQ(takings(kWholesaleCustomer), QStringList{QString::fromUtf8(c.debit)});
    }
}

QV_INSTANTIATE_ENGINES(Issuing);
