/*
 * Maps a workstation's row of APPLPARAMS to a struct, supplies the choices its window offers, and
 * sets the program up for accommodation in one step. The row is found by two values from the main
 * data module: the serial, which is the mapped key, and the role, which is added as an extra
 * condition. The set-up first saves the open record if it must, then writes the expense, the
 * material, the parameters and the series with its own SQL. At the end it opens the row again, so
 * that the record in memory agrees with the table.
 */
#include "settings/ApplParams.h"

#include "shell/app/DocumentKinds.h"
#include "shell/app/TDmMain.h"
#include "shell/core/Errors.h"

namespace qv {

const ColumnMap<TApplParams>& ApplParamsColumns()
{
    using P = TApplParams;
    // Built on the first call and shared by reference from then on. IsClnt is left out on purpose
    // of the mapped columns: it reaches the statements through rowCondition.
    static const ColumnMap<P> map = ColumnMap<P>(QStringLiteral("APPLPARAMS"))
                                        .key("ClntSer", &P::ClntSer)
                                        .column("PrintCopies", &P::PrintCopies)
                                        .column("Printer", &P::Printer)
                                        .column("SeriesID", &P::SeriesID)
                                        .column("PrinterNoSig", &P::PrinterNoSig)
                                        .column("PrintCopiesNoSig", &P::PrintCopiesNoSig)
                                        .column("DriverB", &P::DriverB)
                                        .column("CheckAfmExists", &P::CheckAfmExists)
                                        .column("IsHotel", &P::IsHotel)
                                        .column("AcmdnTaxSeriesID", &P::AcmdnTaxSeriesID)
                                        .column("AcmdnTaxMtrlID", &P::AcmdnTaxMtrlID)
                                        .column("LogoPath", &P::LogoPath)
                                        .column("FooterMessage", &P::FooterMessage)
                                        .column("PrintForm", &P::PrintForm)
                                        .column("PrintInvTime", &P::PrintInvTime)
                                        .column("PrintCustBalance", &P::PrintCustBalance)
                                        .column("CreditPrintForm", &P::CreditPrintForm)
                                        .column("EsExPNum", &P::EsExPNum)
                                        .column("EsExSepr", &P::EsExSepr)
                                        .column("FooterMessageEng", &P::FooterMessageEng)
                                        .column("RepeatedInv", &P::RepeatedInv)
                                        .column("RepeatedInvLine", &P::RepeatedInvLine)
                                        .column("UseRcmndCustm", &P::UseRcmndCustm)
                                        .column("RcmndCustmId", &P::RcmndCustmId);
    return map;
}

QStringList FiscalDeviceModeTexts()
{
    // The position in the list is the DriverB value, so the order must not change: "Driver A" is 0
    // and "Driver B" is 2, the mode copiesEditable tests for.
    return {QStringLiteral("Driver A"),
            QStringLiteral("Driver A AFP SBOX (E.txt)"),
            QStringLiteral("Driver B"),
            QStringLiteral("Driver A SAMTEC SIGN (E.txt)"),
            QStringLiteral("Driver A CARAT SIGN PLUS (E.txt)"),
            QStringLiteral("Driver A ALGOBOX (E.txt)"),
            QStringLiteral("Driver A SYNTHEX (E.txt)"),
            QStringLiteral("Datecs FText")};
}

QList<LookupItem> PrintFormChoices()
{
    return {{QStringLiteral("A4P"), QStringLiteral("A4 (Κατακόρυφη)")},
            {QStringLiteral("A4L"), QStringLiteral("A4 (Οριζόντια)")},
            {QStringLiteral("A5"), QStringLiteral("A5")}};
}

// Here too the position is the stored value: EsExPNum 0 is the three-part account, 1 the four-part
// one.
QStringList AccountLevelTexts() { return {QStringLiteral("3 (XX-XXXX)"), QStringLiteral("4 (XX-XX-XX-XXXX)")}; }

QList<LookupItem> AccommodationTaxCategories()
{
    // The ids don't follow the order shown (30 to 34, 72 to 74, then 64 to 71), so the id must be
    // taken from the item's key and not worked out from its position. The amounts in the texts are
    // for display; runHotelBatch reads the one it uses from AADE_EXPENSES_CATEGORIES.
    static const struct {
        const char* text;
        int id;
    } categories[] = {
        {"(ΧΕΙΜ) Ξενοδοχεία 1-2 αστέρων 0,50 €", 30},
        {"(ΧΕΙΜ) Ξενοδοχεία 3 αστέρων 1,50 €", 31},
        {"(ΧΕΙΜ) Ξενοδοχεία 4 αστέρων 3,00 €", 32},
        {"(ΧΕΙΜ) Ξενοδοχεία 5 αστέρων 4,00 €", 33},
        {"(ΧΕΙΜ) Ενοικιαζόμενα δωμάτια - διαμερίσματα 0,50 €", 34},
        {"(ΧΕΙΜ) Ακίνητα βραχυχρόνιας μίσθωσης 0,50€", 72},
        {"(ΧΕΙΜ) Ακίνητα βραχυχρόνιας μίσθωσης μονοκατοικίες άνω των 80 τ.μ. 4,00€", 73},
        {"(ΧΕΙΜ) Αυτοεξυπηρετούμενα καταλύματα – τουριστικές επιπλωμένες επαύλεις (βίλες) 4,00€", 74},
        {"(ΘΕΡ) Ξενοδοχεία 1-2 αστέρων 1,50€ (ανά Δωμ./Διαμ.)", 64},
        {"(ΘΕΡ) Ξενοδοχεία 3 αστέρων 3,00€ (ανά Δωμ./Διαμ.)", 65},
        {"(ΘΕΡ) Ξενοδοχεία 4 αστέρων 7,00€ (ανά Δωμ./Διαμ.)", 66},
        {"(ΘΕΡ) Ξενοδοχεία 5 αστέρων 10,00€ (ανά Δωμ./Διαμ.)", 67},
        {"(ΘΕΡ) Ενοικιαζόμενα επιπλωμένα δωμάτια – διαμερίσματα 1,50€ (ανά Δωμ./Διαμ.)€", 68},
        {"(ΘΕΡ) Ακίνητα βραχυχρόνιας μίσθωσης 1,50€", 69},
        {"(ΘΕΡ) Ακίνητα βραχυχρόνιας μίσθωσης μονοκατοικίες άνω των 80 τ.μ. 10,00€", 70},
        {"(ΘΕΡ) Αυτοεξυπηρετούμενα καταλύματα – τουριστικές επιπλωμένες επαύλεις (βίλες) 10,00€", 71},
    };
    QList<LookupItem> items;
    for (const auto& c : categories)
        items << LookupItem{c.id, QString::fromUtf8(c.text)};
    return items;
}

TParamsDM::TParamsDM(Database& db, TDmMain& dm) : TMasterEditDM(db), m_dm(dm) {}

// The order of the key matters: value 0 is the serial for the mapped key ClntSer, value 1 the role
// that rowConditionValues picks out for "IsClnt = ?".
void TParamsDM::openWorkstation() { open(OpenMode::Edit, ListKey{m_dm.vClntVlSer, m_dm.vClntSrv}); }

QVariantList TParamsDM::rowConditionValues(const TApplParams& r) const
{
    (void)r;
    // The record has no field for the role, so it comes from the same source openWorkstation uses.
    return {m_dm.vClntSrv};
}

QString TParamsDM::notFoundText(const ListKey& key) const
{
    (void)key;
    return QStringLiteral("Δεν βρέθηκαν οι παράμετροι του σταθμού εργασίας.");
}

QList<LookupItem> TParamsDM::Series()
{
    // In SQL a null SrSaleMv fails the <> test as well, so a series without that value isn't
    // offered.
    QList<LookupItem> items = ReadLookup(
        database(), QStringLiteral("SELECT SeriesID, SeriesName FROM SERIES WHERE IsActive = 1 AND SrSaleMv <> %1 "
                                   "ORDER BY SeriesID")
                        .arg(SaleKind::Cancellation));
    // Only the text changes: key 7103 with the name "X" reads "7103 - X", and the key stays the
    // plain id that is stored.
    for (LookupItem& item : items)
        item.text = item.key.toString() + QStringLiteral(" - ") + item.text;
    return items;
}

QList<LookupItem> TParamsDM::SpecialMaterials()
{
    return ReadLookup(database(), QStringLiteral("SELECT MtrlID, MtrlDesc FROM MTRLS WHERE IsActive = 1 AND MtrType > 0 "
                                                 "ORDER BY MtrlDesc"));
}

QList<LookupItem> TParamsDM::RetailCustomers()
{
    return ReadLookup(database(),
                      QStringLiteral("SELECT CustID, CustName FROM CUSTOMERS WHERE CustAcnID = 1901 ORDER BY CustName"));
}

QString TParamsDM::THotelInitialisation::text() const
{
    if (alreadyDone)
        return HotelAlreadyDone;
    // The parts are joined by a blank line. The series paragraph is left out when none was
    // deactivated, so the message has two or three paragraphs.
    QStringList parts{HotelDone};
    if (!deactivatedSeries.isEmpty())
        parts << HotelDeactivated.arg(deactivatedSeries.join(QStringLiteral(", ")));
    parts << HotelRestart;
    return parts.join(QStringLiteral("\r\n\r\n"));
}

TParamsDM::THotelInitialisation TParamsDM::InitialiseHotel(int taxCategoryId)
{
    // Raised before anything is read or written.
    if (taxCategoryId < 0)
        throw Error(NoTaxCategory);
    THotelInitialisation result;
    // A second run stops here, so it adds no second climate fee and deactivates no more series.
    if (m_dm.Existsexp()) {
        result.alreadyDone = true;
        return result;
    }
    // Goes through the normal save, before and outside the batch's transaction.
    if (!record().IsHotel) {
        record().IsHotel = true;
        fieldChanged();
        save();
    }
    result.deactivatedSeries = runHotelBatch(taxCategoryId);
    // The batch wrote APPLPARAMS behind the open record's back. Without opening it again, the
    // record would still hold the old series, customer and tax material, and a later save could
    // write them back.
    openWorkstation();
    return result;
}

QStringList TParamsDM::runHotelBatch(int taxCategoryId)
{
    Database& db = database();
    Transaction tx(db);
    // The category's amount goes into both the new expense and the new material, so the two start
    // out equal.
    const double amount = db.scalar(QStringLiteral("SELECT MyData_ExpValue FROM AADE_EXPENSES_CATEGORIES "
                                                   "WHERE MyData_ExpCatId = ? AND MyData_ExpType = 3"),
                                    {taxCategoryId})
                              .toDouble();
    // The next free numeric code, padded with zeros to six places: a highest code of 41 gives
    // "000042". Six is a minimum width, so a longer number is kept whole.
    const QString code = QStringLiteral("%1").arg(m_dm.MaxNumericMaterialCode() + 1, 6, 10, QLatin1Char('0'));
    // The order of the next three statements is fixed: the expense's ExpID goes into the material,
    // and the material's MtrlID into the parameters.
    const QVariant expId = db.scalar(
        QStringLiteral("INSERT INTO EXPENSES (ExpName, MyData_ExpType, MyData_ExpCatId, ExpVatCat, ExpVal, ExpCalcMethod, "
                       "ExpType, ExpIsActive) VALUES (?, 3, ?, 0, ?, 0, 2, 1) RETURNING ExpID"),
        {TDmMain::ClimateFeeName, taxCategoryId, amount});
    const QVariant mtrlId = db.scalar(
        QStringLiteral("INSERT INTO MTRLS (Kind, MtrlCode, MtrlDesc, VatCat, MtrunitID, Price, PriceRet, MtrType, ExpID, "
                       "MtrExpVal, MtrlAcnID) VALUES (2, ?, ?, 0, 1, 0, 0, 2, ?, ?, 995) RETURNING MtrlID"),
        {code, TDmMain::ClimateFeeName, expId, amount});
    // Sets every row of APPLPARAMS, so all workstations get the same series, customer and tax
    // material.
    db.exec(QStringLiteral("UPDATE APPLPARAMS SET SeriesID = 7103, UseRcmndCustm = 1, RcmndCustmId = 2, IsHotel = 1, "
                           "AcmdnTaxSeriesID = 7107, AcmdnTaxMtrlID = ?"),
            {mtrlId});
    db.exec(QStringLiteral("UPDATE SERIES SET UseSrForm = 1, SrPrintForm = 17, UsePrice = 2, RetailVatMode = 1, "
                           "MyData_sendDoc = 1 WHERE SeriesID IN (7103, 7204, 7106, 7107, 7304)"));
    // These series get the same print form and price setting as those above, but their
    // RetailVatMode and MyData_sendDoc stay as they were.
    db.exec(QStringLiteral("UPDATE SERIES SET UseSrForm = 1, SrPrintForm = 17, UsePrice = 2 "
                           "WHERE SeriesID IN (9407, 9411, 9403, 9415)"));
    // The goods series leave; the user is told which.
    const QString goods = QStringLiteral("NOT (SeriesID IN (7103, 7106, 7107, 7204, 7304) "
                                         "OR SeriesID BETWEEN 9401 AND 9423 OR SeriesID BETWEEN 20000 AND 20003 "
                                         "OR SeriesID BETWEEN 20400 AND 20403)");
    QStringList deactivated;
    // Must be read before the update below, after which no series would match IsActive = 1. A null
    // IsActive counts as inactive, so such a series isn't reported.
    for (const DbRow& r : AllRows(db.exec(
             QStringLiteral("SELECT SeriesCode FROM SERIES WHERE COALESCE(IsActive, 0) = 1 AND %1 ORDER BY SeriesID").arg(goods))))
        deactivated << r.text("SeriesCode");
    // Uses the same condition text as the list above, so the two can't drift apart. Series 7103
    // and 20003 stay, for example, while 20004 is deactivated.
    db.exec(QStringLiteral("UPDATE SERIES SET IsActive = 0 WHERE ") + goods);
    tx.commit();
    return deactivated;
}

} // namespace qv
