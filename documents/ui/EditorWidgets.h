#pragma once

#include "masterdata/Lookups.h"

#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>

class QAction;
class QDialog;
class QSize;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLayout;
class QLineEdit;
class QTableWidget;
class QWidget;

namespace qv {
class MasterList;
class MasterListModel;
struct TInvHeader;
}

// Small pieces the document editors' windows are built of.
namespace qv::editorui {

// "*" typed (the numeric pad's or Shift with 8).
bool IsStar(const QKeyEvent* key);

void FillCombo(QComboBox* box, const QList<LookupItem>& items);
void SelectKey(QComboBox* box, const std::optional<int>& key);
std::optional<int> ChosenKey(const QComboBox* box);

// A right-aligned box that shows a total.
QLineEdit* ReadOnlyBox(QWidget* parent);
// An amount of the header as the editors show it: two decimals in the
// user's locale, empty when there is none.
QString AmountText(const std::optional<double>& amount);
QTableWidget* ReadOnlyTable(QWidget* parent, const QStringList& titles);
// A search dialog's title and size, its list's grid, and below it a row of
// buttons, right-aligned.
struct TSearchList {
    MasterListModel* model = nullptr;
    QTableView* grid = nullptr;
    QHBoxLayout* buttons = nullptr;
};
TSearchList AddSearchList(QDialog* dialog, const QString& title, const QSize& size, MasterList& list);
QHBoxLayout* AddButtonRow(QVBoxLayout* layout);
QPushButton* AddButton(QHBoxLayout* row, QWidget* parent, const QString& caption);
void SetRow(QTableWidget* table, int row, const QStringList& cells);

// The editor's tool bar: "Καταχώρηση" (Ctrl+S), "Άκυρο", "Διαγραφή",
// "Εκτύπωση" (Ctrl+P) with "Προεπισκόπηση" and "Αποθήκευση σε PDF", "Email"
// (sent at once) with "E-mail" (the mail sender's queue) in its drop-down.
// The caller connects what each one does.
struct TEditorActions {
    QAction* post = nullptr;
    QAction* cancel = nullptr;
    QAction* remove = nullptr;
    QAction* print = nullptr;
    QAction* preview = nullptr;
    QAction* pdf = nullptr;
    QAction* email = nullptr;
    QAction* emailQueue = nullptr; // "E-mail", in the drop-down of "Email"
};
TEditorActions AddEditorToolBar(QWidget* window, QLayout* layout);

// The "MyData" tab: the MARKs, the UID, the authentication code and the link
// to the transmitted document.
class TMyDataTab : public QWidget {
public:
    explicit TMyDataTab(QWidget* parent);
    // The link opens the document under the window's caption.
    void load(const TInvHeader& header, const QString& caption);
    QLineEdit* markBox() const { return m_mark; }
    QLineEdit* uidBox() const { return m_uid; }
    QLineEdit* authCodeBox() const { return m_authCode; }
    QLabel* link() const { return m_link; }

    static inline const QString NotSent = QStringLiteral("Μη απεσταλμένο παραστατικό");
    static inline const QString UidCaption = QStringLiteral("Υπογραφή (UID):");
    static inline const QString AuthCodeCaption = QStringLiteral("Αναγνωριστικό (κωδικός αυθεντικοποίησης):");

private:
    QLineEdit* m_mark = nullptr;
    QLineEdit* m_cancelMark = nullptr;
    QLineEdit* m_uid = nullptr;
    QLineEdit* m_authCode = nullptr;
    QLabel* m_link = nullptr;
};

// The lines grid, which can end the typing in a cell from outside.
class LinesGrid : public QTableView {
public:
    using QTableView::QTableView;
    void commitEditor();
};

// The lines grid's editors: "*" in a description cell being typed commits the
// text and runs the material search.
class LinesDelegate : public QStyledItemDelegate {
public:
    LinesDelegate(QTableView* grid, int descriptionColumn, std::function<void()> search, QObject* parent);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QTableView* m_grid;
    int m_column;
    std::function<void()> m_search;
};

} // namespace qv::editorui
