/*
 * Checks and converts the written forms of a photo's time. Date texts are tested by fixed
 * character positions, and isoShotAt builds on the small text helpers to split off seconds,
 * fraction and zone. The thermal reader walks from header to directory to camera record, checking
 * each offset before it reads there, and computes the calendar date itself. Input that does not
 * fit gives false or nullopt, not an exception. No state is kept between calls.
 */
#include "shot_time.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace pixwork {

namespace {

// A position past the end counts as no digit. The cast matters because isdigit is undefined for
// negative char values.
bool digitsAt(std::string_view text, std::initializer_list<std::size_t> positions) {
    return std::all_of(positions.begin(), positions.end(), [&](std::size_t at) { return at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); });
}

// Does no bounds check: the caller must know that at + bytes lies within data. The bytes 01 02
// read as 258 big-endian and 513 little-endian.
std::uint32_t readUnsigned(const std::vector<std::uint8_t> &data, std::size_t at, int bytes, bool bigEndian) {
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const std::uint32_t byte = data[at + std::size_t(i)];
        value |= bigEndian ? byte << (8 * (bytes - 1 - i)) : byte << (8 * i);
    }
    return value;
}

// Holds for 0 to 99 only; 7 gives "07".
std::string twoDigits(int value) {
    return std::string(1, char('0' + value / 10)) + char('0' + value % 10);
}

}  // namespace

// Looks at the digit positions only: separators and anything after the 19th character are not
// examined. A time of 00:00:00 is valid, so just year, month and day are tested for zeros.
bool isExifDate(std::string_view text) {
    if (text.size() < 19 || !digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18})) return false;
    // A camera whose clock was never set writes zeros: no date.
    return text.substr(0, 4) != "0000" && text.substr(5, 2) != "00" && text.substr(8, 2) != "00";
}

std::optional<std::string> zoneOffset(std::string_view text) {
    if (text.size() >= 6 && (text[0] == '+' || text[0] == '-') && digitsAt(text, {1, 2, 4, 5}) && text[3] == ':')
        return std::string(text.substr(0, 6));
    if (text == "Z") return std::string("+00:00");
    return std::nullopt;
}

std::string digitsOnly(std::string_view text) {
    std::string digits;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) break;
        digits += c;
    }
    return digits.substr(0, 9);
}

