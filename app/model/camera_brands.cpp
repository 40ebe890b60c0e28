/*
 * Looks up a maker's recorded name in a fixed table and gives the brand, or nothing. The rows are
 * turned once into a hash keyed by matchingForm, and each query passes through the same function,
 * so both sides are compared in one form. Inner blanks and punctuation still count, which is why
 * one maker can need several rows.
 */
#include "model/camera_brands.h"

#include <QHash>

#include <array>

namespace {

struct BrandRow {
    // Compared as a whole, never as a part of a longer name.
    const char *recordedMaker;
    // Shown to the user and used to find a logo, so its spelling and letter case matter.
    const char *brand;
};

// One row per spelling makers are known to record. A row for a name already
// as photographers write it ("Canon") only says that it is known.
constexpr std::array kBrands = {
    BrandRow{"Apple", "Apple"},
    BrandRow{"Asahi Optical Co.,Ltd", "Pentax"},
    BrandRow{"Asahi Optical Co., Ltd.", "Pentax"},
    BrandRow{"BlackBerry", "BlackBerry"},
    BrandRow{"Research In Motion", "BlackBerry"},
    BrandRow{"Canon", "Canon"},
    BrandRow{"CASIO COMPUTER CO.,LTD.", "Casio"},
    BrandRow{"CASIO COMPUTER CO.,LTD", "Casio"},
    BrandRow{"CASIO", "Casio"},
    BrandRow{"DJI", "DJI"},
    BrandRow{"EASTMAN KODAK COMPANY", "Kodak"},
    BrandRow{"JK Imaging, Ltd.", "Kodak"},
    BrandRow{"Kodak", "Kodak"},
    BrandRow{"SEIKO EPSON CORP.", "Epson"},
    BrandRow{"FLIR Systems AB", "FLIR"},
    BrandRow{"FLIR Systems", "FLIR"},
    BrandRow{"FUJIFILM", "Fujifilm"},
    BrandRow{"FUJIFILM Corporation", "Fujifilm"},
    BrandRow{"FUJI PHOTO FILM CO., LTD.", "Fujifilm"},
    BrandRow{"GoPro", "GoPro"},
    BrandRow{"Google", "Google"},
    BrandRow{"Hasselblad", "Hasselblad"},
    BrandRow{"Hewlett-Packard", "HP"},
    BrandRow{"HP", "HP"},
    BrandRow{"HTC", "HTC"},
    BrandRow{"HUAWEI", "Huawei"},
    BrandRow{"KONICA CORPORATION", "Konica"},
    BrandRow{"Konica Minolta Camera, Inc.", "Konica Minolta"},
    BrandRow{"KONICA MINOLTA", "Konica Minolta"},
    BrandRow{"Kyocera", "Kyocera"},
    BrandRow{"LEICA CAMERA AG", "Leica"},
    BrandRow{"LEICA", "Leica"},
    BrandRow{"LGE", "LG"},
    BrandRow{"LG Electronics", "LG"},
    BrandRow{"Microsoft", "Microsoft"},
    BrandRow{"MINOLTA CO.,LTD", "Minolta"},
    BrandRow{"Minolta Co., Ltd.", "Minolta"},
    BrandRow{"Motorola", "Motorola"},
    BrandRow{"NIKON CORPORATION", "Nikon"},
    BrandRow{"NIKON", "Nikon"},
    BrandRow{"Nokia", "Nokia"},
    BrandRow{"OLYMPUS IMAGING CORP.", "Olympus"},
    BrandRow{"OLYMPUS CORPORATION", "Olympus"},
    BrandRow{"OLYMPUS OPTICAL CO.,LTD", "Olympus"},
    BrandRow{"OLYMPUS", "Olympus"},
    BrandRow{"OM Digital Solutions", "OM System"},
    BrandRow{"OnePlus", "OnePlus"},
    BrandRow{"OPPO", "OPPO"},
    BrandRow{"Panasonic", "Panasonic"},
    BrandRow{"PENTAX Corporation", "Pentax"},
    BrandRow{"PENTAX", "Pentax"},
    BrandRow{"Phase One", "Phase One"},
    BrandRow{"Polaroid", "Polaroid"},
    BrandRow{"RICOH IMAGING COMPANY, LTD.", "Ricoh"},
    BrandRow{"RICOH", "Ricoh"},
    BrandRow{"samsung", "Samsung"},
    BrandRow{"SANYO Electric Co.,Ltd.", "Sanyo"},
    BrandRow{"SIGMA", "Sigma"},
    BrandRow{"SONY", "Sony"},
    BrandRow{"Sony Ericsson", "Sony Ericsson"},
    BrandRow{"Trust.", "Trust"},
    BrandRow{"vivo", "vivo"},
    BrandRow{"Xiaomi", "Xiaomi"},
};

// " ABC Corp. " becomes "abc corp.", but "ABC  Corp." with two inner blanks keeps both and is a
// different key.
QString matchingForm(const QString &maker)
{
    return maker.trimmed().toCaseFolded();
}

const QHash<QString, QString> &brandsByMaker()
{
    // Built on the first call and only read afterwards; C++ lets one thread run the initialisation
    // while others wait.
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> byMaker;
        // insert replaces the value of an equal key, so if two rows differ only in letter case or
        // outer blanks, the later one decides the brand.
        for (const BrandRow &row : kBrands)
            byMaker.insert(matchingForm(QString::fromUtf8(row.recordedMaker)), QString::fromUtf8(row.brand));
        return byMaker;
    }();
    return table;
}

} // namespace

std::optional<QString> brandOfMaker(const QString &recordedMaker)
{
    // constFind adds no entry for an unknown name. A blank name becomes the empty key, which no
    // row has, so it finds nothing.
    const auto found = brandsByMaker().constFind(matchingForm(recordedMaker));
    if (found == brandsByMaker().cend())
        return std::nullopt;
    return *found;
}
