/*
 * Draws prepared pages, whose items are measured in millimetres, through a QPainter. Both the
 * picture and the PDF go through paintPage, which builds a Mapper from the origin and resolution
 * and paints the items in their order, so that later ones cover earlier ones. Fonts take their
 * resolution from the painter's device and boxes from the dpi argument, so the two must agree. The
 * PDF replaces an existing file only once it is complete.
 */
#include "printing/ReportPainter.h"

#include "printing/ReportLayout.h"
#include "shell/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>

namespace qv {

namespace {

// Turns millimetres into device dots, 25.4 mm to the inch: at 600 dpi 10 mm are about 236.2 dots.
// Only points get the origin added, before scaling; lengths do not depend on it.
class Mapper {
public:
    Mapper(QPointF originMm, double dpi) : m_origin(originMm), m_scale(dpi / 25.4) {}
    double len(double mm) const { return mm * m_scale; }
    QPointF point(QPointF mm) const { return (mm + m_origin) * m_scale; }
    QRectF rect(const QRectF& mm) const { return QRectF(point(mm.topLeft()), QSizeF(len(mm.width()), len(mm.height()))); }

private:
    QPointF m_origin;
    double m_scale;
};

QPen pen(const PreparedItem& item, const Mapper& m)
{
    QPen p(item.color);
    // At least half a dot wide, because Qt takes a width of 0 for a cosmetic pen. A 0.2 mm line is
    // 4.7 dots at 600 dpi, but 0.39 at 50 dpi and is raised to 0.5.
    p.setWidthF(std::max(0.5, m.len(item.lineWidth)));
    // Flat caps end a line exactly at its end points; Qt's default square cap would lengthen it by
    // half its width at each end.
    p.setCapStyle(Qt::FlatCap);
    return p;
}

void paintText(QPainter& painter, const PreparedItem& item, const Mapper& m)
{
    const QRectF box = m.rect(item.rect);
    // The fill goes first, or it would cover the frame and the text.
    if (item.fill.isValid())
        painter.fillRect(box, item.fill);
    if (!item.frame.isEmpty()) {
        painter.setPen(pen(item, m));
        if (item.frame.contains(QLatin1Char('l')))
            painter.drawLine(box.topLeft(), box.bottomLeft());
        if (item.frame.contains(QLatin1Char('r')))
            painter.drawLine(box.topRight(), box.bottomRight());
        if (item.frame.contains(QLatin1Char('t')))
            painter.drawLine(box.topLeft(), box.topRight());
        if (item.frame.contains(QLatin1Char('b')))
            painter.drawLine(box.bottomLeft(), box.bottomRight());
    }
    const DeviceFont font = ReportDeviceFont(item.fontFamily, item.fontSize, item.bold, item.italic, painter.device());
    painter.setFont(font.font);
    painter.setPen(item.color);
    const double lineHeight = font.lineSpacing;
    const double textHeight = lineHeight * item.lines.size();
    // Text aligned to the top starts 0.2 mm below the edge. The other two work from the height of
    // all lines and may start above the box: two lines of 12 dots centred in a box of 20 start 2
    // dots above it.
    double y = box.top() + m.len(0.2);
    if (item.align & Qt::AlignBottom)
        y = box.bottom() - textHeight;
    else if (item.align & Qt::AlignVCenter)
        y = box.top() + (box.height() - textHeight) / 2;
    const double left = box.left() + m.len(item.padding);
    const double width = box.width() - 2 * m.len(item.padding);
    const Qt::Alignment h = item.align & Qt::AlignHorizontal_Mask;
    for (const QString& line : item.lines) {
        // Each entry is drawn without word wrap, so the line breaks already in the item hold.
        // TextDontClip lets a line that is too wide run out of its box instead of being cut off.
        painter.drawText(QRectF(left, y, width, lineHeight), int(h | Qt::AlignVCenter) | Qt::TextDontClip, line);
        y += lineHeight;
    }
}

void paintQr(QPainter& painter, const PreparedItem& item, const Mapper& m)
{
    const QRectF box = m.rect(item.rect);
    const int n = item.qr.size();
    // The code fills the square inside a quiet zone of four modules.
    const double side = std::min(box.width(), box.height());
    // A code of 21 modules is divided over 29, so a square of 290 dots has modules of 10 dots and
    // the code starts 40 dots in.
    const double module = side / (n + 8);
    const QPointF origin(box.left() + 4 * module, box.top() + 4 * module);
    painter.fillRect(QRectF(box.topLeft(), QSizeF(side, side)), Qt::white);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            if (item.qr.dark(x, y))
                // A hair wider than a module, so that no seam shows between neighbours.
                painter.fillRect(QRectF(origin.x() + x * module, origin.y() + y * module, module + 0.3, module + 0.3),
                                 Qt::black);
}

} // namespace

void ReportPainter::paintPage(QPainter& painter, const PreparedPage& page, QPointF originMm, double dpi)
{
    const Mapper m(originMm, dpi);
    // Restored at the end, so that the hints, pens, brush and font set for the items do not stay
    // with the caller's painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    for (const PreparedItem& item : page.items) {
        switch (item.kind) {
        case PreparedItem::Kind::Text:
            paintText(painter, item, m);
            break;
        case PreparedItem::Kind::Line:
            painter.setPen(pen(item, m));
            // The end points are mapped one by one, since a line going left or up has a rectangle
            // of negative width or height.
            painter.drawLine(m.point(item.rect.topLeft()), m.point(item.rect.bottomRight()));
            break;
        case PreparedItem::Kind::Rect:
            if (item.fill.isValid())
                painter.fillRect(m.rect(item.rect), item.fill);
            // Tested before pen() is called, because pen() would turn a width of 0 into a visible
            // line.
            if (item.lineWidth > 0) {
                painter.setPen(pen(item, m));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(m.rect(item.rect));
            }
            break;
        case PreparedItem::Kind::Image: {
            const QRectF box = m.rect(item.rect);
            // The picture keeps its proportions and sits at the top left of its box: 400 x 200
            // pixels in a box of 100 x 100 dots are drawn 100 x 50.
            const QSizeF size = QSizeF(item.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            painter.drawImage(QRectF(box.topLeft(), size), item.image);
            break;
        }
        case PreparedItem::Kind::Qr:
            paintQr(painter, item, m);
            break;
        }
    }
    painter.restore();
}

QImage ReportPainter::renderPage(const PreparedPage& page, double dpi)
{
    // Adding 0.5 rounds to the nearest pixel: A4 at 96 dpi is 794 x 1123.
    const QSize px(int(page.size.width() * dpi / 25.4 + 0.5), int(page.size.height() * dpi / 25.4 + 0.5));
    QImage image(px, QImage::Format_RGB32);
    // The picture must carry its resolution before anything is painted, because paintText sizes
    // fonts for the painter's device. 96 dpi are 3780 dots per metre.
    const int dpm = int(dpi / 0.0254 + 0.5);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, page, QPointF(0, 0), dpi);
    return image;
}

