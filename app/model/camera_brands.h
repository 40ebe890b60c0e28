#pragma once
// The brand photographers write for a camera maker's recorded name: cameras
// record the maker's legal name ("NIKON CORPORATION", "EASTMAN KODAK
// COMPANY"), in whatever letter case its firmware uses ("samsung",
// "SAMSUNG"), and sometimes the name of a company that makes cameras under
// another's brand ("JK Imaging, Ltd." for Kodak PIXPRO). The frame shows the
// brand and chooses its logo by it; Basic Information keeps the recorded name.

#include <QString>

#include <optional>

// The brand of a maker name as recorded, matched whole (blanks at the ends
// and letter case aside); none for a maker the table does not know, which
// is then shown as recorded. A bare generic name ("Digital") names no
// maker and is not in the table.
std::optional<QString> brandOfMaker(const QString &recordedMaker);
