#include "shell/core/Errors.h"
#include "shell/db/GreekText.h"
#include "shell/db/StoredValues.h"
#include "tests/support/TestDatabase.h"

#include <QRandomGenerator>
#include <algorithm>
#include <gtest/gtest.h>

using namespace qv;

TEST(GreekText, CompareAndLike)
{
    EXPECT_EQ(CompareGreekCI(QStringLiteral("Αλφα"), QStringLiteral("ΑΛΦΑ")), 0);
    EXPECT_NE(CompareGreekCI(QStringLiteral("άλφα"), QStringLiteral("αλφα")), 0);
    EXPECT_EQ(CompareGreekCI(QStringLiteral("ΟΔΟΣ"), QStringLiteral("οδος")), 0); // final sigma
    EXPECT_LT(CompareGreekCI(QStringLiteral("άλφα"), QStringLiteral("βήτα")), 0);  // accents do not jump the alphabet
    EXPECT_LT(CompareGreekCI(QStringLiteral("ωμέγα"), QStringLiteral("ώρα")), 0);
    EXPECT_TRUE(LikeGreekCI(QStringLiteral("%ΛΦ_"), QStringLiteral("αλφα")));
    EXPECT_TRUE(LikeGreekCI(QStringLiteral("10!%"), QStringLiteral("10%"), QLatin1Char('!')));
    EXPECT_FALSE(LikeGreekCI(QStringLiteral("10!%"), QStringLiteral("100"), QLatin1Char('!')));
}

// SQLite's Greek collation answers for texts of ASCII alone by their lowered
// bytes: the same as CompareGreekCI, pair by pair, over cases, prefixes, the
// characters between the capitals and the small letters ('[', '_', '`'),
// digits, control characters and texts with Greek letters beside them.
TEST(GreekText, TheSqliteCollationAnswersAsCompareGreekCI)
{
    test::TestDatabase t(Engine::SQLite);
    const QStringList texts = {
        QStringLiteral(""),
        QStringLiteral("a"),        QStringLiteral("A"),      QStringLiteral("ab"),     QStringLiteral("aB"),
        QStringLiteral("AB"),       QStringLiteral("abc"),    QStringLiteral("A_"),     QStringLiteral("Aa"),
        QStringLiteral("A["),       QStringLiteral("a`"),     QStringLiteral("Z"),      QStringLiteral("z"),
        QStringLiteral("@"),        QStringLiteral("000004"), QStringLiteral("00004"),  QStringLiteral("0000040"),
        QStringLiteral("MTRL-1"),   QStringLiteral("mtrl-1"), QStringLiteral("mtrl_1"), QStringLiteral("\t~\x7f"),
        QStringLiteral(" "),        QStringLiteral("Α"),      QStringLiteral("α1"),     QStringLiteral("a\u00e9"),
        QStringLiteral("A\u00c9"), QStringLiteral("abΑ"),    QStringLiteral("ABα"),
    };
    const QString sql = QStringLiteral("SELECT CASE WHEN ? < ? COLLATE GREEK_CI_AS THEN -1 "
                                       "WHEN ? = ? COLLATE GREEK_CI_AS THEN 0 ELSE 1 END");
    for (const QString& a : texts)
        for (const QString& b : texts)
            EXPECT_EQ(t.db().scalar(sql, {a, b, a, b}).toInt(), CompareGreekCI(a, b))
                << a.toStdString() << " / " << b.toStdString();
    EXPECT_EQ(CompareGreekCI(QStringLiteral("A_"), QStringLiteral("Aa")), -1); // '_' before 'a' once lowered
}

// SQLite's Greek collation keeps the keys of the last texts it met: a
// grouping and a sort of more Greek texts than it keeps, met again and again
// in turn, in their case and accent variants, group and order as
// CompareGreekCI does.
TEST(GreekText, TheSqliteCollationGroupsAndSortsManyGreekTextsAsCompareGreekCI)
{
    test::TestDatabase t(Engine::SQLite);
    QStringList texts;
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 12; ++i) {
            const QString number = QString::number(i * 5 % 12); // the twelve, out of order
            texts << (round == 0   ? QStringLiteral("Πελάτης ") + number
                      : round == 1 ? QStringLiteral("ΠΕΛΆΤΗΣ ") + number
                                   : QStringLiteral("πελατης ") + number);
        }
    t.db().execRaw(QStringLiteral("CREATE TEMPORARY TABLE greek_texts (Name TEXT)"));
    for (const QString& text : texts)
        t.db().exec(QStringLiteral("INSERT INTO greek_texts (Name) VALUES (?)"), {text});

    QStringList classes; // the first of each text CompareGreekCI holds equal
    for (const QString& text : texts)
        if (std::none_of(classes.cbegin(), classes.cend(), [&](const QString& c) { return CompareGreekCI(c, text) == 0; }))
            classes << text;
    ASSERT_EQ(classes.size(), 24); // the accent tells "πελατης" from "πελάτης", the case does not
    const std::vector<DbRow> groups = AllRows(t.db().exec(
        QStringLiteral("SELECT MIN(Name) AS Name, COUNT(*) AS Texts FROM greek_texts GROUP BY Name COLLATE GREEK_CI_AS")));
    ASSERT_EQ(qsizetype(groups.size()), classes.size());
    for (const DbRow& group : groups) {
        const QString name = group.text("Name");
        EXPECT_EQ(qsizetype(group.integer("Texts")),
                  std::count_if(texts.cbegin(), texts.cend(), [&](const QString& text) { return CompareGreekCI(name, text) == 0; }))
            << name.toStdString();
    }
    const std::vector<DbRow> sorted =
        AllRows(t.db().exec(QStringLiteral("SELECT Name FROM greek_texts ORDER BY Name COLLATE GREEK_CI_AS")));
    ASSERT_EQ(qsizetype(sorted.size()), texts.size());
    for (size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(CompareGreekCI(sorted[i - 1].text("Name"), sorted[i].text("Name")), 0)
            << sorted[i - 1].text("Name").toStdString() << " / " << sorted[i].text("Name").toStdString();
}

