/*
 * Finds documents by period, series and state and has the staging of the selected ones
 * recalculated. The constructor puts the filter row above the grid and a summary line below it,
 * and each button runs its handler through RunReportingErrors, because the handlers stop by
 * raising errors. A search turns the filter widgets and freshly read company settings into the
 * list's filter. A recalculation passes the InvID of the selected rows to RecalcMyDataInvoices and
 * ends in the same search, so the grid is read again afterwards.
 */
#include "mydata/ui/TfrMyDataRecalcInvoices.h"

#include "masterdata/ui/MasterListModel.h"
#include "mydata/MyDataState.h"
#include "mydata/ui/PeriodPicker.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Async.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/core/WaitMessage.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"
#include "shell/ui/CheckComboBox.h"
#include "shell/ui/HeaderLayout.h"

#include <QComboBox>
#include <QToolBar>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace qv {

namespace {

ListWindowConfig recalcConfig()
{
    ListWindowConfig c;
    c.className = QStringLiteral("TfrMyDataRecalcInvoices");
    c.caption = QStringLiteral("Επανυπολογισμός myDATA");
    c.gridName = QStringLiteral("gMyDataRecalcInvoices");
    c.newRecord.offered = false;
    c.edit.offered = false;
    c.copy.offered = false;
    c.toExcel.offered = false;
    c.toCsv.offered = false;
    c.refresh.offered = false; // the search runs it
    // aRecalcInvoices takes every selected row, so the grid has to allow more than one.
    c.multiSelect = true;
    c.numberedRows = true;
    SqlFilter none;
    none.add(QStringLiteral("1 = 0")); // nothing until a search
    c.initialFilter = none;
    return c;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, const QString& hint = {})
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    b->setToolTip(hint);
    return b;
}

} // namespace

// db and dm are kept as references and must outlive the window; m_rec is the window's own record,
// replaced at each search.
TfrMyDataRecalcInvoices::TfrMyDataRecalcInvoices(Database& db, TDmMain& dm, QWidget* parent)
    : TMasterListWindow(db, MyDataRecalcListSpec(), recalcConfig(), parent), m_db(db), m_dm(dm),
      m_rec(dm.GetMyDataRec())
{
    SetRowNumbersTitle(grid(), QStringLiteral("Α/Α")); // in Greek letters, as this window titles it
    if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("tbList")))
        toolbar->hide(); // its commands are the buttons of the filters
    auto* filters = new QWidget(this);
    auto* row = new QHBoxLayout(filters);
    m_period = new TPeriodPicker(filters);
    row->addWidget(m_period);
    row->addWidget(new QLabel(QStringLiteral("Σειρά:"), filters));
    m_series = new TCheckComboBox(filters);
    m_series->setObjectName(QStringLiteral("cbSeriesId"));
    // The series are read once, here: one activated while the window is open is not offered until
    // it is opened anew.
    for (const DbRow& r : AllRows(db.exec(QStringLiteral("SELECT SeriesID, SeriesName FROM SERIES WHERE IsActive = 1 "
                                                         "ORDER BY SeriesID"))))
        m_series->addCheckItem(r.text("SeriesName"), r.integer("SeriesID"));
    row->addWidget(m_series, 1);
    row->addWidget(new QLabel(QStringLiteral("Κατάσταση myDATA:"), filters));
    m_state = new QComboBox(filters);
    m_state->setObjectName(QStringLiteral("cbsInfo1"));
    // The empty entry at index 0 means no state was chosen; aSearchInvoices relies on it being
    // first.
    m_state->addItem(QString());
    for (const auto& [text, value] : MyDataStateChoices())
        m_state->addItem(text, value);
    row->addWidget(m_state);
    QPushButton* search = button(filters, "bbSearch", QStringLiteral("Αναζήτηση"), QStringLiteral("Αναζήτηση εγγραφών"));
    QPushButton* execute = button(filters, "bbExecute", QStringLiteral("Επανυπολογισμός"));
    row->addWidget(search);
    row->addWidget(execute);
    addAboveGrid(filters);
    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lbSummary"));
    addBelowGrid(m_summary);
    connect(search, &QPushButton::clicked, this, [this] { RunReportingErrors([this] { aSearchInvoices(); }); });
    connect(execute, &QPushButton::clicked, this, [this] { RunReportingErrors([this] { aRecalcInvoices(); }); });
}

void TfrMyDataRecalcInvoices::aSearchInvoices()
{
    grid()->clearSelection();
    TMyDataRecalcSearch search;
    search.seriesIds = m_series->checkedIds();
    search.from = m_period->from();
    search.to = m_period->to();
    // Index 0 is the empty entry and -1 is no entry at all; both leave search.state as it was
    // constructed.
    if (m_state->currentIndex() > 0)
        search.state = m_state->currentData().toInt();
    // As the company stands now (the provider and its start, the myDATA start).
    m_rec = m_dm.FreshMyDataRec();
    list().setFilter(MyDataRecalcFilter(search, m_rec));
    TMasterListWindow::refresh();
    // Raised only after the refresh, so the grid already shows the empty result when the user is
    // told.
    if (list().rowCount() == 0)
        throw Error(MyDataRecalcTexts::NothingFound);
}

void TfrMyDataRecalcInvoices::aRecalcInvoices()
{
    // The question comes before the look at the selection, so NoneSelected can only follow an Ok.
    // After Cancel nothing is recalculated, but the search below still runs.
    const bool go = UserPrompt::current().ask(MyDataRecalcTexts::Question, PromptKind::Warning, {PromptButton::Ok, PromptButton::Cancel})
                    == PromptButton::Ok;
    if (go) {
        QList<int> rows;
        for (const QModelIndex& index : grid()->selectionModel()->selectedRows())
            rows << index.row();
        if (rows.isEmpty())
            throw Error(MyDataRecalcTexts::NoneSelected);
        // The selection model promises no order: rows picked as 7, 2, 5 become 2, 5, 7, so the
        // documents are handled as listed.
        std::sort(rows.begin(), rows.end());
        QList<int> ids;
        // Row numbers hold only until the list is read again, so they are turned into InvIDs
        // before anything changes.
        for (int r : rows)
            ids << list().value(r, QStringLiteral("InvID")).toInt();
        TMyDataRecalcSummary done;
        {
            // The inner block ends the wait panel before the summary is written, and also when the
            // recalculation raises.
            WaitMessageScope wait(MyDataRecalcTexts::Working);
            done = RecalcMyDataInvoices(m_db, m_dm, ids);
        }
        grid()->clearSelection();
        // Written before the closing search, which may raise NothingFound once no document matches
        // any more; the summary then still stands.
        m_summary->setText(done.text());
    }
    aSearchInvoices();
}

} // namespace qv
