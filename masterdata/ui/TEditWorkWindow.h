#pragma once

#include "shell/ui/TChildBaseForm.h"

namespace qv {

class TMasterEditWindow;

// An edit window shown as a work window of the main window (the company's
// settings, the workstation's parameters): the edit window fills it and keeps
// its rules; its commands' shortcuts act only while the focus is inside it;
// closing the work window asks what closing the edit window asks (and stays
// open on Cancel); the edit window's end (save, cancel) closes the work window.
class TEditWorkWindow : public TChildBaseForm {
    Q_OBJECT
public:
    // Takes the editor over (it becomes a child of the work window).
    explicit TEditWorkWindow(TMasterEditWindow* editor, QWidget* parent = nullptr);
    TMasterEditWindow* editor() const { return m_editor; }
    // The main window's frame opens it at least at the edit window's own size.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    TMasterEditWindow* m_editor;
    QSize m_initialSize;
    bool m_editorDone = false;
};

} // namespace qv
