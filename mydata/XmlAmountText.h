#pragma once

// Private to the XML layer's sources: an amount's text written without
// allocating (AmountToXml in XmlNode.h is the public face).

#include <cstddef>

namespace qv::mydata {

// The amount's text into buf (at least AmountTextSize bytes), NUL-terminated:
// two decimals of the value rounded to the cent; "0.00" for any zero.
constexpr size_t AmountTextSize = 400;
const char* AmountText(double value, char* buf);

} // namespace qv::mydata
