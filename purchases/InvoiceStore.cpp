/*
 * Stores downloaded documents in the mdx_ tables and keeps the sync position of each source.
 * Column lists tie each table column to the record field it comes from, and both the insert
 * statement and its values are made from them. InsertRequestedDoc runs a page in one transaction:
 * UpsertInvoice for each document, which clears old rows and calls InsertInvoice, then
 * InsertCancelledInvoice. These methods share prepared statements through m_writer, which is set
 * only while a WriterScope is open. The list, count and sync-state methods use the connection
 * directly.
 */
#include "purchases/InvoiceStore.h"

#include "purchases/DownloadLogger.h"
#include "purchases/StoredCancellations.h"
#include "shell/core/Clock.h"
#include "shell/db/ColumnMap.h"
#include "shell/db/PreparedStatement.h"
#include "shell/db/StoredValues.h"

#include <functional>
#include <map>

namespace qv::purchases {

namespace {

// Stored forms: a text as it is (an empty text stays empty, not NULL), a
// Boolean as 1 or 0, a missing date or date-time as NULL.
QVariant txt(const QString& s) { return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s); }
// The conditional yields an int, so the variant holds a number and not a bool.
QVariant flag(bool b) { return b ? 1 : 0; }
// The null variant still carries the date type, so the driver binds a typed NULL. stamp does the
// same for date-times.
QVariant day(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>()); }
QVariant stamp(const QDateTime& t) { return t.isValid() ? QVariant(t) : QVariant(QMetaType::fromType<QDateTime>()); }

// A table's columns with where each value comes from, written as a list and
// kept as the table's column map: the statement is written from the same list
// the values are bound from. Nothing reads these rows back into the records.
template <class Row>
struct Column {
    const char* name;
    // A plain function pointer, so the lambdas in the lists must not capture anything; whatever a
    // column needs has to be in the Row.
    QVariant (*value)(const Row&);
};

// The order of the list becomes the order of the columns in the map. The Row type has to be named
// by the caller, as the lists below do.
template <class Row>
ColumnMap<Row> columnsOf(const char* table, std::initializer_list<Column<Row>> columns)
{
    ColumnMap<Row> map{QString::fromLatin1(table)};
    for (const Column<Row>& c : columns)
        map.column(c.name, c.value, {});
    return map;
}

// Holds a reference, so it is valid only as long as the invoice it was made from. InsertInvoice
// builds it for the length of one insert call.
struct HeaderRow {
    const TInvoice& i;
    int source;
    QDateTime now;
};

// The expression sees the row under the name r. A comma in it must stand inside round brackets,
// since the preprocessor would otherwise take it as the start of another argument.
#define QV_COL(Row, name, expr) Column<Row>{name, [](const Row& r) -> QVariant { return expr; }}
// An address (TAddress) and a party (TParty) as columns named with a prefix.
#define QV_ADDRESS(Row, prefix, address)                                                         \
    QV_COL(Row, prefix "Street", txt(address.Street)), QV_COL(Row, prefix "Number", txt(address.Number)), \
        QV_COL(Row, prefix "PostalCode", txt(address.PostalCode)), QV_COL(Row, prefix "City", txt(address.City))
// The prefix is joined to the column name as adjacent string literals, so it must itself be a
// literal: "Issuer" gives IssuerVatNumber, IssuerCountry and so on, and "" gives the bare names.
#define QV_PARTY(Row, prefix, party)                                                             \
    QV_COL(Row, prefix "VatNumber", txt(party.VatNumber)), QV_COL(Row, prefix "Country", txt(party.Country)), \
        QV_COL(Row, prefix "Branch", party.Branch), QV_COL(Row, prefix "Name", txt(party.Name)), \
        QV_ADDRESS(Row, prefix, party.Address),                                                  \
        QV_COL(Row, prefix "DocumentIdNo", txt(party.DocumentIdNo)),                             \
        QV_COL(Row, prefix "SupplyAccountNo", txt(party.SupplyAccountNo)),                       \
        QV_COL(Row, prefix "CountryDocumentId", txt(party.CountryDocumentId))

// The delivery-note addresses count only when the header was there.
const TOtherDeliveryNoteHeader& delivery(const TInvoice& i)
{
    // One shared default object. Returning it by reference lets the columns read their fields
    // without a test of their own, and such an invoice stores the values of a default-constructed
    // header.
    static const TOtherDeliveryNoteHeader none;
    return i.Header.OtherDeliveryNoteHeader.HasData ? i.Header.OtherDeliveryNoteHeader : none;
}

