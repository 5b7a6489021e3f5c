#pragma once

#include "masterdata/MasterList.h"

namespace qv {

class Database;

// What the editor's counterparty search was given: the typed VAT number,
// name or code ("*" stands for any text; without it a text matches a whole
// value, Greek case ignored).
struct TInvCustSearch {
    QString vatNum; // searched in the VAT number, the social-security number and the name
    QString name;   // a part of the name is enough (NamePattern)
    QString code;
};

// The counterparties the editor's search lists: name, VAT number, address,
// city, phone, in name order (TSearchInvCustDM).
ListSpec InvCustSearchSpec();
// The typed texts' conditions joined by OR.
SqlFilter InvCustSearchFilter(const Database& db, const TInvCustSearch& search);

// The materials the editor's search lists, in code order (TSearchInvMtrlDM).
ListSpec InvMtrlSearchSpec(const Database& db);
// Every word of the text in the description or the foreign description;
// only active materials unless inactive ones are asked for; a kind below 3
// keeps that kind only (with no text, only its active materials).
SqlFilter InvMtrlSearchFilter(const Database& db, const QString& text, int kind, bool withInactive);

// A LIKE pattern of a typed text: "*" becomes any text, "%", "_" and "\" are
// taken literally (the escape is "\").
QString TypedLikePattern(const QString& typed);
// The pattern of a typed name: a name that holds the text anywhere (a Greek
// user types part of a name and expects to find it), unless a "*" of the
// user's says where the rest stands.
QString NamePattern(const QString& typed);

} // namespace qv
