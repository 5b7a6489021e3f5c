#pragma once

#include <QString>

namespace qv {

// A text made fit to be one file name inside a folder of ours: path
// separators, "..", control characters and characters that other systems
// refuse become "_"; Greek and other letters stay. Never empty.
QString SafeFileName(const QString& text);

} // namespace qv
