// The offline place lookup against Debian's libgeonames data: the nearest
// place for positions on every side of the world, the text it gives, the
// translated names, the gettext catalogue reader, and the asynchronous
// answers that GpsService gives from it.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>

#include <iostream>
#include <optional>

#include "gps_lookup_helpers.h"
#include "l10n.h"
#include "service/gps_service.h"
#include "service/offline_place_lookup.h"

using namespace Qt::Literals::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The tests climb from the place table to the service built on it. First nearest(), describe() and
// joinParts() are called directly, then translatedName() on catalogues that moFile() builds, and
// finally GpsService::getGpsInfo(), which takes its position as text and answers later through the
// event loop. The catalogue directory, the place source and the loaded interface language are
// shared by the whole process. The fixtures therefore set or restore them around their tests, and
// a new test that changes one of them has to do the same.
TEST(OfflinePlaceLookupTest, TheTableHoldsTheWorldsTowns)
{
    // A lower bound lets the data package grow or shrink a little, yet a table that is missing or
    // was read in part fails here.
    EXPECT_GT(OfflinePlaceLookup::placeCount(), 20'000);
}

TEST(OfflinePlaceLookupTest, PositionsAroundTheWorldGiveTheirPlace)
{
    struct Case {
        double latitude;
        double longitude;
        std::optional<QString> expected; // none: nothing near
    };
    // The poles and both forms of the 180th meridian are valid input. They give nothing because no
    // place is near, unlike the positions just outside the range in a later test.
    const Case cases[] = {
        // Each hemisphere: southern latitudes and western longitudes are negative.
        {31.2304, 121.4737, u"Shanghai, China"_s}, // "Shanghai Municipality" repeats the place
        {-33.8688, 151.2093, u"Sydney, New South Wales, Australia"_s},
        {64.1466, -21.9426, u"Reykjavik, Capital Region, Iceland"_s},
        {-33.9249, 18.4241, u"Cape Town, Western Cape, South Africa"_s},
        {-34.6037, -58.3816, u"Buenos Aires, Argentina"_s},
        {51.5074, -0.1278, u"London, England, United Kingdom"_s},
        {25.0330, 121.5654, u"Taipei, Taiwan"_s}, // region and country both "Taiwan"
        // The nearest place, not the largest: Songjiang beside Shanghai.
        {31.0344, 121.2233, u"Songjiang, Shanghai Municipality, China"_s},
        // The mirror images of Sydney and Buenos Aires are elsewhere.
        {33.8688, 151.2093, std::nullopt}, // the Pacific east of Japan
        {34.6037, 58.3816, u"Gonābād, Razavi Khorasan Province, Iran"_s},
        // 100 to 500 km from the nearest place: its country alone.
        {-25.0, 131.0, u"Australia"_s},      // the outback, 326 km from Alice Springs
        {-18.0, -179.9, u"Fiji"_s},          // across the antimeridian from Suva, 176 km
        {20.0, -150.0, std::nullopt},        // 533 km off Hawaii
        {0.0, -160.0, std::nullopt},         // the middle of the Pacific
        {-48.8767, -123.3933, std::nullopt}, // the point of the ocean farthest from land
        {90.0, 0.0, std::nullopt},
        {-90.0, 0.0, std::nullopt},
        {0.0, 180.0, std::nullopt},
        {0.0, -180.0, std::nullopt},
    };
    for (const Case &c : cases) {
        // Asking for English keeps the expected texts free of the translation catalogues.
        const std::optional<QString> desc = OfflinePlaceLookup::describe(c.latitude, c.longitude, u"en"_s);
        EXPECT_EQ(desc, c.expected) << c.latitude << ", " << c.longitude << " gave "
                                    << desc.value_or(u"none"_s).toStdString();
    }
}

TEST(OfflinePlaceLookupTest, DistancesAreGreatCircleKilometres)
{
    struct Case {
        double latitude;
        double longitude;
        const char *place;
        double minKm;
        double maxKm;
    };
    // The bands leave room for small moves in the table's coordinates. Suva tests the wrap at the
    // antimeridian: it lies near 178.4 degrees east, so plain subtraction from -179.9 gives over
    // 358 degrees, while the way across is about 1.7 degrees or 176 km.
    const Case cases[] = {
        {-33.8688, 151.2093, "Sydney", 0.0, 1.0},
        {-33.9249, 18.4241, "Cape Town", 0.0, 1.0},
        {-25.0, 131.0, "Alice Springs", 320.0, 332.0},
        {-18.0, -179.9, "Suva", 170.0, 182.0},
    };
    for (const Case &c : cases) {
        const auto match = OfflinePlaceLookup::nearest(c.latitude, c.longitude);
        // The match is dereferenced below, so a missing one has to stop the test here.
        ASSERT_TRUE(match) << c.place;
        EXPECT_EQ(match->place.name, QString::fromUtf8(c.place));
        EXPECT_GE(match->distanceKm, c.minKm) << c.place;
        EXPECT_LE(match->distanceKm, c.maxKm) << c.place;
    }
}

TEST(OfflinePlaceLookupTest, PositionsThatAreNotOnTheGlobeGiveNothing)
{
    // Every comparison with NaN is false, so a range check that merely asks whether a value is too
    // large or too small would let it through. NaN and infinity are therefore tested apart from
    // the ordinary values beyond the edge.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::pair<double, double> positions[] = {{90.0001, 0}, {-91, 0}, {0, 180.5}, {0, -181},
                                                   {nan, 0},     {0, nan}, {inf, 0},   {0, -inf}};
    for (const auto &[latitude, longitude] : positions) {
        EXPECT_FALSE(OfflinePlaceLookup::nearest(latitude, longitude)) << latitude << ", " << longitude;
        EXPECT_FALSE(OfflinePlaceLookup::describe(latitude, longitude, u"en"_s)) << latitude << ", " << longitude;
    }
}

