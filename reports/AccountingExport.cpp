/*
 * Turns a period's sales documents into the XML bytes of the export and saves them. write() checks
 * the path, lets build() make all the bytes and only then opens the file. build() refuses the
 * period while a document in it has number 0, then reads the documents in one query and each
 * document's VAT rows and withholdings in two more. Codes picks the account codes from the
 * workstation's settings, the document's kind and its series type, and AddMovement applies the
 * sign of a cancellation. The tree is saved as UTF-8 and ToIso88597 recodes it to the encoding its
 * declaration names.
 */
#include "reports/AccountingExport.h"

#include "shell/app/DocumentKinds.h"
#include "shell/core/Errors.h"
#include "shell/core/Rounding.h"
#include "shell/db/Database.h"
#include "shell/db/StoredValues.h"

#include <QHash>
#include <QSaveFile>
#include <iconv.h>
#include <pugixml.hpp>
#include <sstream>

namespace qv::reports {

namespace {

using namespace SaleKind;

// build() passes the kind of the cancelled document for a cancellation, so the cancellation of an
// order is left out just as the order is.
bool LeftOut(int kind)
{
    return kind == 105 || kind == DeliveryNote || kind == Order || kind == Offer || kind == RetailDeliveryNote;
}
bool Retail(int kind) { return kind == RetailReceipt || kind == ReturnReceipt; }

// The account codes of one document.
class Codes {
public:
    // Any segments value but 0 means four segments. Series type 2 puts the VAT rows under account
    // 73, every other type under 70.
    Codes(const TAccountCodes& settings, int kind, int seriesType)
        : m_four(settings.segments != 0), m_s(settings.separator), m_kind(kind),
          m_g(seriesType == 2 ? QStringLiteral("73") : QStringLiteral("70"))
    {
    }
    // With "." as separator, a retail document gives 30.00.01.0000 in four segments and 30.0100 in
    // two; other documents give 30.00.00.0000 and 30.0000.
    QString customer() const
    {
        const bool retail = Retail(m_kind);
        return m_four ? join({QStringLiteral("30"), QStringLiteral("00"), retail ? QStringLiteral("01") : QStringLiteral("00"),
                              QStringLiteral("0000")})
                      : join({QStringLiteral("30"), retail ? QStringLiteral("0100") : QStringLiteral("0000")});
    }
    // The VAT row's AcnEsEx ends the code. For "24", series type other than 2 and separator ".", a
    // return receipt gives 70.95.03.0024 in four segments and 70.4024 in two.
    QString vat(const QString& acnEsEx) const
    {
        return m_four ? join({m_g, r(), m_kind == ReturnReceipt ? QStringLiteral("03") : QStringLiteral("00"),
                              QStringLiteral("00") + acnEsEx})
                      : join({m_g, r() + acnEsEx});
    }
    // Depends on neither the kind nor the series type: "24" gives 75.10.00.0024 or 75.0024.
    QString charge(const QString& acnEsEx) const
    {
        return m_four ? join({QStringLiteral("75"), QStringLiteral("10"), QStringLiteral("00"), QStringLiteral("00") + acnEsEx})
                      : join({QStringLiteral("75"), QStringLiteral("00") + acnEsEx});
    }
    QString withholding() const
    {
        return m_four ? join({QStringLiteral("33"), QStringLiteral("13"), QStringLiteral("99"), QStringLiteral("0000")})
                      : join({QStringLiteral("33"), QStringLiteral("1399")});
    }

private:
    // Four segments keep retail receipts (03) and returns (95) on separate accounts. Two segments
    // put both under 40, where only the movement type set in build() tells them apart.
    QString r() const
    {
        if (m_kind == RetailReceipt)
            return m_four ? QStringLiteral("03") : QStringLiteral("40");
        if (m_kind == ReturnReceipt)
            return m_four ? QStringLiteral("95") : QStringLiteral("40");
        return QStringLiteral("00");
    }
    QString join(const QStringList& parts) const { return parts.join(m_s); }

