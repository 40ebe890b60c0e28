#pragma once
// A HEIF photo's colour given as primaries and a transfer curve (an nclx
// box, as phones write Display P3 and BT.2020 photos) instead of an ICC
// profile, made into the ICC profile a JPEG carries.

#include <cstdint>
#include <optional>
#include <vector>

namespace pixwork {

// The ICC profile (from lcms2) that says what the primary image's nclx colour
// says; nullopt when the file has an ICC profile or no nclx colour, when its
// colour is plain sRGB (what a file without profile is taken to be), or when
// its transfer curve is one an ICC matrix profile cannot state (PQ, HLG).
std::optional<std::vector<std::uint8_t>> iccProfileOfNclxColour(const std::uint8_t *data, std::size_t size);

}  // namespace pixwork
