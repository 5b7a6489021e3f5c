#pragma once

#include <QString>
#include <optional>

namespace qv {

class Database;
struct TProviderDocumentRow;

// The columns that keep a provider's identifier of an exchange: on the staging
// header and on the document (provider 1's request ids, provider 2's process id).
struct TProviderRequestColumns {
    QString header;
    QString document;

    static TProviderRequestColumns paroxosSend() { return {QStringLiteral("Paroxos_userRequestID"), QStringLiteral("Paroxos_userRequestID")}; }
    static TProviderRequestColumns paroxosCancel()
    {
        return {QStringLiteral("ParoxosCancel_userRequestID"), QStringLiteral("ParoxosCancel_userRequestID")};
    }
    static TProviderRequestColumns epsilonProcess() { return {QStringLiteral("DHEpsilonProcessId"), QStringLiteral("EpsilonProcessId")}; }
};

// An identifier to store with an outcome, in its columns; none stores nothing.
struct TProviderRequestId {
    TProviderRequestColumns columns;
    std::optional<QString> value;
};

// Writes what an e-invoicing provider answered onto the document's staging
// header (and its classifications) and onto the document, each outcome in one
// transaction. The staging header and document are those of the listed row.
// Error texts are cut to the column's 4000 characters. Database errors pass.
class TProviderReplyStore {
public:
    explicit TProviderReplyStore(Database& db) : m_db(db) {}

    struct Transmitted {
        QString uid;
        QString mark;
        QString authenticationCode;
        QString qrUrl;
        QString reply; // the whole reply as stored
    };
    // Transmitted: UID, MARK, authentication code and QR URL on both rows, the
    // MARK on the classifications, the errors and any unconfirmed attempt
    // cleared, the reply kept, the document marked as sent through a provider.
    void storeTransmitted(const TProviderDocumentRow& row, const Transmitted& t, const TProviderRequestId& requestId);
    // Where the failure mark 2 (the provider could not reach myDATA) goes with
    // a refusal: provider 1 marks both rows, provider 2 the staging header only.
    enum class ProviderFailure { None, OnHeader, OnBoth };
    // Refused (or not transmitted): the errors on the staging header and the
    // identifier with them; with failure 2 on both rows also the date and the
    // identifier on the document.
    void storeErrors(const TProviderDocumentRow& row, const QString& errors, const TProviderRequestId& requestId = {},
                     ProviderFailure failure = ProviderFailure::None);
    // The provider took the document but gave no outcome in time: the text on
    // the staging header, the identifier on both rows, and the send attempt
    // left open, so that the next run asks for the outcome instead of posting
    // the document again.
    void storeUnconfirmed(const TProviderDocumentRow& row, const QString& text, const TProviderRequestId& requestId);
    // The provider was not reached, or its answer not received: the failure
    // mark 1 on both rows; a reason, when given, is shown as the errors.
    void markTransmissionFailure(const TProviderDocumentRow& row, const QString& reason = {});

    // The document's cancellation: the cancellation MARK on both rows, the
    // errors cleared, the identifier on both.
    void storeCancelled(const TProviderDocumentRow& row, const QString& cancellationMark, const TProviderRequestId& requestId);
    // The cancellation refused: the errors on the staging header, the
    // identifier (when given) on both rows.
    void storeCancelErrors(const TProviderDocumentRow& row, const QString& errors, const TProviderRequestId& requestId = {});

    // A post about to go out is recorded and committed first, so that a post
    // whose answer was never stored is known; any answer stored clears it.
    void recordAttempt(const TProviderDocumentRow& row);
    bool hasUnconfirmedAttempt(const TProviderDocumentRow& row) const;

private:
    // A message on the staging header (of the cancellation: its header only)
    // and the identifier with it on both rows; any send attempt stays as it is.
    void storeMessage(const TProviderDocumentRow& row, const QString& text, const TProviderRequestId& requestId,
                      bool cancellation);

    Database& m_db;
};

// The text stored when a post may have reached the provider but its answer
// never came.
inline const QString ProviderNotConfirmed = QStringLiteral(
    "Η διαβίβαση δεν επιβεβαιώθηκε και θα επαναληφθεί με την ένδειξη αδυναμίας επικοινωνίας: ");

} // namespace qv
