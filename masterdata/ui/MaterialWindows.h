#pragma once

#include "masterdata/MaterialImport.h"
#include "masterdata/Materials.h"
#include "masterdata/ui/TMasterEditWindow.h"
#include "masterdata/ui/TMasterListWindow.h"
#include "shell/ui/TfrBaseSearchForm.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace qv {

// "Είδη" ("Υπηρεσίες" in the doctors' edition): the materials with search,
// delete and the Excel export and import.
class TfrMtrls : public TMasterListWindow {
    Q_OBJECT
public:
    TfrMtrls(Database& db, int programType, QWidget* parent = nullptr);

    QAction* importAction() const { return m_import; }

    void refresh() override;       // aRefreshMtrls: drops the search
    void searchRecords() override; // aSearchMtrl
    void deleteCurrent() override; // aDeleteMtrl
    void aExcelImp();
    // The search in force (empty after a refresh).
    const SqlFilter& search() const { return m_search; }

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;

private:
    Database& m_db;
    int m_programType;
    SqlFilter m_search;
    QAction* m_import = nullptr;
};

// A material: new, changed or copied, on four tabs.
class TfrNewMtrl : public TMasterEditWindow {
    Q_OBJECT
public:
    TfrNewMtrl(Database& db, int programType, OpenMode mode, const ListKey& key, QWidget* parent = nullptr);
    TNewMtrlDM& Data() { return m_data; }

    // Where the "Οδηγίες CPV" link leads.
    static inline const QString CpvGuideUrl = QStringLiteral("https://simap.ted.europa.eu/cpv");

private:
    TNewMtrlDM m_data;
};

// "Αναζήτηση Είδους": the fields of a search of the materials.
class TfrSearchMtrl : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrSearchMtrl(Database& db, QWidget* parent = nullptr);

    MaterialSearch search() const;
    SqlFilter searchFilter() const override;

private:
    Database& m_db;
    QLineEdit* m_code;
    QLineEdit* m_barcode;
    QLineEdit* m_desc;
    QComboBox* m_vat;
    QComboBox* m_category;
    QCheckBox* m_active;
};

// "Εισαγωγή από Excel": the sheet of materials to import.
class TfrExcelImp : public TfrBaseSearchForm {
    Q_OBJECT
public:
    explicit TfrExcelImp(Database& db, QWidget* parent = nullptr);

    void bSelectBckFileClick();
    void btnImpClick();
    void llbExcelInstrClick();
    const MaterialImportReport& report() const { return m_report; }

    // Asks which file to import (title, filter); empty when cancelled. Tests set their own.
    using FileChooser = std::function<QString(QWidget*, const QString&, const QString&)>;
    static void setFileChooser(FileChooser chooser);

    static inline const QString OnlyXlsx = QStringLiteral("Η εισαγωγή γίνεται μόνο από αρχεία Excel .xlsx.");
    static inline const QString Instructions = QStringLiteral(
        "Το φύλλο έχει τις στήλες της εξαγωγής της λίστας ειδών.\r\nΗ πρώτη γραμμή έχει τους τίτλους.\r\n"
        "A Κωδικός, B Barcode, C Περιγραφή, D Τιμή Χονδρικής, E Τιμή Λιανικής, F Κωδ. Φ.Π.Α., H Κωδ. Τύπου "
        "(1 Εμπόρευμα, 2 Υπηρεσία), J Κωδ. Μ.Μ., L Τύπος (Έξοδο), M Κωδ. Λογιστικής κατηγορίας, O Παρατηρήσεις, "
        "P Κωδικός CPV, Q Περιγραφή CPV.\r\nΟι στήλες G, I, K και N δεν διαβάζονται.\r\n"
        "Ένα είδος με υπάρχοντα κωδικό ενημερώνεται, κάθε άλλο καταχωρείται ως νέο.");

private:
    Database& m_db;
    QLineEdit* m_file;
    QPushButton* m_import;
    MaterialImportReport m_report;
};

} // namespace qv
