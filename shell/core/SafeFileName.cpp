/*
 * Replaces characters unfit for a file name one by one, then breaks up double dots, trims blanks
 * and fills in an empty result.
 */
#include "shell/core/SafeFileName.h"

namespace qv {

QString SafeFileName(const QString& text)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString safe;
    safe.reserve(text.size());
    for (QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || refused.contains(c))
            safe.append(QLatin1Char('_'));
        else
            safe.append(c);
    }
    // Repeated because a replacement can leave a new pair: "..." becomes "_..", then "__.".
    while (safe.contains(QLatin1String("..")))
        safe.replace(QLatin1String(".."), QLatin1String("_."));
    safe = safe.trimmed();
    if (safe.isEmpty() || safe == QLatin1String("."))
        safe = QStringLiteral("_");
    return safe;
}

} // namespace qv
