#pragma once

class QComboBox;

namespace qv {

// Lets the user type into a drop-down of fixed entries to find one: the
// entries that hold the typed text anywhere (case ignored) are offered under
// it, and taking one (Enter, a click) chooses it as the list does (the box
// emits activated). A text that names no entry is dropped when the box is
// left: it shows its chosen entry again. Nothing new is ever added.
void AllowTypingToFind(QComboBox* box);

} // namespace qv
