/*
 * Turns the EXIF fields that libvips attaches to an image into a flat JSON object of strings, and
 * writes JSON as compact text without raw angle brackets or ampersands. Orientation is set last,
 * from the engine's own reading, and so replaces the field's text.
 */
#include "metadata_document.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "exif_orientation.h"

namespace pixwork {

namespace {

// Counts every field of the image, not just the EXIF ones.
constexpr int kMaxFieldsRead = 256;

std::string fieldText(VipsImage *image, const char *name) {
    GType type = vips_image_get_typeof(image, name);
    if (type != VIPS_TYPE_REF_STRING && type != G_TYPE_STRING) return {};
    const char *text = nullptr;
    if (vips_image_get_string(image, name, &text) != 0 || !text) {
        // libvips keeps its error text until it is cleared, and it would otherwise show up in a
        // later, unrelated failure.
        vips_error_clear();
        return {};
    }
    return text;
}

std::string trimmed(const std::string &text) {
    auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), isSpace);
    // The backward search stops at begin, so a text of spaces alone gives an empty string.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), isSpace).base();
    return std::string(begin, end);
}

}  // namespace

nlohmann::json exifObject(const vips::VImage &image) {
    nlohmann::json exif = nlohmann::json::object();
    VipsImage *raw = image.get_image();
    gchar **names = vips_image_get_fields(raw);
    for (int i = 0; names[i] && i < kMaxFieldsRead; ++i) {
        const char *name = names[i];
        if (std::strncmp(name, "exif", 4) != 0) continue;
        std::string text = fieldText(raw, name);
        // libvips writes a value followed by its details in parentheses; "Canon (Canon, ASCII,
        // ...)" becomes "Canon".
        std::size_t paren = text.find('(');
        if (paren == std::string::npos) continue;
        const char *dash = std::strrchr(name, '-');
        if (!dash) continue;
        std::string key = dash + 1;
        // "exif-ifd0-Make" gives the key "Make". When several IFDs hold the same name, the first
        // one listed is kept.
        if (!exif.contains(key)) exif[key] = trimmed(text.substr(0, paren));
    }
    g_strfreev(names);  // matches vips_image_get_fields()
    // The orientation that turns the photo, as every path of the engine reads
    // it (not a thumbnail's, nor libexif's words for it).
    const int orientation = orientationOfExif(image);
    if (exif.contains("Orientation") || orientation != 1) exif["Orientation"] = std::to_string(orientation);
    return exif;
}

std::string compactJson(const nlohmann::json &value) {
    // Invalid UTF-8, which camera texts may hold, is replaced; the default handler would throw.
    std::string plain = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    std::string escaped;
    escaped.reserve(plain.size());
    // "<", ">" and "&" can only occur inside strings of a JSON text.
    for (char c : plain) {
        switch (c) {
            case '<':
                escaped += "\\u003c";
                break;
            case '>':
                escaped += "\\u003e";
                break;
            case '&':
                escaped += "\\u0026";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace pixwork
