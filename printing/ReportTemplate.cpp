/*
 * Reads a template from XML and finds or changes its named objects. load() passes the file's bytes
 * to fromXml(), which parses them with pugixml and walks the children of the root; a Reader turns
 * each band element into a ReportBand and each element inside it into a ReportObject. Expressions
 * and field texts are parsed here but not evaluated. After loading, findObject() gives access to
 * an object in place, so that changes to it act on the template itself.
 */
#include "printing/ReportTemplate.h"

#include "shell/core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <pugixml.hpp>

namespace qv {

namespace {

// Holds the source name so that its errors can tell which template is at fault. An attribute that
// is left out takes the caller's fallback; a malformed number or colour raises an error.
class Reader {
public:
    explicit Reader(QString source) : m_source(std::move(source)) {}

    Error error(const QString& why) const
    {
        return Error(QStringLiteral("Το πρότυπο εκτύπωσης \"%1\" δεν διαβάζεται: %2").arg(m_source, why));
    }

    static QString text(const pugi::xml_attribute& a) { return QString::fromUtf8(a.value()); }

    double number(const pugi::xml_node& n, const char* name, double fallback) const
    {
        const pugi::xml_attribute a = n.attribute(name);
        if (!a)
            return fallback;
        bool ok = false;
        const double d = text(a).toDouble(&ok);
        if (!ok)
            throw error(QStringLiteral("η τιμή \"%1\" του %2 δεν είναι αριθμός").arg(text(a), QLatin1String(name)));
        return d;
    }

    static bool flag(const pugi::xml_node& n, const char* name, bool fallback)
    {
        const pugi::xml_attribute a = n.attribute(name);
        // pugixml looks at the first character only: 1, t, T, y or Y mean true and others false. A
        // misspelt value is therefore false and raises nothing, unlike in number().
        return a ? a.as_bool(fallback) : fallback;
    }

    ReportExpression expression(const pugi::xml_node& n, const char* name) const
    {
        // An attribute that is left out reads as an empty string, which gives the empty
        // expression.
        return ReportExpression::parse(text(n.attribute(name)));
    }

    QColor color(const pugi::xml_node& n, const char* name, QColor fallback) const
    {
        const pugi::xml_attribute a = n.attribute(name);
        if (!a)
            return fallback;
        // An empty attribute is an invalid colour and raises the error; to get no fill, the
        // attribute has to be left out.
        QColor c = QColor::fromString(text(a));
        if (!c.isValid())
            throw error(QStringLiteral("άγνωστο χρώμα \"%1\"").arg(text(a)));
        return c;
    }

