// The photo service: queries, selection, frame-settings operations, apply to
// all, the interface locale and the change announcement.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "data_home.h"
#include "model/camera_logo_store.h"
#include "service/photo_service.h"
#include "utils/constant.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// The photo is only a record: a made-up path, a size of 600 by 400, and exif data holding nothing
// but the maker and the model.
ImageDetailInfoRef photoOf(const QString &name, const QString &maker, const QString &model)
{
    PhotoBasicEntity entity;
    entity.initExifData(
        {{u"width"_s, 600}, {u"height"_s, 400}, {u"exif"_s, QVariantMap{{u"Make"_s, maker}, {u"Model"_s, model}}}},
        QDateTime::currentDateTime(), 1000, u"/photos/"_s + name);
    return std::make_shared<ImageDetailInfo>(u"/photos/"_s + name, entity, ImageThumbnail());
}

// Writes the custom logo store's data file where the programs keep it.
void writeLogoStore(const QByteArray &json)
{
    // The path is resolved at the time of the call. Both callers hold a ScopedDataHome around it,
    // so that the file lands in a temporary folder.
    const QString path = CameraLogoStore::resolveStoredPath(Constants::cstomLogoDataFile());
    // A fatal failure leaves only this helper and not the test that called it; the test would go
    // on without the store file.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile store(path);
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write(json);
}

// Selects index as the user does (its preview of a file that is not there fails).
void select(PhotoService &service, int index)
{
    service.setSelectFileIndex(index);
}

class PhotoServiceTest : public ::testing::Test {
protected:
    // Loads English, since labels are compared as text, and fills the list with three photos that
    // tests address by index: 0 is a Canon, 1 a Nikon with the maker's long name, 2 has no maker.
    // Nothing is selected yet.
    void SetUp() override
    {
        S::load({u"en"_s, {}});
        service.replaceList({photoOf(u"a.jpg"_s, u"Canon"_s, u"EOS R5"_s),
                             photoOf(u"b.jpg"_s, u"NIKON CORPORATION"_s, u"Z 6"_s), photoOf(u"c.jpg"_s, u""_s, u"X"_s)});
    }

    // Each test gets its own fixture object and with it a new service, so selection and edits do
    // not carry over. The language and the logo options are static and do.
    PhotoService service;
};

TEST_F(PhotoServiceTest, StartsEmptyAndIdle)
{
    // A service of its own, because the fixture's list has already been filled.
    const PhotoService fresh;
    EXPECT_TRUE(fresh.imageList().isEmpty());
    // Minus one stands for no photo selected, as it does for no export on the next line.
    EXPECT_EQ(fresh.selectFileIndex(), -1);
    EXPECT_EQ(fresh.exportNum(), -1);
    EXPECT_FALSE(fresh.isLoading());
    EXPECT_TRUE(fresh.isShowTemplate());
    EXPECT_FALSE(fresh.preview().bytes().has_value());
    EXPECT_EQ(fresh.currentItem(), nullptr);
    EXPECT_EQ(fresh.logger().name(), u"PhotoService"_s);
    EXPECT_EQ(fresh.getSelectItem(), nullptr);
    EXPECT_TRUE(fresh.getSelectItemBasicData()->isEmpty());
}

TEST_F(PhotoServiceTest, QueriesAnswerWithinTheList)
{
    EXPECT_EQ(service.getItem(2), service.imageList()[2]);
    // Index 3 is one past the end of the three photos and gives null instead of reading out of
    // range.
    EXPECT_EQ(service.getItem(3), nullptr);
    EXPECT_EQ(service.getSelectItem(), nullptr);
    select(service, 1);
    EXPECT_EQ(service.getSelectItem(), service.imageList()[1]);
    EXPECT_EQ(service.getSelectItemBasicData(), service.imageList()[1]->basicEntity.showInfoList)
        << "the entity's own list, not a copy";
}

