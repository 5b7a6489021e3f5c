/*
 * Reads a colour's red channel, which needs the Qt GUI module.
 */
#include <QtGui/QColor>

int probeRed(const QColor& colour) { return colour.red(); }
