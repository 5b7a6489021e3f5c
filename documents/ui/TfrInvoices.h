#pragma once

#include "documents/list/DocumentsList.h"
#include "documents/list/InvoicesDM.h"
#include "documents/list/ListTransmission.h"
#include "documents/ui/DocumentListDialogs.h"
#include "documents/ui/TfrNewInv.h"
#include "masterdata/ui/TMasterListWindow.h"

#include <functional>

class QLabel;

namespace qv {

class ProviderHandOff;
class TDmMain;
class TGridFooter;

// Makes the document editor for a request (the program's TfrNewInv; tests
// give their own).
using DocumentEditorFactory = std::function<QDialog*(const TNewInvRequest& request, QWidget* parent)>;

// The digital client register's correlation of a document, from a build that
// has the register: whether the company uses it, and the correlation itself.
struct TRegisterCorrelation {
    std::function<bool(Database& db)> enabled;
    std::function<void(QWidget* parent, Database& db, int invId)> correlate;
};

// What the documents list needs of the program.
struct TInvoicesContext {
    Database& db;
    TDmMain& dm;
    ProviderHandOff* provider = nullptr;
    DocumentEditorFactory editor;
    TfrAddTransFailureToDB::CodeAsker adminCode = AdminCodeText();
    TRegisterCorrelation registerCorrelation;
};

// How one edition's documents list window differs from the general one:
// its rows (columns, export, goods-movement start), its texts and toolbar
// commands, and the commands of the grid's menu it offers (the others stay
// hidden and disabled; empty: every one).
struct TInvoicesListEdition {
    TDocumentsListEdition rows;
    ListWindowConfig window;
    QStringList gridCommands;

    static TInvoicesListEdition General();
    // "Αποδείξεις": the receipts' texts; copy, cancel and the myDATA recalculation in the grid's menu.
    static TInvoicesListEdition Doctors();
};

// "Παραστατικά": the sales documents of a date window around today (or of a
// search) with their myDATA state, the year's counters of documents that
// still need attention, the sums of the list under its amounts, and every
// command on documents: new, edit, copy, cancel, transform, delete, the
// myDATA recalculation and the provider's commands. The list is read a
// screen at a time; it refreshes on the documents-changed message.
class TfrInvoices : public TMasterListWindow {
    Q_OBJECT
public:
    explicit TfrInvoices(TInvoicesContext context, TInvoicesListEdition edition = TInvoicesListEdition::General(),
                         QWidget* parent = nullptr);

    // Back to the date window (drops a search), F5 and the documents-changed message.
    void refresh() override;
    void searchRecords() override;
    void deleteCurrent() override;

    // The grid's commands.
    void aCopyInv();
    virtual void aTransInv();
    void aTrasnfTo();
    void aCanceledFrom();
    virtual void aInsToMyData();
    void aInsAcmdnTaxInv();
    void aTransformTo();
    void aResendToEpsilonParoxos();
    void aGetParoxosResponseAfterError();
    void aAddTransFailure();
    void aAddMissingInvPayment();
    void aAddMarkToVehicle();

    // Runs the search dialog (tests fill it): answers whether it was accepted.
    using SearchRunner = std::function<bool(TfrSearchInvoices&)>;
    static void setSearchRunner(SearchRunner runner);

    // "Μετασχηματίστηκε σε" on a document nothing was made from, and "Προήλθε
    // από" on one whose source is not there: said, and no editor opens.
    static inline const QString NothingMadeFrom =
        QStringLiteral("Από το παραστατικό %1 δεν έχει δημιουργηθεί άλλο παραστατικό.");
    static inline const QString NoSource = QStringLiteral("Δεν υπάρχει παραστατικό από το οποίο προήλθε το %1.");

    QLabel* notSentLabel() const { return m_notSent; }
    QLabel* notPrintedLabel() const { return m_notPrinted; }
    TGridFooter* footer() const { return m_footer; }
    QAction* command(const QString& name) const;
    // The current document, read afresh; nothing for an empty list.
    std::optional<TListedDocument> currentDocument();

protected:
    QDialog* createEditor(OpenMode mode, const ListKey& key) override;
    void showEvent(QShowEvent* event) override;
    void openEditor(const TNewInvRequest& request);
    // Runs a command on the current document (none: nothing happens).
    void onCurrent(const std::function<void(const TListedDocument&)>& work);
    const TInvoicesContext& context() const { return m_context; }

private:
    void reload(const SqlFilter& filter);
    void showCounters();
    void showFooter();
    QAction* gridCommand(const char* name, const QString& caption, void (TfrInvoices::*handler)());
    // Shows a grid command when the edition offers it and shown says so; one
    // the edition does not offer is hidden and disabled.
    void offer(const char* name, bool shown = true);
    // The goods-movement start the search and counters go by.
    QDateTime goodsMovementStart();

    TInvoicesContext m_context;
    TInvoicesListEdition m_edition;
    TInvoicesDM m_data;
    QLabel* m_notSent = nullptr;
    QLabel* m_notPrinted = nullptr;
    TGridFooter* m_footer = nullptr;
};

} // namespace qv
