#pragma once

#include "mydata/InvoicesDocv1012.h"
#include "mydata/MyDataListingRow.h"

#include <concepts>
#include <functional>
#include <type_traits>
#include <utility>

namespace qv {

class Database;

// Builds the one invoice element of a listed document into the request: it
// appends exactly one invoice to the InvoicesDoc and fills it from the
// document's staging rows, which it reads from db. It raises qv::Error when
// the document cannot be built. The send run owns the request and empties it
// before and after every document.
//
// What a builder reads once and keeps for the documents after it (the
// company's row, the classifications' code tables) is kept for one run:
// every run that builds (the send run, the check before an issue) calls
// startRun() first, so a code or the company changed between two runs goes
// out as it stands at the next, also through the one builder a window keeps
// for its life. Copies share what is kept.
class InvoiceBuilder {
public:
    using Build = std::function<void(Database& db, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request)>;

    InvoiceBuilder() = default;
    // A builder that keeps nothing from one document to the next.
    template <class F>
        requires(!std::same_as<std::remove_cvref_t<F>, InvoiceBuilder>
                 && std::invocable<F&, Database&, const TMyDataListingRow&, mydata::TXMLInvoicesDoc&>)
    InvoiceBuilder(F build) : m_build(std::move(build))
    {
    }
    // A builder that keeps what it read until the next run starts.
    InvoiceBuilder(Build build, std::function<void()> startRun)
        : m_build(std::move(build)), m_startRun(std::move(startRun))
    {
    }

    void operator()(Database& db, const TMyDataListingRow& row, mydata::TXMLInvoicesDoc& request) const
    {
        m_build(db, row, request);
    }
    explicit operator bool() const { return bool(m_build); }

    // A run begins: what was kept for the last one is read again at its first document.
    void startRun() const
    {
        if (m_startRun)
            m_startRun();
    }

private:
    Build m_build;
    std::function<void()> m_startRun;
};

// The program's builder (TInvoicesDocBuilder): made at the first document of
// a run, which reads the company row, and kept for the run, so a run reads
// the company and the code tables once however many documents it sends.
InvoiceBuilder StagingInvoiceBuilder();

} // namespace qv
