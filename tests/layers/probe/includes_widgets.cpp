/*
 * Asks a widget for its width, which needs Qt Widgets.
 */
#include <QtWidgets/QWidget>

int probeWidth(const QWidget& widget) { return widget.width(); }
