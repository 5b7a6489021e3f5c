#include "tests/support/TestHome.h"

#include "shell/core/AppHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

} // namespace qv::test
