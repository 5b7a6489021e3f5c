#include "shell/ui/LongTexts.h"

#include "shell/ui/FilledBox.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <climits>

namespace qv {

namespace {

// The longest line, in characters, a tip shows unwrapped.
constexpr qsizetype ReadableLine = 120;

// Follows the grid's rows and the column's width; one per grid and column.
class ColumnTextWrapper : public QObject {
public:
    ColumnTextWrapper(QTableView* grid, int column) : QObject(grid), m_grid(grid), m_column(column)
    {
        grid->setWordWrap(true);
        if (QAbstractItemModel* model = grid->model()) {
            connect(model, &QAbstractItemModel::modelReset, this, &ColumnTextWrapper::later);
            connect(model, &QAbstractItemModel::rowsInserted, this, &ColumnTextWrapper::later);
            connect(model, &QAbstractItemModel::layoutChanged, this, &ColumnTextWrapper::later);
            // A change of values: the rows it touched alone (a send run tells its rows one by one).
            connect(model, &QAbstractItemModel::dataChanged, this,
                    [this](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                        if (m_pending || topLeft.column() > m_column || bottomRight.column() < m_column)
                            return;
                        for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                            fitRow(row);
                    });
        }
        connect(grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section) {
            if (section == m_column)
                later();
        });
        later();
    }

private:
    // Once the events at hand are handled: the columns fitted to the rows
    // just read (their fitting waits for the same moment, and was asked first).
    void later()
    {
        if (m_pending)
            return;
        m_pending = true;
        QTimer::singleShot(0, this, [this] {
            m_pending = false;
            fit();
        });
    }

    void fit()
    {
        const QAbstractItemModel* model = m_grid->model();
        if (!model)
            return;
        for (int row = 0; row < model->rowCount(); ++row)
            fitRow(row);
    }

    void fitRow(int row)
    {
        QHeaderView* rows = m_grid->verticalHeader();
        if (m_grid->model()->index(row, m_column).data().toString().isEmpty()) {
            if (rows->sectionSize(row) != rows->defaultSectionSize())
                rows->resizeSection(row, rows->defaultSectionSize());
        } else {
            m_grid->resizeRowToContents(row);
        }
    }

    QTableView* m_grid;
    int m_column;
    bool m_pending = false;
};

} // namespace

void WrapColumnTexts(QTableView* grid, int column) { new ColumnTextWrapper(grid, column); }

QString WrappingTip(const QString& text)
{
    const QString whole = text.trimmed();
    if (whole.isEmpty())
        return {};
    // Rich text wraps; the text is escaped, so nothing in it is read as
    // markup, and its spaces and line breaks are kept as they are. Lines of
    // a readable length (a name) stay whole: a tip's label narrows what may
    // wrap down to a few words a line.
    QString lines = whole.toHtmlEscaped();
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    qsizetype longest = 0;
    for (const QStringView line : QStringView(whole).split(QLatin1Char('\n')))
        longest = std::max(longest, line.size());
    const QString wrap = longest <= ReadableLine ? QStringLiteral("pre") : QStringLiteral("pre-wrap");
    return QStringLiteral("<qt><p style=\"white-space:") + wrap + QStringLiteral("\">") + lines + QStringLiteral("</p></qt>");
}

namespace {

const char* const TipName = "qvWholeTextTip";

// QLineEdit keeps this margin on each side of its text inside its contents.
constexpr int LineEditTextMargin = 2;

int TextRoom(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit)
                               .marginsRemoved(edit->textMargins());
    return contents.width() - 2 * LineEditTextMargin;
}

int TextRoom(const QComboBox* box)
{
    if (const QLineEdit* edit = box->lineEdit())
        return TextRoom(edit);
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.rect = box->rect();
    option.editable = false;
    option.frame = box->hasFrame();
    // The label is drawn a pixel in from each side of the field.
    return box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box).width() - 2;
}

QString ShownText(const QWidget* box)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(box))
        return edit->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(box))
        return combo->currentText();
    return {};
}

// Keeps the tooltip of one box: the whole text when it is cut, above the
// hint; a text box focused by Tab keeps showing its start.
class WholeTextTip : public QObject {
public:
    explicit WholeTextTip(QWidget* box) : QObject(box), m_box(box), m_hint(box->toolTip())
    {
        setObjectName(QLatin1String(TipName));
        box->installEventFilter(this);
        if (auto* edit = qobject_cast<QLineEdit*>(box))
            connect(edit, &QLineEdit::textChanged, this, &WholeTextTip::follow);
        else if (auto* combo = qobject_cast<QComboBox*>(box))
            connect(combo, &QComboBox::currentTextChanged, this, &WholeTextTip::follow);
        follow();
    }

