#include "tests/support/TestHome.h"

#include "shell/core/AppHome.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <sys/stat.h>

namespace qv::test {

TestHome::TestHome() { AppHome::setOverride(m_dir.path()); }

TestHome::~TestHome() { AppHome::setOverride({}); }

QString TestHome::file(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

void TestHome::write(const QString& name, const QString& text) const
{
    const QString path = file(name);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(text.toUtf8());
}

QString TestHome::read(const QString& name) const
{
    QFile f(file(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

std::string FoldersNotPrivate(const QString& root)
{
    QStringList open;
    const QDir base(root);
    const auto check = [&](const QString& folder) {
        struct stat st {};
        if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return;
        const int mode = int(st.st_mode & 07777);
        if (mode != 0700)
            open << QStringLiteral("%1 %2").arg(base.relativeFilePath(folder)).arg(mode, 0, 8);
    };
    check(root);
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return open.join(QStringLiteral(", ")).toStdString();
}

} // namespace qv::test
