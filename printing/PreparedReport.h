#pragma once

#include "printing/QrMatrix.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <vector>

namespace qv {

// One thing drawn on a prepared page, in millimetres from the page's top left
// corner. Texts are already broken into their lines, so every device draws
// the same lines.
struct PreparedItem {
    enum class Kind { Text, Line, Rect, Image, Qr };
    Kind kind = Kind::Text;
    QString objectName;
    QRectF rect; // a line runs from rect.topLeft() to rect.bottomRight()

    QStringList lines;
    QString fontFamily;
    double fontSize = 8;
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    double padding = 0;
    QString frame;
    double lineWidth = 0.2;
    QColor color = Qt::black;
    QColor fill;
    QImage image;
    QrMatrix qr;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct PreparedPage {
    QSizeF size; // millimetres
    std::vector<PreparedItem> items;
};

// A filled template laid out on pages: what a printer, the preview and a PDF
// file all draw.
struct PreparedReport {
    QString name;
    std::vector<PreparedPage> pages;

    // The items drawn for an object (any case), in page order.
    std::vector<const PreparedItem*> itemsNamed(const QString& objectName) const;
    // Every text of a page, one item a line, top to bottom.
    QStringList pageTexts(int page) const;
};

} // namespace qv
