/*
 * Describes the list of document charges and holds the rules for creating, copying, saving and
 * deleting one. The column map ties TExpense to the EXPENSES table, while the two text lists turn
 * stored numbers into words by position. For a record being edited, initNew or copy fills it,
 * validate refuses gaps and mismatched classifications and then sets the sign of the amount, and
 * checkDelete protects what documents depend on. The charge shapes run through all of this: they
 * decide the sign the window describes, the pairs of myDATA type and kind accepted, and the sign
 * stored.
 */
#include "masterdata/Charges.h"

#include "shell/app/ChargeShapes.h"

namespace qv {

const ColumnMap<TExpense>& ExpenseColumns()
{
    using E = TExpense;
    // Built on the first call and shared by reference afterwards, so it must stay static: a local
    // map would leave callers with a dangling reference.
    static const ColumnMap<E> map = ColumnMap<E>(QStringLiteral("EXPENSES"))
                                        .key("ExpID", &E::ExpID)
                                        .column("ExpName", &E::ExpName)
                                        .column("MyData_ExpType", &E::MyData_ExpType)
                                        .column("MyData_ExpCatId", &E::MyData_ExpCatId)
                                        .column("ExpVatCat", &E::ExpVatCat)
                                        .column("ExpVal", &E::ExpVal)
                                        .column("ExpCalcMethod", &E::ExpCalcMethod)
                                        .column("ExpType", &E::ExpType)
                                        .column("ExpIsActive", &E::ExpIsActive)
                                        .column("ExpReducesAmount", &E::ExpReducesAmount);
    return map;
}

// The position in the list is the stored ExpCalcMethod: 0 is TypedOnDocument, 1 FixedAmount, 2
// Percentage. Reordering the texts would relabel existing rows.
QStringList ExpenseCalcMethods()
{
    return {QStringLiteral("Δίνεται κατά την τιμολόγηση"), QStringLiteral("Αξία επιβάρυνσης"),
            QStringLiteral("Ποσοστό επιβάρυνσης")};
}

// The position is the stored ExpType, 0 to 6, used both by the list column and by the message
// validate builds. SystemCharge (9999) lies far outside and has no text here.
QStringList ExpenseKinds()
{
    return {QStringLiteral("Κράτηση"),           QStringLiteral("Κράτηση Ελευθέριων Επαγγελμάτων"),
            QStringLiteral("Φόρος"),             QStringLiteral("Χαρτόσημο"),
            QStringLiteral("Τέλος"),             QStringLiteral("Τέλος Πλαστικής Σακούλας"),
            QStringLiteral("Λοιπές Παρακρατήσεις")};
}

ListSpec ExpensesListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    // A left join, so a charge with no myDATA type, or one the type table lacks, still appears in
    // the list, with an empty type name.
    spec.from = QStringLiteral("EXPENSES e LEFT JOIN AADE_EXPENSES_TYPES at ON at.MyData_ExpType = e.MyData_ExpType");
    spec.columns = {
        ListColumn(QStringLiteral("ExpID"), QStringLiteral("Κωδικός"), K::Integer).from(QStringLiteral("e.ExpID")),
        ListColumn(QStringLiteral("ExpName"), QStringLiteral("Περιγραφή")).from(QStringLiteral("e.ExpName")),
        ListColumn(QStringLiteral("MyData_ExpTypeName"), QStringLiteral("Τύπος MyData"))
            .from(QStringLiteral("at.MyData_ExpTypeName")),
        ListColumn(QStringLiteral("ExpType"), QStringLiteral("Τύπος Επιβάρυνσης"))
            .from(QStringLiteral("e.ExpType"))
            .withTexts(ExpenseKinds()),
        ListColumn(QStringLiteral("ExpIsActive"), QStringLiteral("Ενεργή"))
            .from(QStringLiteral("e.ExpIsActive"))
            .withTexts({QStringLiteral("Όχι"), QStringLiteral("Ναί")}),
    };
    spec.keyFields = {QStringLiteral("ExpID")};
    spec.activeField = QStringLiteral("ExpIsActive");
    return spec;
}

QString ChargeSignText(std::optional<int> myDataType)
{
    // No type and a type without a shape both end as a null shape, and so as the empty text.
    const ChargeShape* shape = myDataType ? ChargeShapeOfType(*myDataType) : nullptr;
    if (!shape)
        return {};
    return shape->grossSign < 0 ? TNewExpnDM::Subtracted : TNewExpnDM::Added;
}

QList<LookupItem> TNewExpnDM::TaxTypes()
{
    return ReadLookup(database(), QStringLiteral("SELECT MyData_ExpType, MyData_ExpTypeName FROM AADE_EXPENSES_TYPES "
                                                 "ORDER BY MyData_ExpType"));
}

QList<LookupItem> TNewExpnDM::Categories(std::optional<int> taxType)
{
    const QString select = QStringLiteral("SELECT MyData_ExpCatId, MyData_ExpCategoryName FROM AADE_EXPENSES_CATEGORIES ");
    if (!taxType)
        return ReadLookup(database(), select + QStringLiteral("ORDER BY MyData_ExpCatId"));
    return ReadLookup(database(), select + QStringLiteral("WHERE MyData_ExpType = ? ORDER BY MyData_ExpCatId"), {*taxType});
}

