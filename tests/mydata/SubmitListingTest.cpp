/*
 * Checks the parts around a submission, from archive file names and files through the filter's
 * texts and periods to the MARK conditions, and then the listing itself. The plain tests call the
 * functions directly and need no database. The listing test stages nine documents, each differing
 * in one respect that decides whether it is still to be sent, and compares the ids listed for a
 * set of criteria and company settings. Its expected lists depend on the dates, series and marks
 * given in SetUp, so a change there means going through the whole case table again.
 */
#include "mydata/MyDataSubmitFilter.h"
#include "mydata/SubmissionArchive.h"
#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

using namespace qv;
using test::SubmitTest;

TEST(MyDataArchiveNames, NumberedNamesCountOn)
{
    struct Case {
        const char* name;
        const char* base;
        int number;
        const char* extension;
        const char* next;
    };
    // Only digits after the last underscore count as a number: "_1" goes on to "_2", while "_x2"
    // stays part of the base and gets "_1" added. A name without a number reads as 0, so its
    // successor is 1.
    const Case cases[] = {
        {"Response_A1_cancel.xml", "Response_A1_cancel", 0, ".xml", "Response_A1_cancel_1.xml"},
        {"Response_A1_cancel_1.xml", "Response_A1_cancel", 1, ".xml", "Response_A1_cancel_2.xml"},
        {"Response_A1_cancel_x2.xml", "Response_A1_cancel_x2", 0, ".xml", "Response_A1_cancel_x2_1.xml"},
        {"Response_ΤΙΠ-7_cancel_12.xml", "Response_ΤΙΠ-7_cancel", 12, ".xml", "Response_ΤΙΠ-7_cancel_13.xml"},
        {"plain", "plain", 0, "", "plain_1"},
    };
    for (const Case& c : cases) {
        QString base, extension;
        // Starts at -1, a value no case expects, so a split that leaves the number unset fails
        // even where 0 is expected.
        int number = -1;
        SplitNumberedFileName(QString::fromUtf8(c.name), base, number, extension);
        EXPECT_EQ(base, QString::fromUtf8(c.base)) << c.name;
        EXPECT_EQ(number, c.number) << c.name;
        EXPECT_EQ(extension, QString::fromUtf8(c.extension)) << c.name;
        EXPECT_EQ(NextNumberedFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.next)) << c.name;
    }
    EXPECT_EQ(FormatIsoTimestamp(QDateTime(QDate(2024, 3, 10), QTime(9, 5, 7, 42))), QStringLiteral("2024-03-10T09:05:07.042"));
}

