#pragma once

#include <QString>
#include <QTemporaryDir>
#include <string>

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

// The folders under root, root itself included, that are not the owner's
// alone (mode other than 0700), in one line that a failing test prints: each
// as its path below root and its mode in octal ("log 755, data 755"); empty
// when there is none.
std::string FoldersNotPrivate(const QString& root);
// The same for the files under root: those whose mode is not 0600.
std::string FilesNotPrivate(const QString& root);

} // namespace qv::test