// The desktop's export into the photos' own folder: an output name that is a
// photo of the list (by name, letter case aside, or as the same file reached
// through a link) gets the next free suffix, as a name two photos share does.
TEST(PhotoServiceExportTest, ExportNamesNeverReplaceAPhotoOfTheList)
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    folder.mkdir(u"photos"_s);
    // The relative target is resolved from the link's own folder, so both paths lead to the same
    // directory.
    ASSERT_TRUE(QFile::link(u"photos"_s, folder.filePath(u"link"_s)));
    // Creates a real, empty file for each photo, so that the list and the disk agree and the
    // linked folder shows the same files.
    const auto photoAt = [&](const QString &name) {
        const QString path = folder.filePath(u"photos/"_s + name);
        QFile file(path);
        // A non-fatal check, because the fatal kind returns without a value and cannot be used in
        // a function that returns one.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        PhotoBasicEntity entity;
        entity.initExifData({{u"width"_s, 600}, {u"height"_s, 400}}, QDateTime::currentDateTime(), 0, path);
        return std::make_shared<ImageDetailInfo>(path, entity, ImageThumbnail());
    };
    // A fixed date keeps the dated names predictable: a.jpg becomes 2026-12-16-a.jpg.
    const QDate date(2026, 12, 16);
    const struct {
        const char *name;
        QStringList photos;
        QString scheme;
        QString outputFolder; // relative to the test's folder
        // Numbered case: a.jpg is first, so it would become a-1.jpg, but that is a photo of the
        // list and it gets a-1-2.jpg. The second photo, a-1.jpg, would become a-1-2.jpg, which is
        // now taken, so it gets a-1-2-2.jpg. In the folder out no photo is in the way and the
        // first name stays a-1.jpg.
        QStringList expected; // file names
    } cases[] = {
        {"numbered", {u"a.jpg"_s, u"a-1.jpg"_s}, u"filename_no"_s, u"photos"_s, {u"a-1-2.jpg"_s, u"a-1-2-2.jpg"_s}},
        {"dated",
         {u"a.jpg"_s, u"2026-12-16-a.jpg"_s},
         u"datetime_filename"_s,
         u"photos"_s,
         {u"2026-12-16-a-2.jpg"_s, u"2026-12-16-2026-12-16-a.jpg"_s}},
        {"letter case",
         {u"A.JPG"_s, u"2026-12-16-a.jpg"_s},
         u"datetime_filename"_s,
         u"photos"_s,
         {u"2026-12-16-A-2.JPG"_s, u"2026-12-16-2026-12-16-a.jpg"_s}},
        {"through a link", {u"a.jpg"_s, u"a-1.jpg"_s}, u"filename_no"_s, u"link"_s, {u"a-1-2.jpg"_s, u"a-1-2-2.jpg"_s}},
        {"elsewhere", {u"a.jpg"_s, u"a-1.jpg"_s}, u"filename_no"_s, u"out"_s, {u"a-1.jpg"_s, u"a-1-2.jpg"_s}},
    };
    // The letter case row expects 2026-12-16-A-2.JPG: the plain name matches the listed
    // 2026-12-16-a.jpg when case is ignored, while the output keeps the photo's own spelling.
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        PhotoService service;
        QList<ImageDetailInfoRef> photos;
        for (const QString &name : test.photos)
            photos.append(photoAt(name));
        service.replaceList(photos);
        QStringList names;
        // The paths come in the order of the list, and that order decides which photo gets a
        // contested name first.
        for (const QString &path : service.exportPaths(folder.filePath(test.outputFolder), test.scheme, date))
            names.append(QFileInfo(path).fileName());
        EXPECT_EQ(names, test.expected);
        // The cases share one folder, so each removes its photos before the next one writes its
        // own.
        for (const QString &name : test.photos)
            QFile::remove(folder.filePath(u"photos/"_s + name));
    }
}

TEST_F(PhotoServiceTest, ANewImportForgetsTheIndexButKeepsTheCurrentPhoto)
{
    select(service, 0);
    // Holds a reference to the photo, so the comparison at the end is with the same object even
    // though the list no longer contains it.
    const ImageDetailInfoRef before = service.currentItem();
    service.replaceList({photoOf(u"new.jpg"_s, u"Sony"_s, u"A7"_s)});
    service.resetSelectFileIndex();
    // The two ways to ask now differ: the lookup by index finds nothing, while the current photo
    // is still the one from the old list.
    EXPECT_EQ(service.getSelectItem(), nullptr);
    EXPECT_EQ(service.currentItem(), before);
}

TEST_F(PhotoServiceTest, SelectingDerivesLogoAndTextsAndKeepsEdits)
{
    select(service, 1);
    BorderSettingInfo &border = service.currentItem()->borderSettingInfo;
    // The logo is derived from the maker in the exif data: NIKON CORPORATION gives Nikon.
    EXPECT_EQ(border.selectLogo, u"Nikon"_s);
    EXPECT_EQ(border.cameraModel, u"Z 6"_s);
    // The panel writes an edit into the shared list; re-selection keeps it.
    for (ShowInfoItem &item : *border.basicInfoMapList) {
        // The edit goes into the label and value list and not into the camera model field. The
        // field picks it up when the photo is selected again.
        if (item[u"Label"_s] == u"cameraModel"_s)
            item[u"Value"_s] = u"Z6 edited"_s;
    }
    // A logo set directly on the settings does not survive: selecting the photo again derives
    // Nikon from the maker, while the edited model text stays.
    border.setSelectLogo(u"Leica"_s);
    select(service, 0);
    select(service, 1);
    EXPECT_EQ(service.currentItem()->borderSettingInfo.cameraModel, u"Z6 edited"_s);
    EXPECT_EQ(service.currentItem()->borderSettingInfo.selectLogo, u"Nikon"_s) << "the logo is derived again";

    // The third photo has an empty maker, which matches no brand: the logo falls back to Others
    // and the brand stays empty.
    select(service, 2);
    EXPECT_EQ(service.currentItem()->borderSettingInfo.selectLogo, u"Others"_s);
    EXPECT_EQ(service.currentItem()->borderSettingInfo.cameraBrand, u""_s) << "no maker, no brand";
}

TEST_F(PhotoServiceTest, OperationsThatNeedASelectionRefuseWithoutOne)
{
    QSignalSpy changed(&service, &PhotoService::changed);
    QStringList lines;
    // The sink refers to the local list of lines, so the previous sink has to be put back before
    // this test ends.
    const LogSink previousSink = setLogSink([&](const QString &line) { lines.append(line); });
    EXPECT_EQ(service.setBorderSettingInfoLogo(u"Canon"_s), nullptr);
    setLogSink(previousSink);
    // Exactly one line for one refused call; the sink is already restored, so the calls below are
    // not captured.
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(u"WARNING: "_s)) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(u": PhotoService: setBorderSettingInfoLogo refused"_s)) << lines[0].toStdString();
    // These three have no result to check, so the test relies on the missing announcement to show
    // that they did nothing.
    service.initBorderSettingInfo();
    service.reloadLogoOptions();
    service.setSelectTemplateValue(u"templateGaussianBlur"_s);
    EXPECT_EQ(changed.count(), 0);
    select(service, 0);
    // The same call that was refused above succeeds once a photo is selected, which ties the
    // refusal to the missing selection.
    ASSERT_TRUE(service.setBorderSettingInfoLogo(u"Sony"_s));
    EXPECT_EQ(service.currentItem()->borderSettingInfo.selectLogo, u"Sony"_s);
}

