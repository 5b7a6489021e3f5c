/*
 * Sets up and tears down what tests of the submission window share. SetUp() builds the data module
 * on the base fixture's database, open() builds the window on both, and the helpers read that
 * window, so a test calls open() before using them.
 */
#pragma once

#include "mydata/MyDataSubmitDM.h"
#include "mydata/ui/MyDataSubmitModel.h"
#include "mydata/ui/TfrMyDataSubmit.h"
#include "shell/app/TDmMain.h"
#include "tests/mydata/SubmitFixture.h"
#include "tests/support/RecordingUserPrompt.h"

#include <memory>

namespace qv::test {

// "Αποστολή στο MyData" over the submission fixture's staged documents, with
// a recording wait indicator: open() makes the window as the main window's
// menu does (not yet shown).
class SubmitWindowTest : public SubmitTest {
protected:
    void SetUp() override
    {
        SubmitTest::SetUp();
        // A skip in the base SetUp() only returns from that call, so it is checked again here
        // before db() is used.
        if (IsSkipped())
            return;
        dmMain = std::make_unique<TDmMain>(db(), 0, 0, QStringLiteral("demo"));
        wait = std::make_unique<RecordingWaitIndicator>();
    }
    void TearDown() override
    {
        // The window goes first, as it was built on *dmMain and db().
        window.reset();
        wait.reset();
        dmMain.reset();
        SubmitTest::TearDown();
    }

    TfrMyDataSubmit& open()
    {
        window = std::make_unique<TfrMyDataSubmit>(nullptr, false, db(), *dmMain, goldenBuilder());
        window->Data().setHttpTimeoutMs(test::ClientGuardMs);
        return *window;
    }
    template <class T>
    T* child(const char* name)
    {
        // Null when no child has both this name and type T.
        return window->findChild<T*>(QLatin1String(name));
    }
    QList<int> listedIds()
    {
        QList<int> ids;
        for (const TMyDataListingRow& row : window->Data().rows())
            ids << row.MyData_DHInvID;
        return ids;
    }
    QVariant cell(int row, const char* field, int role = Qt::DisplayRole)
    {
        MyDataSubmitModel& m = window->gridModel();
        for (int c = 0; c < m.columnCount(); ++c)
            if (m.fieldOf(c) == QLatin1String(field))
                return m.data(m.index(row, c), role);
        // An unknown field gives an invalid QVariant, just as a role without data may.
        return {};
    }

    std::unique_ptr<TDmMain> dmMain;
    std::unique_ptr<RecordingWaitIndicator> wait;
    std::unique_ptr<TfrMyDataSubmit> window;
};

} // namespace qv::test
