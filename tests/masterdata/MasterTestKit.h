#pragma once

#include "masterdata/MasterEdit.h"

#include <utility>

namespace qv::test {

// Saves an edit data module's record and answers its refusal: the field and
// the message of a refused field, an empty field with the message of any
// other refusal, or two empty texts when the record was stored.
template <class EditDm>
std::pair<QString, QString> SaveRefusal(EditDm& dm)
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