    void follow()
    {
        const QString tip = IsTextCut(m_box) ? (m_hint.isEmpty() ? ShownText(m_box) : ShownText(m_box) + QLatin1Char('\n') + m_hint)
                                             : m_hint;
        if (m_box->toolTip() != tip)
            m_box->setToolTip(tip);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            follow();
            break;
        case QEvent::FocusIn:
            if (auto* edit = qobject_cast<QLineEdit*>(m_box)) {
                // After the box has handled it (and selected its text).
                QMetaObject::invokeMethod(edit, [edit = QPointer<QLineEdit>(edit)] {
                    if (edit)
                        SelectFromStart(edit);
                }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_box;
    QString m_hint;
};

// Answers the grid's tip requests: the whole text of a cell it cuts, above
// the tip the model gives the cell (a hint, a refusal's reasons); a cell
// shown whole keeps the model's tip alone, which the view shows.
class CellTextTip : public QObject {
public:
    explicit CellTextTip(QAbstractItemView* grid) : QObject(grid), m_grid(grid)
    {
        setObjectName(QLatin1String(TipName));
        grid->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip)
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = m_grid->indexAt(help->pos());
        if (!index.isValid() || !IsCellTextCut(m_grid, index))
            return false;
        QString whole = index.data(Qt::DisplayRole).toString();
        if (const QString own = index.data(Qt::ToolTipRole).toString(); !own.isEmpty())
            whole += QLatin1Char('\n') + (Qt::mightBeRichText(own) ? QTextDocumentFragment::fromHtml(own).toPlainText() : own);
        QToolTip::showText(help->globalPos(), WrappingTip(whole), m_grid->viewport(), m_grid->visualRect(index));
        return true;
    }

private:
    QAbstractItemView* m_grid;
};

// Answers the tip requests of a grid's titles: a title its column cuts (where
// the room is too short for every title whole) reads whole in its tip.
class TitleTextTip : public QObject {
public:
    explicit TitleTextTip(QHeaderView* titles) : QObject(titles), m_titles(titles)
    {
        titles->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !m_titles->model())
            return false;
        const auto* help = static_cast<QHelpEvent*>(event);
        const int section = m_titles->logicalIndexAt(help->pos());
        if (section < 0 || m_titles->sectionSize(section) >= m_titles->sectionSizeHint(section))
            return false;
        const QString title = m_titles->model()->headerData(section, m_titles->orientation()).toString();
        if (title.isEmpty())
            return false;
        QToolTip::showText(help->globalPos(), WrappingTip(title), m_titles->viewport());
        return true;
    }

private:
    QHeaderView* m_titles;
};

} // namespace

bool IsTextCut(const QWidget* box)
{
    const QString text = ShownText(box);
    if (text.isEmpty())
        return false;
    int room = 0;
    if (const auto* edit = qobject_cast<const QLineEdit*>(box)) {
        // A masked box (a password) shows no text to read whole: its tip never holds it.
        if (edit->echoMode() != QLineEdit::Normal)
            return false;
        room = TextRoom(edit);
    }
    else if (const auto* combo = qobject_cast<const QComboBox*>(box))
        room = TextRoom(combo);
    else
        return false;
    return box->fontMetrics().horizontalAdvance(text) > room;
}

bool IsCellTextCut(const QAbstractItemView* grid, const QModelIndex& index)
{
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty())
        return false;
    const QRect cell = grid->visualRect(index);
    // The style draws the text inside these margins, beside a check mark or an icon.
    const int margin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    int room = cell.width() - 2 * margin;
    if (index.data(Qt::CheckStateRole).isValid())
        room -= grid->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, grid) + 2 * margin;
    if (index.data(Qt::DecorationRole).isValid())
        room -= grid->iconSize().isValid() ? grid->iconSize().width() + 2 * margin
                                           : grid->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, grid) + 2 * margin;
    const QVariant font = index.data(Qt::FontRole);
    const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid->font());
    const auto* table = qobject_cast<const QTableView*>(grid);
    const int wrap = table && table->wordWrap() ? int(Qt::TextWordWrap) : 0;
    const QRect needed = metrics.boundingRect(QRect(0, 0, std::max(room, 1), INT_MAX / 2), int(Qt::AlignLeft | Qt::AlignTop) | wrap, text);
    return needed.width() > room || needed.height() > cell.height();
}

void KeepWholeTextInTip(QWidget* widget)
{
    if (!widget || widget->findChild<QObject*>(QLatin1String(TipName), Qt::FindDirectChildrenOnly))
        return;
    if (auto* grid = qobject_cast<QAbstractItemView*>(widget)) {
        new CellTextTip(grid);
        if (auto* table = qobject_cast<QTableView*>(grid))
            new TitleTextTip(table->horizontalHeader());
    } else
        new WholeTextTip(widget);
}

} // namespace qv
