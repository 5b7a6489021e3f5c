/*
 * Writes an exchange in two steps: an insert when the request goes out, whose generated id is kept
 * in the object, and an update of that row once the reply is known. A reply or signature must
 * therefore be written through the object that logged its request, before the next request of the
 * same kind replaces the kept id. Provider and terminal exchanges keep separate ids, so one of
 * each can be open at the same time. The wrapper quietly is the one place that opens transactions
 * and handles failures.
 */
#include "documents/TExchangeLog.h"

#include "shell/db/StoredValues.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/LogCategories.h"
#include "shell/db/Database.h"
#include "shell/db/Transaction.h"

namespace qv {

namespace {

qint64 nowMs() { return Clock::current().now().toMSecsSinceEpoch(); }

} // namespace

// Callers get no sign of a failure: the method returns normally whether the row was written or
// not. The transaction is opened inside the try, so a failure to begin or to commit is caught like
// a failed statement.
template <typename Work>
void TExchangeLog::quietly(Work work)
{
    try {
        Transaction tx(m_db);
        work();
        tx.commit();
    } catch (const std::exception& e) {
        // Rolled back by the guard; a log row never stops a payment, but the
        // loss is written down.
        try {
            // This write has a try of its own because an exception thrown inside a handler would
            // leave the method and reach the payment.
            WriteDailyLog(QStringLiteral("An exchange of a card payment could not be logged: ") + errorText(e),
                          LogCategory::Pos);
        } catch (const std::exception&) {
        }
    }
}

void TExchangeLog::WriteProviderRequestToDB(int aProviderId, const QString& aURL, const QString& aUniqueRequestID,
                                            const QString& aRequestData)
{
    // Set outside the guarded work, so the reply can be timed even when the insert fails.
    FTicks = nowMs();
    quietly([&] {
        // The new row's id comes from the insert itself: another workstation
        // logging at the same moment cannot hand us its row.
        FProvTransDBID = m_db.scalar(QStringLiteral("INSERT INTO ProviderTrans (ProviderId, Url, UniqueRequestID, "
                                                    "Request) VALUES (?, ?, ?, ?) RETURNING PrvTransID"),
                                     {aProviderId, aURL, aUniqueRequestID, aRequestData})
                             .toInt();
    });
}

void TExchangeLog::WriteProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID,
                                             const QString& aUserRequestID, const QString& aResponseStatus,
                                             const QString& aResponseData)
{
    // Taken before the update starts, so the time spent writing the reply is not counted. A
    // request logged at 1000 ms and answered at 1850 ms stores 850.
    const qint64 ticks = nowMs() - FTicks;
    quietly([&] {
        // The provider and request id are matched besides the row id. After a failed insert the
        // kept id still names an earlier row, and a different request id then keeps this reply out
        // of it.
        m_db.exec(QStringLiteral("UPDATE ProviderTrans SET UserRequestID = ?, Response = ?, ResponseStatus = ?, "
                                 "Ticks = ? WHERE ProviderId = ? AND UniqueRequestID = ? AND PrvTransID = ?"),
                  {dbv::text(aUserRequestID), aResponseData, dbv::text(aResponseStatus), ticks, aProviderId,
                   aUniqueRequestID, FProvTransDBID});
    });
}

void TExchangeLog::UpdateProviderResponseToDB(int aProviderId, const QString& aUniqueRequestID,
                                              const QString& aPOSTempUid, const QString& aSignature)
{
    // Completes the same row as the reply does and leaves the reply's own columns alone.
    quietly([&] {
        m_db.exec(QStringLiteral("UPDATE ProviderTrans SET POSTempUid = ?, Signature = ? "
                                 "WHERE ProviderId = ? AND UniqueRequestID = ? AND PrvTransID = ?"),
                  {dbv::text(aPOSTempUid), dbv::text(aSignature), aProviderId, aUniqueRequestID, FProvTransDBID});
    });
}

void TExchangeLog::WritePOSRequestToDB(QObject*, const QString& aURL, const QString& aData, const QString& aSessionID,
                                       const QString& aPOSTerminalId, const QString& aPOSTempUID,
                                       const QString& aSignature)
{
    quietly([&] {
        FPOSTransDBID = m_db.scalar(QStringLiteral("INSERT INTO PosTrans (DocID, URL, TransID, Request, POSTerminalId, "
                                                   "POSTempUID, Signature) VALUES (?, ?, ?, ?, ?, ?, ?) "
                                                   "RETURNING POSTransID"),
                                    {QVariant(), aURL, aSessionID, aData, aPOSTerminalId, aPOSTempUID, aSignature})
                            .toInt();
    });
}

void TExchangeLog::WritePOSResponseToDB(QObject*, const QString& aData, const QString& aSessionID,
                                        const QString& aTransactionID, double aTipAmount, int aError)
{
    // A null session id is bound as an empty text because in SQL a comparison with NULL is never
    // true. A tip of 2.50 is stored as it is, a negative one as 0.
    quietly([&] {
        // An exchange outside a payment session (a void) has none: its row
        // is found all the same.
        m_db.exec(QStringLiteral("UPDATE PosTrans SET Response = ?, ErrorID = ?, TransactionID = ?, TipAmount = ? "
                                 "WHERE COALESCE(TransID, '') = ? AND POSTransID = ?"),
                  {aData, aError, dbv::text(aTransactionID), aTipAmount > 0 ? aTipAmount : 0.0,
                   aSessionID.isNull() ? QStringLiteral("") : aSessionID, FPOSTransDBID});
    });
}

} // namespace qv
