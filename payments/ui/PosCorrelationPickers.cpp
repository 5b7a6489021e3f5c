/*
 * Lets the user search a customer's rows by period, select several and hand back their MARKs. The
 * shared base dialog runs the search, the grid and the running sum, while each derived picker
 * supplies its search module and decides in choose whether the selection will do. The functions at
 * the end wrap this for callers: they set the customer, dates, provider and amount, show the
 * picker modally and read its list only after OK. The setters must come before the search, because
 * the query is built from what they stored.
 */
#include "payments/ui/PosCorrelationPickers.h"

#include "masterdata/ui/LedgerPeriodRow.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/Async.h"
#include "shell/core/Errors.h"
#include "shell/core/GreekFigures.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/GridModel.h"
#include "shell/ui/HeaderLayout.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace qv {

namespace {
// The boxes' amounts, as the grid above shows them.
QString numberText(double value) { return GreekFigure(value); }
} // namespace

// Members are initialised in the order the header declares them, so m_search must stay declared
// before m_list, which takes its spec from it. The constructor also takes over ownership of the
// search module.
TfrPosCorrelationPicker::TfrPosCorrelationPicker(Database& db, std::unique_ptr<TPosCorrelationSearch> search,
                                                 const QString& caption, const QString& sumCaption, QWidget* parent)
    : TfrBaseSearchForm(parent), m_search(std::move(search)), m_list(std::make_unique<MasterList>(db, m_search->spec())),
      m_period(new TLedgerPeriodRow(this)), m_searchButton(new QPushButton(QStringLiteral("Αναζήτηση"), this)),
      m_grid(new QTableView(this)), m_amountBox(new QLineEdit(this)), m_sumBox(new QLineEdit(this))
{
    setWindowTitle(caption);
    m_searchButton->setObjectName(QStringLiteral("btnSearch"));
    m_grid->setObjectName(QStringLiteral("dbgCorrelated"));
    m_amountBox->setObjectName(QStringLiteral("edPayAmount"));
    m_sumBox->setObjectName(QStringLiteral("edSelectedSum"));
    for (QLineEdit* box : {m_amountBox, m_sumBox}) {
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        // The two boxes only display figures, so they are kept out of the tab order and cannot
        // take the focus by a click.
        box->setFocusPolicy(Qt::NoFocus);
    }
    m_model = new MasterListModel(*m_list, this);
    SetUpListGrid(m_grid, m_model, true); // numbered rows
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);

    auto* top = new QHBoxLayout;
    top->addWidget(m_period, 1);
    top->addWidget(m_searchButton);
    auto* sums = new QFormLayout;
    sums->addRow(QStringLiteral("Ποσό είσπραξης:"), m_amountBox);
    sums->addRow(sumCaption, m_sumBox);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("Επιλογή"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("btnChoose"));
    buttons->addButton(QStringLiteral("Άκυρο"), QDialogButtonBox::RejectRole);
    // This goes to the picker's own accept, which may refuse and keep the dialog open, whereas
    // cancelling goes straight to QDialog::reject.
    connect(buttons, &QDialogButtonBox::accepted, this, &TfrPosCorrelationPicker::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    layout->addLayout(sums);
    layout->addWidget(buttons);
    connect(m_searchButton, &QPushButton::clicked, this, &TfrPosCorrelationPicker::search);
    // A view gets a new selection model when its model is set, so this connection has to come
    // after SetUpListGrid. Made earlier, it would miss the selection changes.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TfrPosCorrelationPicker::showSum);
    resize(720, 420);
}

// The grid is a child widget, deleted only by the base class after the members, m_list among them,
// are gone. Its model reads from m_list, so the grid is released from it first.
TfrPosCorrelationPicker::~TfrPosCorrelationPicker() { ReleaseGridModel(m_grid); }

void TfrPosCorrelationPicker::setPayAmount(double amount)
{
    // The number itself is kept beside the shown text, so the check in choose works with the exact
    // amount and not with the formatted one.
    m_payAmount = amount;
    m_amountBox->setText(numberText(amount));
}

void TfrPosCorrelationPicker::search()
{
    // The old sum belongs to rows that are about to be replaced, so it is cleared even if the
    // search then fails.
    m_sumBox->clear();
    RunReportingErrors([this] {
        m_query.period = m_period->range();
        // The filter is built before the model is touched, so an error thrown here leaves the rows
        // of the last search in the grid.
        const SqlFilter filter = m_search->filter(m_query);
        // The list is changed only inside the model's reset, so the grid does not read rows while
        // they are being replaced.
        m_model->reset([&] {
            m_list->setFilter(filter);
            m_list->open();
        });
        // This is checked after the reset, so the grid is already empty when the message appears.
        if (m_list->rowCount() == 0)
            throw Error(TPosCorrelationSearch::NothingFound);
    });
}

double TfrPosCorrelationPicker::selectionSum()
{
    QList<double> amounts;
    const QString amount = m_search->columns().amount;
    // Rows without an id are left out here just as in accept, so the sum covers the same rows as
    // the MARKs. How the amounts are added up is left to the search module.
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        if (!m_list->value(index.row(), m_search->columns().id).isNull())
            amounts << m_list->value(index.row(), amount).toDouble();
    return m_search->selectionSum(amounts);
}

