// Brand names as photographers write them: the brand table over every maker
// the fixtures record, the frame's brand text and the logo chosen by it.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

#include "data_home.h"
#include "l10n.h"
#include "model/border_setting_info.h"
#include "model/camera_brands.h"
#include "model/camera_logo_store.h"
#include "model/photo_basic_entity.h"
#include "test_images.h"
#include "utils/image_utils.h"
#include "utils/constant.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Every maker the fixtures record (MANIFEST.tsv, column 2): the brand the
// frame shows, and the logo chosen before brands were known (the maker's
// recorded name had to contain the logo's value) and now.
struct MakerCase {
    QString maker;
    QString brand;
    QString logoBefore;
    QString logoNow;
};

const MakerCase kFixtureMakers[] = {
    {u"Apple"_s, u"Apple"_s, u"Others"_s, u"Others"_s},
    {u"BlackBerry"_s, u"BlackBerry"_s, u"Others"_s, u"Others"_s},
    {u"Canon"_s, u"Canon"_s, u"Canon"_s, u"Canon"_s},
    {u"CASIO COMPUTER CO.,LTD."_s, u"Casio"_s, u"Others"_s, u"Others"_s},
    {u"CASIO COMPUTER CO.,LTD"_s, u"Casio"_s, u"Others"_s, u"Others"_s},
    {u"FLIR Systems AB"_s, u"FLIR"_s, u"Others"_s, u"Others"_s},
    {u"FUJIFILM"_s, u"Fujifilm"_s, u"Fujifilm"_s, u"Fujifilm"_s},
    {u"FUJI PHOTO FILM CO., LTD."_s, u"Fujifilm"_s, u"Others"_s, u"Fujifilm"_s},
    {u"Hewlett-Packard"_s, u"HP"_s, u"Others"_s, u"Others"_s},
    {u"HTC"_s, u"HTC"_s, u"Others"_s, u"Others"_s},
    // Not a maker anyone knows: shown as recorded.
    {u"456"_s, u"456"_s, u"Others"_s, u"Others"_s},
    {u"OLYMPUS IMAGING CORP."_s, u"Olympus"_s, u"Olympus"_s, u"Olympus"_s},
    {u"samsung"_s, u"Samsung"_s, u"Others"_s, u"Others"_s},
    {u"EASTMAN KODAK COMPANY"_s, u"Kodak"_s, u"Others"_s, u"Others"_s},
    {u"JK Imaging, Ltd."_s, u"Kodak"_s, u"Others"_s, u"Others"_s},
    {u"Kodak"_s, u"Kodak"_s, u"Others"_s, u"Others"_s},
    {u"KONICA CORPORATION"_s, u"Konica"_s, u"Others"_s, u"Others"_s},
    {u"LEICA CAMERA AG"_s, u"Leica"_s, u"Leica"_s, u"Leica"_s},
    {u"MINOLTA CO.,LTD"_s, u"Minolta"_s, u"Others"_s, u"Others"_s},
    {u"LGE"_s, u"LG"_s, u"Others"_s, u"Others"_s},
    {u"NIKON CORPORATION"_s, u"Nikon"_s, u"Nikon"_s, u"Nikon"_s},
    {u"NIKON"_s, u"Nikon"_s, u"Nikon"_s, u"Nikon"_s},
    {u"Nokia"_s, u"Nokia"_s, u"Others"_s, u"Others"_s},
    {u"OLYMPUS OPTICAL CO.,LTD"_s, u"Olympus"_s, u"Olympus"_s, u"Olympus"_s},
    // The Olympus mu Digital 800 records Make "Digital": a word, not a
    // maker. Nothing says whose camera it is, so it stays as the camera says.
    {u"Digital"_s, u"Digital"_s, u"Others"_s, u"Others"_s},
    {u"OPPO"_s, u"OPPO"_s, u"Others"_s, u"Others"_s},
    {u"Panasonic"_s, u"Panasonic"_s, u"Panasonic"_s, u"Panasonic"_s},
    {u"Asahi Optical Co.,Ltd"_s, u"Pentax"_s, u"Others"_s, u"Pentax"_s},
    {u"PENTAX Corporation"_s, u"Pentax"_s, u"Pentax"_s, u"Pentax"_s},
    {u"RICOH"_s, u"Ricoh"_s, u"Ricoh"_s, u"Ricoh"_s},
    {u"SAMSUNG"_s, u"Samsung"_s, u"Others"_s, u"Others"_s},
    {u"SANYO Electric Co.,Ltd."_s, u"Sanyo"_s, u"Others"_s, u"Others"_s},
    {u"SIGMA"_s, u"Sigma"_s, u"Sigma"_s, u"Sigma"_s},
    {u"SONY"_s, u"Sony"_s, u"Sony"_s, u"Sony"_s},
    {u"Trust."_s, u"Trust"_s, u"Others"_s, u"Others"_s},
    {u"Sony"_s, u"Sony"_s, u"Sony"_s, u"Sony"_s},
};

