/*
 * Supplies what the drivers share: defaults for operations a family may leave out, session
 * identifiers, and reports to the caller's handlers. The reports take the session and transaction
 * identifiers from the fields, so a driver must fill these in before it reports. A handler's
 * exception ends in the daily log, whereas an unsupported listing raises an Error to the caller.
 */
#include "payments/TCustomPOS.h"

#include "shell/core/AppHome.h"
#include "shell/core/Clock.h"
#include "shell/core/DailyLog.h"
#include "shell/core/Errors.h"
#include "shell/core/LogCategories.h"

namespace qv {

TCustomPOS::TCustomPOS() : FAppPath(GetExePath()) {}

TCustomPOS::TCustomPOS(const TPosDriverArgs& args)
    : FID(args.aID),
      FProviderID(args.aProviderID),
      FPOSName(args.aName),
      FTerminalID(args.aTerminalID),
      FAppPath(GetExePath()),
      FLogSt(args.aLogSt)
{
}

TCustomPOS::~TCustomPOS() = default;

std::optional<nlohmann::ordered_json> TCustomPOS::GetIntentList(const QString&)
{
    PosAbstractCall(*this, "GetIntentList");
}

std::optional<nlohmann::ordered_json> TCustomPOS::GetTransactionsList(const QString&)
{
    PosAbstractCall(*this, "GetTransactionsList");
}

void TCustomPOS::SetAFM(const QString& Value) { FAFM = Value; }

// The default contacts no terminal and gives status 200 with no text, so a caller sees success
// rather than an unsupported operation.
QString TCustomPOS::DoResendAll(int& aStatusCode)
{
    aStatusCode = 200;
    return {};
}

QString TCustomPOS::NewSessionID() const
{
    Clock& clock = Clock::current();
    const QString time = clock.now().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    // The zero fill keeps the last part at six characters: 42 becomes 000042. With 17 digits of
    // time, an unset VAT number leaves an identifier of 23 characters.
    return FAFM + time + QStringLiteral("%1").arg(clock.randomBounded(65534), 6, 10, QLatin1Char('0'));
}

namespace {

// A failing logging handler is written down and forgotten: the log never
// decides a payment.
template <class Call>
void quietly(const TCustomPOS& driver, Call call)
{
    try {
        call();
    } catch (const std::exception& e) {
        // Writing the log can fail too, and that error must not reach the payment either, so it is
        // dropped.
        try {
            WriteDailyLog(QStringLiteral("%1 [%2]: the exchange could not be logged: %3")
                              .arg(driver.ClassName(), driver.POSName(), errorText(e)),
                          LogCategory::Pos);
        } catch (const std::exception&) {
        }
    }
}

} // namespace

void TCustomPOS::ReportRequest(const QString& aURL, const QString& aData, const QString& aSignature)
{
    if (!FWriteRequestToDB)
        return;
    quietly(*this, [&] { FWriteRequestToDB(this, aURL, aData, FSessionID, FTerminalID, FUID, aSignature); });
}

void TCustomPOS::ReportResponse(const QString& aData, int aError)
{
    if (!FWriteResponseToDB)
        return;
    quietly(*this,
            [&] { FWriteResponseToDB(this, aData, FSessionID, FTransactionID, FTipAmount.toDouble(), aError); });
}

void TCustomPOS::LogLine(const QString& line)
{
    // The list belongs to the caller and is held by plain pointer, so it must outlive the driver.
    if (FLogSt)
        FLogSt->append(line);
}

void PosAbstractCall(const TCustomPOS& driver, const char* operation)
{
    // ClassName is virtual, so the message names the actual driver and not this base.
    throw Error(QStringLiteral("Ο οδηγός τερματικού %1 δεν υποστηρίζει την ενέργεια %2.")
                    .arg(driver.ClassName(), QLatin1String(operation)));
}

} // namespace qv