void TfrPosCorrelationPicker::showSum() { m_sumBox->setText(numberText(selectionSum())); }

void TfrPosCorrelationPicker::accept()
{
    QList<int> rows;
    for (const QModelIndex& index : m_grid->selectionModel()->selectedRows())
        rows << index.row();
    // The selection model does not promise grid order. Rows picked as 7, 2 and 4 are put back as
    // 2, 4, 7, which gives the MARKs the order the header promises.
    std::sort(rows.begin(), rows.end());
    const TPosCorrelationColumns columns = m_search->columns();
    QList<qint64> marks;
    for (int row : rows)
        if (!m_list->value(row, columns.id).isNull())
            marks << m_list->value(row, columns.mark).toLongLong();
    // When choose refuses, the selection stays as it was, so the user can add or remove rows and
    // try again.
    if (!choose(marks, selectionSum()))
        return;
    // The selection is cleared only after choose has stored the MARKs. Clearing it earlier would
    // leave selectionSum nothing to add up.
    m_grid->clearSelection();
    QDialog::accept();
}

// ---- documents a receipt settles ----

TfrSearchPOSCorrelated::TfrSearchPOSCorrelated(Database& db, QWidget* parent)
    : TfrPosCorrelationPicker(db, std::make_unique<TSearchPOSCorrelatedDM>(),
                              QStringLiteral("Επιλογή συσχετιζόμενων παραστατικών"),
                              QStringLiteral("Σύνολο Παραστατικών:"), parent)
{
}

void TfrSearchPOSCorrelated::setInvoiceType(int type)
{
    // The cast holds because this class's constructor passes exactly this type of search module to
    // the base, and the base does not replace it.
    static_cast<TSearchPOSCorrelatedDM&>(searchModule()).InvoiceType = type;
}

bool TfrSearchPOSCorrelated::choose(const QList<qint64>& marks, double selectionSum)
{
    // Cleared first, so a refusal leaves an empty list and not the MARKs of an earlier attempt.
    m_chosen.clear();
    try {
        m_chosen = TSearchPOSCorrelatedDM::Choose(marks, selectionSum, PayAmount());
    } catch (const Error& e) {
        // The refusal is shown here and turned into false, which tells accept to keep the dialog
        // open. Exceptions of other types pass through.
        UserPrompt::current().error(e.message());
        return false;
    }
    return true;
}

// ---- prepayments a document uses up ----

TfrSearchInvPOSCorrelated::TfrSearchInvPOSCorrelated(Database& db, QWidget* parent)
    : TfrPosCorrelationPicker(db, std::make_unique<TSearchInvPOSCorrelatedDM>(),
                              QStringLiteral("Επιλογή συσχετιζόμενων προκαταβολών"),
                              QStringLiteral("Σύνολο Προκαταβολών:"), parent)
{
}

void TfrSearchInvPOSCorrelated::setParoxosId(int paroxosId)
{
    // As in the other picker, the constructor fixes the module's type, so the two must be changed
    // together.
    static_cast<TSearchInvPOSCorrelatedDM&>(searchModule()).ParoxosId = paroxosId;
}

// The sum is not checked here, so prepayments below or above the document's total are accepted.
// Only an empty selection is turned down, with a notice, and the dialog stays open.
bool TfrSearchInvPOSCorrelated::choose(const QList<qint64>& marks, double)
{
    m_chosen = marks;
    if (marks.isEmpty()) {
        UserPrompt::current().inform(TSearchInvPOSCorrelatedDM::NothingChosen);
        return false;
    }
    return true;
}

CorrelatedPicker CorrelatedDocumentsPicker(Database& db, QWidget* parent)
{
    return [&db, parent](const TPOSCorrelatedPick& pick) -> std::optional<QList<qint64>> {
        TfrSearchPOSCorrelated picker(db, parent);
        picker.setProviderStartDate(pick.providerStartDate);
        picker.setPOSPaymentDate(pick.paymentDate);
        picker.setCustID(pick.custId);
        // A pick without an invoice type is passed on as 0.
        picker.setInvoiceType(pick.invoiceType.value_or(0));
        picker.setParoxosId(pick.paroxosId);
        picker.setPayAmount(pick.payAmount);
        if (RunModal(picker) != QDialog::Accepted)
            return std::nullopt;
        // The list is copied into the returned optional before the local picker, which owns it, is
        // destroyed.
        return picker.InvIdsList();
    };
}

PrepaymentPicker InvPrepaymentsPicker(Database& db, QWidget* parent)
{
    return [&db, parent](const TPrepaymentSearch& search) -> std::optional<QList<qint64>> {
        // A new picker is made for each call, so no selection or period carries over from the one
        // before.
        TfrSearchInvPOSCorrelated picker(db, parent);
        picker.setProviderStartDate(search.providerStart);
        picker.setPOSPaymentDate(search.documentDate);
        picker.setCustID(search.custId);
        picker.setParoxosId(search.paroxosId);
        // The total is only shown to the user for comparison, since this picker's choose does not
        // read it.
        picker.setPayAmount(search.documentTotal);
        if (RunModal(picker) != QDialog::Accepted)
            return std::nullopt;
        return picker.PmntIdsList();
    };
}

} // namespace qv
