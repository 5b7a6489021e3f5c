#pragma once

#include <QString>
#include <QStringList>

namespace qv {

// The program's looks, each known by its display name: "Windows", the plain
// look of the platform, and named colour themes drawn over Qt's Fusion style.
// The chosen name is kept in cfg.dat [Config] SelectedTheme.

// The style the program starts with, before the saved one is applied.
inline const QString StartVisualStyle = QStringLiteral("Iceberg Classico");
// The plain system look.
inline const QString PlainVisualStyle = QStringLiteral("Windows");

// Every style the program knows, each once, sorted.
QStringList VisualStyleNames();
// Applies a style to every window at once; false (nothing changes) for a name
// the program does not know.
bool ApplyVisualStyle(const QString& name);
// The style in use: the last one applied, or the platform's own.
QString ActiveVisualStyle();
// Applies the style and saves its name; raises qv::Error with
// VisualStyleNotSaved when the name cannot be written.
void ChooseVisualStyle(const QString& name);
inline const QString VisualStyleNotSaved = QStringLiteral("Παρουσιάστηκε πρόβλημα με την αποθήκευση του θέματος.");

// A saved name that is not one of the program's styles maps to the nearest
// style this platform has; unknown names fall back to Fusion.
QString NearestStyleName(const QString& savedName);
// Applies the style saved in cfg.dat; an empty saved name saves the one in use.
void ApplySavedStyle();

} // namespace qv
