/*
 * Maps document series to the SERIES table, offers the choices of their edit window and enforces
 * the rules between series. A series can refer to others: for shared numbering through SSeries,
 * through CnSeries and Cseriesid, and through SERIES_TRFTO, which lists the series its documents
 * may be transformed to. Those targets are written at once by their own methods, outside the
 * saving of the record, so the series must be stored first. Most lookups and checks identify the
 * series through thisSeries, which reads the stored key and not the one being typed.
 */
#include "masterdata/Series.h"
#include "shell/app/DocumentKinds.h"

namespace qv {

const ColumnMap<TSeries>& SeriesColumns()
{
    using S = TSeries;
    static const ColumnMap<S> map = ColumnMap<S>(QStringLiteral("SERIES"))
                                        .key("SeriesID", &S::SeriesID)
                                        .column("SeriesCode", &S::SeriesCode)
                                        .column("SeriesName", &S::SeriesName)
                                        .column("SeriesNum", &S::SeriesNum)
                                        .column("SeriesType", &S::SeriesType)
                                        .column("PrintName", &S::PrintName)
                                        .column("PrintForm", &S::PrintForm)
                                        .column("SeriesSr", &S::SeriesSr)
                                        .column("IsActive", &S::IsActive)
                                        .column("SSeries", &S::SSeries)
                                        .column("CancelDate", &S::CancelDate)
                                        .column("SrQtyMv", &S::SrQtyMv)
                                        .column("SrValMv", &S::SrValMv)
                                        .column("SrSaleMv", &S::SrSaleMv)
                                        .column("CnSeries", &S::CnSeries)
                                        .column("InvSigned", &S::InvSigned)
                                        .column("UseSrForm", &S::UseSrForm)
                                        .column("SrPrintForm", &S::SrPrintForm)
                                        .column("UseSndForm", &S::UseSndForm)
                                        .column("SndPrintForm", &S::SndPrintForm)
                                        .column("UsePrice", &S::UsePrice)
                                        .column("RetailVatMode", &S::RetailVatMode)
                                        .column("GsisSeriesID", &S::GsisSeriesID)
                                        .column("MyData_invoiceTypeID", &S::MyData_invoiceTypeID)
                                        .column("MyData_sendDoc", &S::MyData_sendDoc)
                                        .column("UseMtrlDesc2", &S::UseMtrlDesc2)
                                        .column("SrMyData_branchCode", &S::SrMyData_branchCode)
                                        .column("MyData_vatExemptionCategory", &S::MyData_vatExemptionCategory)
                                        .column("IsManual", &S::IsManual)
                                        .column("Cseriesid", &S::Cseriesid)
                                        .column("MyData_CharsCategoryID", &S::MyData_CharsCategoryID)
                                        .column("MyData_vatPaymentSuspension", &S::MyData_vatPaymentSuspension)
                                        .column("MyData_selfPricing", &S::MyData_selfPricing)
                                        .column("MyData_specialInvoiceCategory", &S::MyData_specialInvoiceCategory)
                                        .column("SpecialInvoiceType", &S::SpecialInvoiceType)
                                        .column("SrAcmdnTaxMtrlID", &S::SrAcmdnTaxMtrlID)
                                        .column("isDeliveryNote", &S::isDeliveryNote)
                                        .column("ReverseDeliveryNote", &S::ReverseDeliveryNote);
    return map;
}

ListSpec SeriesListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    spec.from = QStringLiteral("SERIES");
    spec.columns = {
        {QStringLiteral("SeriesID"), QStringLiteral("Κωδικός"), K::Integer},
        {QStringLiteral("SeriesCode"), QStringLiteral("Σύντμηση")},
        {QStringLiteral("SeriesName"), QStringLiteral("Περιγραφή")},
        {QStringLiteral("PrintName"), QStringLiteral("Λεκτικό Εκτύπωσης")},
        ListColumn(QStringLiteral("SeriesTypeText"), QStringLiteral("Χρήση Παραστατικού"))
            .from(QStringLiteral("SeriesType"))
            .withTexts({QString(), QStringLiteral("Εμπορεύματα"), QStringLiteral("Υπηρεσίες")}),
        {QStringLiteral("SeriesNum"), QStringLiteral("Τελ. Αριθμός"), K::Integer},
        {QStringLiteral("IsActive"), QStringLiteral("Ενεργή"), K::YesNo},
        {QStringLiteral("InvSigned"), QStringLiteral("Θεωρημένη"), K::YesNo},
        {QStringLiteral("isDeliveryNote"), QStringLiteral("Διακίνηση"), K::YesNo},
        {QStringLiteral("IsManual"), QStringLiteral("Χειρόγραφη"), K::YesNo},
    };
    spec.keyFields = {QStringLiteral("SeriesID")};
    spec.activeField = QStringLiteral("IsActive");
    return spec;
}

