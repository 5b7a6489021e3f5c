/*
 * Checks the one-time marking of document series, where a mark is appended to each series' code
 * and name and stored in its own column. The fixture creates just the two tables the operation
 * needs, and the tests compare the whole SERIES table before and after a run. Together they pin
 * down an all-or-nothing rule: a mark that is empty or too long, a document already present or a
 * database error halfway leaves each row as it was.
 */
#include "shell/core/Errors.h"
#include "shell/app/SeriesInitialisation.h"
#include "tests/support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace qv;

namespace {

struct Series {
    int id;
    QString code;
    QString name;
    QString sr; // empty: null
    bool operator==(const Series&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Series; without it a failed comparison would not print readable rows.
void PrintTo(const Series& s, std::ostream* os)
{
    *os << s.id << " " << s.code.toStdString() << " | " << s.name.toStdString() << " | " << s.sr.toStdString();
}

} // namespace

class SeriesInitialisationTest : public test::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        // The widths 10, 100 and 15 are the limits for code, name and mark that the length tests
        // count against.
        const Dialect& d = db().dialect();
        db().execRaw(QStringLiteral("CREATE TABLE SERIES (SeriesID SMALLINT NOT NULL PRIMARY KEY, SeriesCode %1 NOT NULL, "
                                    "SeriesName %2 NOT NULL, SeriesSr %3)")
                         .arg(d.textType(10), d.textType(100), d.textType(15)));
        // Stays empty unless a test adds a row, because a single document is enough to stop the
        // operation.
        db().execRaw(QStringLiteral("CREATE TABLE INVOICES (InvID INTEGER NOT NULL PRIMARY KEY, SeriesID SMALLINT)"));
    }

    // SeriesSr is left out and so starts as null, which series() reads back as an empty string.
    void addSeries(int id, const QString& code, const QString& name)
    {
        db().exec(QStringLiteral("INSERT INTO SERIES (SeriesID, SeriesCode, SeriesName) VALUES (?, ?, ?)"), {id, code, name});
    }
    void addStandardSeries()
    {
        addSeries(7001, QStringLiteral("ΤΔΑ"), QStringLiteral("Τιμολόγιο - Δελτίο Αποστολής"));
        addSeries(7002, QStringLiteral("ΑΛΠ"), QStringLiteral("Απόδειξη Λιανικής Πώλησης"));
        addSeries(9401, QStringLiteral("ΑΚ"), QStringLiteral("Ακυρωτικό"));
    }
    QList<Series> series()
    {
        QList<Series> rows;
        // The order is fixed because the lists are compared position by position.
        QSqlQuery q = db().exec(QStringLiteral("SELECT SeriesID, SeriesCode, SeriesName, SeriesSr FROM SERIES ORDER BY SeriesID"));
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
        return rows;
    }
    // Gives the message of the Error that Run throws, or an empty string when it throws none, so a
    // mark wrongly accepted fails the comparison with the expected text.
    QString refusal(const QString& mark)
    {
        try {
            SeriesInitialisation::Run(db(), mark);
        } catch (const Error& e) {
            return e.message();
        }
        return {};
    }
};

TEST_P(SeriesInitialisationTest, EverySeriesGetsTheMarkInItsCodeNameAndSr)
{
    addStandardSeries();
    EXPECT_EQ(SeriesInitialisation::Run(db(), QStringLiteral("Α1")), SeriesInitialisation::Result::Initialised);
    const QList<Series> expected{
        {7001, QStringLiteral("ΤΔΑ-Α1"), QStringLiteral("Τιμολόγιο - Δελτίο Αποστολής Σειρά Α1"), QStringLiteral("Α1")},
        {7002, QStringLiteral("ΑΛΠ-Α1"), QStringLiteral("Απόδειξη Λιανικής Πώλησης Σειρά Α1"), QStringLiteral("Α1")},
        {9401, QStringLiteral("ΑΚ-Α1"), QStringLiteral("Ακυρωτικό Σειρά Α1"), QStringLiteral("Α1")},
    };
    EXPECT_EQ(series(), expected);
}

TEST_P(SeriesInitialisationTest, AnEmptyMarkIsRefusedAndDocumentsPresentChangeNothing)
{
    addStandardSeries();
    const QList<Series> before = series();
    EXPECT_EQ(refusal(QString()), QStringLiteral("Πρέπει να συμπληρώσετε σειρά θεώρησης\r\nγια να γίνει η ενημέρωση."));

    db().exec(QStringLiteral("INSERT INTO INVOICES (InvID, SeriesID) VALUES (1, 7001)"));
    EXPECT_EQ(SeriesInitialisation::Run(db(), QStringLiteral("Α1")), SeriesInitialisation::Result::DocumentsPresent);
    // This is the text to show the user; the Result value of the same name above is what Run
    // returns.
    EXPECT_EQ(SeriesInitialisation::DocumentsPresent,
              QStringLiteral("Υπάρχουν καταχώρημενα παραστατικά! Δεν μπορεί να γίνει η αρχικοποιήση!"));
    EXPECT_EQ(series(), before);
}