// A new entry here also needs its column in the creation script and, for existing databases, a
// step in TSchemaManager::UpgradeSchema. Columns of mdx_Invoice that are not listed, such as
// BridgeProcessed, take their table default on each insert.
const ColumnMap<HeaderRow> headerColumns = columnsOf<HeaderRow>("mdx_Invoice", {
    QV_COL(HeaderRow, "Mark", r.i.Mark),
    QV_COL(HeaderRow, "Uid", txt(r.i.Uid)),
    QV_COL(HeaderRow, "CancelledByMark", r.i.CancelledByMark),
    QV_COL(HeaderRow, "AuthenticationCode", txt(r.i.AuthenticationCode)),
    QV_COL(HeaderRow, "TransmissionFailure", r.i.TransmissionFailure),
    QV_PARTY(HeaderRow, "Issuer", r.i.Issuer),
    QV_PARTY(HeaderRow, "Counterpart", r.i.Counterpart),
    QV_COL(HeaderRow, "Series", txt(r.i.Header.Series)),
    QV_COL(HeaderRow, "AA", txt(r.i.Header.AA)),
    QV_COL(HeaderRow, "IssueDate", day(r.i.Header.IssueDate)),
    QV_COL(HeaderRow, "InvoiceType", txt(r.i.Header.InvoiceType)),
    QV_COL(HeaderRow, "VatPaymentSuspension", flag(r.i.Header.VatPaymentSuspension)),
    QV_COL(HeaderRow, "Currency", txt(r.i.Header.Currency)),
    QV_COL(HeaderRow, "ExchangeRate", r.i.Header.ExchangeRate),
    QV_COL(HeaderRow, "SelfPricing", flag(r.i.Header.SelfPricing)),
    QV_COL(HeaderRow, "DispatchDate", day(r.i.Header.DispatchDate)),
    QV_COL(HeaderRow, "DispatchTime", txt(r.i.Header.DispatchTime)),
    QV_COL(HeaderRow, "VehicleNumber", txt(r.i.Header.VehicleNumber)),
    QV_COL(HeaderRow, "MovePurpose", r.i.Header.MovePurpose),
    QV_COL(HeaderRow, "FuelInvoice", flag(r.i.Header.FuelInvoice)),
    QV_COL(HeaderRow, "SpecialInvoiceCategory", r.i.Header.SpecialInvoiceCategory),
    QV_COL(HeaderRow, "InvoiceVariationType", r.i.Header.InvoiceVariationType),
    QV_COL(HeaderRow, "IsDeliveryNote", flag(r.i.Header.IsDeliveryNote)),
    QV_COL(HeaderRow, "ThirdPartyCollection", flag(r.i.Header.ThirdPartyCollection)),
    QV_COL(HeaderRow, "OtherMovePurposeTitle", txt(r.i.Header.OtherMovePurposeTitle)),
    QV_COL(HeaderRow, "TableAA", txt(r.i.Header.TableAA)),
    QV_COL(HeaderRow, "TotalCancelDeliveryOrders", flag(r.i.Header.TotalCancelDeliveryOrders)),
    QV_COL(HeaderRow, "ReverseDeliveryNote", flag(r.i.Header.ReverseDeliveryNote)),
    QV_COL(HeaderRow, "ReverseDeliveryNotePurpose", r.i.Header.ReverseDeliveryNotePurpose),
    QV_COL(HeaderRow, "ToWeigh", flag(r.i.Header.ToWeigh)),
    QV_ADDRESS(HeaderRow, "Loading", delivery(r.i).LoadingAddress),
    QV_ADDRESS(HeaderRow, "Delivery", delivery(r.i).DeliveryAddress),
    QV_COL(HeaderRow, "StartShippingBranch", delivery(r.i).StartShippingBranch),
    QV_COL(HeaderRow, "CompleteShippingBranch", delivery(r.i).CompleteShippingBranch),
    QV_COL(HeaderRow, "TotalNetValue", r.i.Summary.TotalNetValue),
    QV_COL(HeaderRow, "TotalVatAmount", r.i.Summary.TotalVatAmount),
    QV_COL(HeaderRow, "TotalWithheldAmount", r.i.Summary.TotalWithheldAmount),
    QV_COL(HeaderRow, "TotalFeesAmount", r.i.Summary.TotalFeesAmount),
    QV_COL(HeaderRow, "TotalStampDutyAmount", r.i.Summary.TotalStampDutyAmount),
    QV_COL(HeaderRow, "TotalOtherTaxesAmount", r.i.Summary.TotalOtherTaxesAmount),
    QV_COL(HeaderRow, "TotalDeductionsAmount", r.i.Summary.TotalDeductionsAmount),
    QV_COL(HeaderRow, "TotalGrossValue", r.i.Summary.TotalGrossValue),
    QV_COL(HeaderRow, "QrCodeUrl", txt(r.i.QrCodeUrl)),
    QV_COL(HeaderRow, "DownloadingInvoiceUrl", txt(r.i.DownloadingInvoiceUrl)),
    QV_COL(HeaderRow, "InvoiceDeliveryStatus", r.i.InvoiceDeliveryStatus),
    QV_COL(HeaderRow, "Source", r.source),
    QV_COL(HeaderRow, "LastUpdatedAt", stamp(r.now)),
});

