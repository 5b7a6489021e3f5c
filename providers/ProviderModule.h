#pragma once

#include "providers/ProviderListing.h"
#include "shell/core/Async.h"

#include <QList>
#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

namespace qv {

class Database;
struct TMyDataRec;

// What the transmission modules of the e-invoicing providers share: the
// listing of issued documents a run works on, the current row, the event a
// run fires when the listing has nothing for it, and the frame of a run. A
// provider's module derives from it and sends, cancels and stores in its own
// way; the batch windows work on this base.
class TProviderModule : public QObject {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(TProviderModule& sender)>;

    explicit TProviderModule(Database& db, QObject* parent = nullptr);
    ~TProviderModule() override;

    // The address and login of the company's provider, as the shared data module read them.
    virtual void setProviderSettings(const TMyDataRec& rec) = 0;
    // Sends every listed document still to be transmitted.
    virtual void aSendTo_Paroxos() = 0;
    // Sends the cancellation of every listed document whose cancellation is due.
    virtual void aCancelTo_Paroxos() = 0;

    // ---- the listing ----------------------------------------------------------------------
    void setSelection(const TProviderSelection& selection);
    const TProviderSelection& selection() const { return m_selection; }
    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    const std::vector<TProviderDocumentRow>& rows() const { return m_rows; }
    int RecordCount() const { return int(m_rows.size()); }
    // The row the single-document actions work on (the first after Open).
    int currentRow() const { return m_current; }
    void setCurrentRow(int index);
    // The myDATA document types for the window's picker.
    QList<std::pair<int, QString>> InvoiceTypes() const;

    // Fired by a run when the listing has rows but none for it.
    void setOnNoRecordToSumbit(NotifyEvent handler) { FOnNoRecordToSumbit = std::move(handler); }
    // How each call to the provider goes out: plainly (no runner) or as the
    // window runs it, its windows painting while the provider takes its time.
    void setRunOutside(OutsideCallRunner runner) { m_runOutside = std::move(runner); }

    // A MARK as the number the providers take; raises BadMark for text that is not one.
    static qint64 MarkNumber(const QString& mark);

    static inline const QString BadMark = QStringLiteral("Ο ΜΑΡΚ «%1» του παραστατικού δεν είναι αριθμός.");
    static inline const QString InsideTransaction =
        QStringLiteral("Η διαβίβαση στον πάροχο δεν μπορεί να γίνει μέσα σε ανοιχτή συναλλαγή της βάσης δεδομένων.");
    // Told after a run that left documents to another run sending them at the same time.
    static inline const QString SentElsewhere =
        QStringLiteral("Παραστατικά που διαβίβαζε την ίδια ώρα άλλη αποστολή και δεν στάλθηκαν ξανά: %1.");

Q_SIGNALS:
    // The listing was opened, closed or read again.
    void listingChanged();

protected:
    void fire();
    // The document as the listing shows it now (read afresh before it goes).
    std::optional<TProviderDocumentRow> current(const TProviderDocumentRow& listed) const;

    // The frame of a run: an empty listing does nothing; else listed runs
    // (when given), then a listing without a row the run wants fires the
    // event, and otherwise each wanted row goes to work in listing order until
    // work answers false. Each row is claimed for the run first
    // (TDocumentClaims): one that another run is sending is left to it, and
    // the run ends by saying how many were. A failure ends the run, is written
    // to the daily log as "<logLabel>: kind\r\nmessage" (when a label is given)
    // and shown by its message alone. The listing is read again at the end,
    // also after a failure. Each post is recorded before it goes out, so a
    // run refuses to start inside an open transaction.
    void runOver(const std::function<bool(const TProviderDocumentRow&)>& wanted,
                 const std::function<bool(const TProviderDocumentRow&)>& work, const QString& logLabel = {},
                 const std::function<void()>& listed = {});
    // Writes the statement the listing is read with to the "sql_error" daily log.
    void logListingStatement();
    // Shows a failure in the error box as every box shows one (errorBoxText):
    // its message, and `after`, when given, in a paragraph of its own.
    static void showFailure(const std::exception& e, const QString& after = {});
    // The longest one document's work in a run may take (its requests and
    // waits), for the claims of its documents.
    virtual qint64 longestDocumentWorkMs() const = 0;

    Database& m_db;
    OutsideCallRunner m_runOutside;

private:
    TProviderSelection m_selection;
    bool m_open = false;
    std::vector<TProviderDocumentRow> m_rows;
    int m_current = -1;
    NotifyEvent FOnNoRecordToSumbit;
};

} // namespace qv
