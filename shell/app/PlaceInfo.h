#pragma once

#include <QString>
#include <optional>

namespace qv {

// An address a document starts from or delivers to: a branch of the company
// or of the customer, or the company's seat.
struct TPlaceInfo {
    std::optional<int> BranchCode; // myDATA branch code
    QString Address;
    QString StreetNumber;
    QString Zip;
    QString City;
};

} // namespace qv
