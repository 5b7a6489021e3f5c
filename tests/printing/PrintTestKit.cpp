#include "tests/printing/PrintTestKit.h"

#include "printing/ReportLayout.h"

#include <QProcess>
#include <stdexcept>
#include <zbar.h>

namespace qv::test {

using namespace zbar;

QStringList DecodeQrCodes(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    QByteArray raw(w * h, '\0');
    for (int y = 0; y < h; ++y)
        memcpy(raw.data() + y * w, gray.constScanLine(y), size_t(w));

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(w), unsigned(h));
    zbar_image_set_data(zimage, raw.constData(), size_t(raw.size()), nullptr);
    zbar_scan_image(scanner, zimage);
    QStringList found;
    for (const zbar_symbol_t* s = zbar_image_first_symbol(zimage); s; s = zbar_symbol_next(s))
        found << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
    zbar_image_destroy(zimage);
    zbar_image_scanner_destroy(scanner);
    return found;
}

namespace {
QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ") + QString::fromUtf8(p.readAllStandardError()))
                                     .toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

QStringList OverlappingTexts(const PreparedReport& report)
{
    QStringList found;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        std::vector<std::pair<QRectF, QString>> drawn;
        for (const PreparedItem& item : report.pages[p].items) {
            if (item.kind != PreparedItem::Kind::Text || item.text().trimmed().isEmpty())
                continue;
            const double lines = item.lines.size() * ReportLineHeightMm(
                                                         ReportFont(item.fontFamily, item.fontSize, item.bold, item.italic));
            QRectF box = item.rect;
            box.setHeight(std::max(box.height(), lines + 0.2));
            drawn.emplace_back(box, item.text());
        }
        const double eps = 0.01;
        for (size_t a = 0; a < drawn.size(); ++a)
            for (size_t b = a + 1; b < drawn.size(); ++b)
                if (drawn[a].first.adjusted(eps, eps, -eps, -eps).intersects(drawn[b].first.adjusted(eps, eps, -eps, -eps)))
                    found << QStringLiteral("page %1: '%2' over '%3'").arg(p + 1).arg(drawn[a].second, drawn[b].second);
    }
    return found;
}

QString RecordingReportOutput::text(size_t entry, const QString& object) const
{
    if (entry >= entries.size())
        return {};
    const auto items = entries[entry].report.itemsNamed(object);
    return items.empty() ? QString() : items.front()->text();
}

QString PdfText(const QString& pdfFile)
{
    return run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                             pdfFile, QStringLiteral("-")});
}

int PdfPageCount(const QString& pdfFile)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdfFile});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

} // namespace qv::test
