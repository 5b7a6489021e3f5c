// libFuzzer target: the readers of the digital client register's replies on
// any bytes. Whatever a reply holds, reading its entries raises nothing and
// answers values within their ranges.
#include "clientregister/RegisterEntry.h"

#include <QByteArray>
#include <cstdint>
#include <cstdlib>

using namespace qv;

namespace {

// Stops the process with abort, which libFuzzer reports as a crash and keeps the input for; unlike
// assert it still checks when NDEBUG is defined.
void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Takes any JSON value, not just an object. Calls whose result is dropped matter for being run: an
// exception escaping from one ends the fuzzing as a failure.
void readEntry(const RegisterJson& entry)
{
    RegisterEntryId(entry);
    const int state = RegisterEntryState(entry);
    require(!RegisterStateText(state, 10).isEmpty() && !RegisterStateText(state, 20).isEmpty());
    for (const char* dataType : {"rentalType", "parkingCarWashType", "garageType"})
        RegisterEntryPlate(entry, QString::fromLatin1(dataType));
    RegisterEntryTime(entry, "creationDateTime");
    RegisterEntryTime(entry, "completionDateTime");
    const int kind = RegisterDocumentKind(entry);
    for (int type : {1, 13, 20, 99})
        DocumentFitsKind(kind, type);
    TRegisterListRow::of(entry, RegisterServiceProfile{20, 2, "parking_car_wash_types", {}, "parkingCarWash", "parkingCarWashType"}, true);
    const TVehicle vehicle = TVehicle::of(entry);
    // A plate may be filled only where ServiceTypeID is 2; for any other value it must come out
    // empty.
    require(vehicle.ServiceTypeID == 2 || vehicle.PlateNumber.isEmpty());
    TChargeType::of(entry);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The last argument turns parse exceptions off, so malformed bytes give a discarded value and
    // end the run early.
    const RegisterJson reply = RegisterJson::parse(data, data + size, nullptr, false);
    if (reply.is_discarded())
        return 0;
    // The whole reply is read as an entry too, so the readers also meet arrays, numbers and null
    // at the top level.
    readEntry(reply);
    // The order of the tests matters: indexing a const JSON object by a key it lacks is undefined,
    // so contains comes first.
    if (reply.is_object() && reply.contains("response") && reply["response"].is_object()) {
        const RegisterJson& response = reply["response"];
        RegisterJsonInteger(response.value("totalPages", RegisterJson()));
        if (response.contains("results") && response["results"].is_array())
            for (const RegisterJson& entry : response["results"])
                readEntry(entry);
        if (response.contains("providedCategoryServiceTypes") && response["providedCategoryServiceTypes"].is_array())
            for (const RegisterJson& category : response["providedCategoryServiceTypes"])
                TChargeType::of(category);
    }
    return 0;
}
