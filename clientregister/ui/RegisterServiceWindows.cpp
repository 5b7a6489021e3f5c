/*
 * Two dialogs over the register's service types. The first adds a type to a company through
 * AddRegisterService and reloads its grid from the database after each insertion. The second is
 * filled from text lines or an INI file and holds the picked id and description for the caller to
 * read once it is accepted. Both raise errors from their action methods and turn them into
 * messages at the point where Qt calls in.
 */
#include "clientregister/ui/RegisterServiceWindows.h"

#include "clientregister/TeCustomer.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/UserPrompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qv {

TfrAddePelatesServices::TfrAddePelatesServices(Database& db, int company, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_company(company), m_choice(new QComboBox(this)),
      m_insert(new QPushButton(QStringLiteral("Εισαγωγή"), this)), m_grid(new QTableWidget(0, 3, this))
{
    setObjectName(QStringLiteral("frAddePelatesServices"));
    setWindowTitle(QStringLiteral("Επιλογή Υπηρεσίας"));

    m_choice->setObjectName(QStringLiteral("cbService"));
    // Each item carries the profile's internalType as data, which InsertClick later passes to
    // AddRegisterService.
    for (const RegisterServiceProfile& p : RegisterServiceProfiles())
        m_choice->addItem(p.description, p.internalType);
    // Nothing is preselected, so an insertion needs a deliberate choice.
    m_choice->setCurrentIndex(-1);
    m_insert->setObjectName(QStringLiteral("btnInsert"));
    m_insert->setDefault(true);

    m_grid->setObjectName(QStringLiteral("grServices"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("A/A"), QStringLiteral("Κωδ.Υπηρεσίας"), QStringLiteral("Υπηρεσία")});
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setAlternatingRowColors(true);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->setVisible(false);
    m_grid->setColumnWidth(0, 40);

    auto* top = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Υπηρεσία:"), this);
    label->setBuddy(m_choice);
    top->addWidget(label);
    top->addWidget(m_choice, 1);
    top->addWidget(m_insert);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(560, 320);

    // InsertClick raises its errors to direct callers; here they are caught, because an exception
    // must not travel through Qt's event loop.
    connect(m_insert, &QPushButton::clicked, this, [this] {
        try {
            InsertClick();
        } catch (const std::exception& e) {
            UserPrompt::current().error(errorText(e));
        }
    });
    refresh();
}

void TfrAddePelatesServices::InsertClick()
{
    // The focus moves before the raise, so the user is already in the box once the message closes.
    if (m_choice->currentIndex() < 0) {
        m_choice->setFocus();
        throw Error(RegisterServiceTexts::ChooseService);
    }
    AddRegisterService(m_db, m_company, m_choice->currentData().toInt());
    refresh();
}

void TfrAddePelatesServices::refresh()
{
    const QList<TRegisterService> services = AllRegisterServices(m_db);
    // Rows beyond the new count are dropped, and setItem replaces the cells of the others, so no
    // clearing is needed. The first column is a running number from 1, not an id.
    m_grid->setRowCount(int(services.size()));
    for (int i = 0; i < services.size(); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(QString::number(i + 1)));
        m_grid->setItem(i, 1, new QTableWidgetItem(QString::number(services[i].SrvcID)));
        m_grid->setItem(i, 2, new QTableWidgetItem(services[i].SrvcName));
    }
}

TAllServicesForm::TAllServicesForm(QWidget* parent) : QDialog(parent), m_list(new QListWidget(this))
{
    setObjectName(QStringLiteral("AllServicesForm"));
    setWindowTitle(QStringLiteral("Επιλογή Υπηρεσίας"));
    m_list->setObjectName(QStringLiteral("lbServices"));
    QFont large = m_list->font();
    large.setPointSize(14);
    m_list->setFont(large);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    resize(460, 260);
    // A double click anywhere on the list, or Enter, picks (or says nothing is chosen).
    m_list->installEventFilter(this);
    // Mouse events of an item view arrive at its viewport and key presses at the list itself, so
    // the filter has to watch both.
    m_list->viewport()->installEventFilter(this);
}

bool TAllServicesForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool doubleClick = watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick;
    const bool enter = watched == m_list && event->type() == QEvent::KeyPress
                       && (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return
                           || static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
    if (!doubleClick && !enter)
        return QDialog::eventFilter(watched, event);
    try {
        pick();
    } catch (const std::exception& e) {
        UserPrompt::current().error(errorText(e));
    }
    // The event ends here even after an error; otherwise the list or the dialog would handle the
    // same Enter or double click again.
    return true;
}

// Appends to what the list already holds. Ini clears the list first, SvcsList does not.
void TAllServicesForm::add(const QList<TRegisterService>& services)
{
    for (const TRegisterService& s : services) {
        auto* item = new QListWidgetItem(s.SrvcName, m_list);
        item->setData(Qt::UserRole, s.SrvcID);
    }
    // Leaves no current row, so pick raises until the user chooses a service.
    if (m_list->count() > 0)
        m_list->setCurrentRow(-1);
}

void TAllServicesForm::SvcsList(const QStringList& lines)
{
    QList<TRegisterService> services;
    for (const QString& line : lines) {
        // Splits at the first "=", so "12=Wash=Wax" gives id 12 and the description "Wash=Wax". A
        // line without "=" is all id with an empty description, and an id that is not a number
        // becomes 0.
        const qsizetype at = line.indexOf(QLatin1Char('='));
        services << TRegisterService{0, (at < 0 ? line : line.left(at)).trimmed().toInt(), at < 0 ? QString() : line.mid(at + 1)};
    }
    add(services);
}

void TAllServicesForm::Ini(const IniFile& ini)
{
    m_list->clear();
    add(RegisterServicesFromIni(ini));
}

void TAllServicesForm::pick()
{
    QListWidgetItem* item = m_list->currentItem();
    // In Qt an item can be current without being selected, for instance when the list merely
    // receives the focus, so both are required.
    if (!item || !item->isSelected())
        throw Error(RegisterServiceTexts::NoneChosen);
    // The id and description are stored before accept(), since the caller reads them as soon as
    // the modal run returns.
    m_serviceType = item->data(Qt::UserRole).toInt();
    m_serviceDescription = item->text();
    accept();
}

} // namespace qv
