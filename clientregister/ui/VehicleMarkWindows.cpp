/*
 * Builds two dialogs over register entries. In the first, the buttons, a double click and Enter in
 * the plate end in SearchClick() or RegisterMarkClick(), which hand one call on m_data to run().
 * That shows a refusal and then redraws the grid, count, check box and button from m_data, so the
 * widgets follow the data and not the other way round. The second dialog reads its list once, in
 * its constructor, and only shows it. Both save their column layout in done().
 */
#include "clientregister/ui/VehicleMarkWindows.h"

#include "clientregister/ui/RegisterGrids.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/HeaderLayout.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

TVehicleMarkForm::TVehicleMarkForm(Database& db, TeCustomer& client, TRegisterDocument document, QWidget* parent)
    : QDialog(parent), m_data(db, client, std::move(document), BehindWaitPanel()), m_plate(new QLineEdit(this)),
      m_search(new QPushButton(QStringLiteral("Αναζήτηση"), this)),
      m_includeCorrelated(new QCheckBox(QStringLiteral("Συσχετισμένα περιλαμβάνονται:"), this)), m_count(new QLabel(this)),
      m_grid(new QTableWidget(this)), m_mark(new QPushButton(QStringLiteral("Καταχώριση ΜΑΡΚ"), this))
{
    setObjectName(QStringLiteral("VehicleMarkForm"));
    setWindowTitle(QStringLiteral("Συσχέτιση κίνησης με παραστατικό"));

    m_plate->setObjectName(QStringLiteral("edPlate"));
    m_plate->setText(m_data.PlateNumber());
    m_plate->installEventFilter(this);
    m_search->setObjectName(QStringLiteral("btnSearch"));
    m_search->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    // A button in a QDialog is auto-default unless told otherwise, and Enter elsewhere in the
    // dialog would then press it. It is turned off here and for the MARK button, which must not
    // send anything by a stray Enter.
    m_search->setAutoDefault(false);
    m_includeCorrelated->setObjectName(QStringLiteral("cbIncludeCorrelated"));
    m_includeCorrelated->setLayoutDirection(Qt::RightToLeft); // the caption before the box
    m_count->setObjectName(QStringLiteral("lbCount"));
    m_mark->setObjectName(QStringLiteral("btnRegisterMark"));
    m_mark->setAutoDefault(false);
    m_grid->setObjectName(QStringLiteral("lvVehicles"));
    SetUpRegisterGrid(m_grid, TRegisterListRow::Titles, LayoutName);

    auto* searchBox = new QGroupBox(QStringLiteral("Αναζήτηση"), this);
    auto* searchLayout = new QHBoxLayout(searchBox);
    searchLayout->addWidget(m_plate, 1);
    searchLayout->addWidget(m_search);
    auto* top = new QHBoxLayout;
    top->addWidget(searchBox, 1);
    top->addWidget(m_includeCorrelated);
    top->addStretch();
    top->addWidget(m_count);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_mark);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(bottom);
    resize(960, 480);
    setTabOrder(m_plate, m_search);
    setTabOrder(m_search, m_includeCorrelated);
    setTabOrder(m_includeCorrelated, m_grid);
    setTabOrder(m_grid, m_mark);

    connect(m_search, &QPushButton::clicked, this, &TVehicleMarkForm::SearchClick);
    connect(m_mark, &QPushButton::clicked, this, &TVehicleMarkForm::RegisterMarkClick);
    // The slot takes no item; the row is read from the grid, so a double click and the button do
    // the same.
    connect(m_grid, &QTableWidget::itemDoubleClicked, this, &TVehicleMarkForm::RegisterMarkClick);
    // Brings the count, check box and button in line with m_data before the first search.
    showRows();
}

TVehicleMarkForm::~TVehicleMarkForm() = default;