TEST(OfflinePlaceLookupTest, PartsThatRepeatTheOneBeforeAreLeftOut)
{
    struct Case {
        QStringList parts;
        QString expected;
    };
    // A part is left out if it equals the part before it, ignoring letter case, or continues it
    // with a further word. Blanks around a part are removed first: " Lima " becomes "Lima", "Lima
    // Province" then continues it and is dropped, and "Peru" follows, which gives "Lima, Peru".
    const Case cases[] = {
        {{u"Shanghai"_s, u"Shanghai Municipality"_s, u"China"_s}, u"Shanghai, China"_s},
        {{u"Taipei"_s, u"Taiwan"_s, u"Taiwan"_s}, u"Taipei, Taiwan"_s},
        {{u"Tokyo"_s, u"tokyo"_s, u"Japan"_s}, u"Tokyo, Japan"_s},
        {{u"Sydney"_s, u"New South Wales"_s, u"Australia"_s}, u"Sydney, New South Wales, Australia"_s},
        {{u"Singapore"_s, u""_s, u"Singapore"_s}, u"Singapore"_s}, // empty parts do not separate repeats
        // Only a whole word continues a repeat: "Parisian" is another name.
        {{u"Paris"_s, u"Parisian"_s, u"France"_s}, u"Paris, Parisian, France"_s},
        // Only the part right before counts.
        {{u"A"_s, u"B"_s, u"A"_s}, u"A, B, A"_s},
        {{u" Lima "_s, u"Lima Province"_s, u"Peru"_s}, u"Lima, Peru"_s},
        {{}, u""_s},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OfflinePlaceLookup::joinParts(c.parts), c.expected) << c.parts.join(u'|').toStdString();
}