// The logo rule before brands: the first option whose value the maker's
// recorded name contains, ignoring case.
QString logoByRecordedName(const QString &maker)
{
    for (const CammeraLogoRef &logo : BorderSettingInfo::cameraLogoOptions) {
        if (maker.toLower().contains(logo->value.toLower()))
            return logo->value;
    }
    return BorderSettingInfo::kNoLogo;
}

PhotoBasicEntity entityMadeBy(const std::optional<QString> &maker)
{
    QVariantMap exif{{u"Model"_s, u"Some Camera"_s}};
    if (maker)
        exif.insert(u"Make"_s, *maker);
    PhotoBasicEntity entity;
    entity.initExifData({{u"width"_s, 640}, {u"height"_s, 480}, {u"exif"_s, exif}}, QDateTime(), 1000,
                        u"/photos/a.jpg"_s);
    return entity;
}

QString showValue(const PhotoBasicEntity &entity, const QString &key)
{
    for (const ShowInfoItem &item : *entity.showInfoList) {
        if (item.value(kShowInfoLabel) == key)
            return item.value(kShowInfoValue);
    }
    return u"<absent>"_s;
}

class BrandNamesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_home.isValid());
        _dataHome = std::make_unique<ScopedDataHome>(_home.path());
        S::load({u"en"_s, {}});
        BorderSettingInfo::loadCameraLogo(); // the built-in logos alone
    }
    void TearDown() override { _dataHome.reset(); }

    QTemporaryDir _home;
    std::unique_ptr<ScopedDataHome> _dataHome;
};

TEST_F(BrandNamesTest, EveryFixtureMakerHasARowHere)
{
    std::set<QString> listed;
    for (const MakerCase &c : kFixtureMakers)
        listed.insert(c.maker);
    for (const auto &row : testing_support::readManifest()) {
        const QString maker = QString::fromStdString(row.make).trimmed();
        if (!maker.isEmpty()) {
            EXPECT_TRUE(listed.contains(maker)) << "no case for the fixture maker " << row.make;
        }
    }
}

TEST_F(BrandNamesTest, BrandNamesAsPhotographersWriteThem)
{
    for (const MakerCase &c : kFixtureMakers) {
        SCOPED_TRACE(c.maker.toStdString());
        const PhotoBasicEntity entity = entityMadeBy(c.maker);
        EXPECT_EQ(showValue(entity, u"cameraBrand"_s), c.brand) << "the frame's brand";
        EXPECT_EQ(showValue(entity, u"cameraMake"_s), c.maker) << "Basic Information keeps the recorded maker";
        BorderSettingInfo border;
        border.initData(entity.showInfoList);
        EXPECT_EQ(border.cameraBrand, c.brand);
    }
}

// Every fixture photo as the import reads it: the frame's brand is the
// table's (none without a maker), the logo the one chosen by it, and Basic
// Information keeps the recorded maker.
TEST_F(BrandNamesTest, EveryFixturePhotosFrameShowsTheBrandOfTheTable)
{
    const auto manifest = testing_support::readManifest();
    ASSERT_GT(manifest.size(), 50u);
    for (const auto &row : manifest) {
        SCOPED_TRACE(row.path);
        const QString path = QString::fromStdString(testing_support::fixturesDir() + '/' + row.path);
        const ThumbnailResult answer =
            ImageUtils::processImageThumbnailBytes(path, PhotoBasicEntity(), ImageUtils::ThumbnailKind::none);
        if (!answer.error.isEmpty())
            continue; // a damaged photo the engine refuses has no frame
        const QString maker = QString::fromStdString(row.make).trimmed();
        QString brand, logo = BorderSettingInfo::kNoLogo;
        for (const MakerCase &c : kFixtureMakers) {
            if (c.maker == maker) {
                brand = c.brand;
                logo = c.logoNow;
            }
        }
        EXPECT_EQ(showValue(answer.entity, u"cameraBrand"_s), brand);
        EXPECT_EQ(showValue(answer.entity, u"cameraMake"_s), maker);
        BorderSettingInfo border;
        border.initData(answer.entity.showInfoList);
        EXPECT_EQ(border.selectLogo, logo);
    }
}