// These SaleKind codes are the values SrSaleMv is compared with below, where Cancellation sets a
// series apart from the others.
QList<LookupItem> SeriesBehaviourCodes()
{
    using namespace SaleKind;
    return {{DeliveryNote, QStringLiteral("Δελτίο αποστολής")},
            {RetailReceipt, QStringLiteral("Απόδειξη λιανικής")},
            {Invoice, QStringLiteral("Τιμολόγιο")},
            {CreditNote, QStringLiteral("Πιστωτικό")},
            {ReturnReceipt, QStringLiteral("Απόδειξη επιστροφής")},
            {Cancellation, QStringLiteral("Ακυρωτικό")},
            {Order, QStringLiteral("Παραγγελία")},
            {Offer, QStringLiteral("Προσφορά")},
            {RetailDeliveryNote, QStringLiteral("Δελτίο αποστ. Λιανικής")}};
}

// The key works as a sign: 1 increases, -1 decreases and 0 leaves things as they are.
QList<LookupItem> SeriesDirections()
{
    return {{0, QStringLiteral("Καμία")}, {1, QStringLiteral("Αυξάνει")}, {-1, QStringLiteral("Μειώνει")}};
}

QList<LookupItem> SeriesYesNo() { return {{1, QStringLiteral("Ναί")}, {0, QStringLiteral("Όχι")}}; }

// The keys have gaps (6 and 8 to 10 are not offered), so an entry must be found by its key and not
// by its position in the list.
QList<LookupItem> SeriesSpecialCategories()
{
    return {{1, QStringLiteral("Επιδοτήσεις – Επιχορηγήσεις")},
            {2, QStringLiteral("Έσοδα Λιανικής Ξενοδοχείων")},
            {3, QStringLiteral("Λογιστική Εγγραφή")},
            {4, QStringLiteral("Tax Free")},
            {5, QStringLiteral("Σύνθετες συναλλαγές ημεδαπής - αλλοδαπής")},
            {7, QStringLiteral("Αγορά αγροτικών αγαθών υπηρεσιών")},
            {11, QStringLiteral("Επίδομα Θέρμανσης")},
            {12, QStringLiteral("Συναλλαγές εστίασης")}};
}

// ---- the repository ----------------------------------------------------------------

QString TSeriesRepository::GetSeriesName(int seriesId)
{
    return FirstRow(m_db.exec(QStringLiteral("SELECT SeriesName FROM SERIES WHERE SeriesID = ?"), {seriesId})).text("SeriesName");
}

void TSeriesRepository::UpdateSeriesActive(int seriesId, bool active)
{
    m_db.exec(QStringLiteral("UPDATE SERIES SET IsActive = ? WHERE SeriesID = ?"), {active, seriesId});
}

void TSeriesRepository::UpdateAllSeriesActive(bool active)
{
    // Series numbered from FirstCancellationSeries upwards keep their flag; the switch reaches
    // only the numbers below it.
    m_db.exec(QStringLiteral("UPDATE SERIES SET IsActive = ? WHERE SeriesID < ?"), {active, TSeries::FirstCancellationSeries});
}

// ---- the edit data module ----------------------------------------------------------

namespace {
// The SQL expression for a series' caption, such as "12 - INV - Invoices". It is put into the
// lookups' statements through %1, while the values go in as bound parameters.
const QString SeriesText = QStringLiteral("SeriesID || ' - ' || SeriesCode || ' - ' || SeriesName");
} // namespace