// Pairs a line with the mark of its invoice, because the line record alone does not say which
// document it belongs to. The other child rows below follow the same pattern.
struct DetailRow {
    qint64 mark;
    const TInvoiceDetail& l;
};

// Works like delivery(): without ship data the columns are filled from a default object, so the
// ship's application date, for instance, is not taken from a record whose HasData is false.
const TShipInfo& ship(const TInvoiceDetail& l)
{
    static const TShipInfo none;
    return l.Dienergia.HasData ? l.Dienergia : none;
}

// Classifications of a line are not part of this list; InsertInvoice writes them to
// mdx_DetailClassification with the same mark and line number.
const ColumnMap<DetailRow> detailColumns = columnsOf<DetailRow>("mdx_InvoiceDetail", {
    QV_COL(DetailRow, "InvoiceMark", r.mark),
    QV_COL(DetailRow, "LineNumber", r.l.LineNumber),
    QV_COL(DetailRow, "RecType", r.l.RecType),
    QV_COL(DetailRow, "TaricNo", txt(r.l.TaricNo)),
    QV_COL(DetailRow, "ItemCode", txt(r.l.ItemCode)),
    QV_COL(DetailRow, "ItemDescr", txt(r.l.ItemDescr)),
    QV_COL(DetailRow, "FuelCode", txt(r.l.FuelCode)),
    QV_COL(DetailRow, "Quantity", r.l.Quantity),
    QV_COL(DetailRow, "MeasurementUnit", r.l.MeasurementUnit),
    QV_COL(DetailRow, "InvoiceDetailType", r.l.InvoiceDetailType),
    QV_COL(DetailRow, "NetValue", r.l.NetValue),
    QV_COL(DetailRow, "VatCategory", r.l.VatCategory),
    QV_COL(DetailRow, "VatAmount", r.l.VatAmount),
    QV_COL(DetailRow, "VatExemptionCategory", r.l.VatExemptionCategory),
    QV_COL(DetailRow, "DiscountOption", flag(r.l.DiscountOption)),
    QV_COL(DetailRow, "WithheldAmount", r.l.WithheldAmount),
    QV_COL(DetailRow, "WithheldPercentCategory", r.l.WithheldPercentCategory),
    QV_COL(DetailRow, "StampDutyAmount", r.l.StampDutyAmount),
    QV_COL(DetailRow, "StampDutyPercentCategory", r.l.StampDutyPercentCategory),
    QV_COL(DetailRow, "FeesAmount", r.l.FeesAmount),
    QV_COL(DetailRow, "FeesPercentCategory", r.l.FeesPercentCategory),
    QV_COL(DetailRow, "OtherTaxesPercentCategory", r.l.OtherTaxesPercentCategory),
    QV_COL(DetailRow, "OtherTaxesAmount", r.l.OtherTaxesAmount),
    QV_COL(DetailRow, "DeductionsAmount", r.l.DeductionsAmount),
    QV_COL(DetailRow, "LineComments", txt(r.l.LineComments)),
    QV_COL(DetailRow, "Quantity15", r.l.Quantity15),
    QV_COL(DetailRow, "OtherMeasurementUnitQuantity", r.l.OtherMeasurementUnitQuantity),
    QV_COL(DetailRow, "OtherMeasurementUnitTitle", txt(r.l.OtherMeasurementUnitTitle)),
    QV_COL(DetailRow, "NotVAT195", flag(r.l.NotVAT195)),
    QV_COL(DetailRow, "MovePurposeLine", r.l.MovePurposeLine),
    QV_COL(DetailRow, "OtherMovePurposeLineTitle", txt(r.l.OtherMovePurposeLineTitle)),
    QV_COL(DetailRow, "DiEnergiaApplicationId", txt(ship(r.l).ApplicationId)),
    QV_COL(DetailRow, "DiEnergiaApplicationDate", day(ship(r.l).ApplicationDate)),
    QV_COL(DetailRow, "DiEnergiaDoy", txt(ship(r.l).Doy)),
    QV_COL(DetailRow, "DiEnergiaShipId", txt(ship(r.l).ShipId)),
});

