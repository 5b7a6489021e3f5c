/*
 * A tab that looks up a plate's entries at the register and gives the chosen one the mark of the
 * current document. Work needs a document first, then a service: the document is kept in
 * m_document, the service's client in m_client, and m_data joins the two and holds the rows found.
 * Button handlers and setDocument pass their work to run(), which redraws the grid and the check
 * box from m_data afterwards. While m_data is empty there are no rows to act on.
 */
#include "clientregister/ui/VehicleMarkTab.h"

#include "clientregister/ui/RegisterGrids.h"
#include "clientregister/ui/VehicleMarkWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/Errors.h"
#include "shell/ui/FormKeys.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

TePelatesTab::TePelatesTab(Database& db, TRegisterClients& clients, QWidget* parent)
    : QWidget(parent), m_db(db), m_clients(clients), m_services(new QComboBox(this)),
      m_select(new QPushButton(QStringLiteral("Επιλογή"), this)), m_plate(new QLineEdit(this)),
      m_includeCorrelated(new QCheckBox(QStringLiteral("Συσχετισμένα περιλαμβάνονται:"), this)),
      m_search(new QPushButton(QStringLiteral("Αναζήτηση"), this)),
      m_assign(new QPushButton(QStringLiteral("Καταχώριση ΜΑΡΚ"), this)),
      m_correlated(new QPushButton(QStringLiteral("Συσχετισμένο με"), this)), m_grid(new QTableWidget(this))
{
    setObjectName(QStringLiteral("ePelatesTab"));
    m_services->setObjectName(QStringLiteral("SelectServiceCB"));
    m_services->setMinimumContentsLength(30);
    m_services->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_select->setObjectName(QStringLiteral("SelectServiceSB"));
    m_plate->setObjectName(QStringLiteral("SearchEdit"));
    // Sends the plate's key presses through eventFilter(), where Enter starts a search.
    m_plate->installEventFilter(this);
    m_includeCorrelated->setObjectName(QStringLiteral("chbCorrelatedIncluded"));
    m_includeCorrelated->setLayoutDirection(Qt::RightToLeft); // the caption before the box
    m_search->setObjectName(QStringLiteral("SearchSB"));
    m_assign->setObjectName(QStringLiteral("AssignBtn"));
    m_correlated->setObjectName(QStringLiteral("CorrelatedBtn"));
    // In a dialog, an auto-default button could be pressed by Enter typed in another control.
    for (QPushButton* button : {m_select, m_search, m_assign, m_correlated})
        button->setAutoDefault(false);
    m_grid->setObjectName(QStringLiteral("HLV"));
    SetUpRegisterGrid(m_grid,
                      {QStringLiteral("Αρ. Αυτοκινήτου"), QStringLiteral("Είσοδος"), QStringLiteral("Έξοδος"),
                       QStringLiteral("ID")},
                      {});

    auto* service = new QGroupBox(QStringLiteral("  Επιλογή Υπηρεσίας  "), this);
    auto* serviceRow = new QHBoxLayout(service);
    serviceRow->addWidget(m_services, 1);
    serviceRow->addWidget(m_select);
    auto* search = new QGroupBox(QStringLiteral("Αναζήτηση"), this);
    auto* searchRow = new QHBoxLayout(search);
    auto* plateLabel = new QLabel(QStringLiteral("Αρ.Αυτ/του"), search);
    plateLabel->setBuddy(m_plate);
    searchRow->addWidget(plateLabel);
    searchRow->addWidget(m_plate, 1);
    searchRow->addWidget(m_includeCorrelated);
    searchRow->addWidget(m_search);
    auto* top = new QHBoxLayout;
    top->addWidget(service, 1);
    top->addWidget(search, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_assign);
    buttons->addWidget(m_correlated);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    layout->addWidget(m_grid, 1);
    setTabOrder(m_services, m_select);
    setTabOrder(m_select, m_plate);
    setTabOrder(m_plate, m_includeCorrelated);
    setTabOrder(m_includeCorrelated, m_search);
    setTabOrder(m_search, m_assign);
    setTabOrder(m_assign, m_correlated);
    setTabOrder(m_correlated, m_grid);

    connect(m_select, &QPushButton::clicked, this, &TePelatesTab::SelectServiceClick);
    connect(m_search, &QPushButton::clicked, this, &TePelatesTab::SearchClick);
    connect(m_assign, &QPushButton::clicked, this, &TePelatesTab::AssignClick);
    connect(m_correlated, &QPushButton::clicked, this, &TePelatesTab::CorrelatedClick);
    // There is no m_data yet, so this first call shows an empty grid.
    showRows();
}

TePelatesTab::~TePelatesTab() = default;

