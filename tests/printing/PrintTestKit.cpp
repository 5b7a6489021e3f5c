/*
 * Helpers that check a printed report from two sides: the prepared pages in memory, and the PDF
 * file read back from disk. The PDF side runs poppler's command line programs through one
 * function, which returns their output or raises. The words found that way carry boxes in
 * millimetres, like the report's own items, so the two can be compared directly. Misplaced texts
 * come back as readable lines, so that a test expects an empty list and shows what went wrong
 * otherwise. QR codes are read from a picture with zbar.
 */
#include "tests/printing/PrintTestKit.h"

#include "printing/ReportLayout.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <stdexcept>
#include <zbar.h>

namespace qv::test {

using namespace zbar;

QStringList DecodeQrCodes(const QImage& image)
{
    // One byte of grey a pixel is what the Y800 format given to zbar below stands for.
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    const int w = gray.width();
    const int h = gray.height();
    // QImage pads its rows to a multiple of four bytes, while zbar reads them packed: a picture
    // 241 pixels wide has rows of 244 bytes, of which 241 are copied. Without this copy each row
    // would slip further from its place.
    QByteArray raw(w * h, '\0');
    for (int y = 0; y < h; ++y)
        memcpy(raw.data() + y * w, gray.constScanLine(y), size_t(w));

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // The order counts: first every kind of code is switched off, then QR alone on. The other way
    // round nothing would be read.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* zimage = zbar_image_create();
    zbar_image_set_format(zimage, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(zimage, unsigned(w), unsigned(h));
    // With no cleanup handler zbar does not free these bytes, so raw must outlive the image.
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
// Runs a program to its end and returns its standard output. One that cannot start, takes over 60
// seconds, crashes or ends with a code other than 0 raises, with its error output in the message.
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

// Looks at the prepared boxes, not at ink. Blank texts and items of other kinds are left out, so a
// frame drawn around a text is no overlap.
QStringList OverlappingTexts(const PreparedReport& report)
{
    QStringList found;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        std::vector<std::pair<QRectF, QString>> drawn;
        for (const PreparedItem& item : report.pages[p].items) {
            if (item.kind != PreparedItem::Kind::Text || item.text().trimmed().isEmpty())
                continue;
            // The room the wrapped lines need in the item's own font. A box 5 mm high with three
            // lines of 3 mm counts as 9.2 mm high, reaching down over what follows it.
            const double lines = item.lines.size() * ReportLineHeightMm(
                                                         ReportFont(item.fontFamily, item.fontSize, item.bold, item.italic));
            QRectF box = item.rect;
            box.setHeight(std::max(box.height(), lines + 0.2));
            drawn.emplace_back(box, item.text());
        }
        // Texts that share an edge do not overlap: each box is drawn in a little on every side, so
        // that rounding cannot make neighbours cross.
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

void SavePdfPicture(const QString& pdfFile, const QString& name, int dpi)
{
    const QString folder = qEnvironmentVariable("QV_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // With -singlefile pdftoppm adds no page number to the name, only the extension, so the name
    // is given without one.
    run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                     QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdfFile,
                                     QDir(folder).filePath(name)});
}

int PdfPageCount(const QString& pdfFile)
{
    const QString info = run(QStringLiteral("pdfinfo"), {pdfFile});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// Reads the page and word tags in the order they stand: a page tag moves the count on, and the
// words after it belong to that page.
std::vector<PdfWord> PdfWords(const QString& pdfFile)
{
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfFile,
                              QStringLiteral("-")});
    static const QRegularExpression tag(QStringLiteral(
        R"re(<page |<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re"));
    // A PDF point is 1/72 inch: 595 points come to 209.9 mm, the width of an A4 page.
    constexpr double mmPerPoint = 25.4 / 72.0;
    std::vector<PdfWord> words;
    int page = -1;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Only the word half of the pattern has groups, so an empty first group means a page tag.
        // The count starts at -1 to make the first page 0.
        if (m.captured(1).isEmpty()) {
            ++page;
            continue;
        }
        const QPointF topLeft(m.captured(1).toDouble() * mmPerPoint, m.captured(2).toDouble() * mmPerPoint);
        const QPointF bottomRight(m.captured(3).toDouble() * mmPerPoint, m.captured(4).toDouble() * mmPerPoint);
        QString text = m.captured(5);
        // The ampersand comes last: "&amp;lt;" stands for the text "&lt;", and undoing "&amp;"
        // first would turn it into "<".
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.push_back({page, QRectF(topLeft, bottomRight), text});
    }
    return words;
}

QString PdfTextIn(const std::vector<PdfWord>& words, int page, const QRectF& box)
{
    QStringList found;
    for (const PdfWord& w : words)
        if (w.page == page && box.contains(w.box.center()))
            found << w.text;
    return found.join(QLatin1Char(' '));
}

QStringList PdfTextsHolding(const PreparedReport& report, const std::vector<PdfWord>& words, const QString& held)
{
    // The lines are joined before the search, so the words looked for may run over a line break.
    QStringList texts;
    for (size_t page = 0; page < report.pages.size(); ++page)
        for (const PreparedItem& item : report.pages[page].items)
            if (item.kind == PreparedItem::Kind::Text && item.lines.join(QLatin1Char(' ')).contains(held))
                texts << PdfTextIn(words, int(page), item.rect).simplified();
    return texts;
}

QStringList WordsOutsideBox(const std::vector<PdfWord>& words, int page, const QString& text, const QRectF& box,
                            const QSizeF& pageSize)
{
    // The text's words in the PDF's order, each within a few words of the one
    // before; of several such runs the tightest (another text may share words).
    const QStringList wanted = text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Counted from the last word found, not from the start, so a long text may spread further than
    // this in all.
    constexpr size_t kNear = 40;
    std::vector<size_t> run;
    for (size_t start = 0; start < words.size() && !wanted.isEmpty(); ++start) {
        if (words[start].page != page || words[start].text != wanted.first())
            continue;
        std::vector<size_t> candidate{start};
        for (size_t i = start + 1;
             i < words.size() && i <= candidate.back() + kNear && candidate.size() < size_t(wanted.size()); ++i)
            if (words[i].page == page && words[i].text == wanted.at(int(candidate.size())))
                candidate.push_back(i);
        // Only a complete run counts, and of two equally tight ones the first stays.
        if (candidate.size() == size_t(wanted.size())
            && (run.empty() || candidate.back() - candidate.front() < run.back() - run.front()))
            run = candidate;
    }
    // A text that was not found is reported, since an empty list would pass for one that stays
    // inside.
    if (run.empty())
        return {QStringLiteral("'%1' is not in the PDF").arg(text)};

    constexpr double kSlack = 0.3; // mm: a glyph's box may reach a hair past its line
    const QRectF inside = box.adjusted(-kSlack, -kSlack, kSlack, kSlack);
    const QRectF sheet = QRectF(QPointF(0, 0), pageSize);
    const auto describe = [](const PdfWord& w, const QString& why) {
        return QStringLiteral("'%1' at (%2, %3)-(%4, %5) %6")
            .arg(w.text)
            .arg(w.box.left(), 0, 'f', 1)
            .arg(w.box.top(), 0, 'f', 1)
            .arg(w.box.right(), 0, 'f', 1)
            .arg(w.box.bottom(), 0, 'f', 1)
            .arg(why);
    };
    QStringList outside;
    for (size_t k : run) {
        const PdfWord& w = words[k];
        if (!sheet.contains(w.box))
            outside << describe(w, QStringLiteral("off the page"));
        else if (!inside.contains(w.box))
            outside << describe(w, QStringLiteral("outside its box"));
        // Overlaps are looked for even when the word is inside its box. Words of the run itself
        // are skipped, and each box is drawn in by 0.1 mm a side, so words that cross by less than
        // 0.2 mm do not count.
        for (size_t o = 0; o < words.size(); ++o)
            if (words[o].page == page && std::find(run.begin(), run.end(), o) == run.end()
                && w.box.adjusted(0.1, 0.1, -0.1, -0.1).intersects(words[o].box.adjusted(0.1, 0.1, -0.1, -0.1)))
                outside << describe(w, QStringLiteral("over '%1'").arg(words[o].text));
    }
    return outside;
}

QStringList TextsOutsideTheirBoxes(const PreparedReport& report, const QString& pdfFile,
                                   const std::vector<TextInBox>& texts)
{
    const std::vector<PdfWord> words = PdfWords(pdfFile);
    QStringList found;
    for (const TextInBox& t : texts) {
        // The first item of that name in page order, with its page; the pointer leads into the
        // report.
        const auto find = [&](const QString& name) -> std::pair<int, const PreparedItem*> {
            for (size_t p = 0; p < report.pages.size(); ++p)
                for (const PreparedItem& i : report.pages[p].items)
                    if (i.objectName.compare(name, Qt::CaseInsensitive) == 0)
                        return {int(p), &i};
            return {-1, nullptr};
        };
        const auto [page, item] = find(t.object);
        const auto [boxPage, frame] = t.box.isEmpty() ? std::make_pair(page, item) : find(t.box);
        // A frame found on another page than its text cannot hold it, so that too counts as not
        // printed.
        if (!item || !frame || boxPage != page) {
            found << QStringLiteral("%1: not printed in %2").arg(t.object, t.box.isEmpty() ? t.object : t.box);
            continue;
        }
        for (const QString& w : WordsOutsideBox(words, page, t.text, frame->rect, report.pages[size_t(page)].size))
            found << t.object + QStringLiteral(": ") + w;
    }
    return found;
}

} // namespace qv::test
