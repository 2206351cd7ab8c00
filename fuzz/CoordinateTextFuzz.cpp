// Parses arbitrary UTF-8 text as a latitude and as a longitude. Beyond the
// sanitizers' checks it traps when a failed parse touches its result, when a
// parse is not repeatable, or when a text without hemisphere letter reads
// differently as latitude and as longitude.

#include "framework/core/Geodesy.h"
#include "framework/core/TextConversion.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const vorn::String text = vorn::DecodeString(bytes.data(), bytes.size(), 65001);

    const double untouched = -12345.5;
    double latitude = untouched, longitude = untouched, again = untouched;
    const bool latitudeOk = vorn::parseLatitude(text, latitude);
    const bool longitudeOk = vorn::parseLongitude(text, longitude);
    if (!latitudeOk) check(same(latitude, untouched));
    if (!longitudeOk) check(same(longitude, untouched));
    check(vorn::parseLatitude(text, again) == latitudeOk);
    if (latitudeOk) check(same(again, latitude) || (std::isnan(again) && std::isnan(latitude)));

    if (text.ToStdWstring().find_first_of(L"NSEWnsew") == std::wstring::npos) {
        check(latitudeOk == longitudeOk);
        if (latitudeOk) check(same(latitude, longitude));
    }
    return 0;
}
