/*
 * Decides what may be done with a listed entry and carries it out at the register. Refresh fills
 * the row list that rowOf and CancelRow work on, while ReadEntry, Complete and SendDocument go to
 * the register by entry or id and leave that list alone. Register calls run through
 * RunRegisterCall with the shared client, and their results come back in captured locals.
 * SendDocument has SettlingDocumentBody build the request first and, once it is accepted, records
 * a MARK that belongs to a stored invoice.
 */
#include "clientregister/VehiclesList.h"

#include "clientregister/RegisterCorrelations.h"
#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

TVehicleCommands TVehicleCommands::forState(std::optional<int> state)
{
    TVehicleCommands c;
    if (!state)
        return c;
    const int s = *state;
    // State 3 allows all four commands, state 2 only document and cancel, state 5 only document,
    // and state 6 none.
    c.update = s == 1 || s == 3 || s == 4;
    c.exit = c.update;
    c.document = s < 6;
    c.cancel = s < 5;
    return c;
}

// A negative kind is raised to 0, so callers have a single value for "no document needed".
int SettlingDocumentKind(const RegisterJson& entry) { return std::max(0, RegisterDocumentKind(entry)); }

bool SettlingDocumentComplete(const TSettlingDocument& d, bool allowEmpty)
{
    if (allowEmpty)
        return true;
    if (d.source == TSettlingDocument::Source::FiscalReceipt)
        return !d.serial.trimmed().isEmpty() && !d.receiptNumber.trimmed().isEmpty();
    return !d.mark.trimmed().isEmpty();
}

std::optional<RegisterJson> SettlingDocumentBody(quint64 vehicleId, const TSettlingDocument& d)
{
    // Both numbers go into the body as integers. Text such as "12a", "-5" or a value beyond 64
    // bits raises BadNumber, so no body is returned.
    const auto number = [](const QString& text) {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok || n < 0)
            throw Error(TAllVehiclesDM::BadNumber);
        return n;
    };
    RegisterJson body = RegisterJson::object();
    body["aaedeUserId"] = "";
    body["correlatedDCLids"] = vehicleId;
    if (d.source == TSettlingDocument::Source::MyData && !d.mark.trimmed().isEmpty()) {
        body["mark"] = number(d.mark);
        return body;
    }
    if (d.source == TSettlingDocument::Source::FiscalReceipt && !d.serial.trimmed().isEmpty()
        && !d.receiptNumber.trimmed().isEmpty()) {
        RegisterJson fim = RegisterJson::object();
        fim["fimNumber"] = d.serial.trimmed().toStdString();
        fim["fimAA"] = number(d.receiptNumber);
        fim["fimIssueDate"] = d.issued.date().toString(Qt::ISODate).toStdString();
        fim["fimIssueTime"] = d.issued.time().toString(QStringLiteral("HH:mm:ss")).toStdString();
        body["fim"] = std::move(fim);
        return body;
    }
    // Reached when the chosen source lacks a field, for example a serial without a receipt number;
    // fields of the other source are not used instead.
    return std::nullopt;
}

TAllVehiclesDM::TAllVehiclesDM(Database& db, TeCustomer& client, RegisterCallRunner run)
    : m_db(db), m_client(client), m_run(std::move(run))
{
}

bool TAllVehiclesDM::Refresh(const QString& plate, TSearchType group)
{
    // Cleared before the call, so a failed search leaves no rows of the previous one behind.
    m_rows.clear();
    std::optional<RegisterJson> found;
    const QString text = plate.trimmed();
    RunRegisterCall(m_run, SearchWait, [&] { found = m_client.DetailedSearch(text, group); });
    if (!found)
        return false;
    for (const RegisterJson& entry : *found)
        m_rows << TRegisterListRow::of(entry, m_client.profile(), false);
    return true;
}

int TAllVehiclesDM::rowOf(quint64 id) const
{
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == id)
            return i;
    return -1;
}

std::optional<RegisterJson> TAllVehiclesDM::ReadEntry(quint64 id)
{
    std::optional<RegisterJson> entry;
    RunRegisterCall(m_run, SearchWait, [&] { entry = m_client.GetVehicleDataByID(id); });
    return entry;
}

bool TAllVehiclesDM::Complete(const std::optional<RegisterJson>& entry)
{
    // An empty entry, as from a failed read, skips the call and is reported like a refusal.
    bool completed = false;
    if (entry)
        RunRegisterCall(m_run, ExitWait, [&] { completed = m_client.Completed(entry); });
    if (!completed)
        UserPrompt::current().error(ExitFailed);
    return completed;
}

bool TAllVehiclesDM::CancelRow(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const quint64 id = m_rows[row].id;
    bool cancelled = false;
    RunRegisterCall(m_run, CancelWait, [&] { cancelled = m_client.Cancel(id); });
    if (!cancelled) {
        UserPrompt::current().error(CancelFailed);
        return false;
    }
    // Removed only after the register accepts; the rows below move up by one, so indexes taken
    // earlier no longer hold.
    m_rows.removeAt(row);
    return true;
}

bool TAllVehiclesDM::SendDocument(quint64 vehicleId, const QString& plate, const TSettlingDocument& document)
{
    // Built before the call, so a bad number raises before anything is sent.
    const std::optional<RegisterJson> body = SettlingDocumentBody(vehicleId, document);
    if (!body)
        return true;
    bool accepted = false;
    RunRegisterCall(m_run, DocumentWait, [&] { accepted = m_client.Corellation(*body); });
    if (!accepted) {
        UserPrompt::current().error(DocumentFailed);
        return false;
    }
    if (body->contains("mark"))
        recordCorrelation(vehicleId, plate, document.mark.trimmed());
    return true;
}

// The program keeps its own record of a correlation with one of its own
// documents, as the documents' correlation does.
void TAllVehiclesDM::recordCorrelation(quint64 vehicleId, const QString& plate, const QString& mark)
{
    // A MARK found on no stored invoice was still accepted by the register; it just gets no record
    // here.
    const DbRow r = FirstRow(m_db.exec(QStringLiteral("SELECT InvID FROM INVOICES WHERE MyData_invoiceMark = ?"), {mark}));
    if (!r.found())
        return;
    TRegisterCorrelations(m_db).AddToePelatesCorrelated(r.integer("InvID"), mark, QString::number(vehicleId), plate);
}

} // namespace qv
