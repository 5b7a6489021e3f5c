#pragma once

class QComboBox;
class QObject;

namespace qv {

// Makes the combo box's drop-down list as wide as its widest entry (plus a
// scroll bar when the list scrolls) whenever the box gets the focus. The hook
// belongs to the combo box and dies with it.
QObject* AttachComboAutoWidth(QComboBox* combo);

// The width the drop-down list needs; what the hook applies.
int ComboDropDownWidth(const QComboBox* combo);

} // namespace qv