TEST_F(PhotoServiceTest, OptionUpdatesAnnounceEvenWithoutASelection)
{
    QSignalSpy changed(&service, &PhotoService::changed);
    service.updateShowTemplateTextAndLogo(false);
    EXPECT_EQ(changed.count(), 1);
    select(service, 0);
    // Drops whatever the selection itself announced, so the count of 3 belongs to the three
    // updates alone.
    changed.clear();
    service.updateGaussOptionIsDisplayLensParameters(false);
    service.updateGaussOptionIsShootDateTime(true);
    service.updateShowTemplateTextAndLogo(false);
    EXPECT_EQ(changed.count(), 3);
    const TemplateSettingInfo &settings = service.currentItem()->templateSettingInfo;
    EXPECT_FALSE(settings.gaussOptionIsDisplayLensParameters);
    EXPECT_TRUE(settings.gaussOptionIsShootDateTime);
    EXPECT_FALSE(settings.showTemplateTextAndLogo);
}

TEST_F(PhotoServiceTest, TemplateChoiceChangesOnlyTheKeyNotTheItems)
{
    select(service, 0);
    TemplateSettingInfo &settings = service.currentItem()->templateSettingInfo;
    // The item is put into the list by hand, so there is something that a change of template could
    // wrongly drop or replace.
    settings.textWatermarkList.append(std::make_shared<TextWatermark>(u"cameraModel"_s, TextStyle{}, u"X"_s));
    const QList<TextWatermarkRef> before = settings.textWatermarkList;
    service.setSelectTemplateValue(u"templateAroundBoder"_s);
    EXPECT_EQ(settings.selectValue(), u"templateAroundBoder"_s);
    // The lists hold shared references, so equality means the same objects in the same order and
    // not just items that look alike.
    EXPECT_EQ(settings.textWatermarkList, before);
}

