// What the camera details reader finds in blocks made here: maker notes a
// program moved or left in the camera's byte order, XMP dates in the forms
// writers use, and a thermal camera's record, sound and damaged.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <vips/vips8>

#include "camera_details.h"
#include "test_images.h"

using pixwork::cameraDetails;
using pixwork::PhotoMetadataBlocks;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the low width bytes of value at position at, with the most significant byte first when
// big is set: 0x0095 in two bytes is 00 95 if big and 95 00 if not. A block that ends too early
// grows with zeros, so fields can be written in any order and gaps read as zero. Keep width at
// four or less, since shifting a 32-bit value by 32 or more is undefined.
void put(Bytes &bytes, std::size_t at, int width, std::uint32_t value, bool big) {
    if (bytes.size() < at + std::size_t(width)) bytes.resize(at + std::size_t(width), 0);
    for (int i = 0; i < width; ++i) bytes[at + std::size_t(i)] = std::uint8_t(value >> (big ? 8 * (width - 1 - i) : 8 * i));
}

// Lays out one 12-byte IFD entry: tag, type, count, then a four-byte field that holds the value or
// the offset of the value. That field is written as a full 32-bit number, so a two-byte value in
// big order would land in its wrong half; the calls here pass longs, offsets or zero.
void putEntry(Bytes &bytes, std::size_t at, std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value, bool big) {
    put(bytes, at, 2, tag, big);
    put(bytes, at + 2, 2, type, big);
    put(bytes, at + 4, 4, count, big);
    put(bytes, at + 8, 4, value, big);
}

// Makes room for one byte more than the text. The closing zero comes from that growth and is not
// written, so over bytes that were already filled the old byte after the text would stay.
void putText(Bytes &bytes, std::size_t at, const std::string &text) {
    if (bytes.size() < at + text.size() + 1) bytes.resize(at + text.size() + 1, 0);
    std::copy(text.begin(), text.end(), bytes.begin() + std::ptrdiff_t(at));
}

// A Canon maker note that names its lens: one IFD, its values counted from
// the TIFF header as if the note lay at writtenAt, and Canon's footer that
// records that place.
Bytes canonMakerNote(const std::string &lens, std::uint32_t writtenAt, bool big) {
    Bytes note;
    // The text follows the two-byte entry count, the one 12-byte entry and the four-byte offset of
    // the next IFD, so it starts 18 bytes into the note.
    const std::uint32_t valueAt = 2 + 12 + 4;
    put(note, 0, 2, 1, big);
    if (lens.size() + 1 <= 4) {  // a value of four bytes or fewer lies in its entry
        // The entry goes in first with a zero value field, and the text then overwrites that field
        // at 2 + 8 = 10. In the other order putEntry would wipe the text. "n/a" takes this path:
        // three letters and a zero make four bytes.
        putEntry(note, 2, 0x0095, 2, std::uint32_t(lens.size() + 1), 0, big);
        putText(note, 10, lens);
    } else {
        // The stored offset counts from the TIFF header, not from the note: with writtenAt 100 the
        // entry says 118, while the text lies 18 bytes into the note.
        putEntry(note, 2, 0x0095, 2, std::uint32_t(lens.size() + 1), writtenAt + valueAt, big);
    }
    put(note, 14, 4, 0, big);
    if (lens.size() + 1 > 4) putText(note, valueAt, lens);
    // The footer starts at an even position. "EF50mm f/1.8 STM" takes 17 bytes with its zero, so
    // the note ends at 35, is padded to 36 and is 44 bytes long with its footer.
    const std::size_t footer = note.size() + (note.size() % 2);
    note.resize(footer, 0);
    // Each mark holds a zero byte, so it is copied by its length of four and not as a C string.
    // Both spell the byte order and then 42 in that order.
    const char *mark = big ? "MM\0*" : "II*\0";
    note.insert(note.end(), mark, mark + 4);
    put(note, footer + 4, 4, writtenAt, big);
    return note;
}

