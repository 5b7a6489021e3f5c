/*
 * Builds the small settings dialogs and turns their clicks into calls on the classes that do the
 * work. SeriesCounterReset and CustomPrintForms are made afresh for each call and hold only
 * references, so no state is carried from one click to the next outside the widgets. An expected
 * refusal is shown as a warning, and the other exceptions caught here go through showFailure as
 * errors. SetUpStyleChoice stands apart from the dialogs, so any window with a drop-down can offer
 * the same style list.
 */
#include "settings/ui/SmallSettingsWindows.h"

#include "masterdata/MasterEdit.h"
#include "settings/PrintForms.h"
#include "settings/SeriesCounters.h"
#include "shell/core/Errors.h"
#include "shell/core/IniFiles.h"
#include "shell/core/UserPrompt.h"
#include "shell/ui/ExternalLinks.h"
#include "shell/ui/VisualStyle.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qv {

namespace {

void showFailure(const std::exception& e) { UserPrompt::current().error(errorText(e)); }

// The picture of the about box, drawn: the program's name on its colours.
QPixmap ProgramPicture()
{
    QPixmap picture(360, 110);
    // A new pixmap has undefined contents; without this fill the corners outside the rounded
    // rectangle would show them.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 360, 110);
    fill.setColorAt(0, QColor(0x1f, 0x4e, 0x79));
    fill.setColorAt(1, QColor(0x4a, 0x7f, 0xb5));
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(picture.rect(), 14, 14);
    p.setPen(Qt::white);
    QFont font(QStringLiteral("Tahoma"), 26, QFont::Bold);
    p.setFont(font);
    p.drawText(picture.rect(), Qt::AlignCenter, QStringLiteral("Κορβαντέλα"));
    return picture;
}

QLabel* linkLabel(const char* name, const QString& url, const QString& text, QWidget* parent)
{
    // Both texts are escaped, so an ampersand in an address cannot break the markup. The
    // two-argument arg fills both places in one pass, so a %2 inside the address would stay as it
    // is.
    auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped()), parent);
    label->setObjectName(QLatin1String(name));
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // With this on, QLabel would open the link itself and linkActivated would not be emitted, so
    // OpenExternalLink would be passed by.
    label->setOpenExternalLinks(false);
    QObject::connect(label, &QLabel::linkActivated, label, [](const QString& link) { OpenExternalLink(QUrl(link)); });
    return label;
}

} // namespace

void SetUpStyleChoice(QComboBox* box)
{
    box->setObjectName(QStringLiteral("cbStyles"));
    box->setFocusPolicy(Qt::StrongFocus);
    box->addItems(VisualStyleNames());
    // MatchFixedString compares whole texts without regard to case. When neither the saved theme
    // nor the active style is in the list, the index stays -1 and the box shows no choice.
    int current = box->findText(LoadSelectedTheme(), Qt::MatchFixedString);
    if (current < 0)
        current = box->findText(ActiveVisualStyle(), Qt::MatchFixedString);
    box->setCurrentIndex(current);
    // The signal activated comes from the user's choice only, so setting the current index above
    // does not apply or save a style.
    QObject::connect(box, &QComboBox::activated, box, [box](int index) {
        try {
            ChooseVisualStyle(box->itemText(index));
        } catch (const std::exception& e) {
            // Caught here because Qt does not support exceptions that leave a slot.
            showFailure(e);
        }
    });
}

TfrSetStyle::TfrSetStyle(QWidget* parent) : TfrBaseSearchForm(parent), m_styles(new QComboBox(this))
{
    setObjectName(QStringLiteral("frSetStyle"));
    setWindowTitle(QStringLiteral("Επιλογή Θέματος Εφαρμογής"));
    SetUpStyleChoice(m_styles);
    auto* form = new QFormLayout(this);
    auto* caption = new QLabel(QStringLiteral("Επιλογή Θέματος:"), this);
    caption->setBuddy(m_styles);
    form->addRow(caption, m_styles);
    resize(360, 90);
}