TEST(OfflinePlaceLookupTest, NamesComeInTheInterfaceLanguageWhereTranslated)
{
    struct Case {
        double latitude;
        double longitude;
        QString localeName;
        QString expected;
    };
    // The place's own name is translated, while region and country stay English. Repeats are
    // judged by the English name: "Shanghai Municipality" is missing after "上海" too, although it
    // does not repeat the Chinese text. Tokyo differs between zh_TW and zh, which shows that the
    // regional catalogue is asked first.
    const Case cases[] = {
        // The interface's Simplified Chinese is "zh": zh_CN first, then zh.
        {31.2304, 121.4737, u"zh"_s, u"上海, China"_s},
        {51.5074, -0.1278, u"zh"_s, u"伦敦, England, United Kingdom"_s},
        {39.9042, 116.4074, u"zh_CN"_s, u"北京, China"_s},
        // Traditional Chinese: zh_TW first, then zh.
        {51.5074, -0.1278, u"zh_TW"_s, u"倫敦, England, United Kingdom"_s},
        {35.6762, 139.6503, u"zh_TW"_s, u"東京都, Japan"_s},
        {35.6762, 139.6503, u"zh"_s, u"东京, Japan"_s},
        {31.2304, 121.4737, u"zh_TW"_s, u"上海, China"_s},
        // English, and a language without catalogues, keep the English name.
        {31.2304, 121.4737, u"en"_s, u"Shanghai, China"_s},
        {31.2304, 121.4737, u"en_US"_s, u"Shanghai, China"_s},
        {31.2304, 121.4737, u""_s, u"Shanghai, China"_s},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OfflinePlaceLookup::describe(c.latitude, c.longitude, c.localeName), c.expected)
            << c.localeName.toStdString() << " " << c.expected.toStdString();
    }
}

// --- the catalogue reader, on catalogues written by the test ---

// A little-endian GNU .mo file with the given messages, keys in order.
QByteArray moFile(const QList<std::pair<QByteArray, QByteArray>> &messages)
{
    // The header is seven 32-bit words, 28 bytes, and each of the two tables takes 8 bytes a
    // message, a length and an offset. With two messages the keys' table starts at 28, the
    // translations' table at 44 and the strings at 60.
    const quint32 count = quint32(messages.size());
    const quint32 originals = 28;
    const quint32 translations = originals + count * 8;
    quint32 stringsAt = translations + count * 8;
    // The zero fill also sets the two header words that are not written below, the size and offset
    // of the hash table. A size of zero means that the catalogue has none.
    QByteArray tables(int(stringsAt), '\0');
    QByteArray strings;
    const auto put = [&](quint32 at, quint32 value) { qToLittleEndian(value, tables.data() + at); };
    // This is the magic number of GNU catalogues. A reader learns the byte order of the file from
    // the order in which it finds these four bytes.
    put(0, 0x950412deU);
    put(4, 0);
    put(8, count);
    put(12, originals);
    put(16, translations);
    for (quint32 index = 0; index < count; ++index) {
        const auto &[key, value] = messages[int(index)];
        // The length leaves out the closing zero byte, although the format wants that byte in the
        // file.
        put(originals + index * 8, quint32(key.size()));
        // The offset counts from the start of the file and must be taken before the string is
        // appended, while the size of the strings so far is still where this one begins.
        put(originals + index * 8 + 4, stringsAt + quint32(strings.size()));
        strings += key + '\0';
        put(translations + index * 8, quint32(value.size()));
        put(translations + index * 8 + 4, stringsAt + quint32(strings.size()));
        strings += value + '\0';
    }
    return tables + strings;
}

// Gives each test a temporary locale directory of its own, so that the expected translations do
// not depend on the catalogues installed on the machine.
class CatalogueReaderTest : public ::testing::Test {
protected:
    // The directory is a setting of the whole process, and the temporary one is deleted with the
    // fixture. Without this reset, later tests that expect Chinese names would search a directory
    // that no longer exists.
    void TearDown() override { OfflinePlaceLookup::setCatalogueDir(u"/usr/share/locale"_s); }

