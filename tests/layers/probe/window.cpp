/*
 * Makes a label without a parent, so the caller owns it.
 */
#include <QtWidgets/QLabel>

QLabel* probeLabel() { return new QLabel(QStringLiteral("window")); }