// A classification of a line (its number) or of the summary (NULL); an
// income one leaves the VAT columns NULL.
struct ClassificationRow {
    qint64 mark;
    QVariant lineNumber;
    // Exactly one of the two pointers must be set. The column list tests only income and follows
    // expense whenever income is null, so a row with neither would dereference a null pointer.
    const TIncomeClassification* income = nullptr;
    const TExpenseClassification* expense = nullptr;
};

// Calls the getter only when there is an expense record; otherwise the empty QVariant is bound as
// NULL.
QVariant orNull(const TExpenseClassification* e, QVariant (*value)(const TExpenseClassification&))
{
    return e ? value(*e) : QVariant();
}

// Income and expense records share one table, told apart by ClassificationType with the words
// "income" and "expense". The record's own field of that name goes to ClassificationCode instead.
const ColumnMap<ClassificationRow> classificationColumns = columnsOf<ClassificationRow>("mdx_DetailClassification", {
    QV_COL(ClassificationRow, "InvoiceMark", r.mark),
    QV_COL(ClassificationRow, "LineNumber", r.lineNumber),
    QV_COL(ClassificationRow, "ClassificationType", r.income ? QStringLiteral("income") : QStringLiteral("expense")),
    QV_COL(ClassificationRow, "ClassificationCode", txt(r.income ? r.income->ClassificationType : r.expense->ClassificationType)),
    QV_COL(ClassificationRow, "ClassificationCategory",
           txt(r.income ? r.income->ClassificationCategory : r.expense->ClassificationCategory)),
    QV_COL(ClassificationRow, "Amount", r.income ? r.income->Amount : r.expense->Amount),
    QV_COL(ClassificationRow, "VatAmount", orNull(r.expense, [](const TExpenseClassification& e) { return QVariant(e.VatAmount); })),
    QV_COL(ClassificationRow, "VatCategory", orNull(r.expense, [](const TExpenseClassification& e) { return QVariant(e.VatCategory); })),
    QV_COL(ClassificationRow, "VatExemptionCategory",
           orNull(r.expense, [](const TExpenseClassification& e) { return QVariant(e.VatExemptionCategory); })),
    QV_COL(ClassificationRow, "ClassificationId", r.income ? r.income->Id : r.expense->Id),
});

struct PaymentRow {
    qint64 mark;
    const TPaymentMethodDetail& p;
};

// The provider signature and the ECR token are nested records in the payment. Their fields are
// laid flat into the payment's row, so a payment without them stores whatever their default values
// give.
const ColumnMap<PaymentRow> paymentColumns = columnsOf<PaymentRow>("mdx_InvoicePayment", {
    QV_COL(PaymentRow, "InvoiceMark", r.mark),
    QV_COL(PaymentRow, "PaymentType", r.p.PaymentType),
    QV_COL(PaymentRow, "Amount", r.p.Amount),
    QV_COL(PaymentRow, "PaymentMethodInfo", txt(r.p.PaymentMethodInfo)),
    QV_COL(PaymentRow, "TipAmount", r.p.TipAmount),
    QV_COL(PaymentRow, "TransactionId", txt(r.p.TransactionId)),
    QV_COL(PaymentRow, "Tid", txt(r.p.Tid)),
    QV_COL(PaymentRow, "ProviderSigningAuthor", txt(r.p.ProvidersSignature.SigningAuthor)),
    QV_COL(PaymentRow, "ProviderSignature", txt(r.p.ProvidersSignature.Signature)),
    QV_COL(PaymentRow, "ProviderEndToEndReferenceId", txt(r.p.ProvidersSignature.EndToEndReferenceID)),
    QV_COL(PaymentRow, "ECRSigningAuthor", txt(r.p.ECRToken.SigningAuthor)),
    QV_COL(PaymentRow, "ECRSessionNumber", txt(r.p.ECRToken.SessionNumber)),
});

struct TaxRow {
    qint64 mark;
    const TTaxTotal& t;
};

// The TaxId column takes the record's Id field, and InvoiceMark ties the tax to its document.
const ColumnMap<TaxRow> taxColumns = columnsOf<TaxRow>("mdx_InvoiceTax", {
    QV_COL(TaxRow, "InvoiceMark", r.mark),         QV_COL(TaxRow, "TaxType", r.t.TaxType),
    QV_COL(TaxRow, "TaxCategory", r.t.TaxCategory), QV_COL(TaxRow, "UnderlyingValue", r.t.UnderlyingValue),
    QV_COL(TaxRow, "TaxAmount", r.t.TaxAmount),     QV_COL(TaxRow, "TaxId", r.t.Id),
});

