/*
 * Checks the rules for saving, copying, deleting and linking document series, working on the data
 * module and the repository without any window. Most tests are tables of cases: each case opens a
 * fresh TNewSeriesDM, changes its record directly, calls fieldChanged() and compares the refusal,
 * a pair of field and message, with the expected one. An empty pair means that the series was
 * stored. Cases within a test share one database, so a stored case can affect those after it and
 * their order matters. The series numbers are those of the seeded data, apart from the few that
 * the tests add themselves.
 */
#include "masterdata/Series.h"
#include "shell/app/DocumentKinds.h"
#include "shell/core/DataChangedBus.h"
#include "tests/masterdata/MasterTestKit.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class SeriesChecksTest : public test::CompanyTest {
protected:
    // A new series that passes every check but the ones a case breaks.
    static void complete(TSeries& s)
    {
        // A free number, which the last case of the new series test really stores. Price 1 goes
        // with VAT mode 0 here; the same price with mode 1 is refused as WholesaleWithVat.
        s.SeriesID = 7500;
        s.SeriesCode = QStringLiteral("ΤΝΕ");
        s.SeriesName = QStringLiteral("Τιμολόγιο νέο");
        s.PrintName = QStringLiteral("Τιμολόγιο");
        s.SeriesType = 1;
        s.UsePrice = 1;
        s.RetailVatMode = 0;
    }
    // Gives a series one document. The series number doubles as the document's InvID, so documents
    // added for different series do not share an id.
    void addDocument(int seriesId)
    {
        db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID, InvNum, InvDate, CustID, LowVat) VALUES (?, ?, 0, ?, 1, 0)"),
                  {seriesId, seriesId, QDate(2024, 5, 10)});
    }
    // Reads one column of a stored series. A column name cannot be bound as a parameter, so it is
    // pasted into the statement, while the number is bound; pass only column names written in the
    // code.
    QVariant stored(const char* column, int seriesId)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM SERIES WHERE SeriesID = ?").arg(QLatin1String(column)), {seriesId});
    }

    test::RecordingUserPrompt prompt;
};

using Refusal = std::pair<QString, QString>;

} // namespace

