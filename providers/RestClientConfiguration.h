#pragma once

namespace qv {

class HttpClient;

// Prepares a client for a JSON call to an e-invoicing or card-payment
// provider: Content-Type "application/json", Accept "*/*" and the one
// User-Agent "Quorvantela (Vat: <company AFM>)", the AFM read afresh from the
// company row so a change made during the run is sent. Callers add their own
// headers and credentials afterwards. A database error leaves the client as
// it was.
void ConfigureRestClient(HttpClient& client);

} // namespace qv
