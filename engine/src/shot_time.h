#pragma once
// The moment a photo was taken, read from the forms cameras and editors
// write it in: EXIF's text, XMP's ISO 8601 date, a thermal camera's record.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixwork {

// The photo's own clock time, never converted to another zone.
struct ShotAt {
    std::string dateTime;    // YYYY:MM:DD HH:MM:SS
    std::string subSeconds;  // the digits after the second, as written (at most 9)
    std::string offset;      // +HH:MM, empty when the zone is not known
    const char *source = "";
};

// "YYYY:MM:DD HH:MM:SS" with every field a number (blanks mean no date).
bool isExifDate(std::string_view text);
// "+HH:MM" or "-HH:MM" (EXIF's form of a zone) and "Z", as "+HH:MM".
std::optional<std::string> zoneOffset(std::string_view text);
// The leading digits of a text, at most 9 (a fraction of a second).
std::string digitsOnly(std::string_view text);

// An XMP date, "YYYY-MM-DDTHH:MM[:SS[.s]][Z|+HH:MM]"; a date alone says no time.
std::optional<ShotAt> isoShotAt(std::string_view text, const char *source);

// A thermal camera's record (FLIR's): a directory of records after a 64-byte
// header, whose camera record holds the time of the shot as seconds since
// 1970 in UTC, milliseconds and the zone's minutes west of UTC. Every offset
// and count is checked against the record; nullopt when it holds no sound time.
std::optional<ShotAt> thermalRecordShotAt(const std::vector<std::uint8_t> &fff);

// {"dateTime", "subSeconds", "offset", "source"}, the empty ones left out.
nlohmann::json shotAtJson(const ShotAt &shot);

}  // namespace pixwork
