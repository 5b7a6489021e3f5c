/*
 * Describes the carriers table and supplies the rules of its edit form. The column map names the
 * stored fields once, and the CSV and Excel exports take their field lists from it; the list has
 * its own spec, which joins the country's name. TNewCarrierDM fills, copies, validates and guards
 * the deletion of a record, and can take over a registry entry. Two free functions turn a stored
 * address or page into a link.
 */
#include "masterdata/Carriers.h"

#include "shell/net/GsisRegistryClient.h"

namespace qv {

const ColumnMap<TCarrier>& CarrierColumns()
{
    using C = TCarrier;
    // Built on the first call and shared afterwards, so callers get a reference that stays valid.
    static const ColumnMap<C> map = ColumnMap<C>(QStringLiteral("CARRIERS"))
                                        .key("CarrierID", &C::CarrierID)
                                        .column("Name", &C::Name)
                                        .column("VatNumber", &C::VatNumber)
                                        .column("IsActive", &C::IsActive)
                                        .column("Branch", &C::Branch)
                                        .column("Address", &C::Address)
                                        .column("StreetNumber", &C::StreetNumber)
                                        .column("Zip", &C::Zip)
                                        .column("District", &C::District)
                                        .column("City", &C::City)
                                        .column("CountryID", &C::CountryID)
                                        .column("Phone1", &C::Phone1)
                                        .column("Phone2", &C::Phone2)
                                        .column("Email1", &C::Email1)
                                        .column("Email2", &C::Email2)
                                        .column("Webpage", &C::Webpage)
                                        .column("Remarks", &C::Remarks)
                                        .column("CarrierType", &C::CarrierType);
    return map;
}

ListSpec CarriersListSpec()
{
    using K = ListColumn::Kind;
    // Ties a column to the carriers table: "City" is read from cr.City. The prefix is needed
    // because CountryID exists in both joined tables and would be ambiguous without it.
    auto own = [](const char* field, const char* title, K kind = K::Text) {
        return ListColumn(QLatin1String(field), QString::fromUtf8(title), kind).from(QStringLiteral("cr.") + QLatin1String(field));
    };
    ListSpec spec;
    // The left join keeps carriers with no country, or with a code missing from COUNTRY, in the
    // list; their country name is null.
    spec.from = QStringLiteral("CARRIERS AS cr LEFT JOIN COUNTRY AS cy ON cy.CountryID = cr.CountryID");
    spec.columns = {
        own("CarrierID", "Κωδικός", K::Integer),
        own("Name", "Επωνυμία"),
        own("VatNumber", "Α.Φ.Μ."),
        own("Address", "Διεύθυνση"),
        own("City", "Πόλη"),
        own("Phone1", "Τηλέφωνο"),
        own("IsActive", "Ενεργός", K::Check),
        own("Branch", "Υποκατάστημα", K::Integer).hidden(),
        own("StreetNumber", "Αριθμός").hidden(),
        own("Zip", "Τ.Κ.").hidden(),
        own("District", "Περιοχή").hidden(),
        own("CountryID", "Χώρα", K::Integer).hidden(),
        ListColumn(QStringLiteral("CountryName"), QStringLiteral("Χώρα")).from(QStringLiteral("cy.CountryName")).hidden(),
        own("Phone2", "Τηλ.2").hidden(),
        own("Email1", "E-mail 1").hidden(),
        own("Email2", "E-mail 2").hidden(),
        own("Webpage", "Webpage").hidden(),
        own("Remarks", "Παρατηρήσεις").hidden(),
        own("CarrierType", "Τύπος", K::Integer).hidden(),
    };
    spec.keyFields = {QStringLiteral("CarrierID")};
    spec.scheme = SortScheme::AlwaysAscending;
    return spec;
}

QStringList CarrierCsvFields()
{
    // The list's fields in the order its query reads them: the table's, with
    // the country's name after its code.
    QStringList fields = CarrierColumns().names();
    // Puts CountryName between CountryID and Phone1. If CountryID were taken out of the map,
    // indexOf would give -1 and the name would land in front of all the others.
    fields.insert(fields.indexOf(QStringLiteral("CountryID")) + 1, QStringLiteral("CountryName"));
    return fields;
}

// The Excel fields are the table's own, so the country appears as its code, without the name.
QStringList CarrierExcelFields() { return CarrierColumns().names(); }

QList<LookupItem> TNewCarrierDM::Countries()
{
    // Country 5 named X shows as "5 - X". The code is cast to text so that it can be joined with
    // the name.
    const QString text = database().dialect().concat(
        {QStringLiteral("CAST(CountryID AS VARCHAR(5))"), QStringLiteral("' - '"), QStringLiteral("CountryName")});
    return ReadLookup(database(), QStringLiteral("SELECT CountryID, %1 AS DropDownField FROM COUNTRY ORDER BY CountryID").arg(text));
}

void TNewCarrierDM::initNew(TCarrier& r)
{
    r.Branch = 0;
    r.CountryID = Greece;
    r.IsActive = true;
}

// Name, VAT number and branch are always taken over. The address and contact texts and the country
// are copied only when the source has them, so a blank in the source does not erase what the
// target already holds. The id, the active flag, the remarks and the carrier type are left alone.
void TNewCarrierDM::copy(const TCarrier& source, TCarrier& target)
{
    target.Name = source.Name;
    target.VatNumber = source.VatNumber;
    target.Branch = source.Branch;
    for (auto member : {&TCarrier::Address, &TCarrier::StreetNumber, &TCarrier::Zip, &TCarrier::District, &TCarrier::City,
                        &TCarrier::Phone1, &TCarrier::Phone2, &TCarrier::Email1, &TCarrier::Email2, &TCarrier::Webpage})
        if (!(source.*member).isEmpty())
            target.*member = source.*member;
    if (source.CountryID)
        target.CountryID = source.CountryID;
}

void TNewCarrierDM::validate(TCarrier& r, bool)
{
    if (r.Name.isEmpty())
        refuse("Name", QStringLiteral("Παρακαλώ καταχωρήστε την επωνυμία του μεταφορέα."));
    if (r.VatNumber.trimmed().isEmpty())
        refuse("VatNumber", QStringLiteral("Παρακαλώ καταχωρήστε τον Α.Φ.Μ. του μεταφορέα."));
    if (!r.Branch)
        refuse("Branch", QStringLiteral("Παρακαλώ καταχωρήστε τον κωδικό\r\nυποκαταστήματος του μεταφορέα."));
    if (!r.CountryID)
        refuse("CountryID", QStringLiteral("Παρακαλώ καταχωρήστε την χώρα του μεταφορέα."));
}

void TNewCarrierDM::checkDelete(const TCarrier& r)
{
    // A single invoice that names the carrier is enough to refuse the deletion, as it would
    // otherwise point to a carrier that is gone.
    if (database().scalar(QStringLiteral("SELECT COUNT(*) AS CarrierCnt FROM INVOICES WHERE CarrierID = ?"), {r.CarrierID}).toInt() > 0)
        throw Error(QStringLiteral("Ο μεταφορέας %1 δεν μπορεί να διαγραφεί.\r\nΥπάρχουν καταχωρημένες εγγραφές σε παραστατικά.")
                        .arg(r.Name));
}

// The key's first value is the CarrierID, the one key field set in CarriersListSpec.
QString TNewCarrierDM::notFoundText(const ListKey& key) const
{
    return QStringLiteral("Ο μεταφορέας με κωδικό %1 δεν βρέθηκε.").arg(key.value(0).toInt());
}

QString TNewCarrierDM::copyWithoutSelectionText() const
{
    return QStringLiteral("Πρέπει να επιλέξετε κάποιο μεταφορέα\r\nγια να κάνετε αντιγραφή.");
}

QUrl CarrierMailLink(const QString& address)
{
    if (address.trimmed().isEmpty())
        return {};
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    // Set as a path rather than parsed from a whole link, so a "?" in the address is encoded and
    // does not begin a query. A blank address gives an empty QUrl.
    url.setPath(address.trimmed());
    return url;
}

QUrl CarrierWebLink(const QString& page)
{
    if (page.trimmed().isEmpty())
        return {};
    if (page.startsWith(QLatin1String("http://")) || page.startsWith(QLatin1String("https://")))
        return QUrl(page);
    return QUrl(QStringLiteral("https://") + page);
}

// Writes straight into the record being edited. Unlike copy, it also takes over empty values, so a
// registry entry without a city clears the city.
void TNewCarrierDM::applyRegistryEntry(const QString& vatNumber, const TGsisCompanyInfo& entry)
{
    TCarrier& r = record();
    r.VatNumber = vatNumber;
    r.Name = entry.Name;
    r.Address = entry.Street;
    r.City = entry.City;
    r.Zip = entry.Zip;
    // Called once, after all the fields are set, so that whatever reacts to the change finds the
    // complete entry.
    fieldChanged();
}

} // namespace qv