// Asks about the stored key, not the edited record. A new or closed record has no stored charge to
// ask about, so it answers false without a query.
bool TNewExpnDM::CheckExpDelete()
{
    if (state() == EditState::Insert || state() == EditState::Closed)
        return false;
    return exists(QStringLiteral("SELECT ExpID FROM EXPENSESANAL WHERE ExpID = ?"), {stored().ExpID});
}

void TNewExpnDM::initNew(TExpense& r)
{
    // Zero is a value here: validate refuses an empty ExpVal but accepts 0. The type, category and
    // kind stay empty, so the user has to choose them before saving.
    r.ExpVal = 0;
    r.ExpCalcMethod = TExpense::TypedOnDocument;
    r.ExpReducesAmount = true;
    r.ExpIsActive = true;
}

void TNewExpnDM::copy(const TExpense& source, TExpense& target)
{
    target.ExpName = source.ExpName;
    target.MyData_ExpType = source.MyData_ExpType;
    // A category of 0 counts as none and is not carried over; validate then asks for one, unless
    // the type is a deduction.
    if (source.MyData_ExpCatId && *source.MyData_ExpCatId != 0)
        target.MyData_ExpCatId = source.MyData_ExpCatId;
    if (source.ExpVatCat)
        target.ExpVatCat = source.ExpVatCat;
    target.ExpVal = source.ExpVal;
    target.ExpCalcMethod = source.ExpCalcMethod;
    target.ExpType = source.ExpType;
    target.ExpReducesAmount = source.ExpReducesAmount;
    // The copy starts active even when its source was switched off.
    target.ExpIsActive = true;
}

// The order matters: the checks for empty fields come first because the later lines dereference
// the type, kind and value. They rely on refuse() not returning.
void TNewExpnDM::validate(TExpense& r, bool inserting)
{
    if (r.ExpName.trimmed().isEmpty())
        refuse("ExpName", NoName);
    if (!r.MyData_ExpType)
        refuse("MyData_ExpType", NoTaxType);
    // Type 5 passes without a category, while type 3 without one is refused.
    if (!r.MyData_ExpCatId && *r.MyData_ExpType != TExpense::Deduction)
        refuse("MyData_ExpCatId", NoCategory);
    if (!r.ExpVal)
        refuse("ExpVal", NoValue);
    if (!r.ExpCalcMethod)
        refuse("ExpCalcMethod", NoMethod);
    if (!r.ExpType)
        refuse("ExpType", NoKind);
    // The category is one of the type's, and the kind one the type has a
    // total for: what the document's myDATA summary adds up. A charge kept
    // from before these checks, which documents carry (its type and kind
    // locked), is still saved as long as they stay as they are.
    const bool classifiedAnew = inserting || r.MyData_ExpType != stored().MyData_ExpType
                                || r.MyData_ExpCatId != stored().MyData_ExpCatId || r.ExpType != stored().ExpType;
    // A deduction without a category skips this lookup, having nothing to compare.
    if (classifiedAnew && r.MyData_ExpCatId) {
        const QVariant type = database().scalar(
            QStringLiteral("SELECT MyData_ExpType FROM AADE_EXPENSES_CATEGORIES WHERE MyData_ExpCatId = ?"),
            {*r.MyData_ExpCatId});
        // An unknown category gives a null result and is refused just like one that belongs to
        // another type.
        if (type.isNull() || type.toInt() != *r.MyData_ExpType)
            refuse("MyData_ExpCatId", CategoryOfOtherType);
    }
    if (classifiedAnew && *r.ExpType != TExpense::SystemCharge && !FindChargeShape(r.MyData_ExpType, r.ExpType)) {
        QStringList kinds;
        // Collects the kinds allowed for this type, to name them in the refusal. The size test
        // keeps at() within the texts, as a shape's kind may have none.
        for (const ChargeShape& shape : ChargeShapes)
            if (shape.myDataType == *r.MyData_ExpType && shape.kind < ExpenseKinds().size())
                kinds << QStringLiteral("«%1»").arg(ExpenseKinds().at(shape.kind));
        refuse("ExpType", KindOfOtherType.arg(kinds.join(QStringLiteral(", "))));
    }
    // Kept with the sign it acts with, whatever sign it was typed with.
    r.ExpVal = SignedChargeAmount(ChargeShapeOf(r.MyData_ExpType, r.ExpType), *r.ExpVal);
}

void TNewExpnDM::checkDelete(const TExpense& r)
{
    // The document check comes first, so a system charge that documents use is refused with the
    // document message, not its own.
    if (exists(QStringLiteral("SELECT ExpID FROM EXPENSESANAL WHERE ExpID = ?"), {r.ExpID}))
        throw Error(OnDocuments);
    if (r.ExpType == TExpense::SystemCharge)
        throw Error(SystemChargeKept);
    // One item is enough to refuse, so the query stops at the lowest material code that has
    // document lines; items without lines don't block the deletion.
    const DbRow item = FirstRow(database().exec(
        QStringLiteral("SELECT m.MtrlCode FROM MTRLS m WHERE m.ExpID = ? AND EXISTS "
                       "(SELECT 1 FROM INVLINES l WHERE l.MtrlID = m.MtrlID) ORDER BY m.MtrlCode")
            + database().dialect().limit(1),
        {r.ExpID}));
    if (item.found())
        throw Error(ItemOnDocuments.arg(item.text("MtrlCode")));
}

QString TNewExpnDM::notFoundText(const ListKey& key) const { return NotFound.arg(key.value(0).toInt()); }

} // namespace qv