std::optional<ShotAt> isoShotAt(std::string_view text, const char *source) {
    if (text.size() < 16 || !digitsAt(text, {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) || text[10] != 'T') return std::nullopt;
    ShotAt shot;
    shot.source = source;
    std::string seconds = "00";
    // rest is the first character not yet consumed. For "2024-05-06T07:08:09.5+02:00" it goes from
    // 16 to 19, then to 21, where the zone starts.
    std::size_t rest = 16;
    if (rest < text.size() && text[rest] == ':' && digitsAt(text, {17, 18})) {
        seconds = std::string(text.substr(17, 2));
        rest = 19;
        if (rest < text.size() && text[rest] == '.') {
            shot.subSeconds = digitsOnly(text.substr(rest + 1));
            // Digits beyond the nine kept are skipped as well, or the zone would not be found
            // behind them.
            rest += 1 + shot.subSeconds.size();
            while (rest < text.size() && std::isdigit(static_cast<unsigned char>(text[rest]))) ++rest;
        }
    }
    shot.dateTime = std::string(text.substr(0, 4)) + ":" + std::string(text.substr(5, 2)) + ":" + std::string(text.substr(8, 2)) +
                    " " + std::string(text.substr(11, 2)) + ":" + std::string(text.substr(14, 2)) + ":" + seconds;
    // An unreadable zone leaves the offset empty but keeps the time.
    if (rest < text.size()) shot.offset = zoneOffset(text.substr(rest)).value_or("");
    return shot;
}

std::optional<ShotAt> thermalRecordShotAt(const std::vector<std::uint8_t> &fff) {
    if (fff.size() < 0x40 || (std::memcmp(fff.data(), "FFF\0", 4) != 0 && std::memcmp(fff.data(), "AFF\0", 4) != 0)) return std::nullopt;
    // The header's version (100 to 199) tells its byte order.
    const std::uint32_t bigVersion = readUnsigned(fff, 0x14, 4, true);
    // A little-endian 100 read as big-endian is 0x64000000, far outside the range, so the two
    // orders cannot be confused.
    const bool big = bigVersion >= 100 && bigVersion < 200;
    const std::uint32_t directoryAt = readUnsigned(fff, 0x18, 4, big);
    const std::uint32_t entries = readUnsigned(fff, 0x1C, 4, big);
    constexpr std::size_t kEntrySize = 0x20;
    // Dividing the space left, instead of multiplying entries, avoids overflow. It also guarantees
    // that each entry read below lies wholly inside the data.
    if (directoryAt > fff.size() || entries > (fff.size() - directoryAt) / kEntrySize) return std::nullopt;
    for (std::uint32_t i = 0; i < entries; ++i) {
        const std::size_t entry = directoryAt + i * kEntrySize;
        if (readUnsigned(fff, entry, 2, big) != 0x20) continue;  // the camera record
        const std::uint32_t recordAt = readUnsigned(fff, entry + 0x0C, 4, big);
        const std::uint32_t length = readUnsigned(fff, entry + 0x10, 4, big);
        constexpr std::size_t kTimeAt = 0x384, kTimeLength = 12;
        // The order matters: the subtraction is valid only once recordAt is known to be within the
        // data. The record needs at least 900 + 12 bytes.
        if (recordAt > fff.size() || length > fff.size() - recordAt || length < kTimeAt + kTimeLength) return std::nullopt;
        // The record's own first word, 2, tells its byte order.
        const bool recordBig = readUnsigned(fff, recordAt, 2, true) == 2;
        const std::int64_t utcSeconds = readUnsigned(fff, recordAt + kTimeAt, 4, recordBig);
        const std::uint32_t milliseconds = readUnsigned(fff, recordAt + kTimeAt + 4, 4, recordBig) & 0xFFFF;
        // The cast restores the sign: zones east of UTC are negative here, so 0xFFFFFFC4 is -60.
        const std::int32_t minutesWest = std::int32_t(readUnsigned(fff, recordAt + kTimeAt + 8, 4, recordBig));
        if (utcSeconds == 0 || milliseconds > 999 || minutesWest < -14 * 60 || minutesWest > 14 * 60) return std::nullopt;
        const std::int64_t local = utcSeconds - std::int64_t(minutesWest) * 60;
        // The divisions below also need a value that is not negative.
        if (local < 0) return std::nullopt;
        // Days since 1970 to a civil date.
        const std::int64_t days = local / 86400, secondOfDay = local % 86400;
        // Counts from 1 March of year 0 in eras of 400 years (146097 days), so a leap day ends its
        // year. Day 19675 gives era 5, day 8658, year 23, day of year 258, month index 8: 14
        // November 2023. Indexes 10 and 11 are January and February of the next calendar year.
        const std::int64_t z = days + 719468, era = z / 146097, dayOfEra = z - era * 146097;
        const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
        const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
        const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
        const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
        const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
        const std::int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
        const int offsetMinutes = -minutesWest;
        ShotAt shot;
        shot.source = "flir";
        shot.dateTime = std::to_string(year) + ":" + twoDigits(month) + ":" + twoDigits(day) + " " + twoDigits(int(secondOfDay / 3600)) +
                        ":" + twoDigits(int(secondOfDay / 60 % 60)) + ":" + twoDigits(int(secondOfDay % 60));
        // The added 1000 keeps leading zeros: 7 becomes "1007", then "007".
        shot.subSeconds = std::to_string(1000 + milliseconds).substr(1);
        // The sign is written apart from the absolute value: 210 minutes west gives "-03:30".
        shot.offset = std::string(offsetMinutes < 0 ? "-" : "+") + twoDigits(std::abs(offsetMinutes) / 60) + ":" + twoDigits(std::abs(offsetMinutes) % 60);
        return shot;
    }
    return std::nullopt;
}

nlohmann::json shotAtJson(const ShotAt &shot) {
    nlohmann::json json = {{"dateTime", shot.dateTime}, {"source", shot.source}};
    if (!shot.subSeconds.empty()) json["subSeconds"] = shot.subSeconds;
    if (!shot.offset.empty()) json["offset"] = shot.offset;
    return json;
}

}  // namespace pixwork
