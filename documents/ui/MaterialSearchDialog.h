#pragma once

#include "documents/editor/InvoiceSearches.h"
#include "shell/ui/TfrBaseSearchForm.h"

#include <functional>
#include <memory>
#include <optional>

class QPushButton;
class QTableView;

namespace qv {

class Database;
class MasterListModel;
class TDocumentCalculator;
class TInvLinesModel;

// The editors' material search, and the material window it opens. Refusals
// are raised as qv::Error.

// Opens the material window for a new material (copyOfMtrlId below 1) or a
// copy of one; the key (MtrlID) of the material it saved, none when it saved
// none. Empty in a build without the material window.
using MaterialWindowOpener = std::function<std::optional<int>(QWidget* parent, int copyOfMtrlId)>;
// The program's material window ("Είδη" edit window of the workstation's edition).
MaterialWindowOpener MaterialWindow(Database& db, int programType);

// "Αναζήτηση Είδους": materials by the words of their descriptions, with
// "Νέο Είδος" and "Αντιγραφή" through the material window.
class TfrSearchInvMtrl : public TfrBaseSearchForm {
    Q_OBJECT
public:
    TfrSearchInvMtrl(Database& db, MaterialWindowOpener openMaterial, QWidget* parent = nullptr);
    ~TfrSearchInvMtrl() override;

    void setSrchMtrlType(int kind) { m_kind = kind; }
    void setSrchInactiveMtrl(bool on) { m_inactive = on; }
    // Runs the search; nothing found asks whether to add the material, and No
    // closes the dialog as soon as it shows. Without the material window
    // nothing is asked: the dialog closes as soon as it shows (the caller
    // says what was not found).
    void setSrchMtrlName(const QString& text);
    // Shows the list (through RunModal); true when a row was chosen.
    bool run();
    // MtrlCode of the chosen row; empty when the list is empty.
    QString xSrchMtrlName() const;

    int rowCount() const;
    QTableView* grid() const { return m_grid; }
    // "Νέο Είδος" and "Αντιγραφή": the material window; a material it saved
    // is searched again and becomes the chosen row when the search lists it.
    void aNewMtrl();
    void aCopyMtrl();
    QPushButton* newButton() const { return m_newButton; }
    QPushButton* copyButton() const { return m_copyButton; }

    static inline const QString NotFoundAdd =
        QStringLiteral("Το είδος δεν υπάρχει.\r\n\r\nΘέλετε να το καταχωρήσετε?");

protected:
    void onDataChanged(int messageId) override;

private:
    void search();
    void added(std::optional<int> mtrlId);

    Database& m_db;
    MaterialWindowOpener m_openMaterial;
    QPushButton* m_newButton = nullptr;
    QPushButton* m_copyButton = nullptr;
    QString m_text;
    int m_kind = 3;
    bool m_inactive = false;
    bool m_closeThisForm = false;
    std::unique_ptr<MasterList> m_list;
    MasterListModel* m_model = nullptr;
    QTableView* m_grid = nullptr;
};

// The material search for a line, by the text of its description; the chosen
// code fills the line.
void ChooseMaterialForLine(QWidget* parent, Database& db, const MaterialWindowOpener& openMaterial,
                           TInvLinesModel& model, TDocumentCalculator& doc, int row, const QString& text);

} // namespace qv