TEST_F(BrandNamesTest, MakersMatchWholeIgnoringCaseAndEndBlanks)
{
    struct Case {
        QString maker;
        std::optional<QString> brand;
    };
    const Case cases[] = {
        {u"  NIKON CORPORATION "_s, u"Nikon"_s},
        {u"nikon corporation"_s, u"Nikon"_s},
        {u"OM Digital Solutions"_s, u"OM System"_s},
        {u"OLYMPUS CORPORATION"_s, u"Olympus"_s},
        {u"RICOH IMAGING COMPANY, LTD."_s, u"Ricoh"_s},
        {u"Konica Minolta Camera, Inc."_s, u"Konica Minolta"_s},
        {u"HUAWEI"_s, u"Huawei"_s},
        {u"Phase One"_s, u"Phase One"_s},
        // Part of a name is not the name.
        {u"NIKON CORPORATION JAPAN"_s, std::nullopt},
        {u"Digital"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(brandOfMaker(c.maker), c.brand) << c.maker.toStdString();
}

TEST_F(BrandNamesTest, APhotoWithoutMakerHasNoBrand)
{
    const PhotoBasicEntity entity = entityMadeBy(std::nullopt);
    EXPECT_EQ(showValue(entity, u"cameraBrand"_s), QString());
    EXPECT_FALSE(entity.shown.brand);
}

TEST_F(BrandNamesTest, TheLogoIsChosenByTheBrand)
{
    for (const MakerCase &c : kFixtureMakers) {
        SCOPED_TRACE(c.maker.toStdString());
        EXPECT_EQ(logoByRecordedName(c.maker), c.logoBefore) << "the table's record of the old choice";
        BorderSettingInfo border;
        border.initData(entityMadeBy(c.maker).showInfoList);
        EXPECT_EQ(border.selectLogo, c.logoNow);
    }
    // Makers beyond the fixtures whose brand finds a logo their legal name
    // did not; and a logo the user chose (its value takes the maker's place
    // in the list) stays chosen.
    struct Case {
        QString maker;
        QString logo;
    };
    const Case cases[] = {
        {u"Phase One"_s, u"PhaseOne"_s},          {u"Asahi Optical Co., Ltd."_s, u"Pentax"_s},
        {u"PanasonicE"_s, u"PanasonicE"_s},       {u"Others"_s, u"Others"_s},
        {u"OM Digital Solutions"_s, u"Others"_s},
    };
    for (const Case &c : cases) {
        BorderSettingInfo border;
        border.initData(entityMadeBy(c.maker).showInfoList);
        EXPECT_EQ(border.selectLogo, c.logo) << c.maker.toStdString();
    }
}

TEST_F(BrandNamesTest, ACustomLogoNamedAfterTheRecordedMakerStillMatches)
{
    // Made before brands were known, after the maker's name as recorded.
    const QString store = QDir(CameraLogoStore::storeFolder()).filePath(Constants::cstomLogoDataFile());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(store).path()));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"([{"id":1,"assetPath":"","width":0,"height":0,"label":"LGE","value":"LGE","isCustom":true},)"
               R"({"id":2,"assetPath":"","width":0,"height":0,"label":"LG","value":"LG","isCustom":true}])");
    file.close();
    BorderSettingInfo::loadCameraLogo();
    ASSERT_EQ(BorderSettingInfo::cameraLogoOptions.size(), 18);
    struct Case {
        QString maker, logo;
    };
    // The brand's match comes first; the recorded name's when the brand has none.
    for (const Case &c : {Case{u"LGE"_s, u"LG"_s}, Case{u"LG Electronics"_s, u"LG"_s}}) {
        BorderSettingInfo border;
        border.initData(entityMadeBy(c.maker).showInfoList);
        EXPECT_EQ(border.selectLogo, c.logo) << c.maker.toStdString();
    }
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(R"([{"id":1,"assetPath":"","width":0,"height":0,"label":"LGE","value":"LGE","isCustom":true}])");
    file.close();
    BorderSettingInfo::loadCameraLogo();
    BorderSettingInfo border;
    border.initData(entityMadeBy(u"LGE"_s).showInfoList);
    EXPECT_EQ(border.selectLogo, u"LGE"_s);
}

} // namespace
