// Where a photo was taken, in every place a file can say it, is gone from the
// framed file under "no-location" on every path; what the file says of its
// turn and size is the framed file's; and the file says it was framed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine_calls.h"

using namespace testing_support;

namespace {

// ---- files made for the cases ----------------------------------------------

std::string bigEndian(std::uint32_t value, int bytes) {
    std::string out;
    for (int i = bytes - 1; i >= 0; --i) out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// A big-endian TIFF structure laid out as it is written: IFDs and their
// out-of-line values, offsets counted from the TIFF header.
class TiffWriter {
public:
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count;
        std::string value;  // the value's bytes; a pointer entry's is patched in
    };

    // An IFD at the current end; returns where it starts. Values longer than
    // four bytes follow the IFD.
    std::size_t ifd(const std::vector<Entry> &entries, std::size_t base = 0) {
        const std::size_t at = bytes.size();
        const std::size_t valuesAt = at + 2 + entries.size() * 12 + 4;
        std::string table = bigEndian(std::uint32_t(entries.size()), 2), values;
        for (const Entry &entry : entries) {
            table += bigEndian(entry.tag, 2) + bigEndian(entry.type, 2) + bigEndian(entry.count, 4);
            if (entry.value.size() <= 4) {
                table += entry.value + std::string(4 - entry.value.size(), '\0');
            } else {
                table += bigEndian(std::uint32_t(valuesAt + values.size() - base), 4);
                values += entry.value;
                if (values.size() & 1) values += '\0';
            }
        }
        bytes += table + bigEndian(0, 4) + values;
        return at;
    }
    // Sets the 4-byte value of entry index of the IFD at ifdAt.
    void patch(std::size_t ifdAt, int index, std::uint32_t value) {
        bytes.replace(ifdAt + 2 + std::size_t(index) * 12 + 8, 4, bigEndian(value, 4));
    }
    std::string bytes = std::string("MM\0\x2a", 4) + bigEndian(8, 4);
};

// Three rationals' worth of bytes that no image data holds by chance.
const std::string kLatitudeBytes = "LATITUDE-48.8583-NORTH-X";

std::string ascii(const std::string &text) { return text + '\0'; }
std::string shortValue(std::uint16_t value) { return bigEndian(value, 2); }

// An EXIF block from a camera of make: orientation 1, a GPS IFD, and a
// maker note (signature, then an IFD with offsets from the TIFF header)
// holding a place under placeTag and a setting under tag 1.
std::string exifWithMakerNote(const std::string &make, const std::string &signature, std::uint16_t placeTag,
                              const std::string &place) {
    TiffWriter tiff;
    const std::size_t ifd0 = tiff.ifd({{0x010F, 2, std::uint32_t(make.size() + 1), ascii(make)},
                                       {0x0112, 3, 1, shortValue(1)},
                                       {0x8769, 4, 1, bigEndian(0, 4)},
                                       {0x8825, 4, 1, bigEndian(0, 4)}});
    const std::size_t gps = tiff.ifd({{0x0001, 2, 2, ascii("N")}, {0x0002, 5, 3, kLatitudeBytes}});
    tiff.patch(ifd0, 3, std::uint32_t(gps));
    // The maker note: its IFD follows the signature; its values follow it.
    const std::size_t noteAt = tiff.bytes.size() + 2 + 12 + 4 + 2;  // after the EXIF IFD and its padding
    TiffWriter note;
    note.bytes = std::string(noteAt, '\0') + signature;
    note.ifd({{0x0001, 3, 1, shortValue(7)}, {placeTag, 2, std::uint32_t(place.size() + 1), ascii(place)}});
    const std::string noteBytes = note.bytes.substr(noteAt);
    const std::size_t exifIfd = tiff.ifd({{0x927C, 7, std::uint32_t(noteBytes.size()), std::string(8, 'x')}});
    tiff.patch(ifd0, 2, std::uint32_t(exifIfd));
    tiff.bytes.resize(noteAt);
    tiff.patch(exifIfd, 0, std::uint32_t(noteAt));
    tiff.bytes += noteBytes;
    return std::string("Exif\0\0", 6) + tiff.bytes;
}

std::string segment(int marker, const std::string &payload) {
    return std::string{char(0xFF), char(marker)} + bigEndian(std::uint32_t(payload.size() + 2), 2) + payload;
}

std::string xmpSegment(const std::string &packet) {
    return segment(0xE1, std::string("http://ns.adobe.com/xap/1.0/\0", 29) + packet);
}

std::string photoshopResource(std::uint16_t id, const std::string &data) {
    std::string resource = "8BIM" + bigEndian(id, 2) + std::string(2, '\0') + bigEndian(std::uint32_t(data.size()), 4) + data;
    if (data.size() & 1) resource += '\0';
    return resource;
}

// A 64 x 48 JPEG with the given segments after its start.
Bytes photoWithSegments(const std::string &segments) {
    const Bytes plain = makeJpeg(64, 48);
    Bytes photo;
    photo.reserve(plain.size() + segments.size());
    photo.push_back(plain[0]);
    photo.push_back(plain[1]);
    for (const char byte : segments) photo.push_back(std::uint8_t(byte));
    photo.insert(photo.end(), plain.begin() + 2, plain.end());
    return photo;
}

struct FramingPath {
    const char *name;
    int encoding;
    int photoWidth, photoHeight;
};

const FramingPath kPaths[] = {
    {"lossless", PIXWORK_ENCODING_LOSSLESS, 0, 0},
    {"reencode", PIXWORK_ENCODING_REENCODE, 0, 0},
    {"resized", PIXWORK_ENCODING_LOSSLESS, 32, 24},
};

std::string framedFile(const Bytes &photo, const FramingPath &path, int metadata) {
    PixworkFrame frame{};
    frame.frameTemplate = PIXWORK_FRAME_BOTTOM;
    frame.photoWidth = path.photoWidth;
    frame.photoHeight = path.photoHeight;
    frame.canvasWidth = path.photoWidth ? path.photoWidth : 64;
    frame.canvasHeight = (path.photoHeight ? path.photoHeight : 48) + 16;
    frame.metadata = metadata;
    frame.encoding = path.encoding;
    const EngineAnswer answer = callRenderFramed(photo, frame);
    EXPECT_TRUE(answer.image) << answer.message;
    const Bytes bytes = answer.bytes();
    return std::string(bytes.begin(), bytes.end());
}

bool has(const std::string &file, const std::string &text) { return file.find(text) != std::string::npos; }

// ---- the cases ---------------------------------------------------------------

TEST(NoLocationLeavesThePositionInTheFile, PhotoshopBlocksKeepOnlyTheirCleanedIptc) {
    const std::string iim = std::string{0x1C, 0x02, 90, 0, 6} + "Berlin" + std::string{0x1C, 0x02, 120, 0, 7} + "Caption";
    const std::string block = std::string("Photoshop 3.0\0", 14) + photoshopResource(0x0404, iim) +
                              photoshopResource(0x0422, exifWithMakerNote("Maker", "", 0x0001, "x")) +
                              photoshopResource(0x0424, "<x exif:GPSLatitude=\"48,51.5N\"/>");
    const Bytes photo = photoWithSegments(segment(0xED, block));
    for (const FramingPath &path : kPaths) {
        SCOPED_TRACE(path.name);
        const std::string cleaned = framedFile(photo, path, PIXWORK_METADATA_NO_LOCATION);
        EXPECT_TRUE(has(cleaned, "Caption"));
        for (const char *where : {"Berlin", "GPSLatitude", "48,51.5N"}) EXPECT_FALSE(has(cleaned, where)) << where;
        EXPECT_TRUE(has(framedFile(photo, path, PIXWORK_METADATA_ALL), "48,51.5N")) << "all keeps the block whole";
    }
}

TEST(NoLocationLeavesThePositionInTheFile, XmpIsCleanedByNamespaceWhateverItsPrefixesAndSpelling) {
    const std::string packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:e=\"http://ns.adobe.com/exif/1.0/\""
        " xmlns:ps=\"http://ns.adobe.com/photoshop/1.0/\" xmlns:ic=\"http://iptc.org/std/Iptc4xmpCore/1.0/xmlns/\""
        " xmlns:d=\"http://www.dji.com/drone-dji/1.0/\" xmlns:xmpDM=\"http://ns.adobe.com/xmp/1.0/DynamicMedia/\""
        " xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\""
        " d:GPSLongtitude=\"2.2945\" d:Longitude=\"2.2946\" d:LRFTargetLat=\"48.8583\" d:LRFTargetLon=\"2.2947\""
        " d:FlightRollDegree=\"+1.5\" xmp:Rating=\"4\">"
        "<e:GPSLatitude>48,51.5N</e:GPSLatitude >"
        "<ps:City>Paris-city</ps:City><ic:Location>Champ-de-Mars</ic:Location>"
        "<xmpDM:shotLocation>Tower-base</xmpDM:shotLocation>"
        "<dc:coverage>Seventh-arrondissement</dc:coverage><dc:title>Keep-this-title</dc:title>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    const Bytes photo = photoWithSegments(xmpSegment(packet));
    for (const FramingPath &path : kPaths) {
        SCOPED_TRACE(path.name);
        const std::string cleaned = framedFile(photo, path, PIXWORK_METADATA_NO_LOCATION);
        for (const char *where : {"48,51.5N", "2.2945", "2.2946", "48.8583", "2.2947", "Paris-city", "Champ-de-Mars",
                                  "Tower-base", "Seventh-arrondissement"})
            EXPECT_FALSE(has(cleaned, where)) << where;
        for (const char *kept : {"Keep-this-title", "FlightRollDegree", "Rating"}) EXPECT_TRUE(has(cleaned, kept)) << kept;
        EXPECT_TRUE(has(framedFile(photo, path, PIXWORK_METADATA_ALL), "Paris-city"));
    }
}

TEST(NoLocationLeavesThePositionInTheFile, XmpThatIsNotXmlIsLeftOut) {
    const Bytes photo = photoWithSegments(xmpSegment("<x:xmpmeta><e:GPSLatitude>48,51.5N</x:xmpmeta"));
    for (const FramingPath &path : kPaths) {
        SCOPED_TRACE(path.name);
        EXPECT_FALSE(has(framedFile(photo, path, PIXWORK_METADATA_NO_LOCATION), "48,51.5N"));
        EXPECT_TRUE(has(framedFile(photo, path, PIXWORK_METADATA_ALL), "48,51.5N"));
    }
}

TEST(NoLocationLeavesThePositionInTheFile, MakerNotePlacesAreClearedInPlace) {
    const struct {
        const char *make;
        std::string signature;
        std::uint16_t placeTag;
    } cameras[] = {
        {"CASIO COMPUTER CO.,LTD.", std::string("QVC\0\0\0", 6), 0x3006},
        {"Panasonic", std::string("Panasonic\0\0\0", 12), 0x006D},
        {"PENTAX Corporation", std::string("AOC\0MM", 6), 0x0023},
        {"SAMSUNG", "", 0x0031},
    };
    for (const auto &camera : cameras) {
        SCOPED_TRACE(camera.make);
        const std::string exif = exifWithMakerNote(camera.make, camera.signature, camera.placeTag, "Hometown-Berlin");
        const Bytes photo = photoWithSegments(segment(0xE1, exif));
        for (const FramingPath &path : kPaths) {
            SCOPED_TRACE(path.name);
            const std::string cleaned = framedFile(photo, path, PIXWORK_METADATA_NO_LOCATION);
            EXPECT_FALSE(has(cleaned, "Hometown-Berlin"));
            // The maker note stays where it was, its other entry with it.
            const std::size_t note = exif.find(camera.signature.empty() ? std::string("\0\x02\0\x01", 4) : camera.signature);
            ASSERT_NE(note, std::string::npos);
            const std::size_t framedExif = cleaned.find(std::string("Exif\0\0", 6));
            ASSERT_NE(framedExif, std::string::npos);
            EXPECT_EQ(cleaned.substr(framedExif + note, camera.signature.size()), camera.signature);
            EXPECT_TRUE(has(cleaned, std::string("\0\x01\0\x03\0\0\0\x01\0\x07", 10))) << "the setting entry";
            EXPECT_FALSE(has(cleaned, kLatitudeBytes)) << "the GPS IFD's values";
            EXPECT_TRUE(has(framedFile(photo, path, PIXWORK_METADATA_ALL), "Hometown-Berlin"));
        }
    }
}

// A HEIF photo is converted to JPEG with its metadata and framed from that.
TEST(NoLocationLeavesThePositionInTheFile, HeifPhotosAreCleanedToo) {
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:e=\"http://ns.adobe.com/exif/1.0/\" e:GPSLatitude=\"48,51.5N\"/>"
        "</rdf:RDF></x:xmpmeta>";
    const std::string exif = exifWithMakerNote("CASIO COMPUTER CO.,LTD.", std::string("QVC\0\0\0", 6), 0x3006,
                                               "Hometown-Berlin");
    const Bytes heif = heifFromJpeg(photoWithSegments(segment(0xE1, exif) + xmpSegment(packet)));
    const EngineAnswer converted = callConvertHeif(heif);
    ASSERT_TRUE(converted.image);
    const Bytes photo = converted.bytes();
    const std::string withLocation(photo.begin(), photo.end());
    ASSERT_TRUE(has(withLocation, "48,51.5N") && has(withLocation, kLatitudeBytes)) << "the HEIF file says where";
    for (const FramingPath &path : kPaths) {
        SCOPED_TRACE(path.name);
        const std::string cleaned = framedFile(photo, path, PIXWORK_METADATA_NO_LOCATION);
        for (const std::string &where : {std::string("48,51.5N"), kLatitudeBytes, std::string("Hometown-Berlin")})
            EXPECT_FALSE(has(cleaned, where)) << where;
    }
}

TEST(XmpStillSaysThePhotoIsTurned, OrientationAndSizeAreTheFramedFilesWhereverStated) {
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\""
        " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" tiff:Orientation=\"6\" tiff:ImageWidth=\"4000\">"
        "<tiff:ImageLength>3000</tiff:ImageLength><exif:PixelXDimension>4000</exif:PixelXDimension>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const Bytes photo = photoWithSegments(xmpSegment(packet));
    for (const FramingPath &path : kPaths) {
        SCOPED_TRACE(path.name);
        const std::string framed = framedFile(photo, path, PIXWORK_METADATA_ALL);
        const std::string width = std::to_string(path.photoWidth ? path.photoWidth : 64);
        const std::string height = std::to_string((path.photoHeight ? path.photoHeight : 48) + 16);
        EXPECT_TRUE(has(framed, "tiff:Orientation=\"1\""));
        EXPECT_TRUE(has(framed, "tiff:ImageWidth=\"" + width + "\""));
        EXPECT_TRUE(has(framed, "<tiff:ImageLength>" + height + "</tiff:ImageLength>"));
        EXPECT_TRUE(has(framed, "<exif:PixelXDimension>" + width + "</exif:PixelXDimension>"));
        EXPECT_FALSE(has(framed, "4000"));
    }
}

TEST(AFileThatIsNotTheProgramsOwn, EveryFramedFileCarriesTheMark) {
    const Bytes plain = makeJpeg(64, 48);
    const Bytes withXmp = photoWithSegments(xmpSegment("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                                                       "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                                                       "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>"));
    for (const FramingPath &path : kPaths) {
        SCOPED_TRACE(path.name);
        for (const Bytes *photo : {&plain, &withXmp}) {
            for (const int metadata : {PIXWORK_METADATA_ALL, PIXWORK_METADATA_NO_LOCATION}) {
                const std::string framed = framedFile(*photo, path, metadata);
                EXPECT_TRUE(has(framed, "http://ns.lumora.app/frame/1.0/"));
                EXPECT_TRUE(has(framed, ":Framed=\"True\""));
            }
            const std::string bare = framedFile(*photo, path, PIXWORK_METADATA_NONE);
            EXPECT_TRUE(has(bare, segment(0xFE, "Framed by Lumora")));
            EXPECT_FALSE(has(bare, "http://ns.adobe.com/xap/1.0/"));
        }
    }
}

// A packet too large for its segment once marked is left out; the comment marks the file.
TEST(AFileThatIsNotTheProgramsOwn, AFileWhoseXmpIsTooLargeToKeepIsMarkedByItsComment) {
    const std::string padding(65400, ' ');
    const Bytes photo = photoWithSegments(xmpSegment(
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\"/></rdf:RDF></x:xmpmeta>" + padding));
    for (const FramingPath &path : kPaths) {
        SCOPED_TRACE(path.name);
        EXPECT_TRUE(has(framedFile(photo, path, PIXWORK_METADATA_ALL), segment(0xFE, "Framed by Lumora")));
    }
}

}  // namespace
