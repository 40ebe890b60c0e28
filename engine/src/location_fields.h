#pragma once
// Removes where a photo was taken from its Photoshop block (APP13).

#include <cstdint>
#include <vector>

namespace pixwork {

// The IPTC block (a Photoshop resource block as JPEG's APP13 holds it, as
// libvips keeps it in "iptc-data") without the IIM datasets City (2:90),
// Sub-location (2:92), Province/State (2:95), Country code (2:100) and
// Country name (2:101). Every other resource of the block goes (EXIF, XMP
// and others that may say where the photo was taken, and the digest of the
// old IPTC): only the IPTC can be cleaned. A block that cannot be parsed, or
// has no IPTC, comes back empty: the caller leaves it out.
std::vector<std::uint8_t> iptcWithoutLocation(const std::uint8_t *block, std::size_t length);

}  // namespace pixwork
