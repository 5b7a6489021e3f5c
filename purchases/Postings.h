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

// Who wrote a ledger row: this window (a hand entry), a document or a received
// purchase (IsInvoice 1), or a card payment (POSPmntID, IsInvoice 0). Only a
// hand entry is saved, printed or deleted as a collection or a payment; the
// others belong to their document or card receipt.
enum class LedgerRowSource { HandEntry, Document, CardPayment };

// A stored row's receipt number and writer, read with the row locked (in the
// caller's transaction); none when the row is gone.
struct TLockedPosting {
    int TakingsNum = 0;
    LedgerRowSource source = LedgerRowSource::HandEntry;
};
std::optional<TLockedPosting> LockPosting(Database& db, int takingsId);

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
    // Who wrote the stored row; a row of another writer opens read-only.
    LedgerRowSource source() const { return m_source; }
    bool readOnly() const { return m_source != LedgerRowSource::HandEntry; }
    AccountKind kind() const { return m_kind; }
    const TTaking& row() const { return m_row; }
    TTaking& row() { return m_row; }

    // The amount of the window's kind (a collection's credit, a payment's
    // debit); none until one is typed.
    std::optional<double> Amount;
    // Whether the entry differs from what was opened or last saved.
    bool changed() const;

    // "Name (address)" of every counterparty, ordered by name.
    QList<LookupItem> Customers();
    // The active entry types of this kind.
    const QList<TTakingType>& Types();
    // The chosen type's name (the receipt prints it).
    QString TypeName() const;

    // A new counterparty: the balances follow.
    void setCustomer(int custId);

    // Checks, then writes the entry in one transaction: a return type makes
    // a collection negative, a new entry takes the next receipt number (a
    // saved one keeps the number its receipt carries), the other kind's
    // amount is 0, the reason is never left without a value. Raises
    // FieldError ("CustID", "Amount", also for an amount of 0,00) with the
    // texts below before any number is drawn; a row another
    // writer made (a document's, a card payment's) is refused, as it stands
    // in the database when the save locks it.
    void post();

    // The balance of the entry's account before the entry (prevBalance) and
    // with it (newBalance), at the entry's place in the ledger (the movements
    // before it): a saved entry's own; a new entry's after every movement of
    // its day, where its save puts it, with the amount as typed so far.
    void computeBalances();
    double prevBalance = 0;
    double newBalance = 0;

    // Refuses what cannot be printed: an unsaved entry, none, a document's or
    // a card payment's row (its receipt is the card receipt).
    void checkPrintable() const;
    // "apodeixi_<number>_<dd-MM-yyyy>" of the saved entry.
    QString ProposedPdfName() const;

    static inline const QString NoCustomer = QStringLiteral("Παρακαλώ επιλέξτε πελάτη.");
    static inline const QString NoAmount = QStringLiteral("Παρακαλώ δώστε την αξία.");
    static inline const QString NotSaved = QStringLiteral("Πρέπει να καταχωρηθεί η εγγραφή\r\n\r\nγια να γίνει εκτύπωση.");
    static inline const QString NothingToPrint = QStringLiteral("Δεν υπάρχει τίποτα για εκτύπωση.");
    static inline const QString FromDocument =
        QStringLiteral("Δεν υπάρχει τίποτα για εκτύπωση.\r\n\r\nΗ εγγραφή προέρχεται από απόδειξη/τιμολόγιο.");
    static inline const QString FromCardPayment =
        QStringLiteral("Δεν υπάρχει τίποτα για εκτύπωση.\r\n\r\nΗ εγγραφή προέρχεται από είσπραξη μέσω POS:\r\n"
                       "η απόδειξή της εκτυπώνεται από τις «Εισπράξεις μέσω POS».");
    static inline const QString DocumentNotSaved =
        QStringLiteral("Η εγγραφή προέρχεται από απόδειξη/τιμολόγιο\r\n\r\nκαι δεν μπορεί να αλλάξει από εδώ.");
    static inline const QString CardPaymentNotSaved =
        QStringLiteral("Η εγγραφή προέρχεται από είσπραξη μέσω POS\r\n\r\nκαι δεν μπορεί να αλλάξει από εδώ.\r\n"
                       "Αναιρείται με «Απόδειξη Επιστροφής POS»\r\nαπό τις «Εισπράξεις μέσω POS».");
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
    std::optional<double> m_loadedAmount;
    LedgerRowSource m_source = LedgerRowSource::HandEntry;
    std::optional<QList<TTakingType>> m_types;
};

} // namespace qv::purchases
