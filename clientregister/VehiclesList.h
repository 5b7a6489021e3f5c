#pragma once

#include "clientregister/RegisterClients.h"
#include "clientregister/RegisterEntry.h"

#include <QDateTime>
#include <optional>

namespace qv {

class Database;

// Which of the vehicles window's commands an entry's state allows; no
// entry chosen allows none.
struct TVehicleCommands {
    bool update = false;   // "Ενημέρωση": states 1, 3, 4
    bool exit = false;     // "Έξοδος οχήματος": states 1, 3, 4
    bool document = false; // "Παραστατικό": below 6
    bool cancel = false;   // "Ακύρωση κινήσεων": below 5

    static TVehicleCommands forState(std::optional<int> state);
    bool operator==(const TVehicleCommands&) const = default;
};

// The document kind the settling-document dialog works with: 0 (none needed)
// when the entry has no update or its first is not settled by a document,
// else "invoiceKindId" of the first update.
int SettlingDocumentKind(const RegisterJson& entry);

// The document that settles an entry, as the dialog holds it: a fiscal cash
// register receipt or the MARK of a document sent to myDATA.
struct TSettlingDocument {
    enum class Source { FiscalReceipt, MyData };
    Source source = Source::MyData;
    QString serial;
    QString receiptNumber;
    QDateTime issued;
    QString mark;
};

// The settling-document dialog's OK rule.
bool SettlingDocumentComplete(const TSettlingDocument& document, bool allowEmpty);
// The correlation body for the entry; nothing when the dialog holds no
// document (an exit without one). A receipt number or MARK that is not a
// number raises qv::Error.
std::optional<RegisterJson> SettlingDocumentBody(quint64 vehicleId, const TSettlingDocument& document);

// The vehicles window of one service type without its window: the entries
// of the branch by state group and plate, and the entry's exit, settling
// document and cancellation at the register. Register calls go through the
// runner; refusals are shown (UserPrompt).
class TAllVehiclesDM {
public:
    TAllVehiclesDM(Database& db, TeCustomer& client, RegisterCallRunner run = {});

    TeCustomer& client() const { return m_client; }

    // Reads the entries again; false (and no rows) when the search failed.
    bool Refresh(const QString& plate, TSearchType group);
    const QList<TRegisterListRow>& rows() const { return m_rows; }
    // The row of an entry id; -1 when it is not listed.
    int rowOf(quint64 id) const;

    // The entry as the register holds it now.
    std::optional<RegisterJson> ReadEntry(quint64 id);
    // Completes the entry (the vehicle's exit); shows ExitFailed when refused.
    bool Complete(const std::optional<RegisterJson>& entry);
    // Cancels the row's entry; the row leaves the list (nothing is read
    // again). Shows CancelFailed when refused.
    bool CancelRow(int row);
    // Sends a settling document; true when the register took it or when
    // there was none to send. A MARK of one of the company's documents is
    // recorded with the program's correlations.
    bool SendDocument(quint64 vehicleId, const QString& plate, const TSettlingDocument& document);

    static inline const QString ExitFailed = QStringLiteral("Η έξοδος απέτυχε.");
    static inline const QString CancelFailed = QStringLiteral("Η ακύρωση απέτυχε.");
    static inline const QString DocumentFailed = QStringLiteral("Απέτυχε.");
    static inline const QString AskCancel = QStringLiteral("Ακύρωση εγγραφής ;");
    static inline const QString SearchWait = QStringLiteral("Αναζήτηση στο ψηφιακό πελατολόγιο...");
    static inline const QString ExitWait = QStringLiteral("Έξοδος του οχήματος...");
    static inline const QString CancelWait = QStringLiteral("Ακύρωση στο ψηφιακό πελατολόγιο...");
    static inline const QString DocumentWait = QStringLiteral("Συσχέτιση με το παραστατικό...");
    static inline const QString BadNumber = QStringLiteral("Ο αριθμός του παραστατικού δεν είναι έγκυρος.");

private:
    void recordCorrelation(quint64 vehicleId, const QString& plate, const QString& mark);

    Database& m_db;
    TeCustomer& m_client;
    RegisterCallRunner m_run;
    QList<TRegisterListRow> m_rows;
};

} // namespace qv
