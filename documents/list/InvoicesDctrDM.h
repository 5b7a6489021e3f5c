#pragma once

#include "documents/list/InvoicesDM.h"
#include "documents/list/ListTransmission.h"

#include <optional>

namespace qv {

class Database;
class ProviderHandOff;
class TDmMain;

// The two commands in which the doctors' documents list differs from the
// general one, on the current receipt as ReadListedDocument gives it: the
// checks before a cancellation (a receipt that went through a provider is
// refused whatever the company's provider settings now say) and the myDATA
// recalculation (the checks of receipts only). Its other commands are the
// general list's. Questions and refusals that are shown go through
// UserPrompt; the others raise qv::Error.
class TInvoicesDctrDM {
public:
    TInvoicesDctrDM(Database& db, TDmMain& dm) : m_db(db), m_dm(dm) {}

    // "Ακύρωση παραστατικού": true when the editor may open to cancel the
    // receipt; one that has a cancellation, saved or issued, is refused.
    bool MayCancel(const TListedDocument& doc);
    // "Επανυπολογισμός myDATA": after its checks and question, the receipt is
    // staged again and sent as the company routes it; true when it was.
    // doc is nothing for an empty list.
    bool RecalculateMyData(const std::optional<TListedDocument>& doc, ProviderHandOff* provider);

    static inline const QString& ProviderNoCancel = TInvoicesDM::CancelThroughProvider;
    static inline const QString& ManualNoCancel = TInvoicesDM::CancelManual;
    static inline const QString& ProviderNoChange = TListTransmission::ThroughProvider;
    static inline const QString& RecalculateQuestion = TListTransmission::RecalcQuestion;
    static inline const QString& NoDocument = TListTransmission::NoDocument;
    static inline const QString& NotPrinted = TListTransmission::NotPrinted;
    static inline const QString& BeforeStart = TListTransmission::BeforeMyDataStart;

private:
    Database& m_db;
    TDmMain& m_dm;
};

} // namespace qv