struct CorrelationRow {
    qint64 mark;
    qint64 correlated;
    // Points to a string literal from InsertInvoice and is not owned.
    const char* type;
};

// One row for each related mark. CorrelationType names the header list it came from, so a mark
// that stands in both lists gives two rows.
const ColumnMap<CorrelationRow> correlationColumns = columnsOf<CorrelationRow>("mdx_InvoiceCorrelation", {
    QV_COL(CorrelationRow, "InvoiceMark", r.mark),
    QV_COL(CorrelationRow, "CorrelatedMark", r.correlated),
    QV_COL(CorrelationRow, "CorrelationType", QString::fromLatin1(r.type)),
});

struct EntityRow {
    qint64 mark;
    const TEntityInfo& e;
};

// The empty prefix makes QV_PARTY use the bare names, so the party's VAT number goes to VatNumber.
const ColumnMap<EntityRow> entityColumns = columnsOf<EntityRow>("mdx_OtherCorrelatedEntity", {
    QV_COL(EntityRow, "InvoiceMark", r.mark),
    QV_COL(EntityRow, "EntityType", r.e.EntityType),
    QV_PARTY(EntityRow, "", r.e.EntityData),
});

struct EventRow {
    qint64 mark;
    const TDeliveryEvent& e;
};

// Two marks meet here: InvoiceMark is the document's and EventMark is the event's own.
const ColumnMap<EventRow> eventColumns = columnsOf<EventRow>("mdx_DeliveryEvent", {
    QV_COL(EventRow, "InvoiceMark", r.mark),
    QV_COL(EventRow, "EventType", txt(r.e.EventType)),
    QV_COL(EventRow, "EventTimestamp", stamp(r.e.EventTimestamp)),
    QV_COL(EventRow, "ActorVat", txt(r.e.ActorVat)),
    QV_COL(EventRow, "EventMark", r.e.Mark),
});

struct PackageRow {
    qint64 mark;
    const TPackagingDetail& p;
};

// The rows do not tell which declaration a package came from, since InsertInvoice flattens all
// declarations of a document into this table.
const ColumnMap<PackageRow> packageColumns = columnsOf<PackageRow>("mdx_PackingsDeclaration", {
    QV_COL(PackageRow, "InvoiceMark", r.mark),
    QV_COL(PackageRow, "PackagingType", r.p.PackagingType),
    QV_COL(PackageRow, "Quantity", r.p.Quantity),
    QV_COL(PackageRow, "OtherPackagingTypeTitle", txt(r.p.OtherPackagingTypeTitle)),
});

#undef QV_PARTY
#undef QV_ADDRESS
#undef QV_COL

// The child tables in the order their rows are deleted when a document is
// downloaded again.
const char* const childTables[] = {"mdx_InvoiceDetail",      "mdx_DetailClassification", "mdx_InvoicePayment",
                                   "mdx_InvoiceTax",         "mdx_InvoiceCorrelation",   "mdx_OtherCorrelatedEntity",
                                   "mdx_DeliveryEvent",      "mdx_PackingsDeclaration"};

} // namespace

// The prepared statements of one unit of work (a page, or one call): each is
// prepared on first use and re-bound for every row after that.
class TInvoiceDAO::Writer {
public:
    explicit Writer(Database& db) : m_db(db) {}

    // The key alone decides which statement is reused, and sql is called only when the key is new.
    // Two different statements under one key would run the first one's text, so inserts use the
    // bare table name, deletes "delete " plus the table, and the others a word of their own.
    PreparedStatement& statement(const QString& key, const std::function<QString()>& sql)
    {
        auto it = m_statements.find(key);
        // The reference returned stays valid when more statements are added, because a std::map
        // does not move its elements and the statement itself sits behind a unique_ptr.
        if (it == m_statements.end())
            it = m_statements.emplace(key, std::make_unique<PreparedStatement>(m_db, sql())).first;
        return *it->second;
    }

    template <class Row>
    void insert(const ColumnMap<Row>& columns, const Row& row)
    {
        // The SQL text is made from the first row of a table and serves the later ones, while the
        // values are taken from each row. With 100 invoices of 3 lines each, the detail insert is
        // prepared once and run 300 times.
        statement(columns.table(), [&] { return columns.insert(row).sql; }).run(columns.values(row));
    }

private:
    // Not owned; the database must outlive the writer and its statements.
    Database& m_db;
    std::map<QString, std::unique_ptr<PreparedStatement>> m_statements;
};

