#include "camera_details.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>

#include "leica_maker_note.h"
#include "maker_note_view.h"
#include "shot_time.h"
#include "xmp_packet.h"

namespace pixwork {

namespace {

// --- EXIF and maker notes, through the library that knows the makers' formats

// The library is asked one photo at a time: parts of it set themselves up
// on first use and are not known to be safe from two threads.
std::mutex &exivLock() {
    static std::mutex lock;
    return lock;
}

std::optional<Exiv2::ExifData> decodedExif(const std::vector<std::uint8_t> &tiff) {
    if (tiff.size() < 8 || tiff.size() > std::size_t(INT32_MAX)) return std::nullopt;
    static std::once_flag quiet;
    std::call_once(quiet, [] { Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute); });
    Exiv2::ExifData exif;
    try {
        if (Exiv2::ExifParser::decode(exif, tiff.data(), std::uint32_t(tiff.size())) == Exiv2::invalidByteOrder) return std::nullopt;
    } catch (...) {
        return std::nullopt;
    }
    return exif;
}

bool has(const Exiv2::ExifData &exif, const char *key) {
    return std::any_of(exif.begin(), exif.end(), [&](const Exiv2::Exifdatum &datum) { return datum.key() == key; });
}

// An entry the maker note itself holds, not the library's note of where the
// maker note lies ("Exif.MakerNote.Offset", "ByteOrder").
bool isMakerNoteEntry(const Exiv2::Exifdatum &datum) {
    return Exiv2::ExifTags::isMakerGroup(datum.groupName()) && datum.groupName() != "MakerNote";
}

bool hasMakerNoteEntries(const Exiv2::ExifData &exif) {
    return std::any_of(exif.begin(), exif.end(), isMakerNoteEntry);
}

// The EXIF with its maker note read where and in the byte order the camera wrote it.
std::optional<Exiv2::ExifData> exifWithMakerNote(const std::vector<std::uint8_t> &tiff) {
    std::optional<Exiv2::ExifData> exif = decodedExif(tiff);
    if (!exif || !has(*exif, "Exif.Photo.MakerNote")) return exif;
    const std::optional<ByteBlock> view = makerNoteView(tiff);
    if (!view) return exif;
    const std::optional<Exiv2::ExifData> makerNote = decodedExif(*view);
    if (!makerNote || !hasMakerNoteEntries(*makerNote)) return exif;
    Exiv2::ExifData combined;
    for (const Exiv2::Exifdatum &datum : *exif) {
        if (!isMakerNoteEntry(datum)) combined.add(datum);
    }
    for (const Exiv2::Exifdatum &datum : *makerNote) {
        if (isMakerNoteEntry(datum)) combined.add(datum);
    }
    return combined;
}

std::string trimmed(std::string text) {
    auto isBlank = [](unsigned char c) { return c == 0 || std::isspace(c); };
    while (!text.empty() && isBlank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start])) ++start;
    return text.substr(start);
}

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The longest lens name kept: the longest names makers write are a third of it.
constexpr std::size_t kLongestLensName = 120;

// A name as a frame can carry it: up to the first control character (a
// fixed-size field's NUL padding), blanks at its ends cut, at most
// kLongestLensName bytes.
std::string frameableName(const std::string &text) {
    const auto control = std::find_if(text.begin(), text.end(), [](unsigned char c) { return c < 0x20 || c == 0x7F; });
    return trimmed(std::string(text.begin(), control)).substr(0, kLongestLensName);
}

// What cameras and lens tables write where they know no lens: a manual
// lens's mount ("K or M Lens", "M-42 or No Lens"), an empty field's dashes.
constexpr const char *kLensPlaceholders[] = {"n/a", "none", "----", "k or m lens", "m-42 or no lens", "a series lens"};