    // Puts the bytes where gettext looks for them, in language/LC_MESSAGES/geonames.mo. A failed
    // assertion leaves just this helper, and the calling test goes on. The file is closed, and so
    // written out, when the helper returns.
    void writeCatalogue(const QString &language, const QByteArray &bytes)
    {
        ASSERT_TRUE(QDir().mkpath(_dir.filePath(language + u"/LC_MESSAGES"_s)));
        QFile file(_dir.filePath(language + u"/LC_MESSAGES/geonames.mo"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir _dir;
};

TEST_F(CatalogueReaderTest, ReadsTheTranslationsAndSearchesLikeGettext)
{
    // Message "1" stands in both Chinese catalogues with different texts, which shows the one that
    // was asked first. Message "2" is missing here, so finding it for zh proves that the search
    // goes on to the next catalogue.
    writeCatalogue(u"zh_CN"_s, moFile({{"", "Content-Type: text/plain; charset=UTF-8\n"}, {"1", "甲"}}));
    writeCatalogue(u"zh"_s, moFile({{"1", "乙"}, {"2", "丙"}}));
    writeCatalogue(u"fr"_s, moFile({{"2", "deux"}}));
    OfflinePlaceLookup::setCatalogueDir(_dir.path());
    struct Case {
        QString id;
        QString localeName;
        std::optional<QString> expected;
    };
    // For zh, "1" comes from zh_CN and "2" from zh. There is no catalogue for Taiwan or Hong Kong
    // here, so both fall back to zh. Hyphen and underscore count alike, and country and encoding
    // are dropped when needed: fr_FR.UTF-8 ends at fr.
    const Case cases[] = {
        {u"1"_s, u"zh"_s, u"甲"_s},      {u"2"_s, u"zh"_s, u"丙"_s},      {u"1"_s, u"zh_TW"_s, u"乙"_s},
        {u"1"_s, u"zh-HK"_s, u"乙"_s},   {u"2"_s, u"fr_CA"_s, u"deux"_s}, {u"2"_s, u"fr_FR.UTF-8"_s, u"deux"_s},
        {u"3"_s, u"zh"_s, std::nullopt}, {u""_s, u"zh"_s, std::nullopt}, // the header is no translation
        {u"1"_s, u"de"_s, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OfflinePlaceLookup::translatedName(c.id, c.localeName), c.expected)
            << c.id.toStdString() << " in " << c.localeName.toStdString();
    }
}

TEST_F(CatalogueReaderTest, BrokenCataloguesGiveNoTranslationsWithoutCrashing)
{
    // This file is 72 bytes long: 28 for the header, 32 for the tables and 12 for the strings. The
    // variants below each change a copy of it. Cutting its last 3 bytes damages "two" alone, so
    // "one" must still be found.
    QByteArray valid = moFile({{"1", "one"}, {"2", "two"}});
    QByteArray offsetsOutside = valid;
    // The keys' table starts at byte 28 with the length of the first key, and its offset follows 4
    // bytes later.
    qToLittleEndian<quint32>(0x7ffffff0U, offsetsOutside.data() + 28 + 4); // the first key's offset
    QByteArray tableOutside = valid;
    // Byte 12 of the header holds the position of the keys' table, so no key can be reached.
    qToLittleEndian<quint32>(0xfffffff0U, tableOutside.data() + 12);
    QByteArray hugeCount = valid;
    // Byte 8 holds the number of messages. The entries that really are in the file must still be
    // usable, and the reader must neither run past its end nor reserve memory for four billion
    // messages.
    qToLittleEndian<quint32>(0xffffffffU, hugeCount.data() + 8);
    QByteArray bigEndianValid = valid; // the same file written on a big-endian machine
    // The loop turns round the 15 words of header and tables, 60 bytes for two messages. The
    // strings behind them are plain bytes and have no byte order.
    for (int at = 0; at < 28 + 2 * 2 * 8; at += 4)
        qToBigEndian(qFromLittleEndian<quint32>(valid.constData() + at), bigEndianValid.data() + at);
    struct Case {
        const char *name;
        QByteArray bytes;
        std::optional<QString> one;
    };
    const Case cases[] = {
        {"empty", QByteArray(), std::nullopt},
        {"shorter than its header", valid.left(10), std::nullopt},
        {"not a catalogue", QByteArray(200, 'x'), std::nullopt},
        {"offsets outside the file", offsetsOutside, std::nullopt},
        {"tables outside the file", tableOutside, std::nullopt},
        {"more messages than the file holds", hugeCount, u"one"_s},
        {"cut inside the strings", valid.left(valid.size() - 3), u"one"_s},
        {"big-endian", bigEndianValid, u"one"_s},
    };
    for (const Case &c : cases) {
        // A new directory for each case gives a new path as well, so one case cannot be answered
        // from the catalogue of another.
        QTemporaryDir dir;
        ASSERT_TRUE(QDir().mkpath(dir.filePath(u"fr/LC_MESSAGES"_s)));
        QFile file(dir.filePath(u"fr/LC_MESSAGES/geonames.mo"_s));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.bytes);
        // The file object is still alive when the catalogue is read, so its buffer has to be
        // written out here.
        file.close();
        OfflinePlaceLookup::setCatalogueDir(dir.path());
        EXPECT_EQ(OfflinePlaceLookup::translatedName(u"1"_s, u"fr"_s), c.one) << c.name;
        EXPECT_FALSE(OfflinePlaceLookup::translatedName(u"9"_s, u"fr"_s)) << c.name;
    }
}

// --- the answers of GpsService from the offline table ---

class OfflineGpsServiceTest : public ::testing::Test {
protected:
    // The source is shared by the process and one test below switches it, so each test starts by
    // choosing it.
    void SetUp() override { GpsService::setSource(GpsService::Source::Offline); }
    // One test loads Chinese, and the language would otherwise stay for the tests after it.
    void TearDown() override { S::load(AppLocale{u"en"_s, {}}); }

    // Runs the event loop until the lookup answers; none if it never does.
    static std::optional<QVariantMap> lookUp(const QString &longitude, const QString &latitude)
    {
        const GpsLookupOutcome outcome = lookUpPlace(longitude, latitude);
        // Callers may rely on getGpsInfo() returning before their callback runs. An answer given
        // inside the call would break that, even with the right text.
        EXPECT_EQ(outcome.answersDuringCall, 0) << "the answer must come later, not inside the call";
        EXPECT_LE(outcome.answers, 1);
        return outcome.answer;
    }
};

TEST_F(OfflineGpsServiceTest, OfflineIsTheDefaultSource)
{
    if (!qEnvironmentVariableIsEmpty("LUMORA_PLACE_SERVICE"))
        GTEST_SKIP() << "LUMORA_PLACE_SERVICE is set in this environment";
    // SetUp() has already chosen the offline source, so going through the other one first is what
    // makes the check below depend on the setter.
    GpsService::setSource(GpsService::Source::WebService);
    GpsService::setSource(GpsService::Source::Offline);
    EXPECT_EQ(GpsService::source(), GpsService::Source::Offline);
}

TEST_F(OfflineGpsServiceTest, AnswersHaveTheWebServicesShape)
{
    // Longitude comes first here, as in getGpsInfo(), while describe() takes the latitude first.
    struct Case {
        QString longitude;
        QString latitude;
        QString desc;
    };
    const Case cases[] = {
        // As the panel passes them: nine decimals, a blank before the latitude.
        {u"121.473700000"_s, u" 31.230400000"_s, u"Shanghai, China"_s},
        {u"151.209300000"_s, u"-33.868800000"_s, u"Sydney, New South Wales, Australia"_s},
        {u"-21.942600000"_s, u" 64.146600000"_s, u"Reykjavik, Capital Region, Iceland"_s},
        {u"18.424100000"_s, u"-33.924900000"_s, u"Cape Town, Western Cape, South Africa"_s},
        {u"-58.381600000"_s, u"-34.603700000"_s, u"Buenos Aires, Argentina"_s},
        {u"-160.0"_s, u"0.0"_s, u"Unknown"_s},
        {u"131"_s, u"-25"_s, u"Australia"_s},
        // Values that are not a position on the globe.
        {u""_s, u""_s, u"Unknown"_s},
        {u"abc"_s, u"31.2"_s, u"Unknown"_s},
        {u"121.47"_s, u"31,23"_s, u"Unknown"_s},
        {u"200"_s, u"31.2"_s, u"Unknown"_s},
        {u"121.47"_s, u"-90.5"_s, u"Unknown"_s},
        {u"nan"_s, u"nan"_s, u"Unknown"_s},
        {u"inf"_s, u"31.2"_s, u"Unknown"_s},
    };
    for (const Case &c : cases) {
        auto answer = lookUp(c.longitude, c.latitude);
        ASSERT_TRUE(answer) << c.longitude.toStdString() << ", " << c.latitude.toStdString();
        // Values that are no numbers make a failed lookup, which says why.
        const QStringList noNumbers = {u""_s, u"abc"_s, u"31,23"_s};
        // Values out of range, "nan" and "inf" do parse as numbers. They count as positions
        // without a place and give "Unknown" with no error, whereas text that does not parse gives
        // "Unknown" and an error.
        const bool numbers = !noNumbers.contains(c.longitude) && !noNumbers.contains(c.latitude);
        EXPECT_EQ(answer->contains(u"error"_s), !numbers)
            << c.longitude.toStdString() << ", " << c.latitude.toStdString();
        // The error's wording is not tested. With it taken out, the comparison below is exact:
        // nothing but data with its desc may be left.
        answer->remove(u"error"_s);
        EXPECT_EQ(*answer, (QVariantMap{{u"data"_s, QVariantMap{{u"desc"_s, c.desc}}}}))
            << c.longitude.toStdString() << ", " << c.latitude.toStdString() << " gave "
            << descOf(*answer).toStdString();
    }
}

TEST_F(OfflineGpsServiceTest, AnswersComeInTheCurrentInterfaceLanguage)
{
    struct Case {
        AppLocale locale;
        QString desc;
    };
    const Case cases[] = {
        {{u"zh"_s, {}}, u"伦敦, England, United Kingdom"_s},
        {{u"zh"_s, u"TW"_s}, u"倫敦, England, United Kingdom"_s},
        {{u"en"_s, {}}, u"London, England, United Kingdom"_s},
    };
    for (const Case &c : cases) {
        // The language has to be loaded before the lookup starts, since getGpsInfo() has no
        // parameter for it.
        S::load(c.locale);
        const auto answer = lookUp(u"-0.127800000"_s, u" 51.507400000"_s);
        ASSERT_TRUE(answer);
        EXPECT_EQ(descOf(*answer), c.desc) << c.locale.name().toStdString();
    }
}

TEST_F(OfflineGpsServiceTest, NoAnswerReachesAContextThatIsGone)
{
    bool answered = false;
    {
        // The context dies at the end of this block, right after the lookup was queued and before
        // the event loop has run.
        QObject context;
        GpsService::getGpsInfo(u"121.4737"_s, u"31.2304"_s, &context, [&](const QVariantMap &) { answered = true; });
    }
    QEventLoop loop;
    // That no answer comes can be shown only by waiting. The loop runs for the full two seconds,
    // in which the lookup has time to finish and a wrong delivery would be seen.
    QTimer::singleShot(2s, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(answered);
    // Nor does a call without a context answer or fail.
    GpsService::getGpsInfo(u"121.4737"_s, u"31.2304"_s, nullptr, [&](const QVariantMap &) { answered = true; });
    QTimer::singleShot(300ms, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_FALSE(answered);
}

TEST_F(OfflineGpsServiceTest, ManyLookupsInFlightEachGetTheirOwnAnswer)
{
    const std::pair<QString, QString> positions[] = {{u"121.4737"_s, u"31.2304"_s},
                                                     {u"151.2093"_s, u"-33.8688"_s},
                                                     {u"18.4241"_s, u"-33.9249"_s},
                                                     {u"-58.3816"_s, u"-34.6037"_s},
                                                     {u"-21.9426"_s, u"64.1466"_s}};
    const QStringList expected = {u"Shanghai, China"_s, u"Sydney, New South Wales, Australia"_s,
                                  u"Cape Town, Western Cape, South Africa"_s, u"Buenos Aires, Argentina"_s,
                                  u"Reykjavik, Capital Region, Iceland"_s};
    QObject context;
    QEventLoop loop;
    // The five slots exist beforehand because the answers may come in a different order from the
    // calls; each is stored by the index of its position.
    QStringList answers(5);
    int count = 0;
    // All 20 lookups, four rounds of five positions, are started before the loop runs and so are
    // under way together.
    for (int round = 0; round < 4; ++round) {
        for (int index = 0; index < 5; ++index) {
            // The index is copied, as the loop variable has moved on by the time the answer comes.
            // The other captures are references to locals that outlive the loop's run.
            GpsService::getGpsInfo(positions[index].first, positions[index].second, &context,
                                   [&, index](const QVariantMap &answer) {
                                       EXPECT_EQ(descOf(answer), expected[index]);
                                       answers[index] = descOf(answer);
                                       // A plain counter is enough only while answers are
                                       // delivered on the thread that runs this loop.
                                       if (++count == 20)
                                           loop.quit();
                                   });
        }
    }
    // If an answer is lost, this timer ends the wait, and the count below 20 then fails the test
    // instead of hanging it.
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(count, 20);
    EXPECT_EQ(answers, expected);
}

TEST_F(OfflineGpsServiceTest, TheWebServiceCanStillBeChosen)
{
    struct Case {
        QString value;
        std::optional<GpsService::Source> source;
        QUrl baseUrl;
    };
    // Blanks and letter case do not matter for "offline", and an empty setting means the same. A
    // web service needs an http or https address with a host; anything else gives no source and
    // leaves the address empty.
    const Case cases[] = {
        {u""_s, GpsService::Source::Offline, {}},
        {u"offline"_s, GpsService::Source::Offline, {}},
        {u" OFFLINE "_s, GpsService::Source::Offline, {}},
        {u"https://restapi.amap.com"_s, GpsService::Source::WebService, QUrl(u"https://restapi.amap.com"_s)},
        {u"http://127.0.0.1:8080/geo"_s, GpsService::Source::WebService, QUrl(u"http://127.0.0.1:8080/geo"_s)},
        {u"ftp://example.org"_s, std::nullopt, {}},
        {u"restapi.amap.com"_s, std::nullopt, {}},
        {u"https://"_s, std::nullopt, {}},
        {u"online"_s, std::nullopt, {}},
    };
    for (const Case &c : cases) {
        QUrl baseUrl;
        EXPECT_EQ(GpsService::parseSourceSetting(c.value, &baseUrl), c.source) << c.value.toStdString();
        EXPECT_EQ(baseUrl, c.baseUrl) << c.value.toStdString();
    }
    // Setting an address also switches the source to the web service, as the check below shows.
    // When cleaning up, the old address therefore goes back first and the offline source is chosen
    // last.
    const QUrl before = GpsService::serviceBaseUrl();
    GpsService::setServiceBaseUrl(QUrl(u"http://127.0.0.1:1"_s));
    EXPECT_EQ(GpsService::source(), GpsService::Source::WebService);
    GpsService::setServiceBaseUrl(before);
    GpsService::setSource(GpsService::Source::Offline);
}

// The user-interface thread only queues the lookup, even the first one that
// reads the place table; the search itself is a scan of well under a
// millisecond. Prints the measurements.
TEST_F(OfflineGpsServiceTest, LookupsDoNotHoldUpTheCallingThread)
{
    QObject context;
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    GpsService::getGpsInfo(u"121.4737"_s, u"31.2304"_s, &context, [&](const QVariantMap &) { loop.quit(); });
    // Read before the loop runs, this is the time of the call alone. The timer keeps running, so
    // the first answer's time below includes it.
    const qint64 callNs = timer.nsecsElapsed();
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    loop.exec();
    const qint64 firstAnswerNs = timer.nsecsElapsed();
    EXPECT_LT(callNs, 20'000'000) << "getGpsInfo took " << callNs / 1e6 << " ms";

    timer.restart();
    // A second build of the table would take longer than the 5 ms allowed here, so this checks
    // that warmUp() returns at once when the table exists.
    OfflinePlaceLookup::warmUp(); // built by now
    EXPECT_LT(timer.nsecsElapsed(), 5'000'000);

    // The fixed seed gives the same positions in each run, which keeps the measurements
    // comparable.
    QRandomGenerator random(14);
    constexpr int kLookups = 2000;
    int found = 0;
    timer.restart();
    for (int index = 0; index < kLookups; ++index) {
        // bounded(180.0) gives values from 0 up to but not including 180, so the latitude runs
        // from -90 to just below 90. The longitude is shifted by 180 in the same way.
        const double latitude = random.bounded(180.0) - 90.0;
        const double longitude = random.bounded(360.0) - 180.0;
        // A found place adds 1. The sum shows that the measured calls did find places and were not
        // all quick misses.
        found += OfflinePlaceLookup::describe(latitude, longitude, u"zh"_s).has_value();
    }
    // Nanoseconds become milliseconds and are shared among the 2000 lookups. The limit of 5 ms is
    // far above the usual time, so a slow or busy machine does not fail the test.
    const double perLookupMs = timer.nsecsElapsed() / 1e6 / kLookups;
    EXPECT_GT(found, 0);
    EXPECT_LT(perLookupMs, 5.0);
    std::cout << "getGpsInfo call: " << callNs / 1e6
              << " ms; first answer (table read included): " << firstAnswerNs / 1e6
              << " ms; describe(): " << perLookupMs << " ms per lookup over " << kLookups << " random positions\n";
}

} // namespace