namespace {

// Makes the writer for the length of a call unless one is open already.
class WriterScope {
public:
    // Whether this scope owns the writer is decided by the slot being empty on entry. In
    // UpsertInvoice, for example, the outer scope creates the writer, and the scopes in
    // InvoiceExists and InsertInvoice find it there and leave it alone.
    WriterScope(std::unique_ptr<TInvoiceDAO::Writer>& slot, Database& db) : m_slot(slot), m_owner(!slot)
    {
        if (m_owner)
            m_slot = std::make_unique<TInvoiceDAO::Writer>(db);
    }
    ~WriterScope()
    {
        // Only the owner clears the slot. If an inner scope did so, the caller would go on with a
        // null writer.
        if (m_owner)
            m_slot.reset();
    }

private:
    // A reference to the DAO's own member, so a change made here is what writer() sees.
    std::unique_ptr<TInvoiceDAO::Writer>& m_slot;
    bool m_owner;
};

} // namespace

TInvoiceDAO::TInvoiceDAO(TDatabaseManager& db) : m_db(db) {}
// Defined here because Writer is complete only in this source file, and a unique_ptr needs the
// complete type to delete it.
TInvoiceDAO::~TInvoiceDAO() = default;

// Valid only while a WriterScope is open in the call chain, as m_writer is null otherwise. Each
// method that calls it therefore opens a scope first.
TInvoiceDAO::Writer& TInvoiceDAO::writer() { return *m_writer; }

// Looks at the mark alone, whatever source the document was stored under.
bool TInvoiceDAO::InvoiceExists(qint64 mark)
{
    WriterScope scope(m_writer, m_db.db());
    QSqlQuery& q = writer()
                       .statement(QStringLiteral("exists"),
                                  [] { return QStringLiteral("SELECT 1 FROM mdx_Invoice WHERE Mark = ?"); })
                       .run({mark});
    // The result is read before finish(), which ends the result set so the statement can be run
    // again for the next mark and holds no open cursor meanwhile. The query belongs to the writer
    // and must not be used after the scope has closed.
    const bool found = q.next();
    q.finish();
    return found;
}

// Adds the header and then every child row under the document's mark. It neither checks for an
// existing document nor opens a transaction: UpsertInvoice does the first and InsertRequestedDoc
// the second. A failure halfway leaves the rows written so far to the caller's transaction.
void TInvoiceDAO::InsertInvoice(const TInvoice& inv, int source)
{
    WriterScope scope(m_writer, m_db.db());
    Writer& w = writer();
    const qint64 mark = inv.Mark;
    w.insert(headerColumns, HeaderRow{inv, source, Clock::current().now()});
    // Line classifications are written next to their line, with its number; those of the summary
    // follow after the loop without one.
    for (const TInvoiceDetail& line : inv.Details) {
        w.insert(detailColumns, DetailRow{mark, line});
        for (const TIncomeClassification& c : line.IncomeClassifications)
            w.insert(classificationColumns, ClassificationRow{mark, line.LineNumber, &c, nullptr});
        for (const TExpenseClassification& c : line.ExpenseClassifications)
            w.insert(classificationColumns, ClassificationRow{mark, line.LineNumber, nullptr, &c});
    }
    for (const TIncomeClassification& c : inv.Summary.IncomeClassifications)
        w.insert(classificationColumns, ClassificationRow{mark, QVariant(), &c, nullptr});
    for (const TExpenseClassification& c : inv.Summary.ExpenseClassifications)
        w.insert(classificationColumns, ClassificationRow{mark, QVariant(), nullptr, &c});
    for (const TPaymentMethodDetail& p : inv.PaymentMethods)
        w.insert(paymentColumns, PaymentRow{mark, p});
    for (const TTaxTotal& t : inv.TaxesTotals)
        w.insert(taxColumns, TaxRow{mark, t});
    for (qint64 m : inv.Header.CorrelatedInvoices)
        w.insert(correlationColumns, CorrelationRow{mark, m, "correlatedInvoices"});
    for (qint64 m : inv.Header.MultipleConnectedMarks)
        w.insert(correlationColumns, CorrelationRow{mark, m, "multipleConnectedMarks"});
    for (const TEntityInfo& e : inv.Header.OtherCorrelatedEntities)
        w.insert(entityColumns, EntityRow{mark, e});
    for (const TDeliveryEvent& e : inv.DeliveryLifecycle)
        w.insert(eventColumns, EventRow{mark, e});
    // Two levels in the record become one in the table. A declaration without packages leaves no
    // row.
    for (const TPackingsDeclaration& d : inv.PackingsDeclarations)
        for (const TPackagingDetail& p : d.Packages)
            w.insert(packageColumns, PackageRow{mark, p});
}

