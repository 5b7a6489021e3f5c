/*
 * Describes the list of received purchases as data and builds the queries for its filter and for
 * the details of one document. ReceivedPurchasesSpec is the common source: the filter takes its
 * SQL expressions from it, and TMdataDetail::Header selects the same columns for a single MARK, so
 * a change to a column reaches all of them. The details are read from the mdx_ tables by the
 * document's MARK, through Lines for its lines and through Rows for the tabs that DetailTabs
 * describes. Field names tie these parts together and have to agree between them.
 */
#include "purchases/ReceivedScreens.h"

#include "masterdata/ColumnValueFilters.h"
#include "purchases/StoredCancellations.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

namespace qv::purchases {

namespace {

// The left joins keep a purchase in the list when its supplier, type, exemption or downloaded
// document is not found; the columns from there are then empty. Mark is text in Purchases and is
// cast to match the number in mdx_Invoice. A join that matched two rows would list the purchase
// twice and double its sums, so the joined columns must be unique. The aliases p, c, t, e and m
// are used by the column expressions below.
const QString PurchasesFrom = QStringLiteral(
    "Purchases p "
    "LEFT JOIN CUSTOMERS c ON c.CustID = p.CustID "
    "LEFT JOIN AADE_InvoiceTypes t ON t.MyData_invoiceTypeID = p.MyData_invoiceTypeID "
    "LEFT JOIN AADE_VatExemptionCategory e ON e.MyData_vatExemptionCategory = p.MyData_vatExemptionCategory "
    "LEFT JOIN mdx_Invoice m ON m.Mark = CAST(p.Mark AS BIGINT)");

// Expense documents have types of their own that no sales document uses; they
// are listed under the code the download kept.
const QString TypeName = QStringLiteral("COALESCE(t.MyData_invoiceTypeName, m.InvoiceType)");

} // namespace

ListSpec ReceivedPurchasesSpec()
{
    using K = ListColumn::Kind;
    // The sums count the booked purchases only: a cancelled one is listed
    // with the amounts of its document.
    auto money = [](const char* field, const char* title) {
        // With a booked purchase of 100 and a cancelled one of 40, both amounts are listed and the
        // sum is 100.
        const QString column = QStringLiteral("p.") + QLatin1String(field);
        return ListColumn(QString::fromLatin1(field), QString::fromUtf8(title), K::Number)
            .from(column)
            .withDecimals(2)
            .summing(QStringLiteral("CASE WHEN p.CancelledByMark IS NULL THEN %1 ELSE 0 END").arg(column));
    };
    // The titles are Greek and have to be read as UTF-8; the field names are plain ASCII, for
    // which Latin-1 is enough.
    auto text = [](const char* field, const char* title, const QString& expression) {
        return ListColumn(QString::fromLatin1(field), QString::fromUtf8(title)).from(expression);
    };
    // A whole number the download keeps of the document (mdx_Invoice).
    auto number = [](const char* field, const char* title) {
        // The SQL is made from the field's name, so the name has to be that of the column in
        // mdx_Invoice. A purchase without a downloaded document shows nothing here, not 0.
        return ListColumn(QString::fromLatin1(field), QString::fromUtf8(title), K::Integer).from(QStringLiteral("m.") + QLatin1String(field));
    };
    ListSpec spec;
    spec.from = PurchasesFrom;
    // The names given here are used again by the settings at the end of this method, by Texts for
    // the filter and as column aliases in TMdataDetail::Header. A renamed field has to be changed
    // in those places too.
    spec.columns = {
        text("issuer_vatNumber", "ΑΦΜ", "p.issuer_vatNumber"),
        text("CustName", "Προμηθευτής", "c.CustName"),
        ListColumn(QStringLiteral("InvDate"), QStringLiteral("Ημ/νια"), K::Date).from(QStringLiteral("p.InvDate")),
        text("Mark", "Mark", "p.Mark"),
        text("Series", "Σειρά", "p.Series"),
        text("InvNum", "Αριθμός", "p.InvNum"),
        text("MyData_invoiceTypeName", "Τύπος", TypeName),
        ListColumn(QStringLiteral("Cancelled"), QStringLiteral("Ακυρωμένο"), K::YesNo)
            .from(QStringLiteral("CASE WHEN p.CancelledByMark IS NULL THEN 0 ELSE 1 END")),
        money("totalNetValue", "ΚαΘ. Αξία"),
        money("totalVatAmount", "Αξία ΦΠΑ"),
        money("totalGrossValue", "Συν Αξία"),
        money("totalWithheldAmount", "Αξία Παρακρ"),
        money("totalFeesAmount", "Τέλη"),
        money("totalStampDutyAmount", "Χαρτόσημα"),
        money("totalOtherTaxesAmount", "Λοιπά"),
        money("totalDeductionsAmount", "Κρατήσεις"),
        text("MyData_vatExemptionCategoryName", "Δ. Απαλαγής", "e.MyData_vatExemptionCategoryName"),
        ListColumn(QStringLiteral("DispatchDate"), QStringLiteral("Ημ. Αποστολής"), K::Date).from(QStringLiteral("m.DispatchDate")),
        text("VehicleNumber", "Αρ. Οχήματος", "m.VehicleNumber"),
        number("IsDeliveryNote", "Δελτίο Αποστ."),
        text("DownloadingInvoiceUrl", "URL Λήψης", "m.DownloadingInvoiceUrl"),
        number("CounterpartBranch", "Υπο/στημα"),
        text("DispatchTime", "Ώρα Αποστολής", "m.DispatchTime").hidden(),
        number("MovePurpose", "Σκοπός Διακ.").hidden(),
        number("ReverseDeliveryNote", "Αντίστρ. Δελτ.").hidden(),
        number("ReverseDeliveryNotePurpose", "Σκοπός Αντ. Δελ.").hidden(),
        number("ToWeigh", "Προς Ζύγιση").hidden(),
        text("LoadingStreet", "Οδός Φόρτωσης", "m.LoadingStreet").hidden(),
        text("LoadingNumber", "Αριθμός Φόρτ.", "m.LoadingNumber").hidden(),
        text("LoadingPostalCode", "ΤΚ Φόρτ.", "m.LoadingPostalCode").hidden(),
        text("LoadingCity", "Πόλη Φόρτ.", "m.LoadingCity").hidden(),
        text("DeliveryStreet", "Οδός Παράδοσης", "m.DeliveryStreet").hidden(),
        text("DeliveryNumber", "Αριθμός Παράδ.", "m.DeliveryNumber").hidden(),
        text("DeliveryPostalCode", "ΤΚ Παράδ.", "m.DeliveryPostalCode").hidden(),
        text("DeliveryCity", "Πόλη Παράδ.", "m.DeliveryCity").hidden(),
        number("StartShippingBranch", "Παράρτ. Αποστ.").hidden(),
        number("CompleteShippingBranch", "Παράρτ. Παράδ.").hidden(),
        ListColumn(QStringLiteral("InvID"), QStringLiteral("InvID"), K::Integer).from(QStringLiteral("p.InvID")).hidden(),
        ListColumn(QStringLiteral("Booked"), QStringLiteral("Booked"), K::Integer)
            .from(QStringLiteral("CASE WHEN p.CancelledByMark IS NULL THEN 1 ELSE 0 END"))
            .hidden(),
    };
    spec.activeField = QStringLiteral("Booked"); // a cancelled purchase is drawn grey
    // InvID and Booked are hidden from the user but have to stay among the columns, because the
    // key and the active state refer to them by name.
    spec.keyFields = {QStringLiteral("InvID")};
    spec.nameField = QStringLiteral("CustName");
    spec.defaultOrder = QStringLiteral("InvDate");
    spec.defaultDescending = true;
    // These names refer to money columns, whose summing expression turns a cancelled purchase into
    // 0. A column without such an expression would not leave the cancelled ones out.
    spec.totals = {QStringLiteral("totalNetValue"), QStringLiteral("totalVatAmount"), QStringLiteral("totalGrossValue"),
                   QStringLiteral("totalWithheldAmount")};
    return spec;
}

namespace {

// The dialog's texts by the list's field.
QList<std::pair<QString, const QString*>> Texts(const TPurchasesFilter& f)
{
    // The pointers lead into the filter that was passed, so the list must not outlive it. The
    // field names must match columns of ReceivedPurchasesSpec, where filter looks them up. A new
    // text of the dialog is added here and is then covered by filter, narrows and isEmpty
    // together.
    return {{QStringLiteral("CustName"), &f.CustName},
            {QStringLiteral("issuer_vatNumber"), &f.issuer_vatNumber},
            {QStringLiteral("Mark"), &f.Mark},
            {QStringLiteral("Series"), &f.Series},
            {QStringLiteral("InvNum"), &f.InvNum},
            {QStringLiteral("MyData_invoiceTypeName"), &f.MyData_invoiceTypeName}};
}

} // namespace

SqlFilter TPurchasesFilter::filter(const Database& db) const
{
    // The list is described once, at the first call, and used again for later filters, as it does
    // not depend on the filter's values.
    static const ListSpec spec = ReceivedPurchasesSpec();
    SqlFilter f;
    // A text of blanks adds no condition. The others search the column's SQL expression and not
    // its field name, so a text for MyData_invoiceTypeName also finds a purchase by the code that
    // the list shows when the type has no name.
    for (const auto& [field, text] : Texts(*this))
        if (!text->trimmed().isEmpty())
            f.add(ContainsText(db, spec.column(field)->sqlExpression(), text->trimmed()));
    f.add(ColumnValuesFilter(spec, columnValues));
    return f;
}

bool TPurchasesFilter::narrows(const QString& field) const
{
    // A column can be narrowed in two ways, by values picked for it or by a text of the dialog,
    // and either is enough.
    return columnValues.contains(field) || !text(field).isEmpty();
}

QString TPurchasesFilter::text(const QString& field) const
{
    // Within the loop, text is the pointer from Texts and hides the method of the same name.
    for (const auto& [name, text] : Texts(*this))
        if (name == field)
            return text->trimmed();
    // A field without a text in the dialog gives an empty one, so narrows can ask about any column
    // of the list.
    return {};
}

bool TPurchasesFilter::isEmpty() const
{
    // Blanks are trimmed here as in filter, so a filter that holds nothing but blanks counts as
    // empty and also adds no condition.
    if (!columnValues.isEmpty())
        return false;
    for (const auto& [name, text] : Texts(*this))
        if (!text->trimmed().isEmpty())
            return false;
    return true;
}

const QList<TDetailTab>& DetailTabs()
{
    // An entry has the tab's title, its table, and the fields to show with their titles. Rows
    // filters by InvoiceMark and orders by Id, so a table added here needs both columns. The
    // cancellations tab also gives its own select list, in which an expression takes the place of
    // the stored CancellationDate under the same name, so the field list need not know of it.
    static const QList<TDetailTab> tabs = {
        {QStringLiteral("Πληρωμές"), QStringLiteral("mdx_InvoicePayment"),
         {{"PaymentType", "Τύπος"}, {"Amount", "Ποσό"}, {"PaymentMethodInfo", "Πληροφορίες"}, {"TipAmount", "Φιλοδώρημα"},
          {"TransactionId", "Transaction ID"}, {"Tid", "TID"}, {"ProviderSigningAuthor", "Εκδ.Υπογρ."},
          {"ProviderSignature", "Υπογραφή"}, {"ProviderEndToEndReferenceId", "Ref.ID"}, {"ECRSigningAuthor", "Εκδ.ΗΤΑ"},
          {"ECRSessionNumber", "Συνεδρία ΗΤΑ"}}},
        {QStringLiteral("Ταξινομήσεις"), QStringLiteral("mdx_DetailClassification"),
         {{"LineNumber", "Α/Α Γρ."}, {"ClassificationType", "Τύπος"}, {"ClassificationCode", "Κωδικός"},
          {"ClassificationCategory", "Κατηγορία"}, {"Amount", "Ποσό"}, {"VatAmount", "ΦΠΑ"}, {"VatCategory", "Κατ.ΦΠΑ"},
          {"VatExemptionCategory", "Απαλλαγή"}, {"ClassificationId", "ID"}}},
        {QStringLiteral("Φόροι"), QStringLiteral("mdx_InvoiceTax"),
         {{"TaxType", "Τύπος Φόρου"}, {"TaxCategory", "Κατηγορία"}, {"UnderlyingValue", "Βάση"}, {"TaxAmount", "Ποσό Φόρου"}, {"TaxId", "ID"}}},
        {QStringLiteral("Συσχετισμοί"), QStringLiteral("mdx_InvoiceCorrelation"),
         {{"CorrelatedMark", "Συσχ. MARK"}, {"CorrelationType", "Τύπος Συσχ."}}},
        {QStringLiteral("Οντότητες"), QStringLiteral("mdx_OtherCorrelatedEntity"),
         {{"EntityType", "Τύπος"}, {"VatNumber", "ΑΦΜ"}, {"Country", "Χώρα"}, {"Branch", "Παράρτημα"}, {"Name", "Επωνυμία"},
          {"Street", "Οδός"}, {"Number", "Αριθμός"}, {"PostalCode", "ΤΚ"}, {"City", "Πόλη"}, {"DocumentIdNo", "Αρ.Εγγρ."},
          {"SupplyAccountNo", "Λογ.Παρ."}, {"CountryDocumentId", "Εγγρ.Χώρας"}}},
        // The day myDATA gave, never one the program kept in its place.
        {QStringLiteral("Ακύρωση"), QStringLiteral("mdx_CancelledInvoice"),
         {{"CancellationMark", "MARK Ακύρωσης"}, {"CancellationDate", "Ημ. Ακύρωσης"}, {"CreatedAt", "Ημ. Εγγραφής"}},
         QStringLiteral("Id, InvoiceMark, CancellationMark, %1 AS CancellationDate, CreatedAt").arg(MyDataCancellationDateSql())},
        {QStringLiteral("Παράδοση"), QStringLiteral("mdx_DeliveryEvent"),
         {{"EventType", "Τύπος Γεγ."}, {"EventTimestamp", "Ημ/Ωρα"}, {"ActorVat", "ΑΦΜ Δρώντος"}, {"EventMark", "MARK Γεγ."}}},
        {QStringLiteral("Συσκευασία"), QStringLiteral("mdx_PackingsDeclaration"),
         {{"PackagingType", "Τύπος"}, {"Quantity", "Ποσότητα"}, {"OtherPackagingTypeTitle", "Άλλος Τύπος"}}},
    };
    return tabs;
}

const QList<std::pair<QString, QString>>& LineColumns()
{
    // The fields are looked for in the result of TMdataDetail::Lines. MeasurementUnitName,
    // VatCategoryName, VatExemptionCategoryName and MovePurposeLineName are aliases given there to
    // the names from the joined tables; the other fields can come only from mdx_InvoiceDetail
    // through d.*, so they need the names of its columns.
    static const QList<std::pair<QString, QString>> columns = {
        {"LineNumber", "Α/Α"}, {"ItemCode", "Κωδ. Είδους"}, {"ItemDescr", "Περιγραφή"}, {"Quantity", "Ποσότητα"},
        {"MeasurementUnitName", "Μονάδα Μέτρησης"}, {"NetValue", "Καθ. Αξία"}, {"VatCategoryName", "Κατηγορία ΦΠΑ"},
        {"VatAmount", "Αξία ΦΠΑ"}, {"VatExemptionCategoryName", "Αιτία Απαλλαγής"}, {"DiscountOption", "Έκπτωση"},
        {"WithheldAmount", "Παρακρ."}, {"WithheldPercentCategory", "% Παρακ."}, {"FeesAmount", "Τέλη"},
        {"FeesPercentCategory", "% Τέλη"}, {"StampDutyAmount", "Χαρτ."}, {"StampDutyPercentCategory", "% Χαρτ."},
        {"OtherTaxesAmount", "Λοιποί Φόροι"}, {"OtherTaxesPercentCategory", "% Λ.Φ."}, {"DeductionsAmount", "Κρατήσεις"},
        {"LineComments", "Σχόλια"}, {"RecType", "Τύπος Γρ."}, {"TaricNo", "Taric"}, {"FuelCode", "Κωδ. Καυσ."},
        {"InvoiceDetailType", "Τύπος"}, {"Quantity15", "Ποσ. 15"}, {"OtherMeasurementUnitQuantity", "Άλλη Ποσ."},
        {"OtherMeasurementUnitTitle", "Άλλη Μον."}, {"NotVAT195", "Μη ΦΠΑ 195"}, {"MovePurposeLineName", "Σκοπός Διακίνησης"},
        {"OtherMovePurposeLineTitle", "Τίτλ. Σκοπ."}, {"DiEnergiaApplicationId", "ΔιΕνέρ. Αρ."},
        {"DiEnergiaApplicationDate", "ΔιΕνέρ. Ημ."}, {"DiEnergiaDoy", "ΔιΕνέρ. ΔΟΥ"}, {"DiEnergiaShipId", "ΔιΕνέρ. Πλοίο"}};
    return columns;
}

std::vector<DbRow> TMdataDetail::Lines()
{
    // ItemDescrShown stands beside the stored ItemDescr, which d.* returns unchanged. A null
    // description becomes '' through COALESCE and then, like an empty one, gives way to
    // NoDescription. The left joins keep a line whose unit, VAT category, exemption or purpose has
    // no entry, with an empty name. The first placeholder is in the select list and the second in
    // the WHERE, so NoDescription has to be passed before the MARK.
    return AllRows(m_db.exec(
        QStringLiteral("SELECT d.*, CASE WHEN COALESCE(d.ItemDescr, '') = '' THEN ? ELSE d.ItemDescr END AS ItemDescrShown, "
                       "u.MyData_measurementUnitName AS MeasurementUnitName, v.MyData_VatCategName AS VatCategoryName, "
                       "v.MyData_VatCategPercent AS VatCategoryPercent, "
                       "e.MyData_vatExemptionCategoryName AS VatExemptionCategoryName, "
                       "mp.MyData_movePerposeName AS MovePurposeLineName "
                       "FROM mdx_InvoiceDetail d "
                       "LEFT JOIN AADE_MeasurmentUnit u ON u.MyData_measurementUnit = d.MeasurementUnit "
                       "LEFT JOIN AADE_VatCategories v ON v.MyData_VatCategID = d.VatCategory "
                       "LEFT JOIN AADE_VatExemptionCategory e ON e.MyData_vatExemptionCategory = d.VatExemptionCategory "
                       "LEFT JOIN AADE_MovePerpose mp ON mp.MyData_movePerpose = d.MovePurposeLine "
                       "WHERE d.InvoiceMark = ? ORDER BY d.LineNumber"),
        {NoDescription, m_mark}));
}

// Table and column names cannot be bound as parameters, so they are put into the text, while the
// MARK is a value and stays bound. The order by Id gives the rows the same sequence at each
// opening.
std::vector<DbRow> TMdataDetail::Rows(const TDetailTab& tab)
{
    // The table's name and columns are the program's own (DetailTabs), never typed.
    return AllRows(
        m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE InvoiceMark = ? ORDER BY Id").arg(tab.select, tab.table), {m_mark}));
}

DbRow TMdataDetail::Header()
{
    // All columns of the list are selected, the hidden ones too, each under its field name, so the
    // detail view reads the same values by the same names as the list.
    const ListSpec spec = ReceivedPurchasesSpec();
    QStringList select;
    for (const ListColumn& c : spec.columns)
        select << c.sqlExpression() + QStringLiteral(" AS ") + c.field;
    // Purchases keeps the MARK as text, so it is compared as text here, whereas Lines and Rows
    // pass the number. Without a purchase of this MARK the query has no row, which the caller can
    // tell from found() on the result.
    return FirstRow(m_db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE p.Mark = ?").arg(select.join(QStringLiteral(", ")), spec.from),
                              {QString::number(m_mark)}));
}

QString TMdataDetail::Caption() const { return QStringLiteral("Τιμολόγιο My Data  [Mark: %1]").arg(m_mark); }

} // namespace qv::purchases
