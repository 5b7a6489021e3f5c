/*
 * Holds one replaceable runner for the process and uses the dialog's own exec() while none is set.
 */
#include "masterdata/ui/ModalDialogs.h"

#include <QDialog>

namespace qv {

namespace {
ModalDialogRunner& runner()
{
    static ModalDialogRunner r;
    return r;
}
} // namespace

int RunModal(QDialog& dialog) { return runner() ? runner()(dialog) : dialog.exec(); }

void SetModalDialogRunner(ModalDialogRunner r) { runner() = std::move(r); }

} // namespace qv
