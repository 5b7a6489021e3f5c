/*
 * Returns a fixed text and needs nothing beyond Qt Core.
 */
#include <QtCore/QString>

QString probeText() { return QStringLiteral("logic"); }
