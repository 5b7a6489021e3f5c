/*
 * Gives a test a temporary home folder and lists entries whose permissions differ from the wanted
 * ones. The constructor sets the folder as the program's home, and the destructor withdraws it
 * before the folder itself is removed with its member. The permission checks stand apart from that
 * and work on any root.
 */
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
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

namespace {

// The entries under root, root itself included, of one kind whose mode is
// not the one given.
std::string EntriesNotOfMode(const QString& root, bool folders, int wanted)
{
    QStringList open;
    const QDir base(root);
    const auto check = [&](const QString& path) {
        // lstat looks at a symbolic link itself, which is neither a folder nor a regular file and
        // so is passed over.
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || (folders ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)))
            return;
        // The mask keeps the setuid, setgid and sticky bits, so a folder of mode 2700 is listed
        // too.
        const int mode = int(st.st_mode & 07777);
        if (mode != wanted)
            open << QStringLiteral("%1 %2").arg(base.relativeFilePath(path)).arg(mode, 0, 8);
    };
    // The iterator does not return root itself.
    check(root);
    QDirIterator it(root, (folders ? QDir::Dirs : QDir::Files) | QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        check(it.next());
    return open.join(QStringLiteral(", ")).toStdString();
}

} // namespace

std::string FoldersNotPrivate(const QString& root) { return EntriesNotOfMode(root, true, 0700); }

std::string FilesNotPrivate(const QString& root) { return EntriesNotOfMode(root, false, 0600); }

} // namespace qv::test