// The checks before a new series is written, in their order, with their texts.
TEST_P(SeriesChecksTest, NewSeriesChecksInOrder)
{
    // Each change breaks one thing in a complete record, and field and message are what the save
    // must answer. The case that empties the whole record breaks several rules at once, and its
    // answer shows that the number is checked first.
    struct Case {
        const char* name;
        std::function<void(TSeries&)> change;
        const char* field;
        QString message;
    } cases[] = {
        {"no number", [](TSeries& s) { s.SeriesID.reset(); }, "SeriesID", TNewSeriesDM::NoId},
        {"nothing: the number first", [](TSeries& s) { s = TSeries{}; }, "SeriesID", TNewSeriesDM::NoId},
        {"a taken number", [](TSeries& s) { s.SeriesID = 7202; }, "SeriesID", TNewSeriesDM::IdTaken},
        {"a taken code, other case", [](TSeries& s) { s.SeriesCode = QStringLiteral("τιπ"); }, "SeriesCode",
         TNewSeriesDM::CodeTaken},
        {"no code", [](TSeries& s) { s.SeriesCode.clear(); }, "SeriesCode", TNewSeriesDM::NoCode},
        {"no name", [](TSeries& s) { s.SeriesName = QStringLiteral("  "); }, "SeriesName", TNewSeriesDM::NoName},
        {"no printed title", [](TSeries& s) { s.PrintName.clear(); }, "PrintName", TNewSeriesDM::NoPrintName},
        {"a code of 11", [](TSeries& s) { s.SeriesCode = QString(11, QChar(u'Α')); }, "SeriesCode",
         TNewSeriesDM::TooLong.arg(QStringLiteral("Σύντμηση")).arg(10)},
        {"a name of 101", [](TSeries& s) { s.SeriesName = QString(101, QChar(u'Β')); }, "SeriesName",
         TNewSeriesDM::TooLong.arg(QStringLiteral("Περιγραφή")).arg(100)},
        {"a printed title of 101", [](TSeries& s) { s.PrintName = QString(101, QChar(u'Γ')); }, "PrintName",
         TNewSeriesDM::TooLong.arg(QStringLiteral("Λεκτικό Εκτύπωσης")).arg(100)},
        {"an approval mark of 16", [](TSeries& s) { s.SeriesSr = QString(16, QChar(u'Δ')); }, "SeriesSr",
         TNewSeriesDM::TooLong.arg(QStringLiteral("Σειρά Θεώρησης")).arg(15)},
        {"wholesale prices with VAT", [](TSeries& s) { s.RetailVatMode = 1; }, "UsePrice", TNewSeriesDM::WholesaleWithVat},
        {"a reverse movement on an invoice", [](TSeries& s) { s.ReverseDeliveryNote = true, s.MyData_invoiceTypeID = 1; },
         "ReverseDeliveryNote", TNewSeriesDM::ReverseOnlyDeliveryNotes},
        {"numbered from itself", [](TSeries& s) { s.SSeries = 7500; }, "SSeries", TNewSeriesDM::NumberingFromItself},
        {"numbered from a series that is not there", [](TSeries& s) { s.SSeries = 7999; }, "SSeries",
         TNewSeriesDM::NumberingSeriesMissing.arg(7999)},
        {"numbered from one that is numbered from another", [](TSeries& s) { s.SSeries = 9402; }, "SSeries",
         TNewSeriesDM::NumberingShared.arg(9402)},
        {"the longest texts, a reverse delivery note, numbered from a counter",
         [](TSeries& s) {
             // These lengths sit exactly on the limits: codes of 10, names of 100 and marks of 15
             // pass, while one more is refused in the cases above. The Greek letters also show
             // that characters are counted and not bytes, as each takes two in UTF-8.
             s.SeriesCode = QString(10, QChar(u'Ε'));
             s.SeriesName = QString(100, QChar(u'Ζ'));
             s.SeriesSr = QString(15, QChar(u'Η'));
             s.ReverseDeliveryNote = true;
             s.MyData_invoiceTypeID = InvoiceTypeId::DeliveryNote;
             // Series 7301 keeps its own counter, so its numbers may be shared. The case before
             // used 9402, which itself takes its numbers from another, and a chain of that kind is
             // refused.
             s.SSeries = 7301;
         },
         "", QString()},
    };
    // Set up before the loop so that it hears the refused saves as well. One signal in total then
    // means that only the stored case announced a change.
    QSignalSpy told(&DataChangedBus::current(), &DataChangedBus::dataChanged);
    for (const Case& c : cases) {
        TNewSeriesDM dm(db());
        // The key -1 stands for a new series, even though the mode is Edit.
        dm.open(OpenMode::Edit, {-1});
        // The complete values go in first and the case's change on top of them; the other way
        // round, the change would be overwritten and nothing would be refused.
        complete(dm.record());
        c.change(dm.record());
        dm.fieldChanged();
        EXPECT_EQ(test::SaveRefusal(dm), (Refusal{QLatin1String(c.field), c.message})) << c.name;
    }
    EXPECT_EQ(stored("SSeries", 7500).toInt(), 7301);
    // Neither IsActive nor SpecialInvoiceType is set by complete(), so these are the values a new
    // series gets by itself.
    EXPECT_TRUE(stored("IsActive", 7500).toBool());
    EXPECT_EQ(stored("SpecialInvoiceType", 7500).toInt(), 0);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told.first().first().toInt(), Msg::WM_REFRESH_SERIES);
}