// A TIFF structure: IFD0 with the maker "Canon" and a pointer to an EXIF
// IFD that holds the maker note, which lies at noteAt.
Bytes canonExif(const Bytes &note, std::uint32_t noteAt, bool big) {
    Bytes tiff;
    const char *order = big ? "MM" : "II";
    tiff.insert(tiff.end(), order, order + 2);
    put(tiff, 2, 2, 42, big);
    // IFD0 starts at 8 and its two entries end at 38, where the maker's name takes six bytes; the
    // EXIF IFD starts at 44 and ends at 62. The offsets below are fixed to this layout, so noteAt
    // must be 62 or more or the note would overwrite the EXIF IFD.
    put(tiff, 4, 4, 8, big);
    put(tiff, 8, 2, 2, big);  // IFD0: Make, ExifIFD
    putEntry(tiff, 10, 0x010F, 2, 6, 38, big);
    putEntry(tiff, 22, 0x8769, 4, 1, 44, big);
    put(tiff, 34, 4, 0, big);
    putText(tiff, 38, "Canon");
    put(tiff, 44, 2, 1, big);  // EXIF IFD: the maker note
    // The count covers the note together with its footer, so the footer is the last eight bytes of
    // the value.
    putEntry(tiff, 46, 0x927C, 7, std::uint32_t(note.size()), noteAt, big);
    put(tiff, 58, 4, 0, big);
    if (tiff.size() < noteAt) tiff.resize(noteAt, 0);
    tiff.resize(noteAt + note.size(), 0);
    std::copy(note.begin(), note.end(), tiff.begin() + noteAt);
    return tiff;
}

// Turns a missing lens into an empty string, so a test can expect a name or no name with the same
// comparison.
std::string lensOf(const PhotoMetadataBlocks &blocks) {
    const auto details = cameraDetails(blocks);
    return details.contains("lens") ? details["lens"].get<std::string>() : std::string();
}

}  // namespace