    // Reads the attributes shared by the kinds first, then those of the kind named by the element.
    // A line returns early because it is given by two end points instead of a corner and a size.
    ReportObject object(const pugi::xml_node& n) const
    {
        ReportObject o;
        const std::string kind = n.name();
        o.name = text(n.attribute("name"));
        o.visible = expression(n, "visible");
        o.lineWidth = number(n, "width", 0.2);
        if (kind == "line") {
            o.kind = ReportObject::Kind::Line;
            // The points keep their order, so x1=50 and x2=10 give a width of -40. Normalizing
            // this rectangle would turn a rising diagonal into a falling one.
            o.rect = QRectF(QPointF(number(n, "x1", 0), number(n, "y1", 0)),
                            QPointF(number(n, "x2", 0), number(n, "y2", 0)));
            o.color = color(n, "color", Qt::black);
            return o;
        }
        o.rect = QRectF(number(n, "x", 0), number(n, "y", 0), number(n, "w", 0), number(n, "h", 0));
        if (kind == "text") {
            o.kind = ReportObject::Kind::Text;
            // child_value() answers the first text node only; text after a nested element is not
            // read.
            o.text = ReportText::parse(QString::fromUtf8(n.child_value()));
            o.fontSize = number(n, "size", 0);
            o.bold = flag(n, "bold", false);
            o.italic = flag(n, "italic", false);
            o.wrap = flag(n, "wrap", true);
            o.grow = flag(n, "grow", false);
            o.fitBand = flag(n, "fit", false);
            o.shrinkTo = number(n, "shrink", 0);
            o.frame = text(n.attribute("frame"));
            o.padding = number(n, "padding", 0.6);
            o.color = color(n, "color", Qt::black);
            o.fill = color(n, "fill", QColor());
            const QString h = text(n.attribute("align"));
            const QString v = text(n.attribute("valign"));
            // An unknown or absent word falls back to left and top without an error. "center" with
            // a valign of "bottom" becomes AlignHCenter | AlignBottom.
            Qt::Alignment a = h == QLatin1String("right")    ? Qt::AlignRight
                              : h == QLatin1String("center") ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
            a |= v == QLatin1String("bottom") ? Qt::AlignBottom : v == QLatin1String("center") ? Qt::AlignVCenter : Qt::AlignTop;
            o.align = a;
        } else if (kind == "rect") {
            o.kind = ReportObject::Kind::Rect;
            o.fitBand = flag(n, "fit", false);
            o.color = color(n, "color", Qt::black);
            o.fill = color(n, "fill", QColor());
        } else if (kind == "image") {
            o.kind = ReportObject::Kind::Image;
            o.fileLink = ReportText::parse(text(n.attribute("file")));
            // Trimmed so that an element holding only white space counts as having no picture.
            // Line breaks within the Base64 do no harm, as Qt's decoder skips characters outside
            // its alphabet; bad data shows when the picture is loaded.
            const QByteArray inline64 = QByteArray(n.child_value()).trimmed();
            if (!inline64.isEmpty() && !o.picture.loadFromData(QByteArray::fromBase64(inline64)))
                throw error(QStringLiteral("η εικόνα \"%1\" δεν διαβάζεται").arg(o.name));
        } else if (kind == "qr") {
            o.kind = ReportObject::Kind::Qr;
            o.data = ReportText::parse(text(n.attribute("data")));
        } else {
            throw error(QStringLiteral("άγνωστο αντικείμενο <%1>").arg(QString::fromUtf8(n.name())));
        }
        return o;
    }