    bool m_four;
    QString m_s;
    int m_kind;
    QString m_g;
};

// Appends without looking for an attribute of the same name, so a second call with one name would
// write it twice, which XML forbids. pugixml copies the text, so the temporary bytes may go
// afterwards.
void Set(pugi::xml_node node, const char* name, const QString& value)
{
    node.append_attribute(name).set_value(value.toUtf8().constData());
}

// A counterparty's text, one blank when it has none.
QString OrBlank(const QString& text) { return text.isEmpty() ? QStringLiteral(" ") : text; }

// Callers pass the sums as the document has them; the sign is applied here and nowhere else, so a
// caller that negated for a cancellation would undo it.
void AddMovement(pugi::xml_node detail, int invNum, double vatVal, double regVal, double netVal, const char* mvTp,
                 const QString& code, double sign)
{
    pugi::xml_node row = detail.append_child("row");
    Set(row, "name", QStringLiteral("Mv"));
    Set(row, "mode", QStringLiteral("3"));
    Set(row, "rowId", QString::number(invNum));
    Set(row, "status", QStringLiteral("AllChildsQueried"));
    pugi::xml_node mv = row.append_child("data").append_child("new");
    Set(mv, "VatVal", ExportNumber(sign * vatVal));
    Set(mv, "RegVal", ExportNumber(sign * regVal));
    Set(mv, "NetVal", ExportNumber(sign * netVal));
    Set(mv, "RegVatVal", QStringLiteral("0"));
    Set(mv, "MvTp", QLatin1String(mvTp));
    Set(mv, "FL_Ledg_Dscr", QStringLiteral("Λογαριασμός"));
    Set(mv, "FL_Ledg_cd", code);
}

} // namespace

// A NULL EsExPNum counts as 0, the two-segment form.
TAccountCodes TAccountCodes::ofWorkstation(Database& db, int isClnt, const QString& clntSer)
{
    const DbRow r = FirstRow(db.exec(QStringLiteral("SELECT EsExPNum, EsExSepr FROM APPLPARAMS WHERE IsClnt = ? AND ClntSer = ?"),
                                     {isClnt, clntSer}));
    return {int(r.optInteger("EsExPNum").value_or(0)), r.text("EsExSepr")};
}

QString ExportNumber(double value)
{
    // The fixed two decimals guarantee a point, which stops the loop before it reaches the zeros
    // of a whole number: 100.00 becomes "100." and then "100".
    QString text = QString::number(RoundValue(value, -2), 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A zero multiplied by the sign -1 is a negative zero and prints as "-0.00", cut to "-0"
    // above.
    return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// Characters below U+00A0 have the same value in the code page and are copied as bytes. Α (U+0391)
// becomes byte C1, while U+4E2D becomes &#20013;. References are valid in attribute values but not
// in names, so element and attribute names must stay ASCII.
QByteArray ToIso88597(const QString& xml)
{
    // The code page's upper half, read once from the system's converter.
    static const QHash<char32_t, char> upper = [] {
        QHash<char32_t, char> map;
        // Naming the byte order keeps iconv from writing a byte order mark before the character.
        // The four bytes are then read as a char32_t, which holds on little-endian machines.
        iconv_t cd = iconv_open("UTF-32LE", "ISO-8859-7");
        // With an empty map the text is still valid XML: each character from U+00A0 up becomes a
        // reference.
        if (cd == iconv_t(-1))
            return map;
        for (int b = 0xA0; b <= 0xFF; ++b) {
            char in = char(b);
            char32_t out = 0;
            char* inp = &in;
            char* outp = reinterpret_cast<char*>(&out);
            size_t inLeft = 1, outLeft = sizeof(out);
            // Bytes the code page leaves undefined fail to convert and stay out of the map.
            if (iconv(cd, &inp, &inLeft, &outp, &outLeft) != size_t(-1) && outLeft == 0)
                map.insert(out, char(b));
        }
        iconv_close(cd);
        return map;
    }();
    QByteArray bytes;
    bytes.reserve(xml.size());
    // Whole code points, so that a surrogate pair gives one reference and not two.
    for (const char32_t c : xml.toUcs4()) {
        if (c < 0xA0)
            bytes += char(c);
        else if (const auto it = upper.constFind(c); it != upper.constEnd())
            bytes += it.value();
        else
            bytes += "&#" + QByteArray::number(quint32(c)) + ';';
    }
    return bytes;
}

QByteArray TAccountingExport::build(const QDate& from, const QDate& to)
{
    const QDateTime start(from, QTime(0, 0));
    // The end is exclusive: up to 31 January means before 1 February 00:00, which keeps documents
    // with a time on the last day.
    const QDateTime end(to.addDays(1), QTime(0, 0));
    // Counts documents of every kind, so an order without a number also stops the export although
    // it would be left out.
    if (m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM INVOICES WHERE InvDate >= ? AND InvDate < ? AND InvNum = 0"), {start, end})
            .toInt()
        > 0)
        throw Error(Unprinted);

    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "iso-8859-7";
    pugi::xml_node root = doc.append_child("Data");
    root.append_attribute("Style") = "BRowse";
    root.append_attribute("Name") = "SX";

    // The left join keeps documents without a customer row. CancelledSaleMv is the kind of the
    // document that InvIDS points at.
    const std::vector<DbRow> documents = AllRows(m_db.exec(
        QStringLiteral("SELECT i.InvID, i.InvNum, i.InvDate, i.CustID, s.SeriesCode || '-' || CAST(i.InvNum AS VARCHAR(12)) AS InvCode, "
                       "COALESCE(i.IsCancel, 0) AS IsCancel, i.InvIDS, s.SrSaleMv, s.SeriesType, "
                       "COALESCE(i.DocNetAmount, 0) AS NetAmount, COALESCE(i.DocVatAmount, 0) AS VatAmount, "
                       "(SELECT cs.SrSaleMv FROM INVOICES ci JOIN SERIES cs ON cs.SeriesID = ci.SeriesID WHERE ci.InvID = i.InvIDS) "
                       "AS CancelledSaleMv, "
                       "c.CustName, c.VatNum, c.DOYDATA, c.JobType, c.Phone, c.Fax, c.Email, c.Address, c.Zip, c.City "
                       "FROM INVOICES i JOIN SERIES s ON s.SeriesID = i.SeriesID LEFT JOIN CUSTOMERS c ON c.CustID = i.CustID "
                       "WHERE i.InvDate >= ? AND i.InvDate < ? ORDER BY i.InvDate, i.SeriesID, i.InvNum"),
        {start, end}));
    for (const DbRow& d : documents) {
        const bool cancelling = d.integer("SrSaleMv") == Cancellation;
        // A cancellation takes the kind of what it cancels, and with it the account codes, the
        // retail marks and the movement type; 0 when that document is not found.
        const int kind = cancelling ? int(d.optInteger("CancelledSaleMv").value_or(0)) : d.integer("SrSaleMv");
        if (LeftOut(kind))
            continue;
        const bool cancelled = d.flag("IsCancel");
        const bool retail = Retail(kind);
        const Codes codes(m_codes, kind, d.integer("SeriesType"));
        const int invNum = d.integer("InvNum");
        const int invId = d.integer("InvID");

        pugi::xml_node hd = root.append_child("row");
        Set(hd, "rowId", QString::number(invNum));
        Set(hd, "mode", QStringLiteral("3"));
        Set(hd, "name", QStringLiteral("Hd"));
        pugi::xml_node n = hd.append_child("data").append_child("new");
        Set(n, "Base_dt", StoredDateTime(d.value("InvDate")).date().toString(QStringLiteral("yyyy-MM-dd")));
        Set(n, "Ledger_Cust", codes.customer());
        Set(n, "Party_IDParty", QString::number(d.integer("CustID")));
        Set(n, "Base_INVOICE", d.text("InvCode"));
        Set(n, "System_sys", QStringLiteral("SB"));
        // Document and cancellation share one DocID: if 51 cancels 50, both rows carry 50.
        if (cancelled)
            Set(n, "DocID", QString::number(invId));
        Set(n, "GlbCff", cancelling ? QStringLiteral("-1") : QStringLiteral("1"));
        if (cancelling) {
            const QString cancelledId = QString::number(d.optInteger("InvIDS").value_or(0));
            // The attribute is already there when a cancellation is itself marked cancelled, so it
            // is overwritten, not appended again.
            if (pugi::xml_attribute a = n.attribute("DocID"))
                a.set_value(cancelledId.toUtf8().constData());
            else
                Set(n, "DocID", cancelledId);
        }
        Set(n, "KepyoCatData_ISAGRYP", retail ? QStringLiteral("1") : QStringLiteral("0"));
        Set(n, "Party_ISK_D_A_CD", retail ? QStringLiteral("64") : QStringLiteral("0"));
        Set(n, "cdRetailIdentity", retail ? QStringLiteral("ΑΝΕΥ") : QString());
        Set(n, "IsHand", retail ? QStringLiteral("1") : QString());
        // Both sides of a cancellation go without header sums; their movement rows are still
        // written.
        if (!cancelled && !cancelling) {
            Set(n, retail ? "KepyoCatData_SUMKEPYONOTYP" : "KepyoCatData_SUMKEPYOYP", ExportNumber(d.number("NetAmount")));
            Set(n, "KepyoCatData_SUMKEPYOVAT", ExportNumber(d.number("VatAmount")));
        }
        Set(n, "APA_VIES_v_Dscr", QStringLiteral("EL"));
        Set(n, "dumm", QStringLiteral("0"));
        Set(n, "Party_SNAME", d.text("CustName"));
        Set(n, "Party_AFM", d.text("VatNum"));
        Set(n, "Party_ISK_D_A_Dscr", QStringLiteral(" "));
        Set(n, "Party_CASTVAT_Dscr", QStringLiteral(" "));
        const int doy = int(d.optInteger("DOYDATA").value_or(0));
        Set(n, "Party_DOY", doy >= 1 ? QString::number(doy) : QStringLiteral(" "));
        Set(n, "Party_JOB", OrBlank(d.text("JobType")));
        Set(n, "Party_PHONE1", OrBlank(d.text("Phone")));
        Set(n, "Party_FAX", OrBlank(d.text("Fax")));
        Set(n, "Party_Email", OrBlank(d.text("Email")));
        Set(n, "Party_ADDRESS", OrBlank(d.text("Address")));
        Set(n, "Party_ZIP", OrBlank(d.text("Zip")));
        Set(n, "Party_CITY", OrBlank(d.text("City")));

        pugi::xml_node detail = hd.append_child("detail");
        const double sign = cancelling ? -1 : 1;
        // Follows the cancelled document's kind too; a cancelled credit note differs from its
        // cancellation in sign, not in type.
        const char* vatKind = kind == CreditNote || kind == ReturnReceipt ? "6" : "1";
        for (const DbRow& v : AllRows(m_db.exec(QStringLiteral("SELECT VatCat, NetAmount, VatAmount, Expences, ExpVatAmount, Taxes, "
                                                               "AcnEsEx FROM V_InvoiceVat WHERE InvID = ? ORDER BY VatCat"),
                                                {invId}))) {
            const double net = v.number("NetAmount");
            const double vat = v.number("VatAmount");
            const double charges = v.number("Expences");
            // Skips the whole row, its charges included.
            if (v.integer("VatCat") == 0 && v.number("Taxes") != 0)
                continue;
            const QString acn = v.text("AcnEsEx");
            // A row of charges alone gives only its charge row.
            if (!(net == 0 && vat == 0 && charges > 0)) {
                // VatAmount includes the VAT of the charges, which goes to the charge row. With
                // VAT 30, of which 6 on charges, this row gets 24 and the next 6.
                const double vatVal = vat == 0 ? 0 : (charges > 0 ? vat - v.number("ExpVatAmount") : vat);
                AddMovement(detail, invNum, vatVal, net == 0 || retail ? 0 : net, net, vatKind, codes.vat(acn), sign);
            }
            // Charges keep type "1" even on credit notes and return receipts.
            if (charges > 0)
                AddMovement(detail, invNum, v.number("ExpVatAmount"), retail ? 0 : charges, charges, "1", codes.charge(acn), sign);
        }
        for (const DbRow& e : AllRows(m_db.exec(QStringLiteral("SELECT ExpVal FROM V_EXPENSESANAL WHERE InvID = ? AND ExpType = 1 "
                                                               "ORDER BY ExpAnalLineID"),
                                                {invId}))) {
            // A withholding lowers the document: 20 gives a NetVal of -20, and +20 on its
            // cancellation.
            const double value = e.number("ExpVal");
            AddMovement(detail, invNum, 0, retail ? 0 : -value, -value, "5", codes.withholding(), sign);
        }
    }
    std::ostringstream out;
    // Saved as UTF-8 because ToIso88597 does the final encoding; the declaration node is written
    // as it was set.
    doc.save(out, "  ", pugi::format_indent, pugi::encoding_utf8);
    return ToIso88597(QString::fromStdString(out.str()));
}

void TAccountingExport::write(const QDate& from, const QDate& to, const QString& path)
{
    if (path.trimmed().isEmpty())
        throw Error(NoFileName);
    // Built before the file is opened, so a refused period leaves an existing file untouched.
    const QByteArray bytes = build(from, to);
    QSaveFile file(path);
    // QSaveFile replaces the target only in commit(); if an earlier step fails, its temporary file
    // is discarded.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Error(Failed + QStringLiteral("\r\n") + file.errorString());
}

} // namespace qv::reports
