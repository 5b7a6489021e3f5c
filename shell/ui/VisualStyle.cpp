/*
 * Turns a style name into the look of the whole application and remembers which one is in use. A
 * name is either the plain style, which takes a Qt style with its standard palette, or a row of
 * the theme table, which becomes a palette over Fusion. ApplyVisualStyle does the switching for
 * both the user's choice and the saved name, and records the result in activeName(), which
 * ActiveVisualStyle reads and the saving code writes out.
 */
#include "shell/ui/VisualStyle.h"

#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>

namespace qv {

namespace {

// A colour theme: the colours of windows, fields, text, buttons and the selection.
struct Theme {
    // Matched without regard to case, but reported and saved in this spelling.
    const char* name;
    const char* window;
    // Background of fields and tips; the alternate row colour is derived from it.
    const char* base;
    const char* text;
    const char* button;
    const char* highlight;
};

// Row order does not matter to the user, as VisualStyleNames sorts. A new row needs all six
// strings, with colours in a form QColor can parse.
const Theme Themes[] = {
    {"Amethyst Kamri", "#e9e4ef", "#ffffff", "#2b2233", "#dcd3e6", "#7b5aa6"},
    {"Calypso", "#3e4a59", "#2f3945", "#e6ebf0", "#4b5969", "#2f9fd8"},
    {"Calypso LE", "#4a5563", "#3a4450", "#eef1f4", "#566374", "#3aa6dc"},
    {"Calypso SE", "#36414e", "#28313b", "#e1e7ed", "#43505f", "#2895cf"},
    {"Calypso SLE", "#525e6c", "#434e5b", "#f1f4f7", "#5f6c7b", "#45aee0"},
    {"Carbon", "#2d2d2d", "#1f1f1f", "#e0e0e0", "#3a3a3a", "#5a8fd0"},
    {"Flat UI Light", "#ecf0f1", "#ffffff", "#2c3e50", "#dfe6e9", "#3498db"},
    {"Golden Graphite", "#3b3935", "#2c2a27", "#ece3cf", "#4a4641", "#c9a04a"},
    {"Iceberg Classico", "#e8eef4", "#ffffff", "#1c2a38", "#d6e1ec", "#4a7fb5"},
    {"Luna", "#ece9d8", "#ffffff", "#000000", "#e3dfc9", "#316ac5"},
    {"Obsidian", "#262a2e", "#1b1e21", "#d7dde2", "#33383d", "#4f8a8b"},
    {"Onyx Blue", "#2a3340", "#1e252f", "#dbe4ee", "#36414f", "#3c7dc4"},
    {"Puerto Rico", "#e3f1ee", "#ffffff", "#1f3b36", "#cfe7e1", "#3fa08c"},
    {"Sapphire Kamri", "#e2e8f3", "#ffffff", "#1d2942", "#d1dbec", "#2f5fa8"},
    {"Sky", "#e6f1fa", "#ffffff", "#12324d", "#d3e6f5", "#3d8fd1"},
    {"Smokey Quartz Kamri", "#e8e5e1", "#ffffff", "#302b27", "#dad5cf", "#8a7360"},
    {"Stellar", "#edeef2", "#ffffff", "#23252d", "#dfe1e8", "#5b63b7"},
    {"Tablet Dark", "#303236", "#25272a", "#e8e8e8", "#3d4044", "#0a84ff"},
    {"Tablet Light", "#f4f4f4", "#ffffff", "#1e1e1e", "#e8e8e8", "#0a84ff"},
    {"Wedgewood Light", "#e6ecf2", "#ffffff", "#26384a", "#d5dfe9", "#5a7fa8"},
    {"Zircon", "#eef2f4", "#ffffff", "#26323a", "#e0e7eb", "#3a8fb7"},
    {"Zircon SE", "#e4eaee", "#ffffff", "#202b33", "#d4dde3", "#2f80a8"},
};

// The pointer leads into the static table, so it stays valid and must not be deleted.
const Theme* findTheme(const QString& name)
{
    for (const Theme& t : Themes)
        if (name.compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

QPalette paletteOf(const Theme& t)
{
    const QColor window(QLatin1String(t.window));
    const QColor base(QLatin1String(t.base));
    const QColor text(QLatin1String(t.text));
    const QColor button(QLatin1String(t.button));
    const QColor highlight(QLatin1String(t.highlight));
    // Lightness runs from 0 to 255, halfway between the strongest and weakest channel. Calypso's
    // #3e4a59 gives about 75 and counts as dark; Iceberg Classico's #e8eef4 gives 238 and counts
    // as light. The flag decides which way the derived colours below are shifted.
    const bool dark = window.lightness() < 128;
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Factors are percentages: darker(104) divides the brightness by 1.04, so white rows alternate
    // with a grey of about 245.
    p.setColor(QPalette::AlternateBase, dark ? base.lighter(115) : base.darker(104));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, highlight);
    // Selected text is white up to a fairly bright highlight: Carbon's #5a8fd0 has lightness 149,
    // just under the limit.
    p.setColor(QPalette::HighlightedText, highlight.lightness() < 150 ? QColor(Qt::white) : QColor(Qt::black));
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, dark ? text.darker(160) : text.lighter(250));
    p.setColor(QPalette::Link, dark ? highlight.lighter(140) : highlight);
    // In a dark theme the text is light, so muting means darkening: Carbon's 224 grey drops to
    // about 124.
    const QColor muted = dark ? text.darker(180) : text.lighter(300);
    // The calls above set a role for every colour group, so the disabled shades must be set after
    // them or they would be overwritten.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

// Empty until a style of the program is applied, and again after falling back to one of Qt's own.
// Returned by reference so that callers can assign it.
QString& activeName()
{
    static QString name;
    return name;
}

} // namespace

QStringList VisualStyleNames()
{
    QStringList names{PlainVisualStyle};
    for (const Theme& t : Themes)
        names << QString::fromUtf8(t.name);
    names.removeDuplicates();
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool ApplyVisualStyle(const QString& name)
{
    if (name.compare(PlainVisualStyle, Qt::CaseInsensitive) == 0) {
        // The factory returns null where the platform lacks this style; Fusion then stands in,
        // though the name recorded below is still the plain one.
        QStyle* style = QStyleFactory::create(QStringLiteral("Windows"));
        if (!style)
            style = QStyleFactory::create(QStringLiteral("Fusion"));
        QApplication::setStyle(style);
        // Must follow setStyle, as it asks the new style for its palette; this also replaces the
        // colours of a theme applied earlier.
        QApplication::setPalette(QApplication::style()->standardPalette());
        activeName() = PlainVisualStyle;
        return true;
    }
    const Theme* theme = findTheme(name);
    // Leaves before anything is touched, so an unknown name keeps the current look.
    if (!theme)
        return false;
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(paletteOf(*theme));
    activeName() = QString::fromUtf8(theme->name);
    return true;
}

QString ActiveVisualStyle()
{
    return activeName().isEmpty() ? QApplication::style()->name() : activeName();
}

void ChooseVisualStyle(const QString& name)
{
    // An unknown name is ignored without an error, and nothing is saved.
    if (!ApplyVisualStyle(name))
        return;
    // Saves the table's spelling rather than the caller's, so "sky" is stored as "Sky". If saving
    // fails, the style stays applied for this run.
    if (!SaveSelectedTheme(ActiveVisualStyle()))
        throw Error(VisualStyleNotSaved);
}

QString NearestStyleName(const QString& savedName)
{
    // Nearest means equal apart from case; the key is returned as Qt spells it.
    for (const QString& key : QStyleFactory::keys())
        if (key.compare(savedName, Qt::CaseInsensitive) == 0)
            return key;
    return QStringLiteral("Fusion");
}

void ApplySavedStyle()
{
    const QString saved = LoadSelectedTheme();
    if (saved.isEmpty()) {
        // A failure to write is not reported here, unlike in ChooseVisualStyle.
        SaveSelectedTheme(ActiveVisualStyle());
        return;
    }
    if (ApplyVisualStyle(saved))
        return;
    QApplication::setStyle(NearestStyleName(saved));
    // Forgets any style applied before, so that ActiveVisualStyle reports the Qt style just set.
    activeName().clear();
}

} // namespace qv