// A lens name a photographer could read: not an id the tables do not know
// ("(18249)", "Unknown 5-16mm"), a placeholder, a number, or numbers that
// are all zero ("0mm F0", a lens without a chip).
bool isLensName(const std::string &name) {
    if (name.empty() || name.front() == '(') return false;
    const std::string lower = lowered(name);
    if (lower.starts_with("unknown") || lower.starts_with("manual lens")) return false;
    if (std::find(std::begin(kLensPlaceholders), std::end(kLensPlaceholders), lower) != std::end(kLensPlaceholders)) return false;
    const bool hasLetter = std::any_of(lower.begin(), lower.end(), [](unsigned char c) { return std::isalpha(c); });
    const bool hasDigit = std::any_of(lower.begin(), lower.end(), [](unsigned char c) { return std::isdigit(c); });
    const bool onlyZeros = hasDigit && std::all_of(lower.begin(), lower.end(), [](unsigned char c) { return !std::isdigit(c) || c == '0'; });
    return hasLetter && !onlyZeros;
}

// A lens id the tables cannot tell apart from others is printed as every
// candidate joined by " | " ("Sigma 70-200mm F2.8 ... | Tamron AF 18-200mm
// ..."): no name. A line's letter after one ("... DG HSM | A") is part of it.
bool namesOneLens(const std::string &name) {
    std::size_t at = name.find(" | ");
    while (at != std::string::npos) {
        const std::size_t next = name.find(" | ", at + 3);
        const std::string candidate = name.substr(at + 3, next == std::string::npos ? std::string::npos : next - at - 3);
        if (lowered(candidate).find("mm") != std::string::npos) return false;
        at = next;
    }
    return true;
}

