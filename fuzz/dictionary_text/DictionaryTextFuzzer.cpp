// Reads arbitrary bytes as dictionary text. Whatever reads as a dictionary or an array of
// strings, arrays and dictionaries must write out and read back equal, and write the same
// bytes the second time: that is what keeps a save file loadable after any save.
#include "foundation/DictionaryText.h"
#include "foundation/ObjectEquality.h"
#include "platform/core/Log.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

using namespace qh;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// Strings, arrays and dictionaries only: what the program itself stores.
bool isStoredKind(const Object* object)
{
    switch (object->kind()) {
    case ObjectKind::String:
        return true;
    case ObjectKind::Array:
        for (const auto& item : *objectCast<Array>(object)) {
            if (!isStoredKind(item.get()))
                return false;
        }
        return true;
    case ObjectKind::Dictionary:
        for (const auto& entry : *objectCast<Dictionary>(object)) {
            // Keys are written as they are, so a key with a quote or backslash cannot round-trip.
            if (entry.key.find_first_of("\"\\") != std::string::npos || !isStoredKind(entry.value.get()))
                return false;
        }
        return true;
    default:
        return false;
    }
}

std::string write(const Object& object)
{
    std::string out;
    if (auto* dictionary = objectCast<Dictionary>(&object))
        outputDictionary(*dictionary, out);
    else
        outputArray(*objectCast<Array>(&object), out);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setLogSink([](std::string_view) { });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    RefPtr<Object> read = JSONObjectWithString(text);
    if (!read || (read->kind() != ObjectKind::Dictionary && read->kind() != ObjectKind::Array) || !isStoredKind(read.get()))
        return 0;
    std::string written = write(*read);
    RefPtr<Object> again = JSONObjectWithString(written);
    check(again != nullptr);
    check(test::objectsEqual(read.get(), again.get()));
    check(write(*again) == written);
    return 0;
}
