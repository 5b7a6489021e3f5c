/*
 * Finds a material by the words of its description, lets the user add or copy one on the way, and
 * puts the chosen code on a document line. ChooseMaterialForLine drives the dialog: kind first,
 * then text, because setting the text runs the query at once, then run() shows the list. m_list
 * holds the rows and m_model presents them to the grid, so the query is reopened only inside a
 * reset of the model. A material saved in the window opened from here comes back as an id, and the
 * same search is repeated to find its row.
 */
#include "documents/ui/MaterialSearchDialog.h"

#include "documents/TDocumentCalculator.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TInvLinesModel.h"
#include "masterdata/ui/MasterListModel.h"
#include "masterdata/ui/MaterialWindows.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/DataChangedBus.h"
#include "shell/core/Errors.h"
#include "shell/db/Database.h"
#include "shell/ui/GridModel.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// The editors' material search ("Αναζήτηση Είδους") and the material for a line.

namespace qv {

using editorui::AddButton;

// ---------------------------------------------------------------------------
// TfrSearchInvMtrl

TfrSearchInvMtrl::TfrSearchInvMtrl(Database& db, MaterialWindowOpener openMaterial, QWidget* parent)
    : TfrBaseSearchForm(parent),
      m_db(db),
      m_openMaterial(std::move(openMaterial)),
      m_list(std::make_unique<MasterList>(db, InvMtrlSearchSpec(db)))
{
    const editorui::TSearchList list =
        editorui::AddSearchList(this, QStringLiteral("Αναζήτηση Είδους"), {900, 420}, *m_list);
    m_model = list.model;
    m_grid = list.grid;
    QHBoxLayout* buttons = list.buttons;
    m_newButton = AddButton(buttons, this, QStringLiteral("Νέο Είδος"));
    m_copyButton = AddButton(buttons, this, QStringLiteral("Αντιγραφή"));
    // Without an opener both buttons stay visible but disabled.
    m_newButton->setEnabled(bool(m_openMaterial));
    m_copyButton->setEnabled(bool(m_openMaterial));
    QPushButton* choose = AddButton(buttons, this, QStringLiteral("Επιλογή"));
    choose->setDefault(true);
    QPushButton* cancel = AddButton(buttons, this, QStringLiteral("Άκυρο"));
    connect(m_newButton, &QPushButton::clicked, this, &TfrSearchInvMtrl::aNewMtrl);
    connect(m_copyButton, &QPushButton::clicked, this, &TfrSearchInvMtrl::aCopyMtrl);
    connect(choose, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_grid, &QTableView::doubleClicked, this, &QDialog::accept);
}

// Members are destroyed before the QWidget base deletes the child widgets, so the grid is released
// here, while m_list still exists.
TfrSearchInvMtrl::~TfrSearchInvMtrl() { ReleaseGridModel(m_grid); }

// Queries at once, so the kind and the inactive flag must be set before this call to count.
void TfrSearchInvMtrl::setSrchMtrlName(const QString& text)
{
    m_text = text;
    search();
    // Adding the material is offered only where the material window is at hand.
    if (m_list->rowCount() == 0)
        m_closeThisForm = !m_openMaterial || !UserPrompt::current().confirm(NotFoundAdd);
}

void TfrSearchInvMtrl::search()
{
    // Closing and reopening happen inside the reset, so the grid does not read rows while the list
    // is closed.
    m_model->reset([&] {
        m_list->close();
        m_list->setFilter(InvMtrlSearchFilter(m_db, m_text, m_kind, m_inactive));
        m_list->open();
    });
    if (m_list->rowCount() > 0)
        SelectListRow(m_grid, *m_model, *m_list, 0);
}

void TfrSearchInvMtrl::onDataChanged(int messageId)
{
    if (messageId == Msg::WM_SEARCH_MATERIALS)
        search();
}

int TfrSearchInvMtrl::rowCount() const { return m_list->rowCount(); }

bool TfrSearchInvMtrl::run()
{
    // The answer was settled in setSrchMtrlName: nothing found and nothing to add returns false
    // without showing the dialog.
    if (m_closeThisForm)
        return false;
    return RunModal(*this) == QDialog::Accepted;
}

QString TfrSearchInvMtrl::xSrchMtrlName() const
{
    const QModelIndex current = m_grid->currentIndex();
    if (!current.isValid() || current.row() >= m_list->rowCount())
        return {};
    return m_list->value(current.row(), QStringLiteral("MtrlCode")).toString();
}

void TfrSearchInvMtrl::aNewMtrl()
{
    if (m_openMaterial)
        added(m_openMaterial(this, -1));
}

void TfrSearchInvMtrl::aCopyMtrl()
{
    const QModelIndex current = m_grid->currentIndex();
    if (!m_openMaterial || !current.isValid() || current.row() >= m_list->rowCount())
        return;
    added(m_openMaterial(this, m_list->value(current.row(), QStringLiteral("MtrlID")).toInt()));
}

// The search runs again with the same words; the material just saved is the
// row "Επιλογή" takes when its descriptions hold them.
void TfrSearchInvMtrl::added(std::optional<int> mtrlId)
{
    if (!mtrlId)
        return;
    search();
    // The saved material may not match the words searched; then the first row, selected by
    // search(), stays current.
    if (const std::optional<int> row = m_list->indexOf(ListKey{*mtrlId}))
        SelectListRow(m_grid, *m_model, *m_list, *row);
    m_grid->setFocus();
}

// The returned function keeps a reference to db, so db must outlive it; programType is copied.
MaterialWindowOpener MaterialWindow(Database& db, int programType)
{
    return [&db, programType](QWidget* parent, int copyOfMtrlId) -> std::optional<int> {
        const bool copy = copyOfMtrlId > 0;
        // For example, 57 opens a copy of material 57, while -1 opens the window in Edit mode with
        // key -1, for a new one.
        TfrNewMtrl window(db, programType, copy ? OpenMode::Copy : OpenMode::Edit, ListKey{copy ? copyOfMtrlId : -1},
                          parent);
        RunModal(window);
        const TMaterial& saved = window.Data().stored();
        // The record decides, not the dialog's result: it must be back in Browse with a positive
        // MtrlID, otherwise nothing counts as saved.
        if (window.Data().state() != EditState::Browse || saved.MtrlID <= 0)
            return std::nullopt;
        return saved.MtrlID;
    };
}

// ---------------------------------------------------------------------------
// The editors' commands

void ChooseMaterialForLine(QWidget* parent, Database& db, const MaterialWindowOpener& openMaterial,
                           TInvLinesModel& model, TDocumentCalculator& doc, int row, const QString& text)
{
    TfrSearchInvMtrl search(db, openMaterial, parent);
    search.setSrchMtrlType(doc.pSeriesType());
    search.setSrchMtrlName(text);
    if (!search.run())
        return;
    const QString code = search.xSrchMtrlName();
    if (code.isEmpty())
        return;
    // getMtrlDetails takes no row, so the line must be put in edit first for the details to reach
    // it.
    model.beginEdit(row);
    doc.getMtrlDetails(code);
}

} // namespace qv