void WriteReportPdf(const PreparedReport& report, const QString& fileName, const PdfInfo& info)
{
    // QSaveFile writes beside the target and puts the result in its place at commit(). Leaving by
    // an exception before that discards the new data and keeps the old file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Το αρχείο PDF \"%1\" δεν μπορεί να γραφτεί:\r\n%2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setPdfVersion(QPagedPaintDevice::PdfVersion_1_6);
        writer.setResolution(600);
        writer.setTitle(info.title);
        writer.setCreator(info.creator);
        // Values are escaped so that a title with & or < leaves the XML well formed. Passing them
        // to one arg() call keeps a %2 inside a title from being taken for a placeholder.
        writer.setDocumentXmpMetadata(QStringLiteral(
            "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
            "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
            "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/' "
            "xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
            "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
            "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
            "<dc:description><rdf:Alt><rdf:li xml:lang='x-default'>%3</rdf:li></rdf:Alt></dc:description>"
            "<xmp:CreatorTool>%4</xmp:CreatorTool>"
            "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>")
                                            .arg(info.title.toHtmlEscaped(), info.author.toHtmlEscaped(),
                                                 info.subject.toHtmlEscaped(), info.creator.toHtmlEscaped())
                                            .toUtf8());
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Declared after the writer, so that an exception destroys the painter before the device
        // it paints on.
        QPainter painter;
        for (size_t i = 0; i < report.pages.size(); ++i) {
            const PreparedPage& page = report.pages[i];
            // A page size applies to the page started after it, so it is set before begin() for
            // the first page and before newPage() for the others.
            writer.setPageSize(QPageSize(page.size, QPageSize::Millimeter));
            if (i == 0) {
                if (!painter.begin(&writer))
                    throw Error(QStringLiteral("Το αρχείο PDF \"%1\" δεν μπορεί να γραφτεί.").arg(fileName));
            } else {
                writer.newPage();
            }
            ReportPainter::paintPage(painter, page, QPointF(0, 0), writer.resolution());
        }
        // A report without pages never began the painter. Painter and writer are both finished
        // when this block closes, which must happen before commit().
        if (painter.isActive())
            painter.end();
    }
    if (!file.commit())
        throw Error(QStringLiteral("Το αρχείο PDF \"%1\" δεν μπορεί να γραφτεί:\r\n%2")
                        .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QFile::setPermissions(fileName, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

} // namespace qv