// The stored key, or -1 while a series is being inserted or has no stored key. In the lookups,
// "SeriesID <> -1" then excludes no real series. Reading stored() keeps the answer steady while
// the user retypes the number.
int TNewSeriesDM::thisSeries() const
{
    return state() == EditState::Insert || !stored().SeriesID ? -1 : *stored().SeriesID;
}

// Inactive series are offered too, unlike in CancellationSeries and CandidateTargets.
QList<LookupItem> TNewSeriesDM::OtherSeries()
{
    return ReadLookup(database(),
                      QStringLiteral("SELECT SeriesID, %1 FROM SERIES WHERE SeriesID <> ? ORDER BY SeriesID").arg(SeriesText),
                      {thisSeries()});
}

QList<LookupItem> TNewSeriesDM::CancellationSeries()
{
    return ReadLookup(database(),
                      QStringLiteral("SELECT SeriesID, %1 FROM SERIES WHERE IsActive = 1 AND SrSaleMv = ? AND SeriesID <> ? "
                                     "ORDER BY SeriesID")
                          .arg(SeriesText),
                      {SaleKind::Cancellation, thisSeries()});
}

QList<LookupItem> TNewSeriesDM::AccommodationSeries() { return CandidateTargets(); }

QList<LookupItem> TNewSeriesDM::AccommodationItems()
{
    // MtrType above 0 picks the items of a fee, such as TMaterial::BagFee (1) and ClimateFee (2);
    // ordinary items (0) and those without a type drop out.
    return ReadLookup(database(), QStringLiteral("SELECT MtrlID, MtrlCode || ' - ' || MtrlDesc FROM MTRLS "
                                                 "WHERE IsActive = 1 AND MtrType > 0 ORDER BY MtrlCode"));
}

QList<LookupItem> TNewSeriesDM::GsisKinds()
{
    return ReadLookup(database(), QStringLiteral("SELECT GsisSeriesID, GsisSeriesCode || ' - ' || GsisSeriesName "
                                                 "FROM GSISSERIES ORDER BY GsisSeriesCode"));
}

QList<LookupItem> TNewSeriesDM::MyDataTypes()
{
    // Sorting by length before text keeps dotted codes in numeric order: "2.1" comes before
    // "11.1", which a plain text sort would put first.
    return ReadLookup(database(), QStringLiteral("SELECT MyData_invoiceTypeID, MyData_invoiceTypeType || ' - ' || "
                                                 "MyData_invoiceTypeName FROM AADE_InvoiceTypes "
                                                 "ORDER BY LENGTH(MyData_invoiceTypeType), MyData_invoiceTypeType"));
}

QList<LookupItem> TNewSeriesDM::Exemptions()
{
    return ReadLookup(database(), QStringLiteral("SELECT MyData_vatExemptionCategory, MyData_vatExemptionCategoryNum || "
                                                 "' - ' || MyData_vatExemptionCategoryName FROM AADE_VatExemptionCategory "
                                                 "ORDER BY MyData_vatExemptionCategory"));
}

QList<LookupItem> TNewSeriesDM::PrintForms()
{
    return ReadLookup(database(), QStringLiteral("SELECT SrFormID, SrName FROM SRPRINTFORMS ORDER BY SrFormID"));
}

QList<LookupItem> TNewSeriesDM::SpecialCharsCategories()
{
    return ReadLookup(database(), QStringLiteral("SELECT MyData_CharsCategoryID, MyData_CharsCategoryName FROM "
                                                 "AADE_CharsCategory WHERE MyData_CharsCategoryID IN (1008, 1009) "
                                                 "ORDER BY MyData_CharsCategoryID"));
}

bool TNewSeriesDM::HasDocuments()
{
    const int id = thisSeries();
    // A series not yet stored has the id -1 and is answered false without a query.
    return id >= 0 && exists(QStringLiteral("SELECT InvID FROM INVOICES WHERE SeriesID = ?"), {id});
}

