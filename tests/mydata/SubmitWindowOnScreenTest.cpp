// What the user sees of "Αποστολή στο MyData" during and after a send: the
// wait panel stays on the window as it is moved or resized while myDATA
// takes its time, and a refusal's reasons read whole, in their column and
// in the tip of every cell of the row. Both engines.
#include "shell/ui/QtUserPrompt.h"
#include "shell/ui/TWaitForm.h"
#include "tests/mydata/SubmitWindowFixture.h"
#include "tests/support/LaptopScreenshot.h"
#include "tests/support/ModalWindows.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QTextDocumentFragment>
#include <gtest/gtest.h>

using namespace qv;

namespace {

class SubmitWindowOnScreen : public qv::test::SubmitWindowTest {
protected:
    // As the main window's menu shows it: modal.
    TfrMyDataSubmit& openModal()
    {
        TfrMyDataSubmit& w = open();
        w.setWindowModality(Qt::ApplicationModal);
        return w;
    }
    QTableView* grid() const { return window->findChild<QTableView*>(QStringLiteral("dbgSendToMyDATA")); }
};

// Where the panel stands against the window it waits on.
struct PanelSeen {
    QRect window;
    QRect panel;
};

TEST_P(SubmitWindowOnScreen, TheWaitPanelStaysOnTheWindowMovedOrResizedDuringASend)
{
    stageInvoice(101);
    QtUserPrompt boxes;
    ScopedUserPrompt scope(boxes);
    QtWaitIndicator panel;
    WaitIndicator::install(&panel);
    // The main window stands elsewhere: the panel is the submission window's.
    // On a laptop's screen, where the window is taken with the panel on it.
    QScreen* laptop = test::LaptopScreen();
    ASSERT_NE(laptop, nullptr);
    const QPoint screen = laptop->availableGeometry().topLeft();
    QWidget main;
    main.setGeometry(QRect(screen, QSize(400, 300)));
    main.show();
    TWaitForm::setAnchor(&main);
    auto gate = std::make_shared<test::FakeGate>();
    mydata->setOnSendInvoices([gate](int) { gate->pass([] { return false; }); });

    TfrMyDataSubmit& w = openModal();
    w.setGeometry(QRect(screen + QPoint(60, 40), QSize(TfrMyDataSubmit::ClientWidth, TfrMyDataSubmit::ClientHeight)));
    w.show();
    w.SearchDocuments();
    ASSERT_EQ(w.Data().RecordCount(), 1);

    QList<PanelSeen> seen;
    const auto look = [&] {
        QApplication::processEvents();
        const TWaitForm* waitPanel = TWaitForm::current();
        seen.append({w.frameGeometry(), waitPanel && waitPanel->isVisible() ? waitPanel->geometry() : QRect()});
    };
    test::BoxesAnswered user([&] {
        if (gate->held() != 1 || !seen.isEmpty())
            return;
        // The user takes the window elsewhere while myDATA holds its reply.
        look();
        w.move(screen + QPoint(300, 220));
        look();
        w.move(screen);
        w.resize(test::LaptopWorkArea); // made as large as a laptop's screen
        look();
        test::SaveScreenshotWithOver(&w, TWaitForm::current(), QStringLiteral("mydata-submission-wait-panel"));
        gate->open();
    });
    w.tlbSendClick();
    WaitIndicator::install(wait.get());
    TWaitForm::setAnchor(nullptr);

    ASSERT_EQ(seen.size(), 3);
    for (const PanelSeen& s : seen) {
        SCOPED_TRACE(QStringLiteral("window %1,%2 %3x%4")
                         .arg(s.window.x()).arg(s.window.y()).arg(s.window.width()).arg(s.window.height())
                         .toStdString());
        ASSERT_TRUE(s.panel.isValid());
        EXPECT_TRUE(s.window.contains(s.panel)) << s.panel.x() << "," << s.panel.y();
        EXPECT_LE((s.panel.center() - s.window.center()).manhattanLength(), 2);
    }
    EXPECT_EQ(mydata->accepted().size(), 1);
}

// myDATA refuses two documents with a reason longer than the grid's column
// may grow: the reasons column shows it whole, wrapped in as many lines as
// the row needs, and every cell of the row has it in a tip that wraps.
TEST_P(SubmitWindowOnScreen, ARefusalsReasonReadsWholeInItsColumnAndItsTip)
{
    stageInvoice(101);
    stageInvoice(102);
    mydata->setDefault(FakeMyData::Answer::RejectAtLength);
    TfrMyDataSubmit& w = openModal();
    w.resize(TfrMyDataSubmit::ClientWidth, TfrMyDataSubmit::ClientHeight);
    w.show();
    w.SearchDocuments();
    w.tlbSendClick();
    ASSERT_EQ(prompt->texts().size(), 1);
    EXPECT_TRUE(prompt->texts().first().startsWith(QStringLiteral("Απέτυχε η διαβίβαση 2 συνόψεων")))
        << prompt->texts().first().toStdString();
    ASSERT_EQ(w.Data().RecordCount(), 2);
    QApplication::processEvents(); // the columns and rows fitted to the listing read again

    QTableView* g = grid();
    ASSERT_NE(g, nullptr);
    const int reasons = int(MyDataSubmitModel::Columns().size()) - 1; // the last
    const QString expected = TMyDataSubmitDM::ErrorsHeading + QStringLiteral("203 - ") + FakeMyData::LongRefusal;
    const int margin = g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1;
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(row);
        const QString shown = g->model()->index(row, reasons).data().toString();
        EXPECT_EQ(shown, QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
        // Its lines wrapped at the column's width fit the row's height.
        const int room = g->columnWidth(reasons) - 2 * margin - 1;
        ASSERT_GT(room, 0);
        EXPECT_GT(g->fontMetrics().horizontalAdvance(FakeMyData::LongRefusal), room); // it does need wrapping
        const QRect needed = g->fontMetrics().boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, shown);
        EXPECT_GE(g->rowHeight(row), needed.height()) << "row " << g->rowHeight(row) << ", text " << needed.height();
        // Every cell's tip: the whole reason, in lines that wrap.
        for (int column : {0, 6, reasons}) {
            const QString tip = g->model()->index(row, column).data(Qt::ToolTipRole).toString();
            EXPECT_TRUE(Qt::mightBeRichText(tip)) << tip.toStdString();
            QLabel shownAsTip(tip); // a tip of rich text wraps its words
            shownAsTip.setWordWrap(true);
            EXPECT_LT(shownAsTip.sizeHint().width(), shownAsTip.fontMetrics().horizontalAdvance(FakeMyData::LongRefusal));
            EXPECT_EQ(QTextDocumentFragment::fromHtml(tip).toPlainText(),
                      QString(expected).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed());
        }
    }
    g->scrollTo(g->model()->index(0, reasons));
    test::SaveLaptopScreenshot(&w, QStringLiteral("mydata-submission-refusal-reasons"));
}

QV_INSTANTIATE_ENGINES(SubmitWindowOnScreen);

} // namespace
