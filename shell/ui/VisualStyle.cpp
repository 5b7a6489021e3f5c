#include "shell/ui/VisualStyle.h"

#include "shell/core/IniFiles.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace qv {

QString NearestStyleName(const QString& savedName)
{
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(savedName, Qt::CaseInsensitive) == 0)
            return key;
    return QStringLiteral("Fusion");
}

void ApplySavedStyle()
{
    const QString saved = LoadSelectedTheme();
    if (saved.isEmpty()) {
        SaveSelectedTheme(QApplication::style()->name());
        return;
    }
    QApplication::setStyle(NearestStyleName(saved));
}

} // namespace qv
