#pragma once

#include <QString>
#include <QTemporaryDir>

namespace qv::test {

// A fresh, empty home folder for the life of a test.
class TestHome {
public:
    TestHome();
    ~TestHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const;
    // Writes a file of the home (folders created) with the given UTF-8 text.
    void write(const QString& name, const QString& text) const;
    QString read(const QString& name) const;

private:
    QTemporaryDir m_dir;
};

} // namespace qv::test