TEST(GreekText, LikeMatchesWholeCharactersWithWildcardsAndEscapes)
{
    const QString manyA(200, QLatin1Char('a'));
    struct Case {
        QString pattern, text;
        QChar escape;
        bool matches;
    } cases[] = {
        {QStringLiteral("%ΛΦ_"), QStringLiteral("αλφα"), {}, true},
        {QStringLiteral("ά%"), QStringLiteral("αλφα"), {}, false},          // accents count
        {QStringLiteral("%Σ"), QStringLiteral("οδος"), {}, true},           // final sigma folds
        {QStringLiteral("_"), QStringLiteral("😀"), {}, true},             // one character, two UTF-16 units
        {QStringLiteral("__"), QStringLiteral("😀"), {}, false},
        {QStringLiteral("α_γ"), QStringLiteral("αβγ"), {}, true},
        {QStringLiteral("%a%b"), QStringLiteral("xaxxb"), {}, true},
        {QStringLiteral("%a%b"), QStringLiteral("xbxxa"), {}, false},
        {QStringLiteral("%%%a"), QStringLiteral("ba"), {}, true},
        {QStringLiteral("%a%a%a%a%b"), manyA, {}, false},
        {QStringLiteral("%a%a%a%a%b"), manyA + QLatin1Char('b'), {}, true},
        {QStringLiteral("%"), QString(), {}, true},
        {QStringLiteral("a%"), QString(), {}, false},
        {QString(), QString(), {}, true},
        {QString(), QStringLiteral("a"), {}, false},
        {QStringLiteral("10!%"), QStringLiteral("10%"), QLatin1Char('!'), true},
        {QStringLiteral("10!%"), QStringLiteral("100"), QLatin1Char('!'), false},
        {QStringLiteral("!_%"), QStringLiteral("_x"), QLatin1Char('!'), true},
        {QStringLiteral("!_%"), QStringLiteral("xx"), QLatin1Char('!'), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LikeGreekCI(c.pattern, c.text, c.escape), c.matches) << c.pattern.toStdString() << " / "
                                                                        << c.text.left(20).toStdString();
}

namespace {

// LIKE by the book, for comparison: a table of which pattern prefix matches
// which text prefix (the pattern and the text of single characters, "!" the
// escape).
bool likeByTable(const QString& pattern, const QString& text)
{
    struct Token {
        int kind; // 0 literal, 1 "_", 2 "%"
        QChar c;
    };
    QList<Token> p;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('!') && i + 1 < pattern.size())
            p.append(Token{0, pattern[++i]});
        else if (pattern[i] == QLatin1Char('%'))
            p.append(Token{2, QChar()});
        else if (pattern[i] == QLatin1Char('_'))
            p.append(Token{1, QChar()});
        else
            p.append(Token{0, pattern[i]});
    }
    const qsizetype n = text.size();
    std::vector<std::vector<bool>> m(size_t(p.size() + 1), std::vector<bool>(size_t(n + 1), false));
    m[0][0] = true;
    for (qsizetype i = 1; i <= p.size(); ++i)
        for (qsizetype j = 0; j <= n; ++j) {
            const Token& t = p[i - 1];
            if (t.kind == 2)
                m[i][j] = m[i - 1][j] || (j > 0 && m[i][j - 1]);
            else if (j > 0)
                m[i][j] = m[i - 1][j - 1] && (t.kind == 1 || t.c == text[j - 1]);
        }
    return m[size_t(p.size())][size_t(n)];
}

} // namespace

