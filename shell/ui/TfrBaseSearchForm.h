#pragma once

#include "shell/db/SqlFilter.h"

#include <QDialog>

class QLayout;

namespace qv {

// Base of the small modal dialogs (searches, small editors, tools): Enter
// moves to the next field; a search answers the WHERE text built from its
// filled fields with the values bound to it.
class TfrBaseSearchForm : public QDialog {
    Q_OBJECT
public:
    explicit TfrBaseSearchForm(QWidget* parent = nullptr);

    // The conditions of the filled fields; empty in dialogs that search nothing.
    virtual SqlFilter searchFilter() const;
    // The conditions joined by the dialog's joiner (" AND " unless it says otherwise).
    QString whereText() const;
    QVariantList whereValues() const { return searchFilter().values(); }

protected:
    // The form's fields above the buttons "Επιλογή" (accepts) and "Άκυρο"
    // (rejects), as the dialog's whole layout.
    void layOutWithChoice(QLayout* fields);
    virtual QString conditionJoiner() const { return QStringLiteral(" AND "); }
    virtual void onDataChanged(int messageId);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace qv