// A series with documents keeps how it prices and what it is used for: the
// change is set back and refused; the same change without documents is stored.
TEST_P(SeriesChecksTest, ASeriesWithDocumentsKeepsItsPricingAndUse)
{
    // Only 7102 gets a document. Its neighbour 7101 stays without one and serves as the
    // counterpart in every case.
    addDocument(7102);
    struct Case {
        const char* name;
        std::function<void(TSeries&)> change;
        std::function<std::optional<int>(const TSeries&)> field;
        const char* fieldName;
        QString message;
    } cases[] = {
        {"prices with VAT", [](TSeries& s) { s.RetailVatMode = 0; }, [](const TSeries& s) { return s.RetailVatMode; },
         "RetailVatMode", TNewSeriesDM::RetailVatModeKept},
        {"the price used", [](TSeries& s) { s.UsePrice = 0; }, [](const TSeries& s) { return s.UsePrice; }, "UsePrice",
         TNewSeriesDM::UsePriceKept},
        {"goods or services", [](TSeries& s) { s.SeriesType = 2; }, [](const TSeries& s) { return s.SeriesType; },
         "SeriesType", TNewSeriesDM::SeriesTypeKept},
    };
    for (const Case& c : cases) {
        // The same change is tried on both series. What 7101 stores stays for the next case: its
        // VAT mode is already 0 when the price used is changed.
        for (int series : {7102, 7101}) {
            TNewSeriesDM dm(db());
            dm.open(OpenMode::Edit, {series});
            EXPECT_EQ(dm.HasDocuments(), series == 7102);
            // Kept from before the change, because a refused save must also put the old value back
            // into the record in memory, not just leave the table alone.
            const std::optional<int> before = c.field(dm.record());
            c.change(dm.record());
            dm.fieldChanged();
            if (series == 7102) {
                EXPECT_EQ(test::SaveRefusal(dm), (Refusal{QLatin1String(c.fieldName), c.message})) << c.name;
                EXPECT_EQ(c.field(dm.record()), before) << c.name;
            } else {
                EXPECT_EQ(test::SaveRefusal(dm), Refusal{}) << c.name;
                // Also guards the case itself: if the new value equalled the seeded one, the
                // refusal on 7102 would prove nothing.
                EXPECT_NE(c.field(dm.record()), before) << c.name;
            }
        }
    }
    // Its name may still change.
    TNewSeriesDM dm(db());
    dm.open(OpenMode::Edit, {7102});
    dm.record().SeriesName = QStringLiteral("Απόδειξη Λιανικής");
    dm.fieldChanged();
    EXPECT_EQ(test::SaveRefusal(dm), Refusal{});
}

