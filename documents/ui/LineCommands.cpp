/*
 * Carries out the commands on a document's lines: editing a description in a dialog, deleting a
 * line and answering "*" and Delete in the grid. Changes go through the calculator or the lines
 * model, and HandleLinesKey() tells its caller by the return value whether the key is used up.
 */
#include "documents/ui/LineCommands.h"

#include "documents/TDocumentCalculator.h"
#include "documents/ui/EditorWidgets.h"
#include "documents/ui/TInvLinesModel.h"
#include "masterdata/ui/ModalDialogs.h"
#include "shell/core/Async.h"
#include "shell/core/Errors.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

// "Επεξεργασία περιγραφής", a line's deletion and the lines grid's keys.

namespace qv {

using editorui::AddButton;
using editorui::AddButtonRow;

// ---------------------------------------------------------------------------
// TfrEditMtrlDesc

TfrEditMtrlDesc::TfrEditMtrlDesc(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Επεξεργασία περιγραφής"));
    resize(560, 320);
    auto* layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    layout->addWidget(m_memo, 1);
    QHBoxLayout* buttons = AddButtonRow(layout);
    QPushButton* ok = AddButton(buttons, this, QStringLiteral("Καταχώρηση"));
    connect(ok, &QPushButton::clicked, this, [this] {
        try {
            btnOkClick();
        } catch (...) {
            ReportUnhandledException(std::current_exception());
        }
    });
    // Typing stops at the limit; a longer text can still be pasted and is refused.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] {
        // Cuts the text when it is one character over with the cursor at the end; other excess
        // stays for btnOkClick() to refuse. The deletion fires this signal again, but the text
        // then fits and nothing more is cut.
        const QString t = m_memo->toPlainText();
        if (t.size() > MaxLength && m_memo->textCursor().position() == t.size()
            && t.size() - MaxLength == 1)
            m_memo->textCursor().deletePreviousChar();
    });
}

void TfrEditMtrlDesc::setText(const QString& text) { m_memo->setPlainText(text); }

QString TfrEditMtrlDesc::text() const { return m_memo->toPlainText(); }

void TfrEditMtrlDesc::btnOkClick()
{
    const int length = int(m_memo->toPlainText().size());
    // A text of exactly MaxLength passes; the throw skips accept(), so the dialog stays open.
    if (length > MaxLength)
        throw Error(TooLong.arg(length));
    accept();
}

// ---------------------------------------------------------------------------
// The editors' commands

void DeleteLineAt(TDocumentCalculator& doc, int row)
{
    // A row past the stored lines is taken as the one still being entered: with 3 lines, rows 0 to
    // 2 are deleted and row 3 is cancelled.
    if (row < doc.lines().size())
        doc.deleteLine(row);
    else
        doc.cancelLine();
}

void EditLineDescription(QWidget* parent, TInvLinesModel& model, TDocumentCalculator& doc, int row)
{
    TfrEditMtrlDesc dialog(parent);
    dialog.setText(model.index(row, TInvLinesModel::MtrlDesc).data(Qt::EditRole).toString());
    if (RunModal(dialog) != QDialog::Accepted)
        return;
    // The setter below takes no row, so the line has to be opened for editing first. A cancelled
    // dialog has returned by now, with the document untouched.
    model.beginEdit(row);
    doc.setLineMtrlDesc(dialog.text());
}

bool HandleLinesKey(const QKeyEvent* key, QTableView& grid, TInvLinesModel& model, const std::function<void()>& search)
{
    const QModelIndex current = grid.currentIndex();
    if (editorui::IsStar(key)) {
        if (current.column() == TInvLinesModel::MtrlDesc)
            search();
        return true; // "*" does nothing in the other columns
    }
    // Empties the cell, not the line; Ctrl+Delete or a cell that is not editable returns false.
    if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier && current.isValid()
        && (model.flags(current) & Qt::ItemIsEditable)) {
        model.setData(current, QString(), Qt::EditRole);
        return true;
    }
    return false;
}

} // namespace qv
