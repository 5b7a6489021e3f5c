#pragma once

#include "masterdata/Lookups.h"
#include "purchases/Ledger.h"

#include <QList>
#include <QString>
#include <optional>

namespace qv {
class TDmMain;
}

namespace qv::purchases {

// An entry type of the ledger (TAKINGSTYPES) of one kind.
struct TTakingType {
    int TKTypeID = 0;
    QString TKTypeName;
    int TKTypeSrValMv = 1; // the sign of the movement
};

// What the receipt print takes from the workstation's parameters.
struct TReceiptSettings {
    QString PrintForm; // APPLPARAMS.CreditPrintForm, the template without extension
    QString LogoPath;  // APPLPARAMS.LogoPath
    QString Printer;   // APPLPARAMS.PrinterNoSig, the workstation's printer (none: the system's default)
    static TReceiptSettings from(TDmMain& dm);
};

// One hand-entered ledger movement (TNewCreditDM): a collection from a
// customer or a payment to a supplier, with the account's balance before and
// after it. Saving checks the entry, takes the receipt number and writes the
// row in one transaction, then tells the open lists.
class TNewCreditDM {
public:
    TNewCreditDM(Database& db, AccountKind kind);

    // -1 opens a new entry dated today; any other id the stored one.
    void open(int takingsId);
    bool isNew() const { return m_row.TakingsId < 0; }
    AccountKind kind() const { return m_kind; }
    const TTaking& row() const { return m_row; }
    TTaking& row() { return m_row; }

    // The amount of the window's kind (a collection's credit, a payment's
    // debit); none until one is typed.
    std::optional<double> Amount;

    // "Name (address)" of every counterparty, ordered by name.
    QList<LookupItem> Customers();
    // The active entry types of this kind.
    const QList<TTakingType>& Types();
    // The chosen type's name (the receipt prints it).
    QString TypeName() const;

    // A new counterparty: the balances follow.
    void setCustomer(int custId);

    // Checks, then writes the entry in one transaction: a return type makes
    // a collection negative, the receipt number is taken anew at every save,
    // the other kind's amount is 0, the reason is never left without a value.
    // Raises FieldError ("CustID", "Amount") with the texts below.
    void post();

    // The balance of the entry's account before the entry (prevBalance) and
    // with it (newBalance), at the entry's place in the ledger (the movements
    // before it): a saved entry's own; a new entry's after every movement of
    // its day, where its save puts it, with the amount as typed so far.
    void computeBalances();
    double prevBalance = 0;
    double newBalance = 0;

    // Refuses what cannot be printed: an unsaved entry, none, a document's row.
    void checkPrintable() const;
    // "apodeixi_<number>_<dd-MM-yyyy>" of the saved entry.
    QString ProposedPdfName() const;

    static inline const QString NoCustomer = QStringLiteral("Παρακαλώ επιλέξτε πελάτη.");
    static inline const QString NoAmount = QStringLiteral("Παρακαλώ δώστε την αξία.");
    static inline const QString NotSaved = QStringLiteral("Πρέπει να καταχωρηθεί η εγγραφή\r\n\r\nγια να γίνει εκτύπωση.");
    static inline const QString NothingToPrint = QStringLiteral("Δεν υπάρχει τίποτα για εκτύπωση.");
    static inline const QString FromDocument =
        QStringLiteral("Δεν υπάρχει τίποτα για εκτύπωση.\r\n\r\nΗ εγγραφή προέρχεται από απόδειξη/τιμολόγιο.");
    static inline const QString AskPrint = QStringLiteral("Να γίνει εκτύπωση;");
    static inline const QString NumberCounter = QStringLiteral("TakingsID");

private:
    // The row as it is written: the amount on the kind's side, a collection
    // of a return type negative, the other side 0.
    TTaking movement();

    Database& m_db;
    AccountKind m_kind;
    TTaking m_row;
    TTaking m_loaded;
    std::optional<QList<TTakingType>> m_types;
};

} // namespace qv::purchases
