/*
 * Turns a report template and its data into pages of placed items, measured in millimetres.
 * PrepareReport runs one Layouter, which renders each band into items at band coordinates, finds
 * the page that has room and shifts the items to their place on it. BandScope holds the state that
 * expressions read meanwhile: the current row of each data set, the line, the page and the page
 * count. Page headers and footers are rendered last, when the page count is known, in room kept
 * for them earlier. Text is measured on one high resolution image, so the line breaks do not
 * depend on the output device.
 */
#include "printing/ReportLayout.h"

#include "printing/BandGrowth.h"

#include "shell/core/Errors.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QTextLayout>
#include <limits>

namespace qv {

namespace {

// The size is written with QString::number's default six significant digits, so sizes that differ
// only beyond these share one cache entry.
QString fontKey(const QString& family, double points, bool bold, bool italic)
{
    return family + QLatin1Char('/') + QString::number(points) + QLatin1Char('/') + QLatin1Char(bold ? 'b' : '-')
           + QLatin1Char(italic ? 'i' : '-');
}

} // namespace

QFont ReportFont(const QString& family, double points, bool bold, bool italic)
{
    // Each thread fills its own cache, so lookups need no lock.
    thread_local QHash<QString, QFont> fonts;
    const QString key = fontKey(family, points, bold, italic);
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        QFont f(family);
        f.setPointSizeF(points);
        f.setBold(bold);
        f.setItalic(italic);
        // Without hinting the glyph widths scale evenly with the size, so widths measured at one
        // resolution hold at another.
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(true);
        it = fonts.insert(key, f);
    }
    return *it;
}

// The cache key takes only the device's two resolutions, not its address: devices with equal
// resolutions share an entry. The device is read even when the font is already cached, so it must
// not be null.
DeviceFont ReportDeviceFont(const QString& family, double points, bool bold, bool italic, const QPaintDevice* device)
{
    thread_local QHash<QString, DeviceFont> fonts;
    const QString key = fontKey(family, points, bold, italic) + QLatin1Char('@') + QString::number(device->logicalDpiY())
                        + QLatin1Char('x') + QString::number(device->logicalDpiX());
    auto it = fonts.find(key);
    if (it == fonts.end()) {
        DeviceFont f;
        f.font = QFont(ReportFont(family, points, bold, italic), device);
        f.lineSpacing = QFontMetricsF(f.font, device).lineSpacing();
        it = fonts.insert(key, f);
    }
    return *it;
}

// The pointers lead into this report's own pages. They are valid only while the report lives and
// its pages and item lists are not changed.
std::vector<const PreparedItem*> PreparedReport::itemsNamed(const QString& objectName) const
{
    std::vector<const PreparedItem*> found;
    for (const PreparedPage& p : pages)
        for (const PreparedItem& i : p.items)
            if (i.objectName.compare(objectName, Qt::CaseInsensitive) == 0)
                found.push_back(&i);
    return found;
}

// The page is counted from 0, and a number out of range gives an empty list. Texts come in reading
// order, by top edge and then by left edge; the stable sort keeps the page's item order for those
// at the same spot.
QStringList PreparedReport::pageTexts(int page) const
{
    QStringList texts;
    if (page < 0 || page >= int(pages.size()))
        return texts;
    std::vector<const PreparedItem*> items;
    for (const PreparedItem& i : pages[size_t(page)].items)
        if (i.kind == PreparedItem::Kind::Text && !i.text().isEmpty())
            items.push_back(&i);
    std::stable_sort(items.begin(), items.end(), [](auto* a, auto* b) {
        return a->rect.top() != b->rect.top() ? a->rect.top() < b->rect.top() : a->rect.left() < b->rect.left();
    });
    for (auto* i : items)
        texts << i->text();
    return texts;
}

