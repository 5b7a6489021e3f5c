/*
 * Describes the editor's customer and material searches as data: a spec gives the list's columns,
 * key and order, and a filter turns the typed texts into conditions with bound values. Typed text
 * goes through one pattern builder that escapes LIKE's own wildcards, and the conditions name the
 * same escape character, so the two must change together. The customer search widens with each
 * text given, while the material search narrows with each word. The material conditions use the
 * alias m, which its spec's FROM clause defines.
 */
#include "documents/editor/InvoiceSearches.h"

#include "shell/db/Database.h"

namespace qv {

namespace {

// expression LIKE pattern, Greek case ignored, "\" the escape.
QString LikeCondition(const Database& db, const QString& expression)
{
    // The backslash must stay the one TypedLikePattern writes. Callers bind one pattern for each
    // condition built here.
    return db.dialect().likeInsensitive(expression) + QStringLiteral(" ESCAPE '\\'");
}

} // namespace

// Works character by character: a typed 10%* becomes 10\%%, where the first percent sign is
// literal and the last matches the rest. The backslash is escaped too, or a typed one would change
// the meaning of the character after it.
QString TypedLikePattern(const QString& typed)
{
    QString pattern;
    for (QChar c : typed) {
        if (c == QLatin1Char('*')) {
            pattern += QLatin1Char('%');
            continue;
        }
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

QString NamePattern(const QString& typed)
{
    // A part of a name finds the names that hold it; "*" still says where
    // the rest may stand. Not whole names: a Greek user types part of a name
    // and expects to find it, and the names come from the tax registry in
    // capitals, unaccented, with the legal form after them, so hardly anyone
    // types one whole as it is stored; a search of whole names would call
    // most customers missing and offer to add them again.
    const QString pattern = TypedLikePattern(typed);
    // The star is looked for in the typed text, since the pattern no longer holds it. So "pap"
    // gives %pap% and matches anywhere, while "pap*" gives pap% and matches only at the start.
    return typed.contains(QLatin1Char('*')) ? pattern : QLatin1Char('%') + pattern + QLatin1Char('%');
}

ListSpec InvCustSearchSpec()
{
    ListSpec spec;
    spec.from = QStringLiteral("CUSTOMERS");
    spec.columns = {
        ListColumn(QStringLiteral("CustName"), QStringLiteral("Επωνυμία")),
        ListColumn(QStringLiteral("VatNum"), QStringLiteral("ΑΦΜ")),
        ListColumn(QStringLiteral("Address"), QStringLiteral("Διεύθυνση")),
        ListColumn(QStringLiteral("City"), QStringLiteral("Πόλη")),
        ListColumn(QStringLiteral("Phone"), QStringLiteral("Τηλέφωνο")),
        ListColumn(QStringLiteral("CustId"), QString(), ListColumn::Kind::Integer).from(QStringLiteral("CustID")).hidden(),
        ListColumn(QStringLiteral("CustAmka"), QString()).hidden(),
    };
    // Keys go by the list's column name, CustId, not by the CustID it is read from.
    spec.keyFields = {QStringLiteral("CustId")};
    spec.nameField = QStringLiteral("CustName");
    spec.defaultOrder = QStringLiteral("CustName");
    return spec;
}

SqlFilter InvCustSearchFilter(const Database& db, const TInvCustSearch& search)
{
    SqlFilter any;
    if (!search.vatNum.isEmpty()) {
        const QString pattern = TypedLikePattern(search.vatNum);
        // One text is tried on three columns, each with its own bound value. Unlike the name
        // field, a name typed here must match whole unless it holds a star: "pap" stays pap, not
        // %pap%.
        for (const char* column : {"VatNum", "CustAmka", "CustName"})
            any.add(LikeCondition(db, QLatin1String(column)), {pattern});
    }
    if (!search.name.isEmpty())
        any.add(LikeCondition(db, QStringLiteral("CustName")), {NamePattern(search.name)});
    if (!search.code.isEmpty())
        any.add(LikeCondition(db, QStringLiteral("CustCode")), {TypedLikePattern(search.code)});
    SqlFilter filter;
    // The alternatives enter the result as one OR group, so a customer that fits one of the typed
    // texts is listed.
    filter.add(any, QStringLiteral(" OR "));
    return filter;
}

ListSpec InvMtrlSearchSpec(const Database& db)
{
    ListSpec spec;
    // The inner join leaves out a material whose unit is not in MTRUNITS.
    spec.from = QStringLiteral("MTRLS m INNER JOIN MTRUNITS mu ON m.MtrunitID = mu.MtrunitID");
    spec.columns = {
        ListColumn(QStringLiteral("MtrlCode"), QStringLiteral("Κωδ. είδους")).from(QStringLiteral("m.MtrlCode")),
        ListColumn(QStringLiteral("MtrlDesc"), QStringLiteral("Περιγραφή")).from(QStringLiteral("m.MtrlDesc")),
        ListColumn(QStringLiteral("MtrlDesc2"), QStringLiteral("Ξενόγλ.Περιγραφή")).from(QStringLiteral("m.MtrlDesc2")),
        ListColumn(QStringLiteral("KindText"), QStringLiteral("Τύπος"))
            .from(QStringLiteral("CASE m.Kind WHEN 1 THEN 'Εμπόρευμα' ELSE 'Υπηρεσία' END")),
        ListColumn(QStringLiteral("MtrunitShortcut"), QStringLiteral("Μ.Μ.")).from(QStringLiteral("mu.Shortcut")),
        ListColumn(QStringLiteral("Price"), QStringLiteral("Τιμή Χονδρικής"), ListColumn::Kind::Number)
            .from(QStringLiteral("m.Price"))
            .withDecimals(2),
        ListColumn(QStringLiteral("PriceRet"), QStringLiteral("Τιμή Λιανικής"), ListColumn::Kind::Number)
            .from(QStringLiteral("m.PriceRet"))
            .withDecimals(2),
        ListColumn(QStringLiteral("VatP"), QStringLiteral("ΦΠΑ %"), ListColumn::Kind::Number)
            .from(QStringLiteral("VatPercent(m.VatCat, %1, 0)").arg(db.dialect().currentTimestamp())),
        ListColumn(QStringLiteral("MtrlID"), QString(), ListColumn::Kind::Integer)
            .from(QStringLiteral("m.MtrlID"))
            .hidden(),
    };
    spec.keyFields = {QStringLiteral("MtrlID")};
    spec.nameField = QStringLiteral("MtrlDesc");
    spec.defaultOrder = QStringLiteral("MtrlCode");
    return spec;
}

SqlFilter InvMtrlSearchFilter(const Database& db, const QString& text, int kind, bool withInactive)
{
    SqlFilter filter;
    // Stars go before the split, because every word is wrapped in wildcards below. "bolt* 5" gives
    // the words bolt and 5, and a lone star counts as no text.
    const QStringList words = QString(text).remove(QLatin1Char('*')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (!words.isEmpty() && !withInactive)
        filter.add(QStringLiteral("m.IsActive = 1"));
    for (const QString& word : words) {
        const QString pattern = QLatin1Char('%') + TypedLikePattern(word) + QLatin1Char('%');
        // The parentheses keep the OR inside one word's condition, so each word may be found in
        // either description. The pattern is bound twice, once for each placeholder.
        filter.add(QStringLiteral("(%1 OR %2)")
                       .arg(LikeCondition(db, QStringLiteral("m.MtrlDesc")), LikeCondition(db, QStringLiteral("m.MtrlDesc2"))),
                   {pattern, pattern});
    }
    // Without text the active condition is added here whatever withInactive says: kind 1 gives
    // m.Kind = 1 and m.IsActive = 1. With text it was already decided above. A kind of 3 or more
    // and no text adds no condition at all.
    if (kind < 3) {
        filter.add(QStringLiteral("m.Kind = ?"), {kind});
        if (words.isEmpty())
            filter.add(QStringLiteral("m.IsActive = 1"));
    }
    return filter;
}

} // namespace qv
