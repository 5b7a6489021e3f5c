/*
 * Plays the VAT-number registry as a SOAP service on a FakePeer. The scripting methods build a
 * reply, or a function that picks one per request, and hand it to answerLookups(), which installs
 * a single POST handler that tells version questions from lookups by the request body. The helpers
 * at the top nest the XML from the inside out: elements, then the result record, then the
 * envelope, then the HTTP reply. A not-found answer is in place from construction on.
 */
#include "tests/support/FakeGsis.h"

#include "shell/net/ServiceEndpoints.h"

namespace qv::test {

namespace {

QByteArray escaped(const QString& text) { return text.toHtmlEscaped().toUtf8(); }

// An empty value becomes a nil element instead of an empty one. The xsi prefix it uses is declared
// by envelope(), so the result is valid only inside that.
QByteArray element(const char* name, const QString& value)
{
    if (value.isEmpty())
        return QByteArray("<") + name + " xsi:nil=\"true\"/>";
    return QByteArray("<") + name + ">" + escaped(value) + "</" + name + ">";
}

QByteArray envelope(const QByteArray& body)
{
    return "<env:Envelope xmlns:env=\"http://www.w3.org/2003/05/soap-envelope\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><env:Header/><env:Body>"
           + body + "</env:Body></env:Envelope>";
}

// The inner elements carry no prefix and fall into the default namespace declared here, while the
// wrappers use the srvc one.
QByteArray lookupReply(const QByteArray& inner)
{
    return envelope("<srvc:rgWsPublic2AfmMethodResponse xmlns:srvc=\"http://rgwspublic2/RgWsPublic2Service\" "
                    "xmlns=\"http://rgwspublic2/RgWsPublic2\"><srvc:result><rg_ws_public2_result_rtType>"
                    "<call_seq_id>31231234</call_seq_id>"
                    + inner + "</rg_ws_public2_result_rtType></srvc:result></srvc:rgWsPublic2AfmMethodResponse>");
}

QByteArray versionReply(const QString& version)
{
    return envelope("<srvc:rgWsPublic2VersionInfoResponse xmlns:srvc=\"http://rgwspublic2/RgWsPublic2Service\">"
                    "<srvc:result>"
                    + escaped(version) + "</srvc:result></srvc:rgWsPublic2VersionInfoResponse>");
}

// The content type is that of SOAP 1.2, matching the envelope's namespace.
FakeReply soap(int status, const QByteArray& body)
{
    return FakeReply::text(status, body, "application/soap+xml; charset=utf-8");
}

} // namespace

// notFound() also fills m_lookup, so withoutVersion() has a reply to install again even if the
// test scripted none.
FakeGsis::FakeGsis()
{
    m_peer.serve(ServiceKey::GsisRegistry, Path);
    notFound();
}

// Success shows in the nil error code and description that come before the record. Fields left
// empty in the entry come out as nil elements.
QByteArray FakeGsis::entryReply(const GsisEntry& e)
{
    QByteArray basic = "<basic_rec>" + element("afm", e.afm) + element("doy", e.doy) + element("doy_descr", e.doyDescr)
                       + element("i_ni_flag_descr", e.iNiFlagDescr) + element("deactivation_flag", e.deactivationFlag)
                       + element("deactivation_flag_descr", e.deactivationFlagDescr)
                       + element("firm_flag_descr", e.firmFlagDescr) + element("onomasia", e.onomasia)
                       + element("commer_title", e.commerTitle) + element("legal_status_descr", e.legalStatusDescr)
                       + element("postal_address", e.postalAddress) + element("postal_address_no", e.postalAddressNo)
                       + element("postal_zip_code", e.postalZipCode)
                       + element("postal_area_description", e.postalAreaDescription)
                       + element("regist_date", e.registDate) + element("stop_date", e.stopDate)
                       + element("normal_vat_system_flag", QStringLiteral("Y")) + "</basic_rec>";
    // An entry without activities still gets the table, with no items in it.
    QByteArray activities = "<firm_act_tab>";
    for (const GsisEntry::Activity& a : e.activities)
        activities += "<item>" + element("firm_act_code", a.code) + element("firm_act_descr", a.descr)
                      + element("firm_act_kind", a.kind) + element("firm_act_kind_descr", a.kindDescr) + "</item>";
    activities += "</firm_act_tab>";
    return lookupReply("<error_rec><error_code xsi:nil=\"true\"/><error_descr xsi:nil=\"true\"/></error_rec>"
                       "<afm_called_by_rec><token_username>user</token_username></afm_called_by_rec>"
                       + basic + activities);
}

// The handler gets its own copy of the reply; m_lookup keeps another for withoutVersion().
void FakeGsis::answerLookups(FakeReply reply)
{
    m_lookup = std::move(reply);
    answerLookups([lookup = m_lookup](const FakeRequest&) { return lookup; });
}

void FakeGsis::answerLookups(std::function<FakeReply(const FakeRequest&)> lookup)
{
    // The flag is copied when the handler is made, so a later change to it takes effect only
    // through a new handler.
    const bool versionEmpty = m_versionEmpty;
    m_peer.on(QStringLiteral("POST"), Path, [lookup, versionEmpty](const FakeRequest& r) {
        // Whatever does not name the version method counts as a lookup. Version questions get
        // status 200 however the lookups are scripted.
        if (r.body.contains("rgWsPublic2VersionInfo"))
            return soap(200, versionReply(versionEmpty ? QString() : QStringLiteral("2.0.1")));
        return lookup(r);
    });
}

void FakeGsis::registry(const QList<GsisEntry>& entries)
{
    const FakeReply notFound = soap(200, lookupReply("<error_rec>" + element("error_code", NotFoundCode)
                                                     + element("error_descr", NotFoundText) + "</error_rec>"));
    answerLookups([entries, notFound](const FakeRequest& r) {
        // The opening bracket is left out of the search so that the element is found with or
        // without a namespace prefix.
        const QByteArray open = "afm_called_for>";
        const qsizetype at = r.body.indexOf(open);
        // Cuts the text between the tag's end and the next "<". If the tag name starts at 1, its
        // 15 characters put the number at 16; with "<" at 25 the length is 25 - 1 - 15 = 9 digits.
        // A request without the element asks for an empty number.
        const QByteArray asked =
            at < 0 ? QByteArray() : r.body.mid(at + open.size(), r.body.indexOf('<', at + open.size()) - at - open.size());
        // The number is compared byte for byte, without trimming, and the first of two entries
        // with the same number wins.
        for (const GsisEntry& e : entries)
            if (e.afm.toUtf8() == asked)
                return soap(200, entryReply(e));
        return notFound;
    });
}

// Every lookup gets this entry, whatever number it asks for; registry() is the one that compares
// numbers.
void FakeGsis::found(const GsisEntry& entry) { answerLookups(soap(200, entryReply(entry))); }

// The registry's own errors travel with HTTP status 200 and no basic record, so a client has to
// read the error code to notice them.
void FakeGsis::registryError(const QString& code, const QString& description)
{
    answerLookups(soap(200, lookupReply("<error_rec>" + element("error_code", code) + element("error_descr", description)
                                        + "</error_rec>")));
}

// The reason is escaped, so it may hold markup characters without breaking the envelope.
void FakeGsis::soapFault(const QString& reason)
{
    answerLookups(soap(500, envelope("<env:Fault><env:Code><env:Value>env:Receiver</env:Value></env:Code><env:Reason>"
                                     "<env:Text xml:lang=\"en\">"
                                     + escaped(reason) + "</env:Text></env:Reason></env:Fault>")));
}

// Status 200 makes the failure show up only when the body is parsed.
void FakeGsis::malformed() { answerLookups(soap(200, "<env:Envelope><env:Body><unclosed>")); }

// Only lookups are cut off; the version question is still answered, so the service looks up while
// its lookups fail.
void FakeGsis::neverAnswers(std::shared_ptr<FakeGate> gate) { answerLookups(FakeReply::hangUp().heldBy(std::move(gate))); }

void FakeGsis::withoutVersion()
{
    // The flag has to be set before the handler is rebuilt, because the handler copies it.
    m_versionEmpty = true;
    answerLookups(m_lookup);
}

// Picks the requests by the method name in their body and keeps the order in which the peer lists
// them.
QList<FakeRequest> FakeGsis::lookups() const
{
    QList<FakeRequest> out;
    for (const FakeRequest& r : m_peer.requests())
        if (r.body.contains("rgWsPublic2AfmMethod"))
            out << r;
    return out;
}

} // namespace qv::test
