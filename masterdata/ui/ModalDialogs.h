#pragma once

#include <functional>

class QDialog;

namespace qv {

// Shows a dialog modally and answers its result (QDialog::Accepted or
// Rejected); the caller keeps the dialog. Windows open their small dialogs
// (a lookup, a detail editor) through it, so tests can drive those dialogs
// in place of the modal loop.
int RunModal(QDialog& dialog);

// Tests: drives each dialog and answers its result; nullptr restores exec().
using ModalDialogRunner = std::function<int(QDialog&)>;
void SetModalDialogRunner(ModalDialogRunner runner);

} // namespace qv
