#pragma once

#include <QString>

namespace qv {

// The program's look: a saved style name (cfg.dat SelectedTheme) maps to the
// nearest style this platform has; unknown names fall back to Fusion.
QString NearestStyleName(const QString& savedName);
// Applies the style saved in cfg.dat; an empty saved name saves the one in use.
void ApplySavedStyle();

} // namespace qv