TEST_P(SeriesInitialisationTest, AMarkThatWouldNotFitIsRefusedBeforeAnythingChanges)
{
    // Takes any mark tried here: 2 + 1 + 4 makes 7 of the 10 characters. It comes before the
    // series that does not fit, so it would show a change made before all were checked.
    addSeries(7001, QStringLiteral("ΑΒ"), QStringLiteral("Σύντομη"));
    addSeries(7002, QStringLiteral("ΤΠΥ-ΔΑ"), QStringLiteral("Τιμολόγιο Παροχής"));   // 6 + "-" + mark must stay <= 10
    addSeries(7003, QStringLiteral("Χ"), QString(90, QChar(u'Ω')));                     // 90 + " Σειρά " + mark must stay <= 100
    const QList<Series> before = series();

    struct Case {
        QString mark;
        QString expectedStart;
    } cases[] = {
        {QStringLiteral("0123456789ABCDEF"), QStringLiteral("Η σειρά θεώρησης δεν μπορεί να ξεπερνά τους 15 χαρακτήρες.")},
        {QStringLiteral("ΑΒΓΔ"), QStringLiteral("Η σειρά θεώρησης είναι πολύ μεγάλη για τη σειρά 7002:\r\n"
                                                 "ο κωδικός \"ΤΠΥ-ΔΑ-ΑΒΓΔ\" θα ξεπερνούσε τους 10 χαρακτήρες.")},
        {QStringLiteral("ΑΒΓ4"), QStringLiteral("Η σειρά θεώρησης είναι πολύ μεγάλη για τη σειρά 7002")},
    };
    // The first mark has 16 characters and fails the limit of 15 before any series is named. The
    // four-letter ones pass it but need 6 + 1 + 4 = 11 characters in the code of 7002.
    for (const Case& c : cases) {
        EXPECT_TRUE(refusal(c.mark).startsWith(c.expectedStart)) << refusal(c.mark).toStdString();
        EXPECT_EQ(series(), before) << c.mark.toStdString();
    }

    // With 7002 gone the name of 7003 sets the limit: 90 + 7 for " Σειρά " with its blanks leaves
    // 3 characters for the mark.
    db().exec(QStringLiteral("DELETE FROM SERIES WHERE SeriesID = 7002"));
    // The longest name with a three-letter mark makes 100 exactly; four letters do not fit.
    EXPECT_TRUE(refusal(QStringLiteral("ΑΒΓΔ")).startsWith(
        QStringLiteral("Η σειρά θεώρησης είναι πολύ μεγάλη για τη σειρά 7003:\r\nη περιγραφή θα ξεπερνούσε τους 100")));
    EXPECT_EQ(SeriesInitialisation::Run(db(), QStringLiteral("ΑΒΓ")), SeriesInitialisation::Result::Initialised);
    EXPECT_EQ(series().last().name.length(), 100);
    EXPECT_EQ(series().first().code, QStringLiteral("ΑΒ-ΑΒΓ"));
}

TEST_P(SeriesInitialisationTest, AFailureHalfWayLeavesEverySeriesAsItWas)
{
    // The database refuses the second of three series.
    db().execRaw(QStringLiteral("DROP TABLE SERIES"));
    const Dialect& d = db().dialect();
    // The CHECK lets 7002 be inserted while SeriesSr is null and refuses it once a mark is set, so
    // the setup works and the failure comes in the middle of Run.
    db().execRaw(QStringLiteral("CREATE TABLE SERIES (SeriesID SMALLINT NOT NULL PRIMARY KEY, SeriesCode %1 NOT NULL, "
                                "SeriesName %2 NOT NULL, SeriesSr %3, CHECK (SeriesID <> 7002 OR SeriesSr IS NULL))")
                     .arg(d.textType(10), d.textType(100), d.textType(15)));
    addStandardSeries();
    const QList<Series> before = series();
    EXPECT_THROW(SeriesInitialisation::Run(db(), QStringLiteral("Α1")), DbError);
    // Updates made before the refused one must have been rolled back with it.
    EXPECT_EQ(series(), before);
}

QV_INSTANTIATE_ENGINES(SeriesInitialisationTest);