std::optional<std::string> printed(const Exiv2::ExifData &exif, const char *key) {
    for (const Exiv2::Exifdatum &datum : exif) {
        if (datum.key() != key) continue;
        try {
            return trimmed(datum.print(&exif));
        } catch (...) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Where maker notes name the lens: the camera's own text first, then lens
// ids the library's tables turn into names.
constexpr const char *kMakerNoteLensKeys[] = {
    "Exif.Canon.LensModel",         "Exif.OlympusEq.LensModel",   "Exif.Panasonic.LensType",
    "Exif.CanonCs.LensType",        "Exif.NikonLd3.LensIDNumber", "Exif.NikonLd2.LensIDNumber",
    "Exif.NikonLd1.LensIDNumber",   "Exif.Pentax.LensType",       "Exif.PentaxDng.LensType",
    "Exif.Sony1.LensID",            "Exif.Sony2.LensID",          "Exif.SonyMinolta.LensID",
    "Exif.Minolta.LensID",          "Exif.OlympusEq.LensType",    "Exif.Samsung2.LensType",
    "Exif.Nikon3.Lens",
};

std::optional<std::string> makerNoteLens(const Exiv2::ExifData &exif) {
    for (const char *key : kMakerNoteLensKeys) {
        const std::optional<std::string> printedName = printed(exif, key);
        if (!printedName) continue;
        const std::string name = frameableName(*printedName);
        if (isLensName(name) && namesOneLens(name)) return name;
    }
    return std::nullopt;
}

constexpr XmpProperty kXmpLensNames[] = {
    {"http://ns.adobe.com/exif/1.0/aux/", "Lens"},
    {"http://cipa.jp/exif/1.0/", "LensModel"},
    {"http://ns.adobe.com/exif/1.0/", "LensModel"},
    {"http://ns.microsoft.com/photo/1.0/", "LensModel"},
};

std::optional<std::string> xmpLens(const std::string &packet) {
    for (const std::string &text : xmpPropertyTexts(packet, kXmpLensNames)) {
        const std::string name = frameableName(text);
        if (isLensName(name)) return name;
    }
    return std::nullopt;
}

std::optional<ShotAt> exifShotAt(const Exiv2::ExifData &exif) {
    const std::optional<std::string> date = printed(exif, "Exif.Photo.DateTimeOriginal");
    if (!date || !isExifDate(*date)) return std::nullopt;
    ShotAt shot{date->substr(0, 19), {}, {}, "exif"};
    if (const auto sub = printed(exif, "Exif.Photo.SubSecTimeOriginal")) shot.subSeconds = digitsOnly(*sub);
    if (const auto offset = printed(exif, "Exif.Photo.OffsetTimeOriginal")) shot.offset = zoneOffset(*offset).value_or("");
    return shot;
}

constexpr XmpProperty kXmpDates[] = {
    {"http://ns.adobe.com/exif/1.0/", "DateTimeOriginal"},
    {"http://ns.adobe.com/photoshop/1.0/", "DateCreated"},
    {"http://ns.adobe.com/xap/1.0/", "CreateDate"},
};

std::optional<ShotAt> xmpShotAt(const std::string &packet) {
    for (const std::string &text : xmpPropertyTexts(packet, kXmpDates)) {
        if (auto shot = isoShotAt(trimmed(text), "xmp")) return shot;
    }
    return std::nullopt;
}

// --- The picture's size at the shot

constexpr std::pair<const char *, const char *> kSizeAsShotKeys[] = {
    {"Exif.CanonPi.ImageWidthAsShot", "Exif.CanonPi.ImageHeightAsShot"},
    {"Exif.Canon.AFCanonImageWidth", "Exif.Canon.AFCanonImageHeight"},
    {"Exif.Canon.AFImageWidth", "Exif.Canon.AFImageHeight"},
};

// Where maker notes keep the body's serial number, for cameras that do not
// write it in EXIF.
constexpr const char *kMakerNoteSerialKeys[] = {
    "Exif.Nikon3.SerialNumber", "Exif.OlympusEq.SerialNumber", "Exif.Pentax.SerialNumber",
    "Exif.Sigma.SerialNumber",  "Exif.Samsung2.SerialNumber",
};
constexpr std::size_t kLongestSerialNumber = 40;

std::optional<long> integerOf(const Exiv2::ExifData &exif, const char *key);

std::optional<std::string> makerNoteSerialNumber(const Exiv2::ExifData &exif) {
    for (const char *key : kMakerNoteSerialKeys) {
        if (const auto text = printed(exif, key)) {
            const std::string serial = frameableName(*text).substr(0, kLongestSerialNumber);
            if (!serial.empty() && serial != "0") return serial;
        }
    }
    // Canon's is a number, written with ten digits.
    if (const auto number = integerOf(exif, "Exif.Canon.SerialNumber"); number && *number > 0) {
        const std::string digits = std::to_string(*number);
        return std::string(digits.size() < 10 ? 10 - digits.size() : 0, '0') + digits;
    }
    return std::nullopt;
}

std::optional<long> integerOf(const Exiv2::ExifData &exif, const char *key) {
    for (const Exiv2::Exifdatum &datum : exif) {
        if (datum.key() == key && datum.count() > 0) return datum.toLong(0);
    }
    return std::nullopt;
}

}  // namespace

nlohmann::json cameraDetails(const PhotoMetadataBlocks &blocks) {
    nlohmann::json details = nlohmann::json::object();
    std::optional<ShotAt> shot;
    {
        std::lock_guard<std::mutex> hold(exivLock());
        if (const std::optional<Exiv2::ExifData> exif = exifWithMakerNote(blocks.exif)) {
            if (auto lens = makerNoteLens(*exif)) details["lens"] = *lens;
            shot = exifShotAt(*exif);
            if (auto serial = makerNoteSerialNumber(*exif)) details["serialNumber"] = *serial;
            for (const auto &[widthKey, heightKey] : kSizeAsShotKeys) {
                const auto width = integerOf(*exif, widthKey), height = integerOf(*exif, heightKey);
                if (width && height && *width > 0 && *height > 0 && *width <= 100000 && *height <= 100000) {
                    details["imageWidthAsShot"] = *width;
                    details["imageHeightAsShot"] = *height;
                    break;
                }
            }
        }
    }
    if (!details.contains("lens")) {
        if (const auto text = leicaMakerNoteLens(blocks.exif)) {
            if (const std::string lens = frameableName(*text); isLensName(lens)) details["lens"] = lens;
        }
    }
    if (!blocks.xmp.empty()) {
        if (!details.contains("lens")) {
            if (auto lens = xmpLens(blocks.xmp)) details["lens"] = *lens;
        }
        const std::optional<ShotAt> xmpShot = xmpShotAt(blocks.xmp);
        if (!shot) {
            shot = xmpShot;
        } else if (shot->offset.empty() && xmpShot && xmpShot->dateTime == shot->dateTime) {
            // The same moment, which the XMP gives with its zone.
            shot->offset = xmpShot->offset;
        }
    }
    if (!shot && !blocks.flir.empty()) shot = thermalRecordShotAt(blocks.flir);
    if (shot) details["shotAt"] = shotAtJson(*shot);
    return details;
}

}  // namespace pixwork