// Replaces a stored document by deleting and inserting it, so lines that are gone from the new
// download do not linger. The new header row carries the source of this call and fresh defaults in
// the columns the list does not name.
void TInvoiceDAO::UpsertInvoice(const TInvoice& inv, int source)
{
    WriterScope scope(m_writer, m_db.db());
    if (InvoiceExists(inv.Mark)) {
        // Child rows go first, while the header they refer to by InvoiceMark is still there; the
        // header is deleted after the loop.
        for (const char* table : childTables) {
            // The table name goes into the text since it cannot be bound. It comes from the fixed
            // list above, and only the mark is a parameter.
            const QString name = QString::fromLatin1(table);
            writer()
                .statement(QStringLiteral("delete ") + name,
                           [&] { return QStringLiteral("DELETE FROM %1 WHERE InvoiceMark = ?").arg(name); })
                .run({inv.Mark});
        }
        writer()
            .statement(QStringLiteral("delete mdx_Invoice"), [] { return QStringLiteral("DELETE FROM mdx_Invoice WHERE Mark = ?"); })
            .run({inv.Mark});
    }
    // Reached for new and known documents alike; at this point no header row with the mark is
    // left.
    InsertInvoice(inv, source);
}

// The SQL comes from StoreCancellationSql, so the three values must keep the order of its
// parameters: invoice mark, cancellation mark, date. A missing date is bound as NULL.
void TInvoiceDAO::InsertCancelledInvoice(const TCancelledInvoice& c)
{
    WriterScope scope(m_writer, m_db.db());
    writer()
        .statement(QStringLiteral("cancelled"), [] { return StoreCancellationSql(); })
        .run({c.InvoiceMark, c.CancellationMark, day(c.CancellationDate)});
}

// Stores one downloaded page completely or not at all.
void TInvoiceDAO::InsertRequestedDoc(const TRequestedDoc& page, int source)
{
    Logger().Info(QStringLiteral("InsertRequestedDoc: %1 invoices, %2 cancelled, source=%3")
                      .arg(page.Invoices.size())
                      .arg(page.CancelledInvoices.size())
                      .arg(source));
    // The statements go after the transaction has ended: a server refuses to
    // free them inside a failed one.
    WriterScope scope(m_writer, m_db.db());
    // Stands outside the try: if a transaction is already running, BeginTransaction throws and
    // that transaction is not rolled back from here.
    m_db.BeginTransaction();
    try {
        for (const TInvoice& inv : page.Invoices)
            UpsertInvoice(inv, source);
        for (const TCancelledInvoice& c : page.CancelledInvoices)
            InsertCancelledInvoice(c);
        // Part of the try, so a failed commit is logged and passed on like a failed row. The
        // Rollback that follows then finds no transaction and returns at once.
        m_db.Commit();
    } catch (const std::exception& e) {
        m_db.Rollback();
        Logger().Error(QStringLiteral("InsertRequestedDoc failed, rolled back: %1").arg(errorText(e)));
        // Passes on the original exception with its type, so the caller learns that the page was
        // not stored and can keep its old sync position.
        throw;
    }
    Logger().Info(QStringLiteral("InsertRequestedDoc completed: %1 invoices, %2 cancelled stored")
                      .arg(page.Invoices.size())
                      .arg(page.CancelledInvoices.size()));
}

// A negative source means all sources together. With no matching invoice MAX gives NULL, which
// COALESCE turns into 0, the same value ResetSyncState uses for a start from the beginning.
qint64 TInvoiceDAO::GetMaxMark(int source)
{
    Database& db = m_db.db();
    if (source < 0)
        return db.scalar(QStringLiteral("SELECT COALESCE(MAX(Mark), 0) FROM mdx_Invoice")).toLongLong();
    return db.scalar(QStringLiteral("SELECT COALESCE(MAX(Mark), 0) FROM mdx_Invoice WHERE Source = ?"), {source}).toLongLong();
}

