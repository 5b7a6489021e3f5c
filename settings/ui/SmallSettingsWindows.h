#pragma once

#include "shell/ui/TfrBaseSearchForm.h"

#include <QComboBox>

class QLabel;
class QLineEdit;
class QPushButton;

namespace qv {

class Database;
class TDmMain;

// Makes a drop-down the style list of the parameters and style windows:
// every style the program knows, sorted, showing the saved one (or the one in
// use); a choice applies at once to every window and is saved.
void SetUpStyleChoice(QComboBox* box);

// "Επιλογή Θέματος Εφαρμογής".
class TfrSetStyle : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrSetStyle(QWidget* parent = nullptr);
    QComboBox* styles() const { return m_styles; }

private:
    QComboBox* m_styles;
};

// "Μηδενισμός Σειρών ": the yearly reset of the series counters, offered only
// while no document is dated in the current year.
class TFrmZeroSeriesYear : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TFrmZeroSeriesYear(Database& db, TDmMain& dm, QWidget* parent = nullptr);
    QPushButton* resetButton() const { return m_reset; }
    void ResetClick();

private:
    Database& m_db;
    TDmMain& m_dm;
    QPushButton* m_reset;
};

// "Εισαγωγή Φόρμας Εκτύπωσης": registers a custom print form's suffix.
class TfrAddCustomForm : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrAddCustomForm(Database& db, QWidget* parent = nullptr);
    void InsertClick();

private:
    Database& m_db;
    QLineEdit* m_label;
    QLineEdit* m_name;
};

// "Σχετικά με την Κορβαντέλα": the program's picture, its version and the
// maker's web page, e-mail and support page.
class TfrAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrAbout(const QString& version, QWidget* parent = nullptr);

    static inline const QString WebPage = QStringLiteral("https://www.orvelik.gr");
    static inline const QString EMail = QStringLiteral("mailto:info@orvelik.gr");
    static inline const QString SupportPage = QStringLiteral("https://www.orvelik.gr/support");
};

} // namespace qv
