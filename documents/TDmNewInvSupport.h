#pragma once

#include "shell/app/PlaceInfo.h"
#include "shell/core/StreetAddress.h"

#include <QString>

// Small pieces shared by the source files of TDmNewInv.
namespace qv::dmnewinv {

// Sets a re-entrance guard for a scope and clears it at the end, also when the
// scope is left by an exception.
class GuardScope {
public:
    explicit GuardScope(bool& flag) : m_flag(flag) { m_flag = true; }
    ~GuardScope() { m_flag = false; }
    GuardScope(const GuardScope&) = delete;
    GuardScope& operator=(const GuardScope&) = delete;

private:
    bool& m_flag;
};

// The retail myDATA types 11.1 to 11.5.
inline bool IsRetailInvoiceType(int type) { return type >= 20 && type <= 24; }

// A place as documents print it: address, street number (once), zip and
// city, at most 100 characters.
inline QString PlaceText(const TPlaceInfo& place)
{
    // Built in one buffer: a document asks for it several times.
    QString text;
    text.reserve(place.Address.size() + place.StreetNumber.size() + place.Zip.size() + place.City.size() + 3);
    text.append(place.Address);
    // Once, also when the street was typed with it.
    if (!place.StreetNumber.isEmpty() && !StreetHoldsNumber(place.Address, place.StreetNumber))
        text.append(QLatin1Char(' ')).append(place.StreetNumber);
    text.append(QLatin1Char(',')).append(place.Zip).append(QLatin1Char(',')).append(place.City);
    if (text.size() > 100)
        text.truncate(100);
    return text;
}

// The move purpose "other", whose title goes with it.
constexpr int kOtherMovement = 19;

// Widths of the place fields.
constexpr int kFromLocWidth = 50;
constexpr int kRelDocWidth = 150;

} // namespace qv::dmnewinv