// All three must hold: a uid, a mark and a document type that can be correlated. A uid or mark of
// spaces only counts as missing.
bool TePelatesTab::Offers(const TRegisterDocument& document, const QString& uid)
{
    return !uid.trimmed().isEmpty() && !document.Mark.trimmed().isEmpty()
           && CorrelatableDocumentType(document.InvoiceTypeID);
}

// Setting the same document again (same InvID, same trimmed mark) keeps the rows already found,
// but only while m_data exists. Without it, the preparation runs again.
void TePelatesTab::setDocument(const TRegisterDocument& document)
{
    if (m_data && document.InvID == m_document.InvID && document.Mark.trimmed() == m_document.Mark.trimmed())
        return;
    m_document = document;
    // The old rows belong to the previous document, so they go before anything below can throw.
    m_data.reset();
    m_plate->setText(document.TruckNo.trimmed());
    run([this] {
        // The list is filled once and kept for later documents. If the company had no services,
        // the next document asks again.
        if (m_services->count() == 0) {
            for (const TRegisterService& s : CompanyRegisterServices(m_db, TRegisterAccount::ofCompany(m_db).company))
                m_services->addItem(s.SrvcName, s.SrvcID);
            // The combo box selects its first item by itself when filled; clearing that makes the
            // user choose among several services.
            m_services->setCurrentIndex(-1);
        }
        // A single service needs no click. With two or more and no client yet, m_data stays empty
        // until the user chooses one.
        if (m_services->count() == 1) {
            m_services->setCurrentIndex(0);
            chooseService();
        } else if (m_client) {
            // The service chosen before serves this document too.
            m_data = std::make_unique<TVehicleMarkDM>(m_db, *m_client, m_document, BehindWaitPanel());
        }
    });
}

// Makes the client anew from the selected service and then a fresh m_data, so earlier rows are
// dropped. It throws Error when it can't, and is therefore called inside run().
void TePelatesTab::chooseService()
{
    if (m_services->currentIndex() < 0)
        throw Error(ChooseService);
    // The company's access as its row says it now.
    m_client = CompanyServiceClient(m_db, m_clients, m_services->currentData().toInt(), TRegisterAccount::ofCompany(m_db),
                                    BehindWaitPanel());
    // Dropped before the check, so that a service without a client leaves no rows of the former
    // one.
    m_data.reset();
    if (!m_client)
        throw Error(TRegisterCorrelationStart::NoService);
    m_data = std::make_unique<TVehicleMarkDM>(m_db, *m_client, m_document, BehindWaitPanel());
}

void TePelatesTab::SelectServiceClick()
{
    run([this] { chooseService(); });
}

void TePelatesTab::SearchClick()
{
    run([this] {
        // Searching without pressing the select button first works too, if a service is selected;
        // otherwise the Error skips the search.
        if (!m_data)
            chooseService();
        // The box is copied to m_data before searching, because showRows() later sets it back from
        // there.
        m_data->setIncludeCorrelated(m_includeCorrelated->isChecked());
        m_data->Search(m_plate->text());
    });
}

void TePelatesTab::AssignClick()
{
    // The index is handed to RegisterMark as the entry's position, so the grid has to keep the
    // order of m_data->rows().
    const int row = ChosenRegisterRow(m_grid);
    run([this, row] {
        if (!m_data)
            throw Error(TVehicleMarkDM::NoVehicle);
        m_data->RegisterMark(row);
    });
}

void TePelatesTab::CorrelatedClick()
{
    // This needs only a saved document with a mark, not a chosen service; otherwise the click does
    // nothing.
    if (m_document.InvID <= 0 || m_document.Mark.trimmed().isEmpty())
        return;
    run([this] {
        TfrCorrelatedVehicles dialog(m_db, m_document.InvID, qint64(m_document.Mark.trimmed().toULongLong()), this);
        RunModal(dialog);
    });
}

// Steps stop midway by throwing Error. Once RunVehicleMarkStep returns, the grid is drawn from
// whatever m_data then holds, so no step has to refresh it.
void TePelatesTab::run(const std::function<void()>& step)
{
    RunVehicleMarkStep(m_plate, step);
    showRows();
}

void TePelatesTab::showRows()
{
    // Without m_data the box keeps what the user set, and the grid is given an empty list.
    if (m_data)
        m_includeCorrelated->setChecked(m_data->includeCorrelated());
    ShowRegisterRows(m_grid, m_data ? m_data->rows() : QList<TRegisterListRow>(), false);
}

bool TePelatesTab::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the plate searches.
    if (watched == m_plate && event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
        SearchClick();
        // Returning true ends the key press here, so it reaches neither the line edit nor a
        // default button of the window.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace qv
