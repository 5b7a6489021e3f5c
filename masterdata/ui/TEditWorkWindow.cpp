#include "masterdata/ui/TEditWorkWindow.h"

#include "masterdata/ui/TMasterEditWindow.h"

#include <QAction>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace qv {

TEditWorkWindow::TEditWorkWindow(TMasterEditWindow* editor, QWidget* parent) : TChildBaseForm(parent), m_editor(editor)
{
    setObjectName(editor->objectName() + QStringLiteral("Work"));
    editor->setParent(this, Qt::Widget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(editor);
    // Inside the main window, Ctrl+S and Esc belong to the work window that has the focus.
    for (QAction* command : {editor->saveAction(), editor->cancelAction(), editor->deleteAction()}) {
        editor->addAction(command);
        command->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    setWindowTitle(editor->windowTitle());
    connect(editor, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    connect(editor, &QDialog::finished, this, [this] {
        m_editorDone = true;
        close();
    });
    m_initialSize = editor->size();
    resize(m_initialSize);
    editor->show();
}

QSize TEditWorkWindow::sizeHint() const { return TChildBaseForm::sizeHint().expandedTo(m_initialSize); }

void TEditWorkWindow::closeEvent(QCloseEvent* event)
{
    // The edit window asks about unsaved changes; it refuses to close on Cancel.
    if (!m_editorDone && !m_editor->close()) {
        event->ignore();
        return;
    }
    m_editorDone = true;
    TChildBaseForm::closeEvent(event);
}

} // namespace qv
