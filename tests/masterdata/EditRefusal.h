#pragma once

#include "masterdata/MasterEdit.h"

#include <utility>

namespace qv::test {

// Saves an edit module and answers its refusal: the field and its message, or
// the message of any other refusal with an empty field; both empty when saved.
template <class Dm>
std::pair<QString, QString> RefusalOf(Dm& dm)
{
    try {
        dm.save();
    } catch (const FieldError& e) {
        return {e.field(), e.message()};
    } catch (const Error& e) {
        return {QString(), e.message()};
    }
    return {};
}

} // namespace qv::test
