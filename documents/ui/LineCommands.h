#pragma once

#include <QDialog>
#include <functional>

class QKeyEvent;
class QPlainTextEdit;
class QTableView;
class QWidget;

namespace qv {

class TDocumentCalculator;
class TInvLinesModel;

// The editors' commands on a line of their grid: its long description, its
// deletion and the grid's keys, shared by the general and the doctors'
// editor. Refusals are raised as qv::Error.

// Deletes the posted line of the row, or drops the line being entered.
void DeleteLineAt(TDocumentCalculator& doc, int row);
// "Επεξεργασία περιγραφής": the line's description in its dialog.
void EditLineDescription(QWidget* parent, TInvLinesModel& model, TDocumentCalculator& doc, int row);
// The lines grid's keys: "*" in the description runs the search (and does
// nothing elsewhere), Delete empties an editable cell; true when handled.
bool HandleLinesKey(const QKeyEvent* key, QTableView& grid, TInvLinesModel& model, const std::function<void()>& search);

// "Επεξεργασία περιγραφής": the long description of one line.
class TfrEditMtrlDesc : public QDialog {
    Q_OBJECT
public:
    explicit TfrEditMtrlDesc(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const;
    QPlainTextEdit* memo() const { return m_memo; }
    void btnOkClick();

    static constexpr int MaxLength = 4000;
    static inline const QString TooLong = QStringLiteral(
        "Η περιγραφή πρέπει να είναι έως 4000 χαρακτήρες.\r\nΈχετε καταχωρήσει %1 χαρακτήρες.");

private:
    QPlainTextEdit* m_memo = nullptr;
};

} // namespace qv
