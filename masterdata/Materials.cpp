/*
 * Defines how a material is stored, listed, exported, searched, edited and deleted. The column map
 * ties TMaterial's members to MTRLS, while the list reads the V_MTRLS view, whose hidden columns
 * serve the export. On the editing side a new record gets its defaults from initNew or its content
 * from copy, and validate then normalises it and refuses bad fields. Deletion has two guarded
 * ways, the repository's validated delete and checkDelete, which apply the same two rules: no use
 * on document lines and no tie to a charge.
 */
#include "masterdata/Materials.h"

#include "shell/app/TDmMain.h"
#include "shell/core/AmountBounds.h"
#include "shell/core/TextRoutines.h"

#include <limits>

namespace qv {

namespace {

ColumnMap<TMaterial> makeMaterialColumns()
{
    using M = TMaterial;
    ColumnMap<M> map(QStringLiteral("MTRLS"));
    map.key("MtrlID", &M::MtrlID)
        .column("Kind", &M::Kind)
        .column("MtrlCode", &M::MtrlCode)
        .column("MtrlDesc", &M::MtrlDesc)
        .column("VatCat", &M::VatCat)
        .column("MtrunitID", &M::MtrunitID)
        .column("Price", &M::Price)
        .column("Remarks", &M::Remarks)
        .column("Barcode", &M::Barcode)
        .column("PriceRet", &M::PriceRet)
        .column("MtrlDesc2", &M::MtrlDesc2)
        .column("MtrType", &M::MtrType)
        .column("ExpID", &M::ExpID)
        .column("MtrExpVal", &M::MtrExpVal);
    // The price zones 101 .. 112.
    for (auto prices : {&M::PriceZone, &M::PriceRetZone}) {
        // Gives Price01 to Price12 and PriceRet01 to PriceRet12, with zone 0 stored as 01. The
        // lambdas hold the member pointer and the zone by value because the map outlives this
        // loop. A NULL price is read as 0.
        for (int zone = 0; zone < 12; ++zone) {
            const QByteArray name = (prices == &M::PriceZone ? QByteArray("Price") : QByteArray("PriceRet"))
                                    + QByteArray::number(zone + 1).rightJustified(2, '0');
            map.column(
                name.constData(), [prices, zone](const M& m) { return QVariant((m.*prices)[size_t(zone)]); },
                [prices, zone](M& m, const QVariant& v) { (m.*prices)[size_t(zone)] = v.toDouble(); });
        }
    }
    map.column("MtrlAcnID", &M::MtrlAcnID)
        .column("IsActive", &M::IsActive)
        .column("MtrlSpecialType", &M::MtrlSpecialType)
        .column("MyData_discountOption", &M::MyData_discountOption)
        .column("Cashier_DeptNum", &M::Cashier_DeptNum)
        .column("CPVCode", &M::CPVCode)
        .column("CPVName", &M::CPVName);
    return map;
}

} // namespace

const ColumnMap<TMaterial>& MaterialColumns()
{
    // Built on the first call and shared from then on; the returned reference stays valid for the
    // rest of the program.
    static const ColumnMap<TMaterial> map = makeMaterialColumns();
    return map;
}

ListSpec MaterialsListSpec()
{
    using K = ListColumn::Kind;
    ListSpec spec;
    // The view supplies the joined texts (KindText, MtrlAcnName, MtrunitName) as plain fields, so
    // no column needs an SQL expression of its own.
    spec.from = QStringLiteral("V_MTRLS");
    spec.columns = {
        {QStringLiteral("MtrlCode"), QStringLiteral("Κωδικός")},
        {QStringLiteral("MtrlDesc"), QStringLiteral("Περιγραφή")},
        {QStringLiteral("KindText"), QStringLiteral("Τύπος")},
        {QStringLiteral("MtrlAcnName"), QStringLiteral("Λογ. κατηγορία")},
        {QStringLiteral("MtrunitName"), QStringLiteral("Κύρια Μ.Μ.")},
        ListColumn(QStringLiteral("Price"), QStringLiteral("Τιμή Χονδρικής"), K::Number).withDecimals(3),
        ListColumn(QStringLiteral("PriceRet"), QStringLiteral("Τιμή Λιανικής"), K::Number).withDecimals(3),
        ListColumn(QStringLiteral("VatP"), QStringLiteral("Φ.Π.Α."), K::Number).withDecimals(1),
        {QStringLiteral("Barcode"), QStringLiteral("Barcode")},
        {QStringLiteral("IsActive"), QStringLiteral("Ενεργό"), K::Check},
        ListColumn(QStringLiteral("MtrlID"), QStringLiteral("MtrlID"), K::Integer).hidden(),
        ListColumn(QStringLiteral("Remarks"), QStringLiteral("Παρατηρήσεις")).hidden(),
        ListColumn(QStringLiteral("MtrlDesc2"), QStringLiteral("MtrlDesc2")).hidden(),
        ListColumn(QStringLiteral("VatCat"), QStringLiteral("Κωδ. Φ.Π.Α."), K::Integer).hidden(),
        ListColumn(QStringLiteral("Kind"), QStringLiteral("Κωδ. Τύπου"), K::Integer).hidden(),
        ListColumn(QStringLiteral("MtrunitID"), QStringLiteral("Κωδ. Μ.Μ."), K::Integer).hidden(),
        ListColumn(QStringLiteral("MtrType"), QStringLiteral("Τύπος (Έξοδο)"), K::Integer).hidden(),
        ListColumn(QStringLiteral("ExpID"), QStringLiteral("ExpID"), K::Integer).hidden(),
        ListColumn(QStringLiteral("Shortcut"), QStringLiteral("Shortcut")).hidden(),
        ListColumn(QStringLiteral("MtrlAcnID"), QStringLiteral("Κωδ. Λογιστικής κατηγορίας"), K::Integer).hidden(),
        ListColumn(QStringLiteral("CPVCode"), QStringLiteral("CPVCode")).hidden(),
        ListColumn(QStringLiteral("CPVName"), QStringLiteral("CPVName")).hidden(),
    };
    // Rows are named by MtrlID, not by the visible code. It also settles the order of rows that
    // are equal in the sort column, so paging stays stable.
    spec.keyFields = {QStringLiteral("MtrlID")};
    spec.nameField = QStringLiteral("MtrlDesc");
    spec.defaultOrder = QStringLiteral("MtrlCode");
    spec.activeField = QStringLiteral("IsActive");
    return spec;
}

QStringList MaterialExportFields()
{
    // The order is a contract with TMaterialImport, which reads by position: VatCat is sixth and
    // so column F, MtrlAcnID thirteenth and so M. Moving a field here means changing the import's
    // Fields table as well. Each name must also be a column of MaterialsListSpec, shown or hidden.
    return {QStringLiteral("MtrlCode"),  QStringLiteral("Barcode"),     QStringLiteral("MtrlDesc"),
            QStringLiteral("Price"),     QStringLiteral("PriceRet"),    QStringLiteral("VatCat"),
            QStringLiteral("VatP"),      QStringLiteral("Kind"),        QStringLiteral("KindText"),
            QStringLiteral("MtrunitID"), QStringLiteral("MtrunitName"), QStringLiteral("MtrType"),
            QStringLiteral("MtrlAcnID"), QStringLiteral("MtrlAcnName"), QStringLiteral("Remarks"),
            QStringLiteral("CPVCode"),   QStringLiteral("CPVName")};
}

QString NextMaterialCode(Database& db)
{
    // A largest code of 41 gives 42, padded to six digits. When the largest is already the top int
    // value there is no next number to give, and the call throws.
    const int largest = TDmMain::MaxNumericMaterialCode(db);
    if (largest == std::numeric_limits<int>::max())
        throw Error(TNewMtrlDM::NoAutomaticCode);
    return ZeroPad(qint64(largest) + 1, 6);
}

SqlFilter MaterialSearchFilter(const Database& db, const MaterialSearch& search)
{
    SqlFilter filter;
    if (!search.code.isEmpty())
        filter.add(ContainsText(db, QStringLiteral("MtrlCode"), search.code));
    if (!search.barcode.isEmpty())
        filter.add(ContainsText(db, QStringLiteral("Barcode"), search.barcode));
    if (!search.description.isEmpty())
        filter.add(ContainsText(db, QStringLiteral("MtrlDesc"), search.description));
    // Tests whether a category was chosen, not its value, so a chosen category 0 still filters.
    if (search.vatCat)
        filter.add(QStringLiteral("VatCat = ?"), {*search.vatCat});
    if (search.acnId)
        filter.add(QStringLiteral("MtrlAcnID = ?"), {*search.acnId});
    // Added even when the search is otherwise empty: a search lists either active or inactive
    // materials, not both at once.
    filter.add(QStringLiteral("IsActive = ?"), {search.active ? 1 : 0});
    return filter;
}

// ---- the repository ----------------------------------------------------------------

bool TMaterialRepository::HasTransactions(int mtrlId)
{
    // One line is enough to know the material is in use, so the read stops at the first.
    return !m_db.scalar(QStringLiteral("SELECT InvID FROM INVLINES WHERE MtrlID = ?") + m_db.dialect().limit(1), {mtrlId})
                .isNull();
}

void TMaterialRepository::DeleteMaterial(int mtrlId)
{
    // Checks nothing about the material's use; DeleteMaterialWithValidation does that first. Any
    // Error is raised again as DeleteFailed, with the original class name and message in its text.
    try {
        Transaction tx(m_db);
        m_db.exec(QStringLiteral("DELETE FROM MTRLS WHERE MtrlID = ?"), {mtrlId});
        tx.commit();
    } catch (const Error& e) {
        throw Error(DeleteFailed.arg(e.className(), e.message()));
    }
}

QString TMaterialRepository::GetMaterialName(int mtrlId)
{
    return FirstRow(m_db.exec(QStringLiteral("SELECT MtrlDesc FROM MTRLS WHERE MtrlID = ?"), {mtrlId})).text("MtrlDesc");
}

void TMaterialRepository::DeleteMaterialWithValidation(int mtrlId)
{
    // The checks and the delete share this transaction, and the one in DeleteMaterial runs inside
    // it. A refusal leaves by exception before the commit.
    Transaction tx(m_db);
    const DbRow m = FirstRow(
        m_db.exec(QStringLiteral("SELECT MtrlCode, MtrlDesc, MtrType, ExpID FROM MTRLS WHERE MtrlID = ?"), {mtrlId}));
    // A material that is already gone is no error: the call returns with nothing deleted.
    if (!m.found())
        return;
    // Only a bag fee that names a charge is held back; one without an ExpID goes on to the
    // document check.
    if (m.integer("MtrType") == TMaterial::BagFee && !m.isNull("ExpID"))
        throw Error(TNewMtrlDM::TiedToCharge.arg(m.text("MtrlCode")));
    if (HasTransactions(mtrlId))
        throw Error(OnDocuments.arg(m.text("MtrlDesc")));
    DeleteMaterial(mtrlId);
    tx.commit();
}

// ---- the edit data module ----------------------------------------------------------

QList<LookupItem> TNewMtrlDM::Units()
{
    return ReadLookup(database(), QStringLiteral("SELECT MtrunitID, Name FROM MTRUNITS ORDER BY MtrunitID"));
}

QList<LookupItem> TNewMtrlDM::Charges()
{
    return ReadLookup(database(), QStringLiteral("SELECT ExpID, ExpName FROM EXPENSES ORDER BY ExpID"));
}

QList<LookupItem> TNewMtrlDM::AccountingCategories()
{
    // Offers active categories only, shown as "code - name". The Excel import is wider and accepts
    // any category in the table.
    return ReadLookup(database(), QStringLiteral("SELECT MtrlAcnID, MtrlAcnCode || ' - ' || MtrlAcnName AS DropDownField "
                                                 "FROM MTRACNCATEGS WHERE IsActive = 1 ORDER BY MtrlAcnID"));
}


void TNewMtrlDM::initNew(TMaterial& r)
{
    r.IsActive = true;
    r.MtrlSpecialType = 0;
    r.MtrType = TMaterial::Ordinary;
    // Program type 1 starts with a service that has its VAT category, unit and zero prices filled
    // in. Otherwise the material starts as goods, and VAT category and unit are left to be chosen:
    // validate refuses the record while either is missing.
    if (m_programType == 1) {
        r.Kind = TMaterial::Service;
        r.Price = 0;
        r.PriceRet = 0;
        r.VatCat = 0;
        r.MtrunitID = 1;
        r.MtrlAcnID = 201;
    } else {
        r.Kind = TMaterial::Goods;
        r.MtrlAcnID = 101;
    }
}

void TNewMtrlDM::copy(const TMaterial& source, TMaterial& target)
{
    // The code is not copied, since validate refuses an inserted record whose code exists. The
    // zone prices, MtrlDesc2, MtrExpVal and the CPV fields are not carried over either; the target
    // keeps its own.
    target.MtrlDesc = source.MtrlDesc;
    target.Kind = source.Kind;
    target.VatCat = source.VatCat;
    target.MtrunitID = source.MtrunitID;
    target.Price = source.Price;
    target.PriceRet = source.PriceRet;
    if (!source.Barcode.isEmpty())
        target.Barcode = source.Barcode;
    target.MtrlAcnID = source.MtrlAcnID;
    target.Remarks = source.Remarks;
    target.MtrType = source.MtrType;
    target.MtrlSpecialType = source.MtrlSpecialType;
    // Goes with MtrType: a type above 0 without a charge would be refused by validate.
    if (source.ExpID)
        target.ExpID = source.ExpID;
}

void TNewMtrlDM::validate(TMaterial& r, bool inserting)
{
    // Trimmed in the record itself, so the comparison with AutomaticCode, the search for a
    // duplicate and the stored value all use the same text.
    r.MtrlCode = r.MtrlCode.trimmed();
    if (r.MtrlCode.isEmpty())
        refuse("MtrlCode", NoCode);
    if (r.MtrlDesc.trimmed().isEmpty())
        refuse("MtrlDesc", NoDescription);
    if (!r.VatCat)
        refuse("VatCat", NoVat);
    if (!r.MtrunitID)
        refuse("MtrunitID", NoUnit);
    // The placeholder is replaced by a real number only after the required fields have passed. A
    // failure to find one is reported on the code field.
    if (r.MtrlCode == AutomaticCode) {
        try {
            r.MtrlCode = NextMaterialCode(database());
        } catch (const Error&) {
            refuse("MtrlCode", NoAutomaticCode);
        }
    } else if (inserting && exists(QStringLiteral("SELECT MtrlID FROM MTRLS WHERE MtrlCode = ?"), {r.MtrlCode})) {
        refuse("MtrlCode", CodeTaken);
    }
    // The default must be set before the next test, which reads the type's value.
    if (!r.MtrType)
        r.MtrType = TMaterial::Ordinary;
    if (*r.MtrType > 0 && !r.ExpID)
        refuse("MtrType", TypeWithoutCharge);
    if (!r.MtrlSpecialType)
        r.MtrlSpecialType = 0;
    // A price a document takes is held to the cent as a typed one is.
    const auto refusePrice = [this](const char* field, double price) {
        try {
            TAmountBounds::CheckPrice(price);
        } catch (const Error& e) {
            refuse(field, e.message());
        }
    };
    refusePrice("Price", r.Price);
    refusePrice("PriceRet", r.PriceRet);
    for (int zone = 0; zone < 12; ++zone) {
        // Builds the same names as the column map, so zone 0 is refused as Price01 or PriceRet01.
        const QByteArray number = QByteArray::number(zone + 1).rightJustified(2, '0');
        refusePrice(QByteArray("Price" + number).constData(), r.PriceZone[size_t(zone)]);
        refusePrice(QByteArray("PriceRet" + number).constData(), r.PriceRetZone[size_t(zone)]);
    }
    refusePrice("MtrExpVal", r.MtrExpVal);
}

void TNewMtrlDM::checkDelete(const TMaterial& r)
{
    // Looks for document lines first, so a material held by both rules is reported as used on
    // documents; the repository's delete tests the charge first.
    if (TMaterialRepository(database()).HasTransactions(r.MtrlID))
        throw Error(UsedOnDocuments.arg(r.MtrlCode));
    if (r.MtrType == TMaterial::BagFee && r.ExpID)
        throw Error(TiedToCharge.arg(r.MtrlCode));
}

// An empty key is shown as 0.
QString TNewMtrlDM::notFoundText(const ListKey& key) const { return NotFound.arg(key.value(0).toInt()); }

} // namespace qv
