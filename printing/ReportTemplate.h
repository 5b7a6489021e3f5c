#pragma once

#include "printing/ReportExpression.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace qv {

// One object of a band. Positions and sizes are in millimetres from the
// band's top left corner; font sizes in points.
struct ReportObject {
    enum class Kind { Text, Line, Rect, Image, Qr };
    Kind kind = Kind::Text;
    QString name;
    QRectF rect;              // a line runs from rect.topLeft() to rect.bottomRight()
    ReportExpression visible; // empty: visible
    bool hidden = false;      // hidden by the program, whatever the template says

    // Text.
    ReportText text;
    double fontSize = 0;      // 0: the template's size
    bool bold = false;
    bool italic = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wrap = true;
    bool grow = false;        // grows downwards with its text, and its band with it
    bool fitBand = false;     // as tall as its band after growing (cells of one row), keeping its gap to
                              // the band's bottom; rectangles too
    double shrinkTo = 0;      // a text that does not fit its box shrinks down to this size (points) before
                              // it wraps and grows; 0: it keeps its size
    QString frame;            // sides drawn: any of "ltrb"
    double padding = 0.6;     // left and right, inside the frame
    QColor color = Qt::black;
    QColor fill;              // invalid: none

    // Line and rectangle.
    double lineWidth = 0.2;

    // Picture: the template's own, else the file named by fileLink.
    QImage picture;
    ReportText fileLink;

    // QR code of the data text (nothing is drawn when it is empty).
    ReportText data;

    // The program's changes of named objects.
    void setLiteralText(const QString& value);
    void bindField(const QString& dataSet, const QString& field);
    bool holdsPicture() const { return !picture.isNull(); }
};

struct ReportBand {
    double height = 0;
    ReportExpression visible;
    std::vector<ReportObject> objects;
};

// The body is a sequence of sections: a band printed once, or a data set's
// rows, each with an optional header (repeated at the top of every page the
// rows continue on) and footer. A band never splits over two pages.
struct ReportSection {
    QString dataSet; // empty: a band printed once
    ReportBand band; // the band printed once, or the band of one row
    std::optional<ReportBand> header;
    std::optional<ReportBand> footer;
};

struct ReportPageSetup {
    double width = 210;
    double height = 297; // 0: a roll, as long as its content
    double left = 10, top = 10, right = 10, bottom = 10;
    bool roll() const { return height <= 0; }
};

// A report template: our XML of bands and objects (see docs/developing/printing.md).
class ReportTemplate {
public:
    // Raises qv::Error naming the source when the XML is not a valid template.
    static ReportTemplate fromXml(const QByteArray& xml, const QString& sourceName);
    // Raises qv::Error when the file is missing or not a valid template.
    static ReportTemplate load(const QString& path);

    QString name;
    QString fontFamily = QStringLiteral("DejaVu Sans");
    double fontSize = 8;
    ReportPageSetup page;
    std::vector<ReportBand> pageHeaders;
    std::vector<ReportBand> pageFooters;
    std::vector<ReportSection> body;

    // The object of that name (any case), nullptr when the template has none.
    ReportObject* findObject(const QString& name);
    const ReportObject* findObject(const QString& name) const;
};

} // namespace qv