// The files of a run are written plainly and synced together at its end: a
// taken name is never overwritten (the creation itself refuses it), each file
// is the user's alone, and the sync at the end holds what was written.
TEST(MyDataArchiveRun, FilesGetFreeNamesAreTheUsersAloneAndAreSyncedTogether)
{
    // Declared first, so the temporary home outlives the run and the open files below.
    test::TestHome home;
    const QDate day(2024, 3, 10);
    const QDir folder(GetSubmissionFolder(day));
    QStringList names;
    {
        SubmissionArchiveRun run;
        // This name ends in a time, which the numbered rule would take for a counter and raise to
        // 101011. AfterTime keeps the time whole and appends, giving 101010_1.
        names << run.write(QStringLiteral("InvoicesDoc_ΤΙΠ-1_101010.xml"), "one", ArchiveRenumber::AfterTime, day)
              << run.write(QStringLiteral("InvoicesDoc_ΤΙΠ-1_101010.xml"), "two", ArchiveRenumber::AfterTime, day)
              << run.write(QStringLiteral("Response_ΤΙΠ-1_cancel.xml"), "three", ArchiveRenumber::Numbered, day)
              << run.write(QStringLiteral("Response_ΤΙΠ-1_cancel.xml"), "four", ArchiveRenumber::Numbered, day);
        run.sync();
        // Written outside the run, this file takes "_2". The run's next write must then get "_3",
        // so free names have to come from what the folder holds and not from a count kept in the
        // run.
        names << WriteSubmissionArchive(QStringLiteral("Response_ΤΙΠ-1_cancel.xml"), "five", ArchiveRenumber::Numbered, day);
        names << run.write(QStringLiteral("Response_ΤΙΠ-1_cancel.xml"), "six", ArchiveRenumber::Numbered, day);
    } // the rest is synced as the run ends
    EXPECT_EQ(names, (QStringList{QStringLiteral("InvoicesDoc_ΤΙΠ-1_101010.xml"),
                                  QStringLiteral("InvoicesDoc_ΤΙΠ-1_101010_1.xml"),
                                  QStringLiteral("Response_ΤΙΠ-1_cancel.xml"), QStringLiteral("Response_ΤΙΠ-1_cancel_1.xml"),
                                  QStringLiteral("Response_ΤΙΠ-1_cancel_2.xml"), QStringLiteral("Response_ΤΙΠ-1_cancel_3.xml")}));
    const QStringList contents = {"one", "two", "three", "four", "five", "six"};
    // Names and contents were collected in the same order, so index i pairs each name with the
    // text written under it.
    for (int i = 0; i < names.size(); ++i) {
        QFile f(folder.filePath(names[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << names[i].toStdString();
        EXPECT_EQ(f.readAll(), contents[i].toUtf8());
        EXPECT_FALSE(IsOpenToOthers(folder.filePath(names[i]))) << names[i].toStdString();
    }
    // The refused write must also leave the file as it was, hence the second read of "one".
    EXPECT_EQ(WriteNewPrivateFile(folder.filePath(names[0]), "again"), NewFileOutcome::Exists);
    QFile first(folder.filePath(names[0]));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("one"));
}

TEST(MyDataListingTexts, StatesAndPeriods)
{
    const QStringList states = {QStringLiteral("0.Καμία (Πλήρης διαβίβαση)"), QStringLiteral("1.Διαβίβαση σύνοψης"),
                                QStringLiteral("2.Ασυμφωνία"), QStringLiteral("3.Διαβίβαση Ακύρωσης"),
                                QStringLiteral("4.Καμία (Ακυρωμένη)")};
    // The position in the list is the state's number.
    for (int s = 0; s < states.size(); ++s)
        EXPECT_EQ(MyDataStateText(s), states[s]);
    EXPECT_EQ(MyDataStateText(5), QString());
    // A null QVariant converts to the integer 0, so it has to be told apart from state 0 or it
    // would get that state's text.
    EXPECT_EQ(MyDataStateText(QVariant()), QString());

    struct Case {
        int choice;
        QDate from, to;
        bool toShown, editable;
    };
    const QDate today(2024, 3, 10);
    // Worked from 10 March 2024: choice 3 is the month before, which ends on the 29th in a leap
    // year, and choice 5 the whole of 2023. Choices 0 and 1 are single days with no end date, and
    // only choice 6 starts empty and can be edited.
    const Case cases[] = {
        {0, today, {}, false, false},
        {1, QDate(2024, 3, 9), {}, false, false},
        {2, QDate(2024, 3, 1), QDate(2024, 3, 31), true, false},
        {3, QDate(2024, 2, 1), QDate(2024, 2, 29), true, false},
        {4, QDate(2024, 1, 1), QDate(2024, 12, 31), true, false},
        {5, QDate(2023, 1, 1), QDate(2023, 12, 31), true, false},
        {6, {}, {}, true, true},
    };
    ASSERT_EQ(MyDataDateChoices().size(), 7);
    for (const Case& c : cases) {
        const TMyDataDateRange r = MyDataDateRange(c.choice, today);
        EXPECT_EQ(r.from, c.from) << c.choice;
        EXPECT_EQ(r.to, c.to) << c.choice;
        EXPECT_EQ(r.toShown, c.toShown) << c.choice;
        EXPECT_EQ(r.editable, c.editable) << c.choice;
    }
}

TEST(MyDataListingFilter, MarkConditions)
{
    // An upper bound alone gives no condition; the first field decides whether there is a filter.
    EXPECT_TRUE(BuildMarkFilter(QString(), QStringLiteral("400")).isEmpty());
    // The trailing star is dropped and the rest compared for equality, not as a prefix.
    const SqlFilter one = BuildMarkFilter(QStringLiteral("400001*"), QString());
    EXPECT_EQ(one.where(), QStringLiteral("MyData_DHMark = ?"));
    EXPECT_EQ(one.values(), QVariantList{QStringLiteral("400001")});
    const SqlFilter range = BuildMarkFilter(QStringLiteral("1"), QStringLiteral("2"));
    EXPECT_EQ(range.where(), QStringLiteral("(MyData_DHMark >= ? AND MyData_DHMark <= ?)"));
    EXPECT_EQ(range.values(), (QVariantList{QStringLiteral("1"), QStringLiteral("2")}));
}

// The documents of the window's listing for each choice of the filter.
class SubmitListingTest : public SubmitTest {
protected:
    void SetUp() override
    {
        SubmitTest::SetUp();
        if (IsSkipped())
            return;
        db().exec(QStringLiteral("UPDATE SERIES SET MyData_sendDoc = 1 WHERE SeriesID = 7102"));
        stageInvoice(101);                   // to send
        stageInvoice(102, QDate(2024, 3, 9)); // yesterday
        stageInvoice(103);                   // accepted
        // A MARK with no cancellation flagged leaves nothing to send, unlike 104 below, which has
        // a MARK too but is listed for its cancellation.
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHMark = '400001000000103' WHERE MyData_DHInvID = 103"));
        stageInvoice(104);                   // its cancellation to send
        markForCancellation(104, QStringLiteral("400001000000104"));
        stageInvoice(105);                   // handed to a provider
        set(105, "MyData_IsErp", 0);
        stageInvoice(106);                   // before the myDATA start date
        moveHeaderTo(106, QDate(2023, 12, 31));
        stageInvoice(107);                   // delivery note after the goods-movement start date
        set(107, "SeriesID", 7201);
        stageInvoice(108);                   // delivery note before it
        set(108, "SeriesID", 7201);
        moveHeaderTo(108, QDate(2024, 1, 15));
        stageInvoice(109);                   // retail receipt
        set(109, "SeriesID", 7102);
        // The header was staged while the document was still of series 7202, so its type is
        // written here directly.
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHinvoiceTypeID = 20 WHERE MyData_DHInvID = 109"));

        rec.CompanyVatNum = QStringLiteral("800123456");
        rec.MyDataStartDateDiak = QDateTime(QDate(2024, 2, 1), QTime());
    }

    // Moves the staged header's date only; the invoice keeps the date it was entered with.
    void moveHeaderTo(int invId, const QDate& date)
    {
        db().exec(QStringLiteral("UPDATE MyData_DocHeader SET MyData_DHissueDate = ? WHERE MyData_DHInvID = ?"), {date, invId});
    }

    QList<int> listed(const TMyDataSubmitCriteria& criteria, const TMyDataRec& company)
    {
        auto dm = module();
        // The module is created first because the filter needs the myDATA start date it supplies,
        // and the selection has to be in place before Open() reads the rows.
        dm->setSelection(BuildMyDataSubmitFilter(criteria, company, dm->pMyData_StartDate()));
        dm->Open();
        QList<int> ids;
        for (const TMyDataListingRow& row : dm->rows())
            ids << row.MyData_DHInvID;
        // Sorted to match the ascending expected lists, so the listing's own order is not checked
        // here.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    TMyDataRec rec;
};

TEST_P(SubmitListingTest, EachChoiceListsTheDocumentsStillToBeTransmitted)
{
    const QDate today(2024, 3, 10);
    const auto on = [&](QDate from, QDate to = {}) {
        TMyDataSubmitCriteria c;
        c.dateFrom = from;
        c.dateTo = to;
        return c;
    };
    // Takes the criteria by value and hands back the changed copy, so a case can alter one field
    // inside the table.
    const auto with = [](TMyDataSubmitCriteria c, auto change) {
        change(c);
        return c;
    };
    TMyDataRec noGoodsMovement = rec;
    noGoodsMovement.MyDataStartDateDiak = QDateTime();
    const auto provider = [&](int submitType) {
        TMyDataRec r = rec;
        r.IsParoxos = true;
        r.ParoxosSubmitType = submitType;
        // The time of day is deliberate: documents dated 10 March count as the provider's although
        // it starts at 15:00, which leaves only 102 of the 9th in the last case.
        r.ParoxosStartDate = QDateTime(QDate(2024, 3, 10), QTime(15, 0));
        return r;
    };

    struct Case {
        const char* name;
        TMyDataSubmitCriteria criteria;
        TMyDataRec company;
        QList<int> expected;
    };
    // Under "whole years" the period covers all nine, yet 106 falls before the myDATA start date
    // and 108, of 15 January, before the goods-movement date of 1 February. 103 and 105 appear in
    // no case.
    const Case cases[] = {
        {"today", on(today), rec, {101, 104, 107, 109}},
        {"this month", on(QDate(2024, 3, 1), QDate(2024, 3, 31)), rec, {101, 102, 104, 107, 109}},
        {"whole years", on(QDate(2023, 1, 1), QDate(2024, 12, 31)), rec, {101, 102, 104, 107, 109}},
        {"one MARK", with(on(today), [](auto& c) { c.markFrom = QStringLiteral("400001000000104*"); }), rec, {104}},
        {"MARK range", with(on(today), [](auto& c) {
             // The range holds the MARK of 103 as well, ending in 103, but that document is
             // already accepted, so only 104 remains.
             c.markFrom = QStringLiteral("400001000000100");
             c.markTo = QStringLiteral("400001000000199");
         }), rec, {104}},
        {"state 0", with(on(today), [](auto& c) { c.sInfo = 0; }), rec, {}},
        {"state 3", with(on(today), [](auto& c) { c.sInfo = 3; }), rec, {104}},
        {"type 11.1", with(on(today), [](auto& c) { c.invoiceTypeIds = {20, 13}; }), rec, {109}},
        {"no goods-movement date", on(today), noGoodsMovement, {101, 104, 109}},
        {"provider takes wholesale", on(today), provider(1), {109}},
        {"provider takes retail", on(today), provider(2), {101, 104, 107}},
        {"provider takes all from today", on(QDate(2024, 3, 1), QDate(2024, 3, 31)), provider(0), {102}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listed(c.criteria, c.company), c.expected) << c.name;
}

// TEST_P cases run only through an instantiation; the plain TEST cases above need none.
QV_INSTANTIATE_ENGINES(SubmitListingTest);