// The code and name come from SERIES_TRFTO itself, where AddTrfToSeries copied them, and not from
// the target's current row in SERIES.
QList<TSeriesTarget> TNewSeriesDM::Targets()
{
    QList<TSeriesTarget> out;
    for (const DbRow& r : AllRows(database().exec(QStringLiteral("SELECT SeriesTrfTo, SeriesTrfToCode, SeriesTrfToName "
                                                                 "FROM SERIES_TRFTO WHERE SeriesID = ? ORDER BY SeriesTrfTo"),
                                                  {thisSeries()})))
        out << TSeriesTarget{r.integer("SeriesTrfTo"), r.text("SeriesTrfToCode"), r.text("SeriesTrfToName")};
    return out;
}

QList<LookupItem> TNewSeriesDM::CandidateTargets()
{
    // COALESCE keeps the series whose SrSaleMv is null: comparing null with <> is not true in SQL,
    // so they would otherwise vanish from the list.
    return ReadLookup(database(),
                      QStringLiteral("SELECT SeriesID, %1 FROM SERIES WHERE IsActive = 1 AND COALESCE(SrSaleMv, 0) <> ? "
                                     "AND SeriesID <> ? ORDER BY SeriesID")
                          .arg(SeriesText),
                      {SaleKind::Cancellation, thisSeries()});
}

// Checks the choice, then stores it at once without waiting for the record to be saved. The first
// three refusals need no query; the rest run in the same transaction as the insert, and a refusal
// there leaves before the commit.
void TNewSeriesDM::AddTrfToSeries(std::optional<int> target)
{
    if (!target)
        throw Error(NothingChosen);
    // Looks at the record being edited, so a behaviour just switched to cancellation counts even
    // before it is saved.
    if (record().SrSaleMv == SaleKind::Cancellation)
        throw Error(CancellationNotTransformed);
    // A new series has no stored key yet, and the row would be written under -1.
    if (state() == EditState::Insert)
        throw Error(SaveBeforeTargets);
    Transaction tx(database());
    bool candidate = false;
    // The target is looked up again in the current candidates, because it may have been
    // deactivated, deleted or turned into a cancellation series since the list was filled. This
    // also rules out the series itself.
    for (const LookupItem& item : CandidateTargets())
        candidate = candidate || item.key.toInt() == *target;
    if (!candidate)
        throw Error(TargetNotFound);
    if (exists(QStringLiteral("SELECT SeriesTrfTo FROM SERIES_TRFTO WHERE SeriesID = ? AND SeriesTrfTo = ?"),
               {thisSeries(), *target}))
        throw Error(TargetTaken);
    // Code and name are taken from the target's row in SERIES by the same statement, so the caller
    // passes only the number. The first parameter is the owning series, the second the target.
    database().exec(QStringLiteral("INSERT INTO SERIES_TRFTO (SeriesID, SeriesTrfTo, SeriesTrfToCode, SeriesTrfToName) "
                                   "SELECT ?, SeriesID, SeriesCode, SeriesName FROM SERIES WHERE SeriesID = ?"),
                    {thisSeries(), *target});
    tx.commit();
}

void TNewSeriesDM::DeleteTrfToSeries(int target)
{
    // Takes effect at once, like adding. A target that is not in the list matches no row, and
    // nothing changes.
    database().exec(QStringLiteral("DELETE FROM SERIES_TRFTO WHERE SeriesID = ? AND SeriesTrfTo = ?"), {thisSeries(), target});
}

void TNewSeriesDM::initNew(TSeries& r)
{
    r.IsActive = true;
    r.SpecialInvoiceType = 0;
    // The table's own defaults, which an insert of every column would not take.
    r.CancelDate = 1;
    r.SrQtyMv = 0;
    r.SrValMv = 0;
    r.SrSaleMv = 0;
}