    ReportBand band(const pugi::xml_node& n) const
    {
        ReportBand b;
        b.height = number(n, "height", 0);
        b.visible = expression(n, "visible");
        // Only elements become objects; other nodes are passed over. The objects keep the order of
        // the XML.
        for (const pugi::xml_node& child : n.children())
            if (child.type() == pugi::node_element)
                b.objects.push_back(object(child));
        return b;
    }

private:
    QString m_source;
};

} // namespace

// A single [ opens a field in a report text, so each one is doubled: "Box [3]" is parsed as "Box
// [[3]" and shows as typed.
void ReportObject::setLiteralText(const QString& value)
{
    QString escaped = value;
    escaped.replace(QLatin1Char('['), QLatin1String("[["));
    text = ReportText::parse(escaped);
}

// Data set Items and field Code become "[Items.Code]". A QR object takes it as its data, an object
// of another kind as its text.
void ReportObject::bindField(const QString& dataSet, const QString& field)
{
    const ReportText bound = ReportText::parse(QStringLiteral("[%1.%2]").arg(dataSet, field));
    if (kind == Kind::Qr)
        data = bound;
    else
        text = bound;
}

ReportTemplate ReportTemplate::fromXml(const QByteArray& xml, const QString& sourceName)
{
    Reader r(sourceName);
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(xml.constData(), size_t(xml.size()));
    if (!parsed)
        throw r.error(QString::fromUtf8(parsed.description()));
    const pugi::xml_node root = doc.child("report");
    if (!root)
        throw r.error(QStringLiteral("λείπει το στοιχείο <report>"));

    ReportTemplate t;
    t.name = QString::fromUtf8(root.attribute("name").value());
    if (const pugi::xml_attribute f = root.attribute("font"))
        t.fontFamily = QString::fromUtf8(f.value());
    t.fontSize = r.number(root, "size", 8);
    // Without a <page> the defaults of ReportPageSetup stay. A roll has to say height="0", since a
    // height left out means 297.
    if (const pugi::xml_node p = root.child("page")) {
        t.page.width = r.number(p, "width", 210);
        t.page.height = r.number(p, "height", 297);
        t.page.left = r.number(p, "left", 10);
        t.page.top = r.number(p, "top", 10);
        t.page.right = r.number(p, "right", 10);
        t.page.bottom = r.number(p, "bottom", 10);
    }
    for (const pugi::xml_node& n : root.children()) {
        const std::string kind = n.name();
        // <page> was read above, so its place among the other elements does not matter.
        if (n.type() != pugi::node_element || kind == "page")
            continue;
        if (kind == "pageHeader") {
            t.pageHeaders.push_back(r.band(n));
        } else if (kind == "pageFooter") {
            t.pageFooters.push_back(r.band(n));
        } else if (kind == "band") {
            // The empty data set name marks a band printed once. Bands and data sections share one
            // list, which keeps their order in the XML.
            t.body.push_back({QString(), r.band(n), std::nullopt, std::nullopt});
        } else if (kind == "data") {
            ReportSection s;
            s.dataSet = QString::fromUtf8(n.attribute("dataset").value());
            // An empty name has to be refused here, since the section would otherwise pass for a
            // band printed once.
            if (s.dataSet.isEmpty())
                throw r.error(QStringLiteral("<data> χωρίς dataset"));
            const pugi::xml_node row = n.child("row");
            if (!row)
                throw r.error(QStringLiteral("<data> χωρίς <row>"));
            // The first <row>, <header> and <footer> are taken, in whatever order they stand;
            // other children of <data> are ignored.
            s.band = r.band(row);
            if (const pugi::xml_node h = n.child("header"))
                s.header = r.band(h);
            if (const pugi::xml_node f = n.child("footer"))
                s.footer = r.band(f);
            t.body.push_back(std::move(s));
        } else {
            throw r.error(QStringLiteral("άγνωστο στοιχείο <%1>").arg(QString::fromUtf8(n.name())));
        }
    }
    return t;
}

ReportTemplate ReportTemplate::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Δεν βρέθηκε το πρότυπο εκτύπωσης \"%1\".").arg(QDir::toNativeSeparators(path)));
    // Errors in the content name the file without its folder, while a file that cannot be opened
    // is named with its path.
    return fromXml(f.readAll(), QFileInfo(path).fileName());
}

namespace {
// Serves both findObject() versions, T being const for a const template. With duplicate names the
// first match wins: page headers, then each section's row band, header and footer, then page
// footers. The pointer leads into the template's vectors, so adding or removing bands or objects
// may invalidate it.
template <typename T, typename Template>
T* findIn(Template& t, const QString& name)
{
    const auto search = [&](auto& band) -> T* {
        // Objects without a name are passed over, so that searching for an empty name finds
        // nothing.
        for (auto& o : band.objects)
            if (!o.name.isEmpty() && o.name.compare(name, Qt::CaseInsensitive) == 0)
                return &o;
        return nullptr;
    };
    for (auto& b : t.pageHeaders)
        if (T* o = search(b))
            return o;
    for (auto& s : t.body) {
        if (T* o = search(s.band))
            return o;
        if (s.header)
            if (T* o = search(*s.header))
                return o;
        if (s.footer)
            if (T* o = search(*s.footer))
                return o;
    }
    for (auto& b : t.pageFooters)
        if (T* o = search(b))
            return o;
    return nullptr;
}
} // namespace

ReportObject* ReportTemplate::findObject(const QString& name)
{
    return findIn<ReportObject>(*this, name);
}

const ReportObject* ReportTemplate::findObject(const QString& name) const
{
    return findIn<const ReportObject>(*this, name);
}

} // namespace qv
