#include "shell/ui/LineToCopyBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStyle>
#include <utility>

namespace qv {

namespace {

// Room left on each side of the box on its screen.
constexpr int ScreenMargin = 24;
// What a line edit adds to its text's width: its frame and margins, as its
// size hint (17 'x') tells them.
int FieldAroundText(const QLineEdit* field)
{
    return field->sizeHint().width() - 17 * field->fontMetrics().horizontalAdvance(QLatin1Char('x'));
}

// The picture a message box of that kind shows.
QPixmap IconPicture(QMessageBox::Icon icon, const QWidget* box)
{
    QStyle::StandardPixmap picture = QStyle::SP_MessageBoxInformation;
    switch (icon) {
    case QMessageBox::Warning: picture = QStyle::SP_MessageBoxWarning; break;
    case QMessageBox::Critical: picture = QStyle::SP_MessageBoxCritical; break;
    case QMessageBox::Question: picture = QStyle::SP_MessageBoxQuestion; break;
    case QMessageBox::Information: break;
    case QMessageBox::NoIcon: return {};
    }
    const int size = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
    return box->style()->standardIcon(picture, nullptr, box).pixmap(size, size);
}

} // namespace

TLineToCopyBox::TLineToCopyBox(QMessageBox::Icon icon, const QString& text, const QString& line, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("LineToCopyBox"));
    setWindowTitle(QApplication::applicationDisplayName());
    setModal(true);

    auto* iconLabel = new QLabel(this);
    iconLabel->setObjectName(QStringLiteral("lbIcon"));
    iconLabel->setPixmap(IconPicture(icon, this));

    m_message = new QLabel(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")), this);
    m_message->setObjectName(QStringLiteral("lbMessage"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    m_line = new QLineEdit(line, this);
    m_line->setObjectName(QStringLiteral("edLine"));
    m_line->setReadOnly(true);
    m_line->setCursorPosition(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QGridLayout(this);
    layout->addWidget(iconLabel, 0, 0, 2, 1, Qt::AlignTop);
    layout->addWidget(m_message, 0, 1);
    layout->addWidget(m_line, 1, 1);
    layout->addWidget(buttons, 2, 0, 1, 2);
    layout->setColumnStretch(1, 1);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    m_line->setFocus();
    m_line->selectAll();
}

void TLineToCopyBox::showEvent(QShowEvent* event)
{
    // Put on the screen the user works on first, by the dialog's own rule.
    QDialog::showEvent(event);
    if (!std::exchange(m_fitted, true))
        fitToScreen();
}

void TLineToCopyBox::fitToScreen()
{
    // Where the box was put to open: its window may not have followed there yet.
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const int besides = layout()->sizeHint().width() - m_line->sizeHint().width();
    const int room = area.width() - 2 * ScreenMargin - besides;
    // A character more, for the cursor after the line's end.
    const QFontMetrics metrics = m_line->fontMetrics();
    const int wanted = metrics.horizontalAdvance(m_line->text()) + metrics.averageCharWidth() + FieldAroundText(m_line);
    m_line->setMinimumWidth(qMax(m_line->sizeHint().width(), qMin(wanted, room)));
    layout()->activate();
    adjustSize();
    QRect place(QPoint(), frameGeometry().size());
    place.moveCenter(area.center());
    move(place.topLeft());
}

} // namespace qv
