#pragma once
// Removes where a photo was taken from its XMP packet and its IPTC block,
// and the note of extended XMP a framed file does not carry.

#include <cstdint>
#include <string>
#include <vector>

namespace pixwork {

// The XMP packet without its location properties, as attributes or as
// elements: exif:GPS*, photoshop:City, photoshop:State, photoshop:Country,
// Iptc4xmpCore:Location, Iptc4xmpCore:CountryCode, Iptc4xmpExt:LocationCreated,
// Iptc4xmpExt:LocationShown.
std::string xmpWithoutLocation(const std::string &xmp);

// The XMP packet without xmpNote:HasExtendedXMP, the note that the rest of
// the packet follows in extended XMP segments (which a framed file leaves out).
std::string xmpWithoutExtendedXmpNote(const std::string &xmp);

// The IPTC block (a Photoshop resource block as JPEG's APP13 holds it, as
// libvips keeps it in "iptc-data") without the IIM datasets City (2:90),
// Sub-location (2:92), Province/State (2:95), Country code (2:100) and
// Country name (2:101); the digest resource of the old IPTC goes with them.
// A block that cannot be parsed comes back empty: the caller leaves it out.
std::vector<std::uint8_t> iptcWithoutLocation(const std::uint8_t *block, std::size_t length);

}  // namespace pixwork
