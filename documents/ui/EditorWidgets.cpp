/*
 * Builds the parts that the editors' windows share, from keyed combo boxes and search lists to the
 * tool bar, the myDATA tab and the typing in the lines grid. The free functions that create
 * widgets place them under the parent or layout given and hand back pointers for the caller to
 * fill or connect. Typing in a grid cell can be ended by LinesGrid::commitEditor() from outside or
 * by LinesDelegate on "*"; both commit before they close.
 */
#include "documents/ui/EditorWidgets.h"

#include "documents/DocumentRecords.h"
#include "masterdata/ui/MasterListModel.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/FilledBox.h"
#include "shell/ui/HeaderLayout.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QTableWidget>
#include <QTimer>

namespace qv::editorui {

bool IsStar(const QKeyEvent* key) { return key->text() == QLatin1String("*"); }

// The key goes in as the item's user data, where SelectKey() and ChosenKey() look for it. Qt
// normally selects the first item added to an empty box, so a caller that wants no choice calls
// SelectKey() with no key afterwards.
void FillCombo(QComboBox* box, const QList<LookupItem>& items)
{
    box->clear();
    for (const LookupItem& item : items)
        box->addItem(item.text, item.key);
}

// findData() gives -1 for a key that is not in the box, so an unknown key clears the choice just
// as no key does.
void SelectKey(QComboBox* box, const std::optional<int>& key)
{
    box->setCurrentIndex(key ? box->findData(*key) : -1);
}

// An item with key 0 gives 0 and a box with no choice gives nothing, so callers can tell the two
// apart.
std::optional<int> ChosenKey(const QComboBox* box)
{
    return box->currentIndex() < 0 ? std::nullopt : std::optional<int>(box->currentData().toInt());
}

TSearchList AddSearchList(QDialog* dialog, const QString& title, const QSize& size, MasterList& list)
{
    dialog->setWindowTitle(title);
    dialog->resize(size);
    auto* layout = new QVBoxLayout(dialog);
    TSearchList parts;
    parts.model = new MasterListModel(list, dialog);
    parts.grid = new QTableView(dialog);
    // Each search's rows fitted anew: a name takes the room its empty neighbours leave.
    SetUpListGrid(parts.grid, parts.model, false);
    layout->addWidget(parts.grid, 1);
    parts.buttons = AddButtonRow(layout);
    return parts;
}

QHBoxLayout* AddButtonRow(QVBoxLayout* layout)
{
    auto* row = new QHBoxLayout;
    // The stretch goes in first and pushes the buttons added later to the right.
    row->addStretch(1);
    layout->addLayout(row);
    return row;
}

QPushButton* AddButton(QHBoxLayout* row, QWidget* parent, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    row->addWidget(b);
    return b;
}

QString AmountText(const std::optional<double>& amount)
{
    // Zero is an amount and shows its decimals; 1234.5 reads 1.234,50 in a Greek locale.
    return amount ? QLocale().toString(*amount, 'f', 2) : QString();
}

QLineEdit* ReadOnlyBox(QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setReadOnly(true);
    // Tab passes over the box, while a click still lets its text be selected and copied.
    box->setFocusPolicy(Qt::ClickFocus);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QTableWidget* ReadOnlyTable(QWidget* parent, const QStringList& titles)
{
    auto* table = new QTableWidget(0, int(titles.size()), parent);
    table->setHorizontalHeaderLabels(titles);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    KeepWholeTextInTip(table);
    return table;
}

// The row must exist already, since setItem() adds none; the table owns the new items and deletes
// those they replace.
void SetRow(QTableWidget* table, int row, const QStringList& cells)
{
    for (int c = 0; c < cells.size(); ++c)
        table->setItem(row, c, new QTableWidgetItem(cells[c]));
}

TEditorActions AddEditorToolBar(QWidget* window, QLayout* layout)
{
    auto* bar = new QToolBar(window);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    const auto add = [&](const QString& caption, const QKeySequence& key = {}) {
        QAction* a = bar->addAction(caption);
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
        return a;
    };
    TEditorActions a;
    a.post = add(QStringLiteral("Καταχώρηση"), QKeySequence(Qt::CTRL | Qt::Key_S));
    a.cancel = add(QStringLiteral("Άκυρο"));
    a.remove = add(QStringLiteral("Διαγραφή"));
    a.print = add(QStringLiteral("Εκτύπωση"), QKeySequence(Qt::CTRL | Qt::Key_P));
    auto* menu = new QMenu(window);
    a.preview = menu->addAction(QStringLiteral("Προεπισκόπηση"));
    a.pdf = menu->addAction(QStringLiteral("Αποθήκευση σε PDF"));
    a.print->setMenu(menu);
    // In this mode a click on the button still triggers the print action, and the arrow beside it
    // opens the menu.
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a.print)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    a.email = add(QStringLiteral("Email"));
    a.email->setToolTip(QStringLiteral("Αποστολή του παραστατικού με email τώρα"));
    auto* mailMenu = new QMenu(window);
    a.emailQueue = mailMenu->addAction(QStringLiteral("E-mail"));
    a.emailQueue->setToolTip(QStringLiteral("Προσθήκη του παραστατικού στην ουρά αποστολής e-mail"));
    a.emailQueue->setStatusTip(a.emailQueue->toolTip());
    // Qt menus do not show their actions' tool tips unless told to.
    mailMenu->setToolTipsVisible(true);
    a.email->setMenu(mailMenu);
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(a.email)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    layout->addWidget(bar);
    return a;
}

TMyDataTab::TMyDataTab(QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    const auto box = [&](const QString& label) {
        auto* edit = new QLineEdit(this);
        edit->setReadOnly(true);
        form->addRow(label, edit);
        return edit;
    };
    m_mark = box(QStringLiteral("Μ.Αρ.Κ.:"));
    m_cancelMark = box(QStringLiteral("Μ.Αρ.Κ. Ακύρωσης:"));
    // The captions keep their words and say which of the tax authority's
    // identifiers each box holds.
    m_uid = box(UidCaption);
    m_authCode = box(AuthCodeCaption);
    m_link = new QLabel(NotSent, this);
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_link, &QLabel::linkActivated, this, [](const QString& url) { OpenExternalLink(QUrl(url)); });
    form->addRow(QStringLiteral("Προβολή απεσταλμένου παραστατικού:"), m_link);
}