// SeriesNum is not taken over, so the copy does not carry on the source's count. The
// transformation targets are not copied either, as they live in a table of their own.
void TNewSeriesDM::copy(const TSeries& source, TSeries& target)
{
    // The source's number stays until the user types another.
    target.SeriesID = source.SeriesID;
    target.SeriesCode = source.SeriesCode;
    target.SeriesName = source.SeriesName;
    target.SeriesType = source.SeriesType;
    target.PrintName = source.PrintName;
    target.SeriesSr = source.SeriesSr;
    // Zero or less counts as no numbering series: 3 is copied, while 0 leaves the target's field
    // as it was. The two print forms below follow the same rule.
    if (source.SSeries && *source.SSeries > 0)
        target.SSeries = source.SSeries;
    target.CancelDate = source.CancelDate;
    target.SrQtyMv = source.SrQtyMv;
    target.SrValMv = source.SrValMv;
    target.SrSaleMv = source.SrSaleMv;
    target.CnSeries = source.CnSeries;
    target.InvSigned = source.InvSigned;
    target.UseSrForm = source.UseSrForm;
    target.MyData_sendDoc = source.MyData_sendDoc;
    if (source.SrPrintForm && *source.SrPrintForm > 0)
        target.SrPrintForm = source.SrPrintForm;
    target.UseSndForm = source.UseSndForm;
    if (source.SndPrintForm && *source.SndPrintForm > 0)
        target.SndPrintForm = source.SndPrintForm;
    target.UsePrice = source.UsePrice;
    target.RetailVatMode = source.RetailVatMode;
    target.GsisSeriesID = source.GsisSeriesID;
    target.MyData_invoiceTypeID = source.MyData_invoiceTypeID;
    target.MyData_vatExemptionCategory = source.MyData_vatExemptionCategory;
    target.UseMtrlDesc2 = source.UseMtrlDesc2;
    target.IsManual = source.IsManual;
    target.Cseriesid = source.Cseriesid;
    target.MyData_CharsCategoryID = source.MyData_CharsCategoryID;
    target.MyData_vatPaymentSuspension = source.MyData_vatPaymentSuspension;
    target.MyData_selfPricing = source.MyData_selfPricing;
    // A source without a value leaves the target's own, which initNew sets to 0.
    if (source.SpecialInvoiceType)
        target.SpecialInvoiceType = source.SpecialInvoiceType;
}

// The limit itself is allowed: with a length of 10, ten characters pass and eleven are refused.
// The text is counted as typed, spaces at the ends included, and in UTF-16 units, as QString::size
// does.
void TNewSeriesDM::checkLength(const char* field, const QString& caption, const QString& text, int length) const
{
    if (text.size() > length)
        refuse(field, TooLong.arg(caption).arg(length));
}

// Keeps shared numbering one level deep. If series 5 is to take its numbers from 3, then 3 must
// exist and must not take its own from another series, and no other series may take theirs from 5.
// Both keys are dereferenced, so validate has to refuse a missing SeriesID first.
void TNewSeriesDM::checkNumbering(const TSeries& r, bool inserting)
{
    // Nothing to check without a numbering series. An unchanged one is let through on an edit, so
    // other fields can be saved without judging the stored link again.
    if (!r.SSeries || (!inserting && r.SSeries == stored().SSeries))
        return;
    if (*r.SSeries == *r.SeriesID)
        refuse("SSeries", NumberingFromItself);
    const DbRow counter = FirstRow(
        database().exec(QStringLiteral("SELECT SeriesID, SSeries FROM SERIES WHERE SeriesID = ?"), {*r.SSeries}));
    if (!counter.found())
        refuse("SSeries", NumberingSeriesMissing.arg(*r.SSeries));
    // A counter series whose SSeries is null or its own number keeps its own count; any other
    // value would make a chain, as in 5 to 3 to 2.
    if (!counter.isNull("SSeries") && counter.integer("SSeries") != *r.SSeries)
        refuse("SSeries", NumberingShared.arg(*r.SSeries));
    // The other end of the chain: this series already gives its numbers to another. Its own row is
    // left out, since it may name itself.
    if (exists(QStringLiteral("SELECT SeriesID FROM SERIES WHERE SSeries = ? AND SeriesID <> ?"), {*r.SeriesID, *r.SeriesID}))
        refuse("SSeries", NumberingGiven);
}