// Sharing a counter: a series takes the numbers of one that keeps its own,
// and a series whose counter others share keeps its own.
TEST_P(SeriesChecksTest, NumberingSharedBetweenSeries)
{
    // An empty from means that the series counts for itself, and an empty refusal that the change
    // is stored. Series 9401 is refused because others, 9402 among them, take their numbers from
    // it.
    const struct {
        const char* name;
        int series;
        std::optional<int> from;
        Refusal refusal;
    } cases[] = {
        {"the counter of the cancellations takes another's", 9401, 7301,
         {QStringLiteral("SSeries"), TNewSeriesDM::NumberingGiven}},
        {"a cancellation numbered from another cancellation", 9403, 9402,
         {QStringLiteral("SSeries"), TNewSeriesDM::NumberingShared.arg(9402)}},
        {"an invoice numbered from itself", 7202, 7202, {QStringLiteral("SSeries"), TNewSeriesDM::NumberingFromItself}},
        {"an invoice numbered from the credit notes' counter", 7202, 7301, {}},
        {"a series that keeps its numbering untouched", 9402, 9401, {}},
        {"back to its own counter", 7302, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        TNewSeriesDM dm(db());
        dm.open(OpenMode::Edit, {c.series});
        dm.record().SSeries = c.from;
        // The added space makes the record differ from the stored one even where SSeries is set to
        // the value it already has, as with 9402 and 9401, so there is a real change to save.
        dm.record().SeriesName += QStringLiteral(" ");
        dm.fieldChanged();
        EXPECT_EQ(test::SaveRefusal(dm), c.refusal) << c.name;
    }
    // The refused attempt to number 7202 from itself came first; the value stored is that of the
    // later, accepted case.
    EXPECT_EQ(stored("SSeries", 7202).toInt(), 7301);
    // Going back to its own counter is stored as NULL and not as 0.
    EXPECT_TRUE(stored("SSeries", 7302).isNull());
}

// The targets a series's documents may be turned into.
TEST_P(SeriesChecksTest, TransformationTargets)
{
    // Done before the cases, so that 7002 can play the inactive target.
    db().exec(QStringLiteral("UPDATE SERIES SET IsActive = 0 WHERE SeriesID = 7002"));
    // The order counts: "not twice" is refused only because the case before it added the same
    // target. The text "(no error)" is what errorOf gives when nothing is thrown.
    const struct {
        const char* name;
        int series;
        std::optional<int> target;
        QString message;
    } cases[] = {
        {"nothing chosen", 7201, std::nullopt, TNewSeriesDM::NothingChosen},
        {"a cancellation series has none", 9404, 7202, TNewSeriesDM::CancellationNotTransformed},
        {"a new series is saved first", -1, 7202, TNewSeriesDM::SaveBeforeTargets},
        {"not into itself", 7201, 7201, TNewSeriesDM::TargetNotFound},
        {"not into a cancellation series", 7201, 9404, TNewSeriesDM::TargetNotFound},
        {"not into an inactive series", 7201, 7002, TNewSeriesDM::TargetNotFound},
        {"into an invoice", 7201, 7202, QStringLiteral("(no error)")},
        {"not twice", 7201, 7202, TNewSeriesDM::TargetTaken},
        {"into another invoice", 7201, 7203, QStringLiteral("(no error)")},
    };
    for (const auto& c : cases) {
        // A fresh module for each case, with no save after adding a target. The second attempt at
        // 7202 can therefore be refused only if the first was written at once.
        TNewSeriesDM dm(db());
        dm.open(OpenMode::Edit, {c.series});
        EXPECT_EQ(test::errorOf([&] { dm.AddTrfToSeries(c.target); }), c.message) << c.name;
    }
    TNewSeriesDM dm(db());
    dm.open(OpenMode::Edit, {7201});
    QStringList targets;
    // The targets are flattened into lines of number, code and name, so one comparison covers
    // their content, their count and their order.
    for (const TSeriesTarget& t : dm.Targets())
        targets << QStringLiteral("%1 %2 %3").arg(t.SeriesTrfTo).arg(t.SeriesTrfToCode, t.SeriesTrfToName);
    EXPECT_EQ(targets, (QStringList{"7202 ΤΙΠ Τιμολόγιο Πώλησης", "7203 ΤΔΑ Τιμολόγιο - Δ.Αποστολής"}));
    dm.DeleteTrfToSeries(7202);
    // The same module is asked again without being reopened, so its own list must follow the
    // deletion.
    ASSERT_EQ(dm.Targets().size(), 1);
    EXPECT_EQ(dm.Targets().first().SeriesTrfTo, 7203);
}

// A copy keeps the source's number, so it must be changed before it is
// stored; what is not copied starts anew.
TEST_P(SeriesChecksTest, CopiedSeries)
{
    // Gives the source a value in each field that a copy must not take over. Without this an empty
    // field in the copy could just mean that the source was empty: the counter at 41 has to come
    // back as 0, and the inactive source as an active copy.
    db().exec(QStringLiteral("UPDATE SERIES SET SrMyData_branchCode = 3, isDeliveryNote = 1, SeriesNum = 41, "
                             "MyData_specialInvoiceCategory = 3, IsActive = 0 WHERE SeriesID = 7205"));
    TNewSeriesDM dm(db());
    dm.open(OpenMode::Copy, {7205});
    const TSeries& s = dm.record();
    // Although the record still carries number 7205, saving it has to insert a new series and not
    // update the source.
    EXPECT_EQ(dm.state(), EditState::Insert);
    EXPECT_EQ(s.SeriesID, 7205);
    EXPECT_EQ(s.SeriesCode, QStringLiteral("ΤΔΑΕΕ"));
    EXPECT_EQ(s.PrintName, QStringLiteral("INVOICE"));
    EXPECT_EQ(s.SrPrintForm, 3);
    EXPECT_EQ(s.UseMtrlDesc2, true);
    EXPECT_EQ(s.MyData_vatExemptionCategory, 14);
    EXPECT_EQ(s.CnSeries, 9416);
    EXPECT_EQ(s.MyData_invoiceTypeID, 2);
    EXPECT_EQ(s.SeriesNum, 0);
    EXPECT_TRUE(s.IsActive);
    EXPECT_FALSE(s.SrMyData_branchCode);
    EXPECT_FALSE(s.isDeliveryNote);
    EXPECT_FALSE(s.MyData_specialInvoiceCategory);
    dm.fieldChanged();
    // Each correction uncovers the next refusal: first the number 7205 is taken, then with 7209
    // the code is, and with a new code as well the copy is stored.
    EXPECT_EQ(test::SaveRefusal(dm), (Refusal{QStringLiteral("SeriesID"), TNewSeriesDM::IdTaken}));
    dm.record().SeriesID = 7209;
    EXPECT_EQ(test::SaveRefusal(dm), (Refusal{QStringLiteral("SeriesCode"), TNewSeriesDM::CodeTaken}));
    dm.record().SeriesCode = QStringLiteral("ΤΔΑΕΕ2");
    EXPECT_EQ(test::SaveRefusal(dm), Refusal{});
    // The key 0 stands for no selection. Both this error and the one for an unknown number are
    // thrown by open() itself, before there is a record to work on.
    EXPECT_EQ(test::errorOf([&] { TNewSeriesDM(db()).open(OpenMode::Copy, {0}); }), TNewSeriesDM::CopyWithoutSelection);
    EXPECT_EQ(test::errorOf([&] { TNewSeriesDM(db()).open(OpenMode::Edit, {7999}); }), TNewSeriesDM::NotFound.arg(7999));
}

// A series that documents or other series use cannot be deleted; each says why.
TEST_P(SeriesChecksTest, DeleteRefusals)
{
    addDocument(7204);
    db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName, PrintName) VALUES (7600, 'ΝΕΑ', 'Νέα', 'Νέα'), "
                             "(7601, 'ΝΕΑ2', 'Νέα 2', 'Νέα 2')"));
    // Two links in opposite roles: 7600 has a target, which must not prevent its deletion, while
    // 7601 is the target of 7201, which must.
    db().exec(QStringLiteral("INSERT INTO SERIES_TRFTO (SeriesID, SeriesTrfTo) VALUES (7600, 7202), (7201, 7601)"));
    // UsedBySeries names the series that does the using, so the number in the message is not the
    // one being deleted. For 9405 it is 7202, for 7601 it is 7201.
    const struct {
        int series;
        QString message;
    } cases[] = {
        {7204, TNewSeriesDM::OnDocuments},
        {9405, TNewSeriesDM::UsedBySeries.arg(7202)},   // the invoices' cancellation series
        {9401, TNewSeriesDM::UsedBySeries.arg(7101)},   // the retail receipts' cancellation series
        {7601, TNewSeriesDM::UsedBySeries.arg(7201)},   // a transformation target
        {7203, TNewSeriesDM::WorkstationDefault},
    };
    for (const auto& c : cases) {
        // Yes is prepared before each attempt, so that a refusal comes from the checks and not
        // from the user declining.
        prompt.answer(PromptButton::Yes);
        TNewSeriesDM dm(db());
        dm.open(OpenMode::Edit, {c.series});
        EXPECT_EQ(test::errorOf([&] { dm.remove(); }), c.message) << c.series;
        // The row must still be there: an error raised only after the delete had been carried out
        // would fail here.
        EXPECT_FALSE(stored("SeriesID", c.series).isNull()) << c.series;
    }
    prompt.answer(PromptButton::Yes);
    TNewSeriesDM dm(db());
    dm.open(OpenMode::Edit, {7600});
    EXPECT_TRUE(dm.remove());
    // The links to its targets go together with the series, so no row is left pointing from a
    // series that no longer exists.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES_TRFTO WHERE SeriesID = 7600")).toInt(), 0);
}

