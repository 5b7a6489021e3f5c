/*
 * Finds vehicle entries by plate and ties a document's MARK to the chosen one, offering to
 * complete the entry afterwards. ofDocument checks that the company and the document qualify.
 * TVehicleMarkDM then keeps the rows of its last Search, and RegisterMark takes an index into
 * them, so a search must come first. Unmet conditions are thrown as Error, while the register's
 * answers are shown as prompts.
 */
#include "clientregister/VehicleMark.h"

#include "shell/core/Errors.h"
#include "shell/core/UserPrompt.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv {

TRegisterCorrelationStart TRegisterCorrelationStart::ofDocument(Database& db, int invId)
{
    TRegisterCorrelationStart start;
    start.account = TRegisterAccount::ofCompany(db);
    if (!start.account.enabled())
        throw Error(NotEnabled);
    start.services = CompanyRegisterServices(db, start.account.company);
    if (start.services.isEmpty())
        throw Error(NoService);
    // The document's own type comes first; the type of its series is used only when that is null.
    const DbRow r = FirstRow(db.exec(QStringLiteral("SELECT i.InvID, i.TruckNo, i.MyData_invoiceMark, "
                                                    "COALESCE(i.MyData_invoiceTypeID, s.MyData_invoiceTypeID) AS TypeID "
                                                    "FROM INVOICES i LEFT JOIN SERIES s ON s.SeriesID = i.SeriesID "
                                                    "WHERE i.InvID = ?"),
                                     {invId}));
    // Only a MARK can be sent to the register: a document without one
    // (not sent, or with a UID alone) stops here.
    const QString mark = r.text("MyData_invoiceMark").trimmed();
    if (!r.found() || mark.isEmpty())
        throw Error(NoMark);
    start.document = TRegisterDocument{r.integer("InvID"), mark, r.integer("TypeID"), r.text("TruckNo")};
    return start;
}

TVehicleMarkDM::TVehicleMarkDM(Database& db, TeCustomer& client, TRegisterDocument document, RegisterCallRunner run)
    : m_db(db), m_client(client), m_document(std::move(document)), m_run(std::move(run))
{
    // The trimmed MARK is used for the local lookup, the register call and the stored record, so
    // all three agree.
    m_document.Mark = m_document.Mark.trimmed();
}

QString TVehicleMarkDM::AlreadyCorrelated(const QString& id, const QString& mark)
{
    return QStringLiteral("Η κίνηση με κωδικό ") + id + QStringLiteral("\r\n") + QStringLiteral("έχει ήδη συσχετιστεί με το")
           + QStringLiteral("\r\n") + QStringLiteral("συγκεκριμένο παραστατικό (MARK: ") + mark + QStringLiteral(").");
}

void TVehicleMarkDM::Search(const QString& plate)
{
    // Cleared before anything can fail, so an empty plate or a refused search leaves no old rows
    // to choose from.
    m_rows.clear();
    m_lastSearch = plate.trimmed();
    if (m_lastSearch.isEmpty())
        throw Error(EmptyPlate);
    std::optional<RegisterJson> found;
    const QString text = m_lastSearch;
    const bool nonCorrelatedOnly = !m_includeCorrelated;
    RunRegisterCall(m_run, SearchWait, [&] { found = m_client.DetailedSearch(text, nonCorrelatedOnly); });
    // No value means the search gave no result at all; an empty list is handled after the loop
    // with another message.
    if (!found) {
        UserPrompt::current().inform(NoResults);
        return;
    }
    for (const RegisterJson& entry : *found)
        m_rows << TRegisterListRow::of(entry, m_client.profile(), true);
    if (m_rows.isEmpty())
        UserPrompt::current().inform(NothingToCorrelate);
}

void TVehicleMarkDM::RegisterMark(int row)
{
    if (row < 0 || row >= m_rows.size())
        throw Error(NoVehicle);
    // A copy, not a reference: the Search calls below clear m_rows while chosen is still needed.
    const TRegisterListRow chosen = m_rows.at(row);
    const QString id = QString::number(chosen.id);
    if (!chosen.entry.is_object())
        throw Error(NoDataRecord);

    const int kind = RegisterDocumentKind(chosen.entry);
    if (kind == 3) {
        UserPrompt::current().inform(FiscalReceipt);
        return;
    }
    if (!DocumentFitsKind(kind, m_document.InvoiceTypeID)) {
        UserPrompt::current().warn(CheckDocument);
        return;
    }
    TRegisterCorrelations correlations(m_db);
    // The local record is asked before the register, so a pair already stored is not sent again.
    if (correlations.CorrelationExists(m_document.InvID, m_document.Mark, id, chosen.plate)) {
        UserPrompt::current().inform(AlreadyCorrelated(id, m_document.Mark));
        return;
    }
    bool accepted = false;
    RunRegisterCall(m_run, CorrelationWait, [&] { accepted = m_client.Corellation(chosen.id, m_document.Mark); });
    if (!accepted) {
        UserPrompt::current().error(CorrelationFailed);
        return;
    }
    UserPrompt::current().inform(Correlated);
    // Stored only after the register accepted; an earlier record would make the check above block
    // a retry.
    correlations.AddToePelatesCorrelated(m_document.InvID, m_document.Mark, id, chosen.plate);
    // The entry stays in the list now that it is correlated.
    m_includeCorrelated = true;
    Search(m_lastSearch);

    if (chosen.state != 3 && chosen.state != 4)
        return;
    if (!UserPrompt::current().confirm(AskExit))
        return;
    bool completed = false;
    // The entry is fetched again by its ID, because the chosen row was read before the
    // correlation.
    RunRegisterCall(m_run, ExitWait, [&] { completed = m_client.Completed(m_client.GetVehicleDataByID(chosen.id)); });
    if (completed)
        Search(m_lastSearch);
    else
        UserPrompt::current().error(ExitFailed);
}

} // namespace qv