namespace {

// Texts are measured at 100 pixels a millimetre: a font's size in whole
// pixels is then within a fraction of a percent of its points, so a line
// measured to fit its box fits it on every device (at 10 pixels a millimetre
// a 7.5 point line came out over a percent wider in a PDF than measured).
constexpr double kMeasureDpi = 2540.0;
constexpr double kPxPerMm = kMeasureDpi / 25.4;

const QImage& measureDevice()
{
    static const QImage device = [] {
        QImage img(4, 4, QImage::Format_ARGB32);
        // 2540 / 0.0254 is 100000 dots a metre; the added half keeps a quotient slightly below
        // that from being cut to 99999.
        const int dpm = int(kMeasureDpi / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return device;
}

// Line breaks in the text are always kept, and wrapping only adds more. "A\r\n\r\nB" gives "A", an
// empty line and "B", so blank lines take their height, and an empty text still gives one empty
// line.
QStringList breakLines(const QString& text, const DeviceFont& font, double widthMm, bool wrap)
{
    QStringList lines;
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& par : paragraphs) {
        if (!wrap || par.isEmpty()) {
            lines << par;
            continue;
        }
        QTextLayout layout(par, font.font, const_cast<QImage*>(&measureDevice()));
        QTextOption option;
        // Breaks between words where it can, but cuts inside a word that is wider than the whole
        // line.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // A box whose paddings use up its width would give zero or a negative width; one pixel
            // is the least a line is given.
            line.setLineWidth(std::max(1.0, widthMm * kPxPerMm));
            // Trimming drops the space left at a break, which would otherwise shift right-aligned
            // or centred lines.
            lines << par.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
    }
    return lines;
}

double lineHeightMm(const DeviceFont& font) { return font.lineSpacing / kPxPerMm; }

// Whether lines of that font stand in a box of that height and width (mm).
bool fitsBox(const QStringList& lines, const DeviceFont& font, double heightMm, double widthMm)
{
    // The hundredth of a millimetre allowed here and for the width absorbs rounding, so a text
    // that just fills its box is not shrunk for it.
    if (lines.size() * lineHeightMm(font) > heightMm + 0.01)
        return false;
    const QFontMetricsF metrics(font.font, const_cast<QImage*>(&measureDevice()));
    for (const QString& line : lines)
        if (metrics.horizontalAdvance(line) / kPxPerMm > widthMm + 0.01)
            return false;
    return true;
}

// Holds references to the data and the format, so both must outlive it.
class BandScope : public ReportScope {
public:
    BandScope(const ReportData& data, const ReportFormat& format) : m_data(data), m_format(format) {}

    QVariant field(const QString& dataSet, const QString& field) const override
    {
        const ReportDataSet* set = m_data.find(dataSet);
        if (!set)
            throw Error(QStringLiteral("Το πρότυπο εκτύπωσης ζητά το άγνωστο σύνολο δεδομένων \"%1\".").arg(dataSet));
        // A data set that no section has stepped through yet is read at row 0. After its section
        // it stays at the last row, which is what a section footer sees.
        return set->value(m_rows.value(dataSet.toUpper(), 0), field);
    }

    QVariant variable(const QString& name) const override
    {
        // The data's own variables come first, so one named PAGE, PAGES or LINE hides the built-in
        // value.
        if (m_data.hasVariable(name))
            return m_data.variable(name);
        const QString key = name.toUpper();
        if (key == QLatin1String("PAGE"))
            return m_page;
        if (key == QLatin1String("PAGES"))
            return m_pages;
        if (key == QLatin1String("LINE"))
            return m_line;
        throw Error(QStringLiteral("Το πρότυπο εκτύπωσης ζητά την άγνωστη μεταβλητή \"%1\".").arg(name));
    }

    const ReportFormat& format() const override { return m_format; }

    void setRow(const QString& dataSet, int row)
    {
        m_rows.insert(dataSet.toUpper(), row);
        // The line number counts from 1 and is shared by all data sets: it follows whichever was
        // stepped last.
        m_line = row + 1;
    }
    void setPage(int page, int pages)
    {
        m_page = page;
        m_pages = pages;
    }

private:
    const ReportData& m_data;
    const ReportFormat& m_format;
    QHash<QString, int> m_rows;
    int m_page = 1;
    int m_pages = 0;
    int m_line = 0;
};

// Good for one run only: run() moves the report out and adds to the footer height without
// resetting it.
class Layouter {
public:
    Layouter(const ReportTemplate& t, const ReportData& data, const ReportFormat& format)
        : m_t(t), m_data(data), m_scope(data, format)
    {
    }

    PreparedReport run()
    {
        m_report.name = m_t.name;
        // Must be summed before the first newPage, which takes it off the room for the body.
        for (const ReportBand& b : m_t.pageFooters)
            m_footerHeight += b.height;
        newPage();
        for (const ReportSection& s : m_t.body) {
            if (s.dataSet.isEmpty())
                placeKept(s.band);
            else
                placeRows(s);
        }
        finishPages();
        return std::move(m_report);
    }

private:
    struct Rendered {
        double height = 0;
        bool visible = true;
        std::vector<PreparedItem> items; // at band coordinates
    };

    // An empty data set prints neither header nor footer. A row is rendered whole before its place
    // is chosen, because its height is known only after its texts have been broken into lines; it
    // is never split between pages.
    void placeRows(const ReportSection& s)
    {
        const ReportDataSet* set = m_data.find(s.dataSet);
        if (!set)
            throw Error(QStringLiteral("Το πρότυπο εκτύπωσης ζητά το άγνωστο σύνολο δεδομένων \"%1\".").arg(s.dataSet));
        const int rows = set->rowCount();
        for (int r = 0; r < rows; ++r) {
            // Must come before both renderings below, since the row and its header read their
            // fields through the scope.
            m_scope.setRow(s.dataSet, r);
            Rendered row = render(s.band, BandKind::DataRow);
            if (!row.visible)
                continue;
            // The header goes above the first row and again on every page the rows continue on.
            bool withHeader = s.header && r == 0;
            Rendered header = s.header ? render(*s.header) : Rendered{0, false, {}};
            if (!fits(row.height + (withHeader && header.visible ? header.height : 0))) {
                // The header's height was not counted for a row inside a page, so the new page
                // gets both without a second check; at the top of a page the row would be placed
                // anyway.
                newPage();
                withHeader = bool(s.header);
            }
            if (withHeader)
                place(std::move(header));
            place(std::move(row));
        }
        if (rows > 0 && s.footer)
            placeKept(*s.footer);
    }

    // A band at the top of the body always fits, even if it is taller than the page, since a new
    // page would give it no more room and leave an empty one behind. With a height of 297, a
    // bottom margin of 10 and footers of 15 the limit is 272: at 260 a band of 12 still fits and
    // one of 12.5 moves on. A roll has no limit, so it stays one page.
    bool fits(double height) const
    {
        return m_t.page.roll() || m_y + height <= m_bottomLimit + 1e-6 || m_y <= m_bodyTop + 1e-6;
    }

    void newPage()
    {
        PreparedPage page;
        page.size = QSizeF(m_t.page.width, m_t.page.height);
        m_report.pages.push_back(std::move(page));
        // The total is not known yet, so PAGES reads 0 until finishPages sets it.
        m_scope.setPage(int(m_report.pages.size()), 0);
        // Page headers are drawn once the page count is known; their room, with
        // what their texts grow to, is kept now.
        m_y = m_t.page.top;
        for (const ReportBand& b : m_t.pageHeaders) {
            // Only the height of this rendering is used; finishPages renders the header again for
            // its items.
            const Rendered r = render(b);
            if (r.visible)
                m_y += r.height;
        }
        m_bodyTop = m_y;
        m_bottomLimit = m_t.page.roll() ? std::numeric_limits<double>::max()
                                        : m_t.page.height - m_t.page.bottom - m_footerHeight;
    }

    // Kept whole: a band that does not fit moves to the next page with everything in it.
    void placeKept(const ReportBand& band)
    {
        Rendered r = render(band);
        if (!r.visible)
            return;
        if (!fits(r.height))
            newPage();
        place(std::move(r));
    }

    void place(Rendered r)
    {
        if (!r.visible)
            return;
        PreparedPage& page = m_report.pages.back();
        for (PreparedItem& i : r.items) {
            // From band coordinates to page coordinates: right by the left margin and down to the
            // current position.
            i.rect.translate(m_t.page.left, m_y);
            page.items.push_back(std::move(i));
        }
        m_y += r.height;
    }

    // A data row's wrapped texts always grow with their lines, and the row
    // with them, so that a long name never runs over the next row (templates
    // kept in a home from before they said "grow" print right too).
    enum class BandKind { Other, DataRow };

    // Measures and arranges a band without touching the page, so callers can weigh its height
    // before they place it. An object that is hidden, or that renderObject gives nothing for,
    // takes no part in the layout.
    Rendered render(const ReportBand& band, BandKind kind = BandKind::Other)
    {
        Rendered out;
        if (!band.visible.isEmpty() && !band.visible.isTrue(m_scope)) {
            out.visible = false;
            return out;
        }
        std::vector<const ReportObject*> drawn;
        for (const ReportObject& o : band.objects) {
            if (o.hidden || (!o.visible.isEmpty() && !o.visible.isTrue(m_scope)))
                continue;
            std::optional<PreparedItem> item = renderObject(o, kind == BandKind::DataRow && o.wrap);
            if (!item)
                continue;
            // The two lists must stay in step: index i in both is the same object, and the steps
            // below pair the template's rectangle with the grown one by it.
            drawn.push_back(&o);
            out.items.push_back(std::move(*item));
        }
        const std::vector<double> moved = MoveBelowGrownTexts(drawn, out.items);
        // The band takes what its texts grew to; what moved down keeps its room below.
        out.height = band.height;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const PreparedItem& item = out.items[i];
            if (item.kind != PreparedItem::Kind::Line)
                out.height = std::max(out.height, item.rect.bottom());
            // In a band 10 high, an object that ended at 8 and was moved to end at 16 makes the
            // band 16 + 2 = 18 high.
            if (moved[i] > 0)
                out.height = std::max(out.height, item.rect.bottom() + gapBelow(*drawn[i], band));
        }
        // Needs the final height, so it runs after the loop above. A frame ending at 9 in a band
        // of 10 keeps its gap of 1 and ends at 17 when the band grows to 18; it is never made
        // shorter.
        for (size_t i = 0; i < drawn.size(); ++i)
            if (drawn[i]->fitBand && drawn[i]->kind != ReportObject::Kind::Line) {
                QRectF& r = out.items[i].rect;
                r.setBottom(std::max(r.bottom(), out.height - gapBelow(*drawn[i], band)));
            }
        return out;
    }

    // The room a template leaves between an object and its band's bottom.
    static double gapBelow(const ReportObject& o, const ReportBand& band)
    {
        // An object that reaches past its band's bottom has no gap rather than a negative one.
        return std::max(0.0, band.height - o.rect.normalized().bottom());
    }

    // Gives nothing for a picture that cannot be had or a code without data, so these do not count
    // towards the band's height.
    std::optional<PreparedItem> renderObject(const ReportObject& o, bool growsWithText)
    {
        PreparedItem item;
        item.objectName = o.name;
        item.rect = o.rect;
        item.lineWidth = o.lineWidth;
        item.color = o.color;
        item.fill = o.fill;
        switch (o.kind) {
        case ReportObject::Kind::Line:
            item.kind = PreparedItem::Kind::Line;
            return item;
        case ReportObject::Kind::Rect:
            item.kind = PreparedItem::Kind::Rect;
            return item;
        case ReportObject::Kind::Image: {
            item.kind = PreparedItem::Kind::Image;
            // The picture held in the template wins; the file link is evaluated only when there is
            // none.
            item.image = o.picture;
            if (item.image.isNull()) {
                const QString file = o.fileLink.evaluate(m_scope).trimmed();
                if (!file.isEmpty())
                    item.image = QImage(file); // a missing picture leaves its place empty
            }
            if (item.image.isNull())
                return std::nullopt;
            return item;
        }
        case ReportObject::Kind::Qr:
            item.kind = PreparedItem::Kind::Qr;
            item.qr = QrMatrix::encode(o.data.evaluate(m_scope).trimmed());
            if (item.qr.isEmpty())
                return std::nullopt; // never an empty code
            return item;
        case ReportObject::Kind::Text:
            break;
        }
        item.kind = PreparedItem::Kind::Text;
        item.fontFamily = m_t.fontFamily;
        item.fontSize = o.fontSize > 0 ? o.fontSize : m_t.fontSize;
        item.bold = o.bold;
        item.italic = o.italic;
        item.align = o.align;
        item.padding = o.padding;
        item.frame = o.frame;
        const QString text = o.text.evaluate(m_scope);
        const double width = o.rect.width() - 2 * o.padding;
        DeviceFont font = ReportDeviceFont(item.fontFamily, item.fontSize, item.bold, item.italic, &measureDevice());
        item.lines = breakLines(text, font, width, o.wrap);
        // A text that may shrink takes smaller sizes, half a point at a time, until it
        // fits its box; at the smallest it breaks into lines and grows.
        const double smallest = o.shrinkTo > 0 ? std::min(o.shrinkTo, item.fontSize) : item.fontSize;
        while (item.fontSize > smallest && !fitsBox(item.lines, font, o.rect.height(), width)) {
            // From 9 points with a limit of 7.8 the sizes tried are 8.5, 8 and 7.8. The size falls
            // on each turn and stops exactly at the limit, so the loop ends.
            item.fontSize = std::max(smallest, item.fontSize - 0.5);
            font = ReportDeviceFont(item.fontFamily, item.fontSize, item.bold, item.italic, &measureDevice());
            // The lines must be broken again for each size. At the smallest the text wraps even if
            // the object does not ask for it.
            item.lines = breakLines(text, font, width, o.wrap || item.fontSize <= smallest);
        }
        if (o.grow || growsWithText || o.shrinkTo > 0) {
            // Three lines of 4 mm need 12.4 mm, so a box of 5 grows to 12.4. A box that is already
            // taller keeps its height.
            const double needed = item.lines.size() * lineHeightMm(font) + 0.4;
            if (needed > item.rect.height())
                item.rect.setHeight(needed);
        }
        return item;
    }

    void finishPages()
    {
        const ReportPageSetup& p = m_t.page;
        const int pages = int(m_report.pages.size());
        // A roll is cut to what was printed: body down to 180, footers of 12 and a margin of 5
        // give 197. This must precede the loop, which finds the footers' place from the page
        // height, here 197 - 5 - 12 = 180, right under the body.
        if (p.roll())
            m_report.pages.back().size.setHeight(m_y + m_footerHeight + p.bottom);
        for (int i = 0; i < pages; ++i) {
            PreparedPage& page = m_report.pages[size_t(i)];
            m_scope.setPage(i + 1, pages);
            std::vector<PreparedItem> items;
            // Returns the height used, 0 for a hidden band, so the next header or footer moves up
            // into its place.
            const auto draw = [&](const ReportBand& b, double at) -> double {
                Rendered r = render(b);
                if (!r.visible)
                    return 0;
                for (PreparedItem& it : r.items) {
                    it.rect.translate(p.left, at);
                    items.push_back(std::move(it));
                }
                return r.height;
            };
            double y = p.top;
            for (const ReportBand& b : m_t.pageHeaders)
                y += draw(b, y);
            double footerY = page.size.height() - p.bottom - m_footerHeight;
            for (const ReportBand& b : m_t.pageFooters)
                footerY += draw(b, footerY);
            // Headers and footers go ahead of the body's items in the page's list.
            page.items.insert(page.items.begin(), std::make_move_iterator(items.begin()),
                              std::make_move_iterator(items.end()));
        }
    }

    const ReportTemplate& m_t;
    const ReportData& m_data;
    BandScope m_scope;
    PreparedReport m_report;
    // Where the next band goes, in millimetres from the top of the page.
    double m_y = 0;
    // Where the body starts under the page headers; a position still here means that nothing with
    // a height has been placed on the page.
    double m_bodyTop = 0;
    double m_bottomLimit = 0;
    double m_footerHeight = 0;
};

} // namespace

// Measures on the same image as the layout, so the result agrees with the line heights used for
// growing boxes.
double ReportLineHeightMm(const QFont& font)
{
    return QFontMetricsF(font, const_cast<QImage*>(&measureDevice())).lineSpacing() / kPxPerMm;
}

// The arguments need to live only for the call. An unknown data set or variable raises qv::Error
// from here, and no partial report is returned.
PreparedReport PrepareReport(const ReportTemplate& layout, const ReportData& data, const ReportFormat& format)
{
    return Layouter(layout, data, format).run();
}

} // namespace qv