TEST_F(PhotoServiceTest, ApplyToAllResetsEveryOtherPhotoAndKeepsTheirTexts)
{
    select(service, 0);
    // Every photo gets one item of each kind, the current one too. Otherwise the empty lists
    // checked below would prove nothing.
    for (const ImageDetailInfoRef &photo : service.imageList()) {
        photo->borderSettingInfo.customTextList.append(
            std::make_shared<CustomText>(CustomText{CustomText::kTypeCommon, u"t"_s, 1}));
        photo->templateSettingInfo.textWatermarkList.append(
            std::make_shared<TextWatermark>(u"cameraModel"_s, TextStyle{}, u"X"_s));
        photo->templateSettingInfo.logoPaintInfoList.append(std::make_shared<LogoPaintInfo>());
        photo->templateSettingInfo.lineInfoList.append(std::make_shared<LineInfo>());
    }
    // Texts and logo that applying a template must leave alone, set to values that do not come
    // from the exif data.
    service.imageList()[1]->borderSettingInfo.cameraModel = u"kept"_s;
    service.imageList()[1]->borderSettingInfo.selectLogo = u"Leica"_s;
    // Taken after the loop and not assumed to be 1, so that the test does not depend on how many
    // items a selection creates.
    const qsizetype currentTexts = service.imageList()[0]->templateSettingInfo.textWatermarkList.size();
    QSignalSpy changed(&service, &PhotoService::changed);

    // The options are, in order, the template key, show text and logo, show lens parameters and
    // show the shooting time. The checks in the loop below follow the same order.
    service.setTemplateForAllImages({u"templateGaussianBlur"_s, false, false, true});

    // Applying to all emits no change, so a caller that shows the other photos cannot rely on this
    // signal.
    EXPECT_EQ(changed.count(), 0);
    const ImageDetailInfo &current = *service.imageList()[0];
    // The current photo is the source and is skipped: it keeps its own template, custom text and
    // items.
    EXPECT_EQ(current.templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    EXPECT_EQ(current.borderSettingInfo.customTextList.size(), 1);
    EXPECT_EQ(current.templateSettingInfo.textWatermarkList.size(), currentTexts);
    // Indexes 1 and 2 are all photos but the current one.
    for (int i : {1, 2}) {
        const ImageDetailInfo &other = *service.imageList()[i];
        EXPECT_EQ(other.templateSettingInfo.selectValue(), u"templateGaussianBlur"_s);
        EXPECT_TRUE(other.borderSettingInfo.customTextList.isEmpty());
        EXPECT_TRUE(other.templateSettingInfo.textWatermarkList.isEmpty());
        EXPECT_TRUE(other.templateSettingInfo.logoPaintInfoList.isEmpty());
        EXPECT_TRUE(other.templateSettingInfo.lineInfoList.isEmpty());
        EXPECT_FALSE(other.templateSettingInfo.showTemplateTextAndLogo);
        EXPECT_FALSE(other.templateSettingInfo.gaussOptionIsDisplayLensParameters);
        EXPECT_TRUE(other.templateSettingInfo.gaussOptionIsShootDateTime);
    }
    EXPECT_EQ(service.imageList()[1]->borderSettingInfo.cameraModel, u"kept"_s);
    EXPECT_EQ(service.imageList()[1]->borderSettingInfo.selectLogo, u"Leica"_s);

    // Only the key and the first flag are given here. The checks below pin the defaults of the
    // other two: lens parameters on, shooting time off.
    service.setTemplateForAllImages({u"templateAroundBoder"_s, true});
    EXPECT_TRUE(service.imageList()[1]->templateSettingInfo.gaussOptionIsDisplayLensParameters);
    EXPECT_FALSE(service.imageList()[1]->templateSettingInfo.gaussOptionIsShootDateTime);
}

TEST_F(PhotoServiceTest, ApplyToAllWithOnlyTheCurrentPhotoChangesNothing)
{
    // Leaves a list whose only photo is also the current one, so there is no other photo to apply
    // to.
    service.replaceList({service.imageList()[0]});
    select(service, 0);
    service.currentItem()->borderSettingInfo.customTextList.append(std::make_shared<CustomText>());
    service.setTemplateForAllImages({u"templateGaussianBlur"_s, false});
    EXPECT_EQ(service.currentItem()->templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    EXPECT_EQ(service.currentItem()->borderSettingInfo.customTextList.size(), 1);
}

TEST_F(PhotoServiceTest, ReloadingLogosReadsTheStoreAgainAndAnnouncesOnce)
{
    // Declared outside the inner block, so the folder is removed only after the data home has been
    // switched back.
    QTemporaryDir dataHome;
    {
        // Redirects the data home until the end of the block; both the store written here and the
        // reload must fall within it.
        const ScopedDataHome inTestFolder(dataHome.path());
        select(service, 1);
        writeLogoStore(
            R"([{"id":7,"assetPath":"","width":0,"height":0,"label":"Mine","value":"Mine","isCustom":true}])");
        // Connected after the selection, so only the reload is counted.
        QSignalSpy changed(&service, &PhotoService::changed);

        service.reloadLogoOptions();

        EXPECT_EQ(changed.count(), 1);
        // One of the 17 is the logo just written to the store; it comes last and its label gets a
        // suffix that marks it as custom.
        EXPECT_EQ(BorderSettingInfo::cameraLogoOptions.size(), 17);
        EXPECT_EQ(BorderSettingInfo::cameraLogoOptions.last()->label, u"Mine (Custom Logo)"_s);
        // Reloading replaces the options but leaves the photo's chosen logo as it was.
        EXPECT_EQ(service.currentItem()->borderSettingInfo.selectLogo, u"Nikon"_s);
    }
    // The options are static and shared by all tests, so they are loaded again once the normal
    // data home is back. Without this, the logo Mine would show up in later tests.
    BorderSettingInfo::loadCameraLogo();
}

TEST_F(PhotoServiceTest, ListenersAreCalledSynchronouslyInOrder)
{
    QStringList calls;
    // Connected without a context object, so both functions run inside the emitting call. The
    // check follows directly, with no event loop in between.
    QObject::connect(&service, &PhotoService::changed, [&] { calls.append(u"first"_s); });
    QObject::connect(&service, &PhotoService::changed, [&] { calls.append(u"second"_s); });
    service.notifyListeners();
    EXPECT_EQ(calls, (QStringList{u"first"_s, u"second"_s}));
}

TEST_F(PhotoServiceTest, LocaleRules)
{
    struct Case {
        AppLocale stored;
        AppLocale expected;
    };
    const Case cases[] = {
        {{u"fr"_s, u"FR"_s}, {u"en"_s, {}}},      {{u"de"_s, {}}, {u"en"_s, {}}},
        {{u"zh"_s, u"TW"_s}, {u"zh"_s, u"TW"_s}}, {{u"zh"_s, u"HK"_s}, {u"zh"_s, u"HK"_s}},
        {{u"en"_s, u"GB"_s}, {u"en"_s, u"GB"_s}},
    };
    for (const Case &c : cases) {
        // A language other than English or Chinese falls back to plain English: fr-FR becomes en.
        // A supported language keeps its country, so zh-HK stays zh-HK and en-GB stays en-GB.
        service.setSystemLocale(c.stored);
        EXPECT_EQ(service.getLocale(), c.expected) << c.stored.name().toStdString();
    }
    // Connected after the loop, so the five settings made there are not counted.
    QSignalSpy changed(&service, &PhotoService::changed);
    // The option value is split into language and country: zh-CN gives zh and CN.
    service.setSystemLocale(AppLocale::fromOptionValue(u"zh-CN"_s));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(service.locale(), (AppLocale{u"zh"_s, u"CN"_s}));
}

TEST_F(PhotoServiceTest, LanguageOptionsFollowTheInterfaceLanguage)
{
    const QList<DropdownOption> english = service.getLanguageOptions();
    ASSERT_EQ(english.size(), 3);
    EXPECT_EQ(english[0], (DropdownOption{u"English - English"_s, u"en"_s}));
    EXPECT_EQ(english[1], (DropdownOption{u"Simplified Chinese - 简体中文"_s, u"zh-CN"_s}));
    EXPECT_EQ(english[2], (DropdownOption{u"Chinese(Taiwan) - 中文（台灣）"_s, u"zh-TW"_s}));
    // The options are built at each call from the loaded texts, so a change of language shows in
    // the very next list.
    S::load({u"zh"_s, u"TW"_s});
    EXPECT_EQ(service.getLanguageOptions()[1].label, u"簡體中文 - Chinese"_s);
    // The loaded language is global state, so it is set back for tests outside the fixture, which
    // load none themselves.
    S::load({u"en"_s, {}});
}

} // namespace

namespace {

// What an undo step must bring back, written out so that two states compare.
QString editableState(const ImageDetailInfo &photo)
{
    // Only what is written into this string is compared. A new setting that can be edited has to
    // be added here, or the undo test will not notice when it fails to come back.
    const TemplateSettingInfo &settings = photo.templateSettingInfo;
    const TemplateOptions options = settings.options();
    QStringList parts{options.templateKey,
                      QString::number(options.showTemplateTextAndLogo),
                      QString::number(options.gaussOptionIsDisplayLensParameters),
                      QString::number(options.gaussOptionIsShootDateTime),
                      photo.borderSettingInfo.selectLogo,
                      photo.borderSettingInfo.cameraBrand,
                      photo.borderSettingInfo.cameraModel};
    for (const CustomTextRef &custom : photo.borderSettingInfo.customTextList)
        parts << custom->type + u'=' + custom->text;
    // Position, weight, scale and colour are the values that the style, scale and drag edits below
    // change.
    for (const TextWatermarkRef &text : settings.textWatermarkList) {
        parts << u"%1:%2@%3,%4 w%5 s%6 %7"_s.arg(text->key, text->text)
                     .arg(text->position.x())
                     .arg(text->position.y())
                     .arg(text->textStyle.fontWeight)
                     .arg(text->scale)
                     .arg(text->textStyle.color.name());
    }
    for (const LogoPaintInfoRef &logo : settings.logoPaintInfoList)
        parts << u"logo@%1,%2 s%3"_s.arg(logo->position.x()).arg(logo->position.y()).arg(logo->scale);
    return parts.join(u" | "_s);
}

TEST_F(PhotoServiceTest, EveryEditIsOneUndoStepThatPutsThePhotoBack)
{
    struct Edit {
        const char *name;
        std::function<void(PhotoService &)> apply;
    };
    // Looks the item up at each call instead of keeping it, because every edit in the table runs
    // on a newly built photo.
    const auto firstText = [](PhotoService &s) { return s.currentItem()->templateSettingInfo.textWatermarkList.first(); };
    const QList<Edit> edits = {
        {"frame text", [](PhotoService &s) { s.setFrameText(u"cameraModel"_s, u"EOS R6"_s); }},
        {"logo choice", [](PhotoService &s) { s.chooseLogo(u"Sony"_s); }},
        {"custom text", [](PhotoService &s) { ASSERT_TRUE(s.addCustomText(CustomText::kTypeCommon)); }},
        {"template", [](PhotoService &s) { s.setTemplate(TemplateSettingInfo::kTemplateAroundBoder); }},
        {"template options",
         [](PhotoService &s) {
             s.setTemplateOptions({TemplateSettingInfo::kTemplateBottomNormal, false, false, true});
         }},
        {"text style",
         [&](PhotoService &s) {
             s.selectItem(firstText(s).get());
             TextStyle toggled = firstText(s)->textStyle;
             // Switches between 400 and 700, so the weight differs from the old one whatever the
             // template started with; a fixed value could match it and change nothing.
             toggled.fontWeight = toggled.fontWeight == 700 ? 400 : 700;
             s.setItemStyle(toggled);
         }},
        {"text colour",
         [&](PhotoService &s) {
             s.selectItem(firstText(s).get());
             TextStyle red = firstText(s)->textStyle;
             red.color = Qt::red;
             s.setItemStyle(red, u"color"_s);
         }},
        {"text scale",
         [&](PhotoService &s) {
             s.selectItem(firstText(s).get());
             s.setItemScale(2);
         }},
        {"drag",
         [&](PhotoService &s) {
             // Starting the drag and moving the item are two calls, but together they must be
             // undone as one step.
             s.startItemDrag();
             s.moveItem(firstText(s).get(), firstText(s)->position + QPointF(30, -20));
         }},
    };
    for (const Edit &edit : edits) {
        SCOPED_TRACE(edit.name);
        // A fresh photo and no history from the edit before.
        const QList<ImageDetailInfoRef> others = service.imageList().mid(1);
        // The remaining photos were taken from the list before this call, which empties it; they
        // are put back behind a new first photo.
        service.clearList();
        service.replaceList(QList<ImageDetailInfoRef>{photoOf(u"a.jpg"_s, u"Canon"_s, u"EOS R5"_s)} + others);
        select(service, 0);
        // Lays out the template, which creates the text items. The edits that take the first text
        // depend on it, since reading the first element of an empty list is not allowed.
        service.createTemplateImageWithSelectItem(true);
        ASSERT_FALSE(service.currentItem()->templateSettingInfo.textWatermarkList.isEmpty());
        const QString before = editableState(*service.currentItem());
        edit.apply(service);
        const QString after = editableState(*service.currentItem());
        // An edit that changed nothing would make the comparison after the undo pass for no
        // reason.
        EXPECT_NE(after, before);
        ASSERT_TRUE(service.undoEdit());
        EXPECT_EQ(editableState(*service.currentItem()), before);
        // The single undo has used up the history, so the edit recorded exactly one step.
        EXPECT_FALSE(service.editHistory().canUndo(service.currentItem())) << "one step, not more";
        ASSERT_TRUE(service.redoEdit());
        // Redo must give back the full edited state and not just report success.
        EXPECT_EQ(editableState(*service.currentItem()), after);
    }
}

TEST_F(PhotoServiceTest, EditsAnnounceWhatTheyChangeAndLeaveOtherPhotosAlone)
{
    select(service, 0);
    service.createTemplateImageWithSelectItem(true);
    // Holds a reference, so the item can still be checked after the selection has moved away from
    // it.
    const TextWatermarkRef text = service.currentItem()->templateSettingInfo.textWatermarkList.first();
    service.selectItem(text.get());
    ASSERT_TRUE(text->isSelected);

    QSignalSpy changed(&service, &PhotoService::changed);
    QSignalSpy restyled(&service, &PhotoService::itemsRestyled);
    // A copy of the item's own style with nothing but the colour changed, as any further
    // difference could call for a new layout.
    TextStyle recoloured = text->textStyle;
    recoloured.color = Qt::green;
    service.setItemStyle(recoloured);
    EXPECT_EQ(changed.count(), 0) << "a colour alone redraws the items, no new layout";
    EXPECT_EQ(restyled.count(), 1);

    // An item of another photo is never moved nor selected.
    const auto foreign = std::make_shared<TextWatermark>(u"cameraModel"_s, TextStyle{}, u"X"_s);
    // The item is real and belongs to a photo of the list, just not to the current one, so it is
    // refused for that reason.
    service.imageList()[1]->templateSettingInfo.textWatermarkList.append(foreign);
    service.moveItem(foreign.get(), {5, 5});
    // The item was built without a position and stays at its default of (50, 50) instead of moving
    // to (5, 5).
    EXPECT_EQ(foreign->position, QPointF(50, 50));
    EXPECT_FALSE(foreign->movedByUser);
    service.selectItem(foreign.get());
    EXPECT_FALSE(foreign->isSelected);
    EXPECT_EQ(service.currentItem()->templateSettingInfo.getDrawComponent(), nullptr) << "the selection is cleared";

    // A shift of a single pixel is enough to mark the item as moved by the user, and from then on
    // a change of template counts as losing edits.
    service.moveItem(text.get(), text->position + QPointF(1, 0));
    EXPECT_TRUE(text->movedByUser);
    EXPECT_TRUE(service.templateChangeLosesEdits());

    for (int added = 0; added < PhotoService::kMaxCustomTexts; ++added)
        ASSERT_TRUE(service.addCustomText(CustomText::kTypeCommon));
    // The loop has filled the photo up to the limit, so one more is refused and the list keeps its
    // length.
    EXPECT_FALSE(service.addCustomText(CustomText::kTypeCommon));
    EXPECT_EQ(service.currentItem()->borderSettingInfo.customTextList.size(), PhotoService::kMaxCustomTexts);
}

TEST(EditHistoryTest, TypingBurstsAreOneStepAndRedoIsDroppedByANewEdit)
{
    auto photo = std::make_shared<ImageDetailInfo>(u"/p.jpg"_s, PhotoBasicEntity(), ImageThumbnail());
    EditHistory history;
    // Nothing has been recorded yet, so there is no step to take back.
    EXPECT_FALSE(history.undo(photo));

    // Recording comes before each change, as it saves the state to return to. The three records
    // share a key and follow each other, so they become one step whose saved model text is still
    // empty.
    for (const QString &text : {u"a"_s, u"ab"_s, u"abc"_s}) {
        history.record(photo, u"field:cameraModel"_s);
        photo->borderSettingInfo.cameraModel = text;
    }
    // Another key ends the burst and starts a step of its own.
    history.record(photo, u"field:lensModel"_s);
    photo->borderSettingInfo.lensModel = u"lens"_s;

    ASSERT_TRUE(history.undo(photo));
    EXPECT_EQ(photo->borderSettingInfo.lensModel, QString());
    EXPECT_EQ(photo->borderSettingInfo.cameraModel, u"abc"_s);
    // Goes from abc straight to the empty text; ab and a were never steps.
    ASSERT_TRUE(history.undo(photo));
    EXPECT_EQ(photo->borderSettingInfo.cameraModel, QString()) << "the burst is one step";
    EXPECT_FALSE(history.undo(photo));

    ASSERT_TRUE(history.redo(photo));
    EXPECT_EQ(photo->borderSettingInfo.cameraModel, u"abc"_s);
    // Recorded without a key while the lens text could still be redone, which is what the new edit
    // has to discard.
    history.record(photo);
    photo->borderSettingInfo.cameraModel = u"new"_s;
    EXPECT_FALSE(history.canRedo(photo)) << "a new edit drops what could be redone";
}

TEST(EditHistoryTest, RestoresItemsAsCopiesAndKeepsAtMostTheLimit)
{
    auto photo = std::make_shared<ImageDetailInfo>(u"/p.jpg"_s, PhotoBasicEntity(), ImageThumbnail());
    auto text = std::make_shared<TextWatermark>(u"cameraModel"_s, TextStyle{}, u"X"_s, QPointF(10, 10));
    // The photo and the test share the same item, so a change through the local variable is a
    // change to the photo.
    photo->templateSettingInfo.textWatermarkList = {text};
    EditHistory history;
    history.record(photo);
    // Changes the item in place. A snapshot that kept only a reference would now hold (99, 99) as
    // well and the undo would bring back nothing.
    text->position = {99, 99};
    ASSERT_TRUE(history.undo(photo));
    // Read through the photo's list and not through the local variable, because the undo puts a
    // copy in the item's place.
    EXPECT_EQ(photo->templateSettingInfo.textWatermarkList.first()->position, QPointF(10, 10));

    // Records without a key are never merged, even with no change between them, so each one counts
    // as a step until the limit is reached.
    for (int i = 0; i < EditHistory::kMaxSteps + 20; ++i)
        history.record(photo);
    int steps = 0;
    // Undo returns false when no step is left, which ends the loop. The count is the limit itself:
    // the 20 extra steps were dropped.
    while (history.undo(photo))
        ++steps;
    EXPECT_EQ(steps, EditHistory::kMaxSteps);
}

// A snapshot copies the photo's frame settings and never reads the logo
// store: a store changed on disk after the photo was made stays unread
// through edits, undo and redo.
TEST(EditHistoryTest, SnapshotsCopyTheSettingsWithoutReadingTheLogoStore)
{
    QTemporaryDir dataHome;
    // Held by a pointer so that the redirection can be ended by hand before the options are loaded
    // again at the end.
    auto inTestFolder = std::make_unique<ScopedDataHome>(dataHome.path());
    auto photo = std::make_shared<ImageDetailInfo>(u"/p.jpg"_s, PhotoBasicEntity(), ImageThumbnail());
    photo->borderSettingInfo.setSelectLogo(u"Canon"_s);
    photo->borderSettingInfo.cameraModel = u"EOS R5"_s;
    // A copy of the options from before the store is written, to compare with once the history has
    // done its work.
    const QList<CammeraLogoRef> options = BorderSettingInfo::cameraLogoOptions;
    // Written after the photo was made, so any later read of the store would bring the logo Mine
    // into the options.
    writeLogoStore(R"([{"id":7,"assetPath":"","width":0,"height":0,"label":"Mine","value":"Mine","isCustom":true}])");

    EditHistory history;
    history.record(photo);
    photo->borderSettingInfo.setSelectLogo(u"Nikon"_s);
    photo->borderSettingInfo.cameraModel = u"Z 6"_s;
    ASSERT_TRUE(history.undo(photo));
    EXPECT_EQ(photo->borderSettingInfo.selectLogo, u"Canon"_s);
    EXPECT_EQ(photo->borderSettingInfo.cameraModel, u"EOS R5"_s);
    ASSERT_TRUE(history.redo(photo));
    EXPECT_EQ(photo->borderSettingInfo.selectLogo, u"Nikon"_s);
    EXPECT_EQ(photo->borderSettingInfo.cameraModel, u"Z 6"_s);
    // The logo is also looked up among the options, which shows that the restored name still leads
    // to an entry.
    EXPECT_EQ(photo->borderSettingInfo.getSelectLogoItem()->value, u"Nikon"_s);

    EXPECT_TRUE(BorderSettingInfo::cameraLogoOptions == options) << "a snapshot read the logo store";
    // The redirection has to end first; otherwise the reload would read the test's store and leave
    // Mine in the options for later tests.
    inTestFolder.reset();
    BorderSettingInfo::loadCameraLogo();
}

TEST(EditHistoryTest, RedoAndUndoOnAPhotoNeverEditedDoNothing)
{
    auto photo = std::make_shared<ImageDetailInfo>(u"/p.jpg"_s, PhotoBasicEntity(), ImageThumbnail());
    auto other = std::make_shared<ImageDetailInfo>(u"/q.jpg"_s, PhotoBasicEntity(), ImageThumbnail());
    EditHistory history;
    EXPECT_FALSE(history.redo(photo));
    EXPECT_FALSE(history.undo(photo));
    EXPECT_FALSE(history.canRedo(photo));
    // A null photo is answered like one without history.
    EXPECT_FALSE(history.redo(nullptr));
    // Another photo's history gives this one none.
    history.record(other);
    EXPECT_FALSE(history.redo(photo));
    EXPECT_FALSE(history.undo(photo));
    // One record gives one undo and then one redo; the second try in each direction finds nothing.
    ASSERT_TRUE(history.undo(other));
    EXPECT_FALSE(history.undo(other));
    ASSERT_TRUE(history.redo(other));
    EXPECT_FALSE(history.redo(other));
    history.clear();
    EXPECT_FALSE(history.redo(other));
}

TEST(EditHistoryTest, AnySequenceOfEditsUndoesAndRedoesWithinTheCountsOfAModel)
{
    // A seeded run of edits, undos, redos and clears over three photos (one
    // never edited), checked against plain step counts.
    QList<ImageDetailInfoRef> photos;
    for (int i = 0; i < 3; ++i)
        photos.append(std::make_shared<ImageDetailInfo>(u"/%1.jpg"_s.arg(i), PhotoBasicEntity(), ImageThumbnail()));
    EditHistory history;
    // The model: for each photo, how many steps can be undone and redone. The history must agree
    // with it after every round.
    QList<int> undoSteps(3, 0), redoSteps(3, 0);
    // A fixed seed makes each run take the same path, so the round number printed by a failure can
    // be reached again.
    quint32 seed = 12345;
    // A linear congruential generator; the unsigned arithmetic wraps around by definition. The
    // shift discards the lowest bits, which repeat quickly in such a generator, and the result
    // lies between 0 and bound minus 1.
    const auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % bound;
    };
    for (int round = 0; round < 3000; ++round) {
        const int index = int(next(3));
        const ImageDetailInfoRef &photo = photos[index];
        // Of the seven values, two each edit, undo and redo. The last one clears the history, but
        // only one time in twenty, so that long histories can build up.
        switch (next(7)) {
        case 0:
        case 1:
            // Leaves only the switch, so the checks at the end of the round still run and confirm
            // that this photo has no history.
            if (index == 2)
                break; // the photo never edited
            // Recorded without a key, so edits in a row stay separate steps and the count goes up
            // by one each time.
            history.record(photo);
            photo->borderSettingInfo.cameraModel = QString::number(round);
            // At the limit the count stays where it is, because one step is dropped for the one
            // added.
            undoSteps[index] = std::min(undoSteps[index] + 1, EditHistory::kMaxSteps);
            redoSteps[index] = 0;
            break;
        case 2:
        case 3:
            // The return value must say whether there was a step to take. With none left the model
            // stays unchanged too.
            ASSERT_EQ(history.undo(photo), undoSteps[index] > 0) << round;
            if (undoSteps[index] > 0)
                --undoSteps[index], ++redoSteps[index];
            break;
        case 4:
        case 5:
            ASSERT_EQ(history.redo(photo), redoSteps[index] > 0) << round;
            if (redoSteps[index] > 0)
                --redoSteps[index], ++undoSteps[index];
            break;
        default:
            if (next(20) == 0) {
                // Clearing affects all photos, so the counts of all three go to zero and not just
                // those of the photo drawn in this round.
                history.clear();
                undoSteps.fill(0);
                redoSteps.fill(0);
            }
        }
        ASSERT_EQ(history.canUndo(photo), undoSteps[index] > 0) << round;
        ASSERT_EQ(history.canRedo(photo), redoSteps[index] > 0) << round;
    }
}

} // namespace