// Patterns and texts of every shape drawn at random over a small alphabet
// (so that runs repeat and overlap): the matcher agrees with the table.
TEST(GreekText, LikeAgreesWithTheBookOnRandomPatterns)
{
    QRandomGenerator random(20260314);
    const QString patternChars = QStringLiteral("ab%_!");
    const QString textChars = QStringLiteral("ab%_!");
    for (int round = 0; round < 20000; ++round) {
        QString pattern, text;
        const int pl = int(random.bounded(9)), tl = int(random.bounded(12));
        for (int i = 0; i < pl; ++i)
            pattern += patternChars[int(random.bounded(patternChars.size()))];
        for (int i = 0; i < tl; ++i)
            text += textChars[int(random.bounded(textChars.size()))];
        ASSERT_EQ(LikeGreekCI(pattern, text, QLatin1Char('!')), likeByTable(pattern, text))
            << pattern.toStdString() << " / " << text.toStdString();
    }
}

// A search as long as a pasted page in a text of 100,000 characters costs the
// two lengths, not their product: counted in the matcher's own steps, for the
// worst texts of each kind of run (the guard on time only catches a hang).
TEST(GreekText, LikeWorkIsLinearWhateverThePatternAndTheText)
{
    const QString text = QString(100000, QLatin1Char('a'));
    const QString literal = QStringLiteral("%") + QString(40000, QLatin1Char('a')) + QStringLiteral("b%");
    QString withAnyOne = QStringLiteral("%");
    for (int i = 0; i < MaxLikeAnyOneRun / 2 - 1; ++i)
        withAnyOne += QStringLiteral("a_");
    withAnyOne += QStringLiteral("b%");
    const QString manyRuns = QStringLiteral("%") + QString(20000, QLatin1Char('a')).replace(QLatin1Char('a'), QStringLiteral("a%")) + QStringLiteral("b");
    struct Case {
        const char* name;
        QString pattern;
        qint64 bound;
    } cases[] = {
        {"a long literal run", literal, 3 * (text.size() + literal.size())},
        {"runs with _", withAnyOne, (text.size() + withAnyOne.size()) * ((MaxLikeAnyOneRun + 63) / 64 + 1)},
        {"many runs", manyRuns, 3 * (text.size() + manyRuns.size())},
    };
    for (const Case& c : cases) {
        qint64 steps = 0;
        EXPECT_FALSE(LikeGreekCI(c.pattern, text, QChar(), &steps)) << c.name;
        EXPECT_GT(steps, 0) << c.name;
        EXPECT_LE(steps, c.bound) << c.name;
        EXPECT_TRUE(LikeGreekCI(c.pattern, text + QLatin1Char('b'), QChar(), &steps)) << c.name;
        EXPECT_LE(steps, c.bound + 3 * 64) << c.name;
    }

    // A run with "_" longer than anyone types is refused, as SQLite refuses a pattern too complex.
    EXPECT_THROW(LikeGreekCI(QStringLiteral("%") + QString(MaxLikeAnyOneRun + 1, QLatin1Char('_')) + QStringLiteral("%"), text),
                 Error);
}

// On SQLite the search in a list is the same matcher, row by row.
TEST(SqliteLike, ALongSearchInALongTextIsAnswered)
{
    test::TestDatabase sqlite(Engine::SQLite);
    Database& db = sqlite.db();
    db.execRaw(QStringLiteral("CREATE TABLE NOTES (Note %1)").arg(db.dialect().memoType()));
    for (int i = 0; i < 5; ++i)
        db.exec(QStringLiteral("INSERT INTO NOTES (Note) VALUES (?)"), {QString(100000, QLatin1Char('a'))});
    const QString search = QString(40000, QLatin1Char('A')) + QLatin1Char('b');
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE ") + db.dialect().likeInsensitive(QStringLiteral("Note")),
                        {QLatin1Char('%') + search + QLatin1Char('%')})
                  .toInt(),
              0);
    EXPECT_THROW(db.scalar(QStringLiteral("SELECT COUNT(*) FROM NOTES WHERE Note LIKE ?"),
                           {QStringLiteral("%") + QString(MaxLikeAnyOneRun + 1, QLatin1Char('_')) + QStringLiteral("%")}),
                 DbError);
}

// As SQLite's own LIKE: a pattern above the connection's limit is refused.
TEST(SqliteLike, AnOverlongPatternIsRefused)
{
    test::TestDatabase sqlite(Engine::SQLite);
    Database& db = sqlite.db();
    db.execRaw(QStringLiteral("CREATE TABLE NAMES (Name %1)").arg(db.dialect().textType(60)));
    db.exec(QStringLiteral("INSERT INTO NAMES (Name) VALUES ('a')"));
    const QString like = QStringLiteral("SELECT COUNT(*) FROM NAMES WHERE Name LIKE ?");
    EXPECT_EQ(db.scalar(like, {QString(50000, QLatin1Char('%'))}).toInt(), 1);
    EXPECT_THROW(db.scalar(like, {QString(50001, QLatin1Char('%'))}), DbError);
}
