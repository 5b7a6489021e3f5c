#pragma once

#include "clientregister/RegisterServices.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <QDialog>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTableWidget;

namespace qv {

class Database;
class IniFile;

// "Επιλογή Υπηρεσίας" of the company window: adds register service types to a
// company. The grid lists the rows of every company.
class TfrAddePelatesServices : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrAddePelatesServices(Database& db, int company, QWidget* parent = nullptr);

    QComboBox* serviceChoice() const { return m_choice; }
    QPushButton* insertButton() const { return m_insert; }
    QTableWidget* grid() const { return m_grid; }

    // "Εισαγωγή".
    void InsertClick();

private:
    void refresh();

    Database& m_db;
    int m_company;
    QComboBox* m_choice;
    QPushButton* m_insert;
    QTableWidget* m_grid;
};

// "Επιλογή Υπηρεσίας": picks one of the company's register services. A
// double click (or Enter) on a service closes it with OK.
class TAllServicesForm : public QDialog {
    Q_OBJECT
public:
    explicit TAllServicesForm(QWidget* parent = nullptr);

    // Lines of an id, "=" and a description.
    void SvcsList(const QStringList& lines);
    // [Customer] ServiceTypes of an INI file.
    void Ini(const IniFile& ini);

    // The service picked (after OK); 0 and empty before.
    int ServiceType() const { return m_serviceType; }
    QString ServiceDescripton() const { return m_serviceDescription; }
    QListWidget* list() const { return m_list; }

    // Picks the current item; raises NoneChosen without one.
    void pick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void add(const QList<TRegisterService>& services);

    QListWidget* m_list;
    int m_serviceType = 0;
    QString m_serviceDescription;
};

} // namespace qv