void TMyDataTab::load(const TInvHeader& h, const QString& caption)
{
    FillBox(m_mark, h.MyData_invoiceMark);
    FillBox(m_cancelMark, h.MyData_cancelledByMark);
    FillBox(m_uid, h.MyData_invoiceUid);
    FillBox(m_authCode, h.MyData_authenticationCode);
    // An empty URL counts as not sent, whatever the marks hold. Both texts go into one arg() call:
    // chained calls would take a "%2F" inside the URL for the second placeholder. Escaping keeps a
    // "&" or a quote from breaking the markup.
    if (h.MyData_qrCodeUrl.isEmpty())
        m_link->setText(NotSent);
    else
        m_link->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(h.MyData_qrCodeUrl.toHtmlEscaped(), caption.toHtmlEscaped()));
}

// Does nothing unless a cell is being edited. The open editor is a visible direct child of the
// viewport; hidden ones may be closed editors still waiting for deletion. The text is committed
// first, as closing alone would discard it.
void LinesGrid::commitEditor()
{
    if (state() != EditingState)
        return;
    for (QWidget* editor : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
        return;
    }
}

LinesDelegate::LinesDelegate(QTableView* grid, int descriptionColumn, std::function<void()> search, QObject* parent)
    : QStyledItemDelegate(parent), m_grid(grid), m_column(descriptionColumn), m_search(std::move(search))
{
}

// QStyledItemDelegate filters the events of its editors, so keys typed in a cell arrive here. A
// "*" in another column goes on to the base class and is typed as usual.
bool LinesDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(object);
    if (editor && event->type() == QEvent::KeyPress && IsStar(static_cast<QKeyEvent*>(event))
        && m_grid->currentIndex().column() == m_column) {
        Q_EMIT commitData(editor);
        Q_EMIT closeEditor(editor);
        // The search waits for the event loop, so it starts after this key event is done and the
        // editor closed. With m_grid as context it is dropped if the grid is gone by then.
        QTimer::singleShot(0, m_grid, m_search);
        return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

} // namespace qv::editorui