int TInvoiceDAO::GetInvoiceCount() { return m_db.db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice")).toInt(); }

int TInvoiceDAO::GetInvoiceCountBySource(int source)
{
    return m_db.db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_Invoice WHERE Source = ?"), {source}).toInt();
}

int TInvoiceDAO::GetCancelledCount()
{
    return m_db.db().scalar(QStringLiteral("SELECT COUNT(*) FROM mdx_CancelledInvoice")).toInt();
}

// Builds the filter from the arguments that are set: a negative source, an invalid date, an empty
// text or a limit of 0 or less leaves its condition out. Both dates are inclusive, and a row
// without an issue date drops out as soon as either is given.
QSqlQuery TInvoiceDAO::QueryInvoices(int source, const QDate& dateFrom, const QDate& dateTo, const QString& counterVat,
                                     const QString& invType, int limit, const QString& issuerVat)
{
    Database& db = m_db.db();
    // The condition 1=1 is always true and lets each filter start with AND, whichever comes first.
    QString sql = QStringLiteral("SELECT Mark, IssueDate, InvoiceType, Series, AA, IssuerVatNumber, IssuerName, "
                                 "CounterpartVatNumber, CounterpartName, TotalGrossValue, Source FROM mdx_Invoice WHERE 1=1");
    QVariantList values;
    // Adds a condition and its value together, so the values stay in the order of the question
    // marks. Source 1 with only an end date gives " AND Source = ? AND IssueDate <= ?" and the
    // values 1 and that date.
    auto where = [&](const char* condition, const QVariant& value) {
        sql += QString::fromLatin1(condition);
        values << value;
    };
    if (source >= 0)
        where(" AND Source = ?", source);
    if (dateFrom.isValid())
        where(" AND IssueDate >= ?", dateFrom);
    if (dateTo.isValid())
        where(" AND IssueDate <= ?", dateTo);
    if (!counterVat.isEmpty())
        where(" AND CounterpartVatNumber = ?", counterVat);
    if (!invType.isEmpty())
        where(" AND InvoiceType = ?", invType);
    if (!issuerVat.isEmpty())
        where(" AND IssuerVatNumber = ?", issuerVat);
    // Highest marks first, so a limit keeps the documents with the highest marks. The limit clause
    // has to follow the ordering.
    sql += QStringLiteral(" ORDER BY Mark DESC");
    if (limit > 0)
        sql += db.dialect().limit(limit);
    return db.exec(sql, values);
}

TSyncStateInfo TInvoiceDAO::GetSyncState(int source)
{
    TSyncStateInfo state;
    const DbRow row = FirstRow(m_db.db().exec(
        QStringLiteral("SELECT LastMark, NextPartitionKey, NextRowKey, LastSyncDate, Status FROM mdx_SyncState WHERE Source = ?"),
        {source}));
    // A source without a row gives the default state, which the caller cannot tell from an
    // untouched one.
    if (!row.found())
        return state;
    state.LastMark = row.longInteger("LastMark");
    state.NextPartitionKey = row.text("NextPartitionKey");
    state.NextRowKey = row.text("NextRowKey");
    const QDateTime last = row.dateTime("LastSyncDate");
    // Handed out as text; a source that has not synced yet gives an empty string.
    state.LastSyncDate = last.isValid() ? last.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    state.Status = row.text("Status");
    return state;
}

// Overwrites the whole position of a source and stamps it with the present time. It only updates,
// so the row for the source must already exist, as nothing is inserted here. Missing token parts
// are stored as empty texts.
void TInvoiceDAO::UpdateSyncState(qint64 lastMark, const TContinuationToken& token, const QString& status, int source)
{
    m_db.db().exec(QStringLiteral("UPDATE mdx_SyncState SET LastMark = ?, NextPartitionKey = ?, NextRowKey = ?, "
                                  "LastSyncDate = ?, Status = ? WHERE Source = ?"),
                   {lastMark, txt(token.NextPartitionKey), txt(token.NextRowKey), Clock::current().now(), status, source});
}

// Ends a paged download: the token is emptied and LastMark is set to the highest mark stored for
// this source, so the position follows what is really in mdx_Invoice.
void TInvoiceDAO::ClearContinuationToken(int source)
{
    UpdateSyncState(GetMaxMark(source), TContinuationToken{}, QStringLiteral("idle"), source);
}

// Puts the position back to mark 0 and leaves the stored invoices in place. When they are
// downloaded again, UpsertInvoice replaces them by mark, so no duplicates arise.
void TInvoiceDAO::ResetSyncState(int source)
{
    // A negative source resets sources 0 and 1, each through a call of its own.
    if (source < 0) {
        ResetSyncState(0);
        ResetSyncState(1);
        return;
    }
    UpdateSyncState(0, TContinuationToken{}, QStringLiteral("idle"), source);
}

} // namespace qv::purchases
