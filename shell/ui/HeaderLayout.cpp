#include "shell/ui/HeaderLayout.h"

#include "shell/core/AppHome.h"
#include "shell/core/PrivateFiles.h"
#include "shell/core/SafeFileName.h"

#include <QFile>
#include <QHeaderView>

namespace qv {

QString HeaderLayoutFile(const QString& name) { return AppHome::filePath(SafeFileName(name + QStringLiteral(".dat"))); }

bool RestoreHeaderLayout(QHeaderView* header, const QString& name)
{
    QFile file(HeaderLayoutFile(name));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    header->restoreState(QByteArray::fromBase64(file.read(64 * 1024)));
    return true;
}

void SaveHeaderLayout(const QHeaderView* header, const QString& name)
{
    WritePrivateFile(HeaderLayoutFile(name), header->saveState().toBase64());
}

} // namespace qv
