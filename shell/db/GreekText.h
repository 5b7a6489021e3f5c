#pragma once

#include <QString>

namespace qv {

// Greek case-insensitive, accent-sensitive text comparison, as the company
// database has always compared names: "Αλφα" equals "ΑΛΦΑ", "άλφα" does not
// equal "αλφα". Order: by letters without accents, then accents decide.
QString FoldGreekCase(const QString& text);
int CompareGreekCI(const QString& a, const QString& b);

// SQL LIKE with % and _ (and an optional escape character), Greek
// case-insensitive. "_" is one character (not one UTF-16 unit); the time is at
// most the pattern's length times the text's, whatever the pattern.
bool LikeGreekCI(const QString& pattern, const QString& text, QChar escape = QChar());

} // namespace qv
