// A work window opened from the main window comes back at the size it was
// left at: the documents list opened and closed again and again, as a user
// does over days, neither grows nor shrinks, whether its columns were
// arranged by the user (their layout kept with it) or not, and whether its
// rows fill it or not. Both engines.
#include "documents/ui/TfrInvoices.h"
#include "shell/core/AppHome.h"
#include "shell/ui/TfrMain.h"
#include "shell/ui/WindowRegistry.h"
#include "tests/documents/FlowFixture.h"
#include "tests/support/GridTexts.h"
#include "tests/support/Screenshot.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

namespace qv::test {
namespace {

class KeptListSize : public FlowDbTest {
protected:
    void SetUp() override
    {
        FlowDbTest::SetUp();
        if (IsSkipped())
            return;
        AppHome::setOverride(home.path());
        registry.registerWorkWindow(QStringLiteral("TfrInvoices"), [this](const WorkWindowRequest&) {
            return new TfrInvoices(TInvoicesContext{db(), *main, nullptr, {}, [](QWidget*) { return QString(); }, {}});
        });
    }
    void TearDown() override
    {
        AppHome::setOverride(QString());
        FlowDbTest::TearDown();
    }

    // The main window of a laptop's screen, as at every start.
    std::unique_ptr<TfrMain> start()
    {
        auto frame = std::make_unique<TfrMain>(registry);
        TfrMainSettings settings;
        settings.CompanyName = QStringLiteral("Ηλεκτρονικά Αθηνών Α.Ε.");
        settings.DriverB = 0;
        frame->applySettings(settings);
        frame->setWindowState(Qt::WindowNoState);
        frame->resize(1366, 728);
        frame->show();
        QApplication::processEvents();
        return frame;
    }
    // "Παραστατικά" from the main window's menu: its frame in the main window.
    QMdiSubWindow* openList(TfrMain& frame)
    {
        frame.action(QStringLiteral("showInvoices"))->trigger();
        QApplication::processEvents();
        const QList<QMdiSubWindow*> subs = frame.mdiArea()->subWindowList();
        return subs.isEmpty() ? nullptr : subs.last();
    }
    void closeList(QMdiSubWindow* sub)
    {
        sub->close();
        QApplication::processEvents();
    }

    WindowRegistry registry;
};

TEST_P(KeptListSize, TheDocumentsListKeepsTheSizeItWasLeftAt)
{
    const struct Case {
        const char* name;
        int documents;    // a few, or more than the window shows
        bool arranged;    // the user dragged a title's edge once: the layout is kept
        QSize leftAt;     // resized by the user before its first close (empty: as it opened)
    } cases[] = {
        {"a few documents, columns arranged", 2, true, {}},
        {"a few documents, as the program fits them", 2, false, {}},
        {"a few documents, made wider by the user", 2, false, {1100, 420}},
        {"a screen of documents and more, columns arranged", 40, true, {}},
    };
    int listed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (; listed < c.documents; ++listed)
            issuedInvoice(customer);
        QFile::remove(AppHome::filePath(QStringLiteral("cdsInvoices_dbgInvoices.dat")));
        for (const QString& kept : QDir(home.path()).entryList({QStringLiteral("TfrInvoices*")}))
            QFile::remove(QDir(home.path()).filePath(kept));

        auto frame = start();
        QMdiSubWindow* first = openList(*frame);
        ASSERT_NE(first, nullptr);
        if (c.arranged) {
            auto* grid = first->widget()->findChild<QTableView*>(QStringLiteral("dbgInvoices"));
            ASSERT_NE(grid, nullptr);
            DragColumnEdge(grid->horizontalHeader(), 1, 12);
        }
        if (!c.leftAt.isEmpty()) {
            first->resize(c.leftAt);
            QApplication::processEvents();
        }
        const QSize left = first->size();
        closeList(first);

        // Five more days, each a new start of the program.
        QList<QSize> sizes;
        for (int day = 0; day < 5; ++day) {
            frame = start();
            QMdiSubWindow* sub = openList(*frame);
            ASSERT_NE(sub, nullptr);
            sizes << sub->size();
            // Opened again in the same run, after it was closed.
            closeList(sub);
            sub = openList(*frame);
            ASSERT_NE(sub, nullptr);
            sizes << sub->size();
            closeList(sub);
        }
        if (!c.leftAt.isEmpty()) {
            frame = start();
            openList(*frame);
            SaveScreenshot(frame.get(), QStringLiteral("documents-list-kept-size"));
            closeList(frame->mdiArea()->subWindowList().last());
        }
        QStringList seen;
        for (const QSize& size : sizes)
            seen << QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
        EXPECT_EQ(seen, QStringList(sizes.size(), QStringLiteral("%1x%2").arg(left.width()).arg(left.height())));
    }
}

QV_INSTANTIATE_ENGINES(KeptListSize);

} // namespace
} // namespace qv::test