// Checks run from the key to the rules between fields, and the numbering, which needs queries of
// its own, comes last. Each refusal names its field.
void TNewSeriesDM::validate(TSeries& r, bool inserting)
{
    // Asked once, for the three fields below that are frozen as soon as the series has documents.
    const bool hasDocuments = !inserting && HasDocuments();
    if (!r.SeriesID)
        refuse("SeriesID", NoId);
    // On an edit the series' own row would match its unchanged number and code, so these two run
    // for new series only. A copy arrives with the source's number and code and is stopped here
    // until both are changed.
    if (inserting) {
        if (exists(QStringLiteral("SELECT SeriesID FROM SERIES WHERE SeriesID = ?"), {*r.SeriesID}))
            refuse("SeriesID", IdTaken);
        if (exists(QStringLiteral("SELECT SeriesID FROM SERIES WHERE SeriesCode = ?"), {r.SeriesCode}))
            refuse("SeriesCode", CodeTaken);
    }
    if (hasDocuments) {
        // The field shows its stored value again.
        if (r.RetailVatMode != stored().RetailVatMode) {
            // The value is put back before refusing, because refuse ends the validation.
            record().RetailVatMode = stored().RetailVatMode;
            refuse("RetailVatMode", RetailVatModeKept);
        }
        if (r.UsePrice != stored().UsePrice) {
            record().UsePrice = stored().UsePrice;
            refuse("UsePrice", UsePriceKept);
        }
        if (r.SeriesType != stored().SeriesType) {
            record().SeriesType = stored().SeriesType;
            refuse("SeriesType", SeriesTypeKept);
        }
    }
    // Text made only of spaces counts as empty in these three fields.
    if (r.SeriesCode.trimmed().isEmpty())
        refuse("SeriesCode", NoCode);
    if (r.SeriesName.trimmed().isEmpty())
        refuse("SeriesName", NoName);
    if (r.PrintName.trimmed().isEmpty())
        refuse("PrintName", NoPrintName);
    checkLength("SeriesCode", QStringLiteral("Σύντμηση"), r.SeriesCode, 10);
    checkLength("SeriesName", QStringLiteral("Περιγραφή"), r.SeriesName, 100);
    checkLength("PrintName", QStringLiteral("Λεκτικό Εκτύπωσης"), r.PrintName, 100);
    checkLength("SeriesSr", QStringLiteral("Σειρά Θεώρησης"), r.SeriesSr, 15);
    if (r.UsePrice == 1 && r.RetailVatMode == 1)
        refuse("UsePrice", WholesaleWithVat);
    if (r.ReverseDeliveryNote && r.MyData_invoiceTypeID != InvoiceTypeId::DeliveryNote)
        refuse("ReverseDeliveryNote", ReverseOnlyDeliveryNotes);
    checkNumbering(r, inserting);
}

// Looks for users of the series in turn: documents, other series, then workstation settings. The
// record must have its key, which is dereferenced at once.
void TNewSeriesDM::checkDelete(const TSeries& r)
{
    const int id = *r.SeriesID;
    if (exists(QStringLiteral("SELECT InvID FROM INVOICES WHERE SeriesID = ?"), {id}))
        throw Error(OnDocuments);
    // One query covers the three columns that refer to a series and the transformation targets of
    // others. Sorted and cut to one row, it yields the lowest user: if 4 and 9 both use 7, the
    // message names 4. The series' reference to itself in SERIES does not block its deletion. The
    // row limit comes from the dialect because its syntax differs between databases.
    const DbRow user = FirstRow(database().exec(
        QStringLiteral("SELECT SeriesID FROM SERIES WHERE SeriesID <> ? AND (CnSeries = ? OR SSeries = ? OR Cseriesid = ?) "
                       "UNION SELECT SeriesID FROM SERIES_TRFTO WHERE SeriesTrfTo = ? ORDER BY SeriesID")
            + database().dialect().limit(1),
        {id, id, id, id, id}));
    if (user.found())
        throw Error(UsedBySeries.arg(user.integer("SeriesID")));
    if (exists(QStringLiteral("SELECT SeriesID FROM APPLPARAMS WHERE SeriesID = ?"), {id}))
        throw Error(WorkstationDefault);
}

QString TNewSeriesDM::notFoundText(const ListKey& key) const { return NotFound.arg(key.value(0).toInt()); }

} // namespace qv
