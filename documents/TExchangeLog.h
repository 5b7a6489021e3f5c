#pragma once

#include <QString>

class QObject;

namespace qv {

class Database;

// Records the exchanges of a card payment: every request to the e-invoicing
// provider that signs the payment (ProviderTrans) and every request to the
// card terminal (PosTrans), each completed later with its reply. Each write
// runs in a transaction of its own; a row that cannot be written is noted in
// the daily log and dropped, so that the log never stops a payment. An empty
// text counts as not given.
class TExchangeLog {
public:
    explicit TExchangeLog(Database& db) : m_db(db) {}

    void WriteProviderRequestToDB(int aProviderId, const QString& aURL, const QString& aUniqueRequestID,
                                  const QString& aRequestData);
    void WriteProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID, const QString& aUserRequestID,
                                   const QString& aResponseStatus, const QString& aResponseData);
    void UpdateProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID, const QString& aPOSTempUid,
                                    const QString& aSignature);
    // The terminal object's request and response events; the sender is not used.
    void WritePOSRequestToDB(QObject* Sender, const QString& aURL, const QString& aData, const QString& aSessionID,
                             const QString& aPOSTerminalId, const QString& aPOSTempUID, const QString& aSignature);
    void WritePOSResponseToDB(QObject* Sender, const QString& aData, const QString& aSessionID,
                              const QString& aTransactionID, double aTipAmount, int aError);

    // The row each kind of exchange last inserted (0 before the first).
    int ProvTransDBID() const { return FProvTransDBID; }
    int POSTransDBID() const { return FPOSTransDBID; }

private:
    template <typename Work>
    void quietly(Work work);

    Database& m_db;
    int FProvTransDBID = 0;
    int FPOSTransDBID = 0;
    qint64 FTicks = 0; // when the last provider request was logged, in milliseconds
};

} // namespace qv
