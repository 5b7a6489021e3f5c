#pragma once

#include <QString>

namespace qv {

// Greek case-insensitive, accent-sensitive text comparison, as the company
// database has always compared names: "Αλφα" equals "ΑΛΦΑ", "άλφα" does not
// equal "αλφα". Order: by letters without accents, then accents decide.
QString FoldGreekCase(const QString& text);

// What searches compare (never uniqueness or equality, which keep accents):
// the case folded, then the Greek accented vowels without their accents
// (ά έ ή ί ό ύ ώ ϊ ϋ ΐ ΰ as α ε η ι ο υ ω ι υ ι υ) and the combining acute,
// diaeresis and dialytika-tonos marks dropped, so "δομικά" and "ΔΟΜΙΚΑ" have
// one key. PostgreSQL's search (Dialect::likeInsensitive) computes the same
// with translate(): GreekAccentedVowels and GreekBareVowels are its two lists.
QString GreekSearchKey(const QString& text);
inline const QString GreekAccentedVowels = QStringLiteral("άέήίόύώϊϋΐΰ\u0301\u0308\u0344");
inline const QString GreekBareVowels = QStringLiteral("αεηιουωιυιυ");
int CompareGreekCI(const QString& a, const QString& b);
// What CompareGreekCI works out of each text, for a caller that compares the
// same texts many times (SQLite's collation): the folded text and the folded
// text without its accents.
struct GreekCollationKey {
    QString folded;
    QString bare;
};
GreekCollationKey GreekCollationKeyOf(const QString& text);
int CompareGreekCI(const GreekCollationKey& a, const GreekCollationKey& b);

// SQL LIKE with % and _ (and an optional escape character), Greek
// case-insensitive. "_" is one character (not one UTF-16 unit). The work is
// linear: the text's length plus the pattern's, a run between two "%" that
// holds a "_" counting one step per 64 of its characters at each character of
// the text. Such a run longer than MaxLikeAnyOneRun (more than anyone types)
// raises qv::Error "LIKE or GLOB pattern too complex", as SQLite's LIKE says of
// patterns it will not take. steps, when given, receives the work done (tests).
constexpr qsizetype MaxLikeAnyOneRun = 1024;
bool LikeGreekCI(const QString& pattern, const QString& text, QChar escape = QChar(), qint64* steps = nullptr);

} // namespace qv