void RunVehicleMarkStep(QLineEdit* plate, const std::function<void()>& step)
{
    try {
        step();
    } catch (const std::exception& e) {
        // The missing plate is told from other refusals by its text alone, so the raised message
        // must stay exactly EmptyPlate. Other standard exceptions are shown too, but leave the
        // focus where it is.
        if (dynamic_cast<const Error*>(&e) && errorText(e) == TVehicleMarkDM::EmptyPlate)
            plate->setFocus();
        UserPrompt::current().error(errorText(e));
    }
}

void TVehicleMarkForm::run(const std::function<void()>& step)
{
    RunVehicleMarkStep(m_plate, step);
    // Redrawn after a refusal as well, because the step may have changed m_data before it raised.
    showRows();
}

void TVehicleMarkForm::SearchClick()
{
    run([this] {
        // Must come before Search(): showRows() copies the flag from m_data back into the box, and
        // the user's tick would be lost if m_data still held the old value.
        m_data.setIncludeCorrelated(m_includeCorrelated->isChecked());
        m_data.Search(m_plate->text());
    });
}

void TVehicleMarkForm::RegisterMarkClick()
{
    // The choice is read before run(), which refills the grid once the step is over.
    const int row = ChosenRegisterRow(m_grid);
    run([this, row] { m_data.RegisterMark(row); });
}

void TVehicleMarkForm::showRows()
{
    m_includeCorrelated->setChecked(m_data.includeCorrelated());
    const QList<TRegisterListRow>& rows = m_data.rows();
    ShowRegisterRows(m_grid, rows, true);
    m_count->setText(QStringLiteral("Εγγραφές: %1").arg(rows.size()));
    // Without rows there is nothing to send. A double click needs no such guard, since an empty
    // grid has no item to click.
    m_mark->setEnabled(!rows.isEmpty());
}

bool TVehicleMarkForm::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the plate searches.
    if (watched == m_plate && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Return is the main key and Enter the one of the number pad. Answering true ends the
        // event here, so neither the field nor the dialog handles the key a second time.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            SearchClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// accept(), reject() and closing the window all come through done(), so the layout is saved
// whichever way the dialog ends.
void TVehicleMarkForm::done(int result)
{
    SaveHeaderLayout(m_grid->horizontalHeader(), LayoutName);
    QDialog::done(result);
}

TfrCorrelatedVehicles::TfrCorrelatedVehicles(Database& db, int invId, qint64 mark, QWidget* parent)
    : QDialog(parent), m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("frCorrelatedVehicles"));
    setWindowTitle(QStringLiteral("Συσχετισμένα Οχήματα"));
    m_grid->setObjectName(QStringLiteral("grVehicles"));
    SetUpRegisterGrid(m_grid,
              {QStringLiteral("Ημερομηνία"), QStringLiteral("Αρ. Αυτοκινήτου"), QStringLiteral("ΜΑΡΚ"),
               QStringLiteral("Αριθμός Δήλωσης")},
              LayoutName);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    resize(620, 320);

    const QList<TCorrelatedVehicle> rows = TRegisterCorrelations(db).CorrelatedVehicles(invId, mark);
    // With sorting on, a row could move as soon as its sorted cell is set, and the remaining cells
    // of that entry would land in another row. It goes on again once every cell is in place.
    m_grid->setSortingEnabled(false);
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const TCorrelatedVehicle& r = rows[i];
        m_grid->setItem(i, 0, RegisterTimeItem(r.InsDate, QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        m_grid->setItem(i, 1, new QTableWidgetItem(r.PlateNumber));
        m_grid->setItem(i, 2, RegisterNumberItem(r.MARK));
        m_grid->setItem(i, 3, RegisterNumberItem(r.IdDcl));
    }
    m_grid->setSortingEnabled(true);
    // Told from the constructor, thus before the caller can show the dialog.
    if (rows.isEmpty())
        UserPrompt::current().inform(NoRows);
}

void TfrCorrelatedVehicles::done(int result)
{
    SaveHeaderLayout(m_grid->horizontalHeader(), LayoutName);
    QDialog::done(result);
}

} // namespace qv