TEST(MakerNotes, AreReadWhereAndInTheByteOrderTheCameraWroteThem) {
    struct Case {
        const char *name;
        bool tiffBig;
        bool noteBig;
        std::uint32_t writtenAt;  // where the note's offsets count from
        std::uint32_t lyingAt;    // where the note lies in the block
    };
    // Byte order and place vary separately. In the third case the entry says 318 while the text
    // lies at 118, and the footer's 300 against the real 100 tells the shift of 200. In the fourth
    // the entry says 82 and the text lies at 218, a shift the other way.
    const Case cases[] = {
        {"as the camera wrote it", false, false, 100, 100},
        {"in the camera's order inside a block a program rewrote in the other", true, false, 100, 100},
        {"moved by a program that kept its offsets", false, false, 300, 100},
        {"moved and in the other order", true, false, 64, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoMetadataBlocks blocks;
        blocks.exif = canonExif(canonMakerNote("EF50mm f/1.8 STM", c.writtenAt, c.noteBig), c.lyingAt, c.tiffBig);
        EXPECT_EQ(lensOf(blocks), "EF50mm f/1.8 STM");
    }
}

TEST(MakerNotes, AFooterThatPointsFarAwayIsNotFollowed) {
    PhotoMetadataBlocks blocks;
    // The note's entry then points at 0x7FFFFFF0 + 18 = 0x80000002, beyond the signed 32-bit range
    // as well as beyond the block. The test asks for no exception and leaves open which lens, if
    // any, is read.
    Bytes note = canonMakerNote("EF50mm f/1.8 STM", 0x7FFFFFF0, false);
    blocks.exif = canonExif(note, 100, true);
    EXPECT_NO_THROW(cameraDetails(blocks));
    // Cut short anywhere, the block is read without a fault.
    for (std::size_t length = 0; length < blocks.exif.size(); length += 7) {
        // The block is 144 bytes long, so the cuts run from an empty block to 140 bytes. The last
        // one keeps the footer's mark but loses the four bytes of the place it records.
        PhotoMetadataBlocks cut;
        cut.exif.assign(blocks.exif.begin(), blocks.exif.begin() + std::ptrdiff_t(length));
        EXPECT_NO_THROW(cameraDetails(cut));
    }
}

TEST(XmpDates, AreReadInTheFormsWritersUse) {
    struct Case {
        const char *packetProperty;
        const char *dateTime;  // "" when no date is read
        const char *subSeconds;
        const char *offset;
    };
    // Dates come out in EXIF's form with colons. Missing seconds become 00, Z becomes +00:00, and
    // the digits of a fraction are kept as text, neither shortened nor rounded. A date without a
    // zone gives no offset instead of an assumed one.
    const Case cases[] = {
        {"exif:DateTimeOriginal=\"2010-12-12T12:41:35.00+01:00\"", "2010:12:12 12:41:35", "00", "+01:00"},
        {"exif:DateTimeOriginal=\"2011-06-14T15:47+02:00\"", "2011:06:14 15:47:00", "", "+02:00"},
        {"exif:DateTimeOriginal=\"2020-10-27T13:23:33Z\"", "2020:10:27 13:23:33", "", "+00:00"},
        {"photoshop:DateCreated=\"2020-10-27T13:23:34.6335408\"", "2020:10:27 13:23:34", "6335408", ""},
        {"xmp:CreateDate=\"2019-01-02T03:04:05-07:30\"", "2019:01:02 03:04:05", "", "-07:30"},
        // A day without a time, and what is no date at all.
        {"photoshop:DateCreated=\"2020-10-27\"", "", "", ""},
        {"exif:DateTimeOriginal=\"yesterday\"", "", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.packetProperty);
        PhotoMetadataBlocks blocks;
        // The first literal is made a std::string because two char pointers cannot be added. The
        // packet declares all three prefixes, so each row needs to bring just its own property.
        blocks.xmp = std::string("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">") +
                     "<rdf:Description xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" " +
                     "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" " + c.packetProperty + "/></rdf:RDF></x:xmpmeta>";
        const auto details = cameraDetails(blocks);
        // Rows without a date stop here; the ASSERT below would otherwise fail and end the test
        // before the rows that follow.
        if (std::string(c.dateTime).empty()) {
            EXPECT_FALSE(details.contains("shotAt"));
            continue;
        }
        ASSERT_TRUE(details.contains("shotAt"));
        EXPECT_EQ(details["shotAt"]["dateTime"], c.dateTime);
        // The default makes an absent field and an empty one equal, so a row's "" accepts either.
        EXPECT_EQ(details["shotAt"].value("subSeconds", ""), c.subSeconds);
        EXPECT_EQ(details["shotAt"].value("offset", ""), c.offset);
        EXPECT_EQ(details["shotAt"]["source"], "xmp");
    }
}

TEST(XmpLenses, AreReadAsElementsOrAttributesWhateverThePrefix) {
    // One packet has the lens as an attribute in the aux namespace, the other as an element in the
    // cipa.jp namespace. The prefixes a and e are arbitrary, so a search for a fixed prefix would
    // miss both.
    const char *packets[] = {
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
        "xmlns:a=\"http://ns.adobe.com/exif/1.0/aux/\" a:Lens=\"XF23mmF1.4 R\"/></rdf:RDF></x:xmpmeta>",
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description>"
        "<e:LensModel xmlns:e=\"http://cipa.jp/exif/1.0/\">XF23mmF1.4 R</e:LensModel></rdf:Description></rdf:RDF></x:xmpmeta>",
    };
    for (const char *packet : packets) {
        PhotoMetadataBlocks blocks;
        blocks.xmp = packet;
        EXPECT_EQ(lensOf(blocks), "XF23mmF1.4 R");
    }
}

namespace {

// A thermal camera's record: the 64-byte header (big-endian, version 100),
// a directory of one entry and the camera record (little-endian) with the
// shot's time as seconds since 1970 in UTC, milliseconds and minutes west.
Bytes thermalRecord(std::uint32_t utcSeconds, std::uint32_t milliseconds, std::int32_t minutesWest, bool recordBig = false) {
    Bytes fff(0x40, 0);
    // Four bytes are copied, so the zero that ends the literal becomes part of the signature.
    std::copy_n("FFF", 4, fff.begin());
    put(fff, 0x14, 4, 100, true);
    put(fff, 0x18, 4, 0x40, true);
    put(fff, 0x1C, 4, 1, true);
    // The record starts at 0x60, which leaves 32 bytes after the header for the single directory
    // entry at 0x40.
    const std::uint32_t recordAt = 0x60, recordLength = 0x400;
    put(fff, 0x40, 2, 0x20, true);
    put(fff, 0x40 + 0x0C, 4, recordAt, true);
    put(fff, 0x40 + 0x10, 4, recordLength, true);
    fff.resize(recordAt + recordLength, 0);
    // This 2 is written in the record's own byte order and does not depend on the shot, so it
    // shows how to read the rest: 02 00 in a little-endian record, 00 02 in a big-endian one.
    put(fff, recordAt, 2, 2, recordBig);
    put(fff, recordAt + 0x384, 4, utcSeconds, recordBig);
    put(fff, recordAt + 0x388, 4, milliseconds, recordBig);
    // A negative value, meaning east, is stored in two's complement: -330 becomes 0xFFFFFEB6.
    put(fff, recordAt + 0x38C, 4, std::uint32_t(minutesWest), recordBig);
    return fff;
}

}  // namespace

TEST(ThermalRecords, TheShotIsDatedInThePhotosOwnTimeAndZone) {
    struct Case {
        const char *name;
        std::int32_t minutesWest;
        bool recordBig;
        const char *dateTime;
        const char *offset;
    };
    // The seconds used below are 2021-05-16 19:27:36 in UTC. 420 minutes west gives 12:27:36 and
    // the offset -07:00; 330 minutes east gives 00:57:36 on the next day and +05:30. The sign of
    // the offset is thus the opposite of the stored minutes.
    const Case cases[] = {
        {"west of UTC", 420, false, "2021:05:16 12:27:36", "-07:00"},
        {"east of UTC", -330, false, "2021:05:17 00:57:36", "+05:30"},
        {"a big-endian record", 420, true, "2021:05:16 12:27:36", "-07:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoMetadataBlocks blocks;
        blocks.flir = thermalRecord(1621193256, 107, c.minutesWest, c.recordBig);
        const auto details = cameraDetails(blocks);
        ASSERT_TRUE(details.contains("shotAt"));
        EXPECT_EQ(details["shotAt"]["dateTime"], c.dateTime);
        EXPECT_EQ(details["shotAt"]["subSeconds"], "107");
        EXPECT_EQ(details["shotAt"]["offset"], c.offset);
        EXPECT_EQ(details["shotAt"]["source"], "flir");
    }
}

TEST(ThermalRecords, DamagedRecordsGiveNoDate) {
    struct Case {
        const char *name;
        std::size_t at;
        int width;
        std::uint32_t value;
        bool big;
    };
    // Each row spoils one field of a sound record. The offsets near 2^32 would wrap if a size were
    // added in 32 bits: 0xFFFFFF00 + 0x400 is 0x300. The short record states 0x100 bytes although
    // its time at 0x384 is still in the block, so the stated length has to count. The last row
    // gives 3600 - 420 * 60 = -21600 seconds in its zone.
    const Case cases[] = {
        {"a directory of four billion entries", 0x1C, 4, 0xFFFFFFFF, true},
        {"a directory past the end", 0x18, 4, 0xFFFFFFF0, true},
        {"a record past the end", 0x40 + 0x0C, 4, 0xFFFFFF00, true},
        {"a record too short for the time", 0x40 + 0x10, 4, 0x100, true},
        {"no time", 0x60 + 0x384, 4, 0, false},
        {"a zone beyond fourteen hours", 0x60 + 0x38C, 4, 20 * 60, false},
        {"a moment before 1970 in its zone", 0x60 + 0x384, 4, 3600, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        PhotoMetadataBlocks blocks;
        blocks.flir = thermalRecord(1621193256, 107, 420);
        put(blocks.flir, c.at, c.width, c.value, c.big);
        EXPECT_FALSE(cameraDetails(blocks).contains("shotAt"));
    }
    // Cut short anywhere.
    const Bytes whole = thermalRecord(1621193256, 107, 420);
    // The whole block is 1120 bytes and the time fields end at 1008. Cuts from 1014 on keep those
    // fields intact and must still give no date, because the record's stated length runs past the
    // block.
    for (std::size_t length = 0; length < whole.size(); length += 13) {
        PhotoMetadataBlocks cut;
        cut.flir.assign(whole.begin(), whole.begin() + std::ptrdiff_t(length));
        EXPECT_FALSE(cameraDetails(cut).contains("shotAt"));
    }
}

namespace {

// A small photo whose only metadata is an XMP packet naming a lens and a date, as JPEG or HEIF.
testing_support::Bytes photoWithXmp(bool heif) {
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\" xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
        "aux:Lens=\"XF35mmF2 R WR\" exif:DateTimeOriginal=\"2024-03-01T09:10:11+09:00\"/></rdf:RDF></x:xmpmeta>";
    testing_support::Bytes jpeg = testing_support::makeJpeg(64, 48);
    // libvips images can be shared, so metadata is set on a copy. The pixels are still read lazily
    // from jpeg, which therefore has to live until the save below.
    vips::VImage image = vips::VImage::new_from_buffer(jpeg.data(), jpeg.size(), "").copy();
    vips_image_set_blob_copy(image.get_image(), "xmp-data", packet.data(), packet.size());
    VipsBlob *blob = nullptr;
    if (heif)
        image.heifsave_buffer(vips::VImage::option()->set("Q", 50)->set("buffer", &blob));
    else
        image.jpegsave_buffer(vips::VImage::option()->set("Q", 90)->set("buffer", &blob));
    // The bytes are copied out before the blob is released, since the blob owns the memory they
    // are read from.
    testing_support::Bytes bytes(static_cast<const std::uint8_t *>(VIPS_AREA(blob)->data),
                                 static_cast<const std::uint8_t *>(VIPS_AREA(blob)->data) + VIPS_AREA(blob)->length);
    vips_area_unref(VIPS_AREA(blob));  // matches the blob the save made
    return bytes;
}

}  // namespace

TEST(PhotoFiles, JpegAndHeifPhotosAreReadAlike) {
    for (bool heif : {false, true}) {
        SCOPED_TRACE(heif ? "HEIF" : "JPEG");
        const testing_support::Bytes photo = photoWithXmp(heif);
        const auto details = cameraDetails(pixwork::metadataBlocksOf(photo.data(), photo.size()));
        EXPECT_EQ(details.value("lens", ""), "XF35mmF2 R WR");
        ASSERT_TRUE(details.contains("shotAt"));
        EXPECT_EQ(details["shotAt"]["dateTime"], "2024:03:01 09:10:11");
        EXPECT_EQ(details["shotAt"]["offset"], "+09:00");
    }
    // Anything else says nothing.
    const testing_support::Bytes png = testing_support::makePng(8, 8, false);
    EXPECT_TRUE(cameraDetails(pixwork::metadataBlocksOf(png.data(), png.size())).empty());
}

TEST(XmpLenses, ANameIsCutAtItsPaddingAndToAFrameableLength) {
    const std::string padded = "XF23mmF1.4 R\ngarbage";
    const std::string endless(5000, 'L');
    // The first name must end at its line break. The second has no end mark and is cut from 5000
    // characters to 120.
    for (const std::string &name : {padded, endless}) {
        PhotoMetadataBlocks blocks;
        blocks.xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                     "<rdf:Description><aux:Lens xmlns:aux=\"http://ns.adobe.com/exif/1.0/aux/\">" +
                     name + "</aux:Lens></rdf:Description></rdf:RDF></x:xmpmeta>";
        const std::string lens = lensOf(blocks);
        EXPECT_LE(lens.size(), 120u);
        EXPECT_EQ(lens, name == padded ? "XF23mmF1.4 R" : std::string(120, 'L'));
    }
}

TEST(ExifDates, AClockNeverSetIsNoDateAndXmpsIsTaken) {
    // An EXIF block whose DateTimeOriginal is all zeros, with a real date in XMP.
    Bytes tiff;
    // 0x4949 is "II", which reads the same in either byte order.
    put(tiff, 0, 2, 0x4949, false);
    put(tiff, 2, 2, 42, false);
    put(tiff, 4, 4, 8, false);
    put(tiff, 8, 2, 1, false);
    // IFD0 with its one entry ends at 26, where the EXIF IFD starts; that one ends at 44, where
    // the date text lies. Its count of 20 is 19 characters and the closing zero.
    putEntry(tiff, 10, 0x8769, 4, 1, 26, false);
    put(tiff, 22, 4, 0, false);
    put(tiff, 26, 2, 1, false);
    putEntry(tiff, 28, 0x9003, 2, 20, 44, false);
    put(tiff, 40, 4, 0, false);
    putText(tiff, 44, "0000:00:00 00:00:00");
    PhotoMetadataBlocks blocks;
    blocks.exif = tiff;
    // The EXIF block is tried alone first, which shows that the zeros themselves are refused and
    // not merely outranked by the XMP date.
    EXPECT_FALSE(cameraDetails(blocks).contains("shotAt"));
    blocks.xmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                 "<rdf:Description xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:CreateDate=\"2019-01-02T03:04:05\"/>"
                 "</rdf:RDF></x:xmpmeta>";
    const auto details = cameraDetails(blocks);
    ASSERT_TRUE(details.contains("shotAt"));
    EXPECT_EQ(details["shotAt"]["dateTime"], "2019:01:02 03:04:05");
}

TEST(MakerNotes, PlaceholdersAndAmbiguousIdsAreNoLensName) {
    // Canon's own lens text stands for any maker note's: each of these is
    // what cameras and lens tables write where they know no lens.
    const char *placeholders[] = {"K or M Lens", "M-42 or No Lens", "----", "0mm F0", "n/a", "Unknown 5-16mm", "(18249)",
                                  "Sigma 70-200mm F2.8 | Tamron AF 18-200mm F3.5-6.3"};
    for (const char *text : placeholders) {
        SCOPED_TRACE(text);
        PhotoMetadataBlocks blocks;
        // The note lies where it was written and in one byte order, so an empty answer comes from
        // the text and not from a note that could not be found.
        blocks.exif = canonExif(canonMakerNote(text, 100, false), 100, false);
        EXPECT_EQ(lensOf(blocks), "");
    }
    // The counterpart: a bar does not by itself make a name ambiguous. Here it is part of one
    // lens's name, while the bar in the list above separates two different lenses.
    PhotoMetadataBlocks named;
    named.exif = canonExif(canonMakerNote("Sigma 35mm F1.4 DG HSM | A", 100, false), 100, false);
    EXPECT_EQ(lensOf(named), "Sigma 35mm F1.4 DG HSM | A");
}