namespace {

// The names of the service's signals, in the order they were emitted while
// the log lives.
class SignalLog : public QObject {
public:
    // Connects one recorder to each of the seven specific signals. The general changed signal is
    // left out, so the expected lists name only the specific ones.
    explicit SignalLog(PhotoService &service)
    {
        // Builds a slot for each name. Only the pointer to the name is captured, which is enough
        // because string literals live as long as the program.
        const auto log = [this](const char *name) { return [this, name] { names.append(QString::fromLatin1(name)); }; };
        // The log is the context of the connection, so its destruction disconnects the slot.
        // Without that, the service would go on writing into a log that no longer exists.
        QObject::connect(&service, &PhotoService::listChanged, this, log("list"));
        QObject::connect(&service, &PhotoService::selectionChanged, this, log("selection"));
        QObject::connect(&service, &PhotoService::photoChanged, this, log("photo"));
        QObject::connect(&service, &PhotoService::itemsRestyled, this, log("restyled"));
        QObject::connect(&service, &PhotoService::previewChanged, this, log("preview"));
        QObject::connect(&service, &PhotoService::localeChanged, this, log("locale"));
        QObject::connect(&service, &PhotoService::exportProgressChanged, this, log("export"));
    }
    QStringList names;
};

} // namespace

TEST_F(PhotoServiceTest, EachChangeIsAnnouncedOnlyByTheSignalsThatNameIt)
{
    // A keystroke in a text field reaches the panels that show that photo's
    // texts, never the list, the export panel or the language.
    select(service, 0);
    // Lays the template out before any case runs, so that the items it creates are not part of
    // what a case reports.
    service.createTemplateImageWithSelectItem(true);
    struct Case {
        const char *what;
        // Runs when its case is reached and not when the table is built, so it works on the state
        // the earlier cases left behind.
        std::function<void()> action;
        // Compared as a list, so the order counts as well: a typed text gives preview and then
        // photo, a template option the reverse.
        QStringList expected;
    };
    const Case cases[] = {
        {"a typed model text", [&] { service.setFrameText(u"cameraModel"_s, u"R5 II"_s); }, {u"preview"_s, u"photo"_s}},
        {"a typed custom text",
         [&] {
             // The id is read when the case runs. The text it belongs to is added only after the
             // table is built.
             service.setCustomText(service.currentItem()->borderSettingInfo.customTextList.constLast()->id, u"Hi"_s);
         },
         {u"preview"_s, u"photo"_s}},
        {"a template option", [&] { service.setTemplateOptions({{}, false}); }, {u"photo"_s, u"preview"_s}},
        {"the language", [&] { service.setSystemLocale({u"zh"_s, u"CN"_s}); }, {u"locale"_s}},
        {"another photo selected", [&] { service.setSelectFileIndex(1); }, {u"selection"_s}},
    };
    // Added before any log exists, so the signals of the addition itself are not recorded.
    ASSERT_TRUE(service.addCustomText(CustomText::kTypeCommon));
    for (const Case &test : cases) {
        // A new log for each case, so each list holds only the signals of its own action. The case
        // that selects another photo comes last, because the text cases before it need the current
        // one.
        SignalLog log(service);
        test.action();
        EXPECT_EQ(log.names, test.expected) << test.what;
    }
}
