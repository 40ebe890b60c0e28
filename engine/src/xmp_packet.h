#pragma once
// Edits a photo's XMP packet as the XML it is: properties are found by their
// namespace and name, whatever prefix the packet gives the namespace and
// however it writes them (attributes, elements, nested structures).

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pixwork {

struct XmpEdit {
    bool removeLocation = false;          // every property that says where the photo was taken goes
    int pixelWidth = 0, pixelHeight = 0;  // the framed size, written where the packet states a size
};

// The packet as a framed file carries it: orientation 1 and the framed size
// wherever it states them (tiff:Orientation, tiff:ImageWidth/ImageLength,
// exif:PixelX/YDimension), without the note that extended XMP follows (a
// framed file leaves it out), without location with removeLocation, and
// marked as framed (see kFramedMarkNamespace). nullopt when the packet is not
// well-formed XML or declares a DTD.
std::optional<std::string> editedXmp(const std::string &packet, const XmpEdit &edit);

struct XmpProperty {
    const char *ns;
    const char *name;
};

// The texts of the packet's simple properties (ns, name), the packet parsed
// once, in the order they are asked for; the ones it does not have are left
// out. A property's text is an attribute of a description, an element's
// text, or the first item of an rdf:Alt, Seq or Bag; the first found in
// document order. None when the packet is not well-formed XML or declares a
// DTD.
std::vector<std::string> xmpPropertyTexts(const std::string &packet, std::span<const XmpProperty> properties);

// A packet that holds the framed mark alone, for a framed file whose photo had no XMP.
std::string markOnlyXmp();

// The namespace of the property (Framed = "True") that marks a file as framed by Lumora.
constexpr const char *kFramedMarkNamespace = "http://ns.lumora.app/frame/1.0/";

}  // namespace pixwork