TFrmZeroSeriesYear::TFrmZeroSeriesYear(Database& db, TDmMain& dm, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_dm(dm), m_reset(new QPushButton(QStringLiteral("Μηδενισμός Σειρών"), this))
{
    setObjectName(QStringLiteral("FrmZeroSeriesYear"));
    setWindowTitle(QStringLiteral("Μηδενισμός Σειρών "));
    m_reset->setObjectName(QStringLiteral("btnZeroSeries"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(m_reset, 0, Qt::AlignCenter);
    layout->addStretch();
    connect(m_reset, &QPushButton::clicked, this, &TFrmZeroSeriesYear::ResetClick);
    // The check runs in the constructor, so the warning appears before the window does, and the
    // window then opens with its button disabled.
    const bool refused = SeriesCounterReset(m_db, m_dm).refused();
    if (refused)
        UserPrompt::current().warn(SeriesCounterReset::DocumentsPresent);
    m_reset->setEnabled(!refused);
}

void TFrmZeroSeriesYear::ResetClick()
{
    try {
        // A document may have been issued since the window opened, so the answer of reset counts
        // here and not the check made in the constructor. A false answer also disables the button.
        if (SeriesCounterReset(m_db, m_dm).reset()) {
            UserPrompt::current().inform(SeriesCounterReset::Done);
        } else {
            m_reset->setEnabled(false);
            UserPrompt::current().warn(SeriesCounterReset::DocumentsPresent);
        }
    } catch (const std::exception& e) {
        showFailure(e);
    }
}

TfrAddCustomForm::TfrAddCustomForm(Database& db, QWidget* parent)
    : TfrBaseSearchForm(parent), m_db(db), m_label(new QLineEdit(this)), m_name(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frAddCustomForm"));
    setWindowTitle(QStringLiteral("Εισαγωγή Φόρμας Εκτύπωσης"));
    m_label->setObjectName(QStringLiteral("edSrName"));
    // Only the label is limited while typing. A name of 15 characters can be entered and is
    // refused by Register, which explains the limit of 14.
    m_label->setMaxLength(100);
    m_name->setObjectName(QStringLiteral("edSrFileName"));
    auto* insert = new QPushButton(QStringLiteral("Εισαγωγή"), this);
    insert->setObjectName(QStringLiteral("btnInsert"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Λεκτικό:"), m_label);
    form->addRow(QStringLiteral("Όνομα φόρμας:"), m_name);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(insert, 0, Qt::AlignRight);
    connect(insert, &QPushButton::clicked, this, &TfrAddCustomForm::InsertClick);
    resize(380, 130);
}

void TfrAddCustomForm::InsertClick()
{
    try {
        CustomPrintForms(m_db).Register(m_label->text(), m_name->text());
    } catch (const FieldError& e) {
        (e.field() == QLatin1String("SrName") ? m_label : m_name)->setFocus();
        // The focus was moved first, so the user is back in the refused field once the warning is
        // closed. What was typed stays for correction.
        UserPrompt::current().warn(e.message());
        return;
    } catch (const std::exception& e) {
        showFailure(e);
        return;
    }
    // Reached only after a successful insert; both fields are emptied so that the next form can be
    // entered in the same window.
    UserPrompt::current().inform(CustomPrintForms::Inserted);
    m_label->clear();
    m_name->clear();
    m_label->setFocus();
}

TfrAbout::TfrAbout(const QString& version, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frAbout"));
    setWindowTitle(QStringLiteral("Σχετικά με την Κορβαντέλα"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("imgProgram"));
    picture->setPixmap(ProgramPicture());
    picture->setAlignment(Qt::AlignCenter);
    auto* versionText = new QLabel(QStringLiteral("Έκδοση ") + version, this);
    versionText->setObjectName(QStringLiteral("lblVersion"));
    auto* ok = new QPushButton(QStringLiteral("ΟΚ"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(versionText, 0, Qt::AlignCenter);
    layout->addWidget(linkLabel("LinkLabel1", WebPage, QStringLiteral("www.orvelik.gr"), this), 0, Qt::AlignCenter);
    layout->addWidget(linkLabel("LinkLabel2", EMail, QStringLiteral("info@orvelik.gr"), this), 0, Qt::AlignCenter);
    layout->addWidget(linkLabel("LinkLabel3", SupportPage, QStringLiteral("Υποστήριξη"), this), 0, Qt::AlignCenter);
    layout->addWidget(ok, 0, Qt::AlignCenter);
}

} // namespace qv
