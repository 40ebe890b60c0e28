#pragma once
// The metadata document that describes an input image:
// {"exif":{...},"format":".jpeg","height":H,"width":W}, compact, members sorted.

#include <nlohmann/json.hpp>
#include <vips/vips8>

#include <string>

namespace pixwork {

// The EXIF object: one string member per libvips "exif-*" text field, named by
// the tag (the part after the field name's last "-"), valued by the text before
// libvips's parenthesised description. The first of two equal tags wins.
nlohmann::json exifObject(const vips::VImage &image);

// Compact JSON with "<", ">" and "&" written as \u003c, \u003e, \u0026 and
// invalid UTF-8 replaced by U+FFFD.
std::string compactJson(const nlohmann::json &value);

}  // namespace pixwork