// All the series active or not at once leaves the cancellation series as they were.
TEST_P(SeriesChecksTest, AllSeriesAtOnceLeaveTheCancellationSeries)
{
    // One cancellation series is switched off beforehand, so that a change in either direction
    // would be noticed.
    db().exec(QStringLiteral("UPDATE SERIES SET IsActive = 0 WHERE SeriesID = 9410"));
    TSeriesRepository series(db());
    series.UpdateAllSeriesActive(false);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE SeriesID < 9401 AND IsActive = 1")).toInt(), 0);
    // The cancellation series are those from 9401 up. With 9410 off, 22 of them are active, and
    // switching the others off must leave that number as it is.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE SeriesID >= 9401 AND IsActive = 1")).toInt(), 22);
    series.UpdateAllSeriesActive(true);
    // The one series still inactive is 9410, which switching everything on has passed over.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SERIES WHERE IsActive = 0")).toInt(), 1);
    series.UpdateSeriesActive(7202, false);
    EXPECT_FALSE(stored("IsActive", 7202).toBool());
    EXPECT_EQ(series.GetSeriesName(7202), QStringLiteral("Τιμολόγιο Πώλησης"));
    // An unknown number gives an empty name and not an error.
    EXPECT_TRUE(series.GetSeriesName(1).isEmpty());
}

// Supplies the parameters for the TEST_P cases above; it must name the same fixture as they do.
QV_INSTANTIATE_ENGINES(SeriesChecksTest);
