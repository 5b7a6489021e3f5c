#pragma once

#include "masterdata/ui/TMasterListWindow.h"
#include "shell/app/SubsystemModule.h"
#include "shell/core/Errors.h"
#include "shell/core/AppHome.h"
#include "tests/support/RecordingUserPrompt.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestHome.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <optional>

namespace qv::test {

// What a test of master windows replaces while it lives: the home folder (the
// lists keep their layout there), the modal run of edit windows (each one is
// kept in editors, open, instead) and the export file dialog (it records what
// it was asked, title|filter|name, and answers exportPath).
class MasterWindowsScope {
public:
    explicit MasterWindowsScope(const QString& home)
    {
        AppHome::setOverride(home);
        TMasterListWindow::setModalRunner([this](QDialog* d) { editors << d; });
        TMasterListWindow::setFileChooser([this](QWidget*, const QString& title, const QString& filter, const QString& name) {
            chosen << title + QLatin1Char('|') + filter + QLatin1Char('|') + name;
            return exportPath;
        });
    }
    ~MasterWindowsScope()
    {
        for (const QPointer<QDialog>& d : editors)
            delete d.data();
        TMasterListWindow::setModalRunner(nullptr);
        TMasterListWindow::setFileChooser(nullptr);
        AppHome::setOverride(QString());
    }
    MasterWindowsScope(const MasterWindowsScope&) = delete;
    MasterWindowsScope& operator=(const MasterWindowsScope&) = delete;

    // The last edit window the lists opened, when it is a W.
    template <class W>
    W* lastEditor() const
    {
        return editors.isEmpty() ? nullptr : qobject_cast<W*>(editors.last().data());
    }

    QList<QPointer<QDialog>> editors; // children of the list that opened them
    QStringList chosen;
    QString exportPath;
};

// What the program's start hands the masters' windows: the company's
// database (they need nothing else of it).
class StartedOverDatabase : public SharedModules {
public:
    explicit StartedOverDatabase(Database& db) : m_db(db) {}
    Database& database() override { return m_db; }
    TDmMain& dmMain() override { throw Error(QStringLiteral("not needed")); }

private:
    Database& m_db;
};

// A company's database with what master windows under test replace: the
// home folder, the user's answers and the modal runs.
class MasterWindowsFixture : public CompanyTest {
protected:
    void SetUp() override
    {
        CompanyTest::SetUp();
        if (!IsSkipped())
            windows.emplace(home.path());
    }
    void TearDown() override
    {
        windows.reset();
        CompanyTest::TearDown();
    }

    TestHome home;
    RecordingUserPrompt prompt;
    std::optional<MasterWindowsScope> windows;
};

} // namespace qv::test
