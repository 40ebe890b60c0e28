// Editing a photo's frame through the real panels, offscreen: the logo
// dropdown, custom texts with the address lookup, the custom text limit,
// Revert, the logo settings dialog, the style editor, the template panel and
// undo / redo.

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QLineEdit>
#include <QHostAddress>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>

#include "classic_templates.h"
#include "common/common_widget.h"
#include "desktop_test_harness.h"
#include "model/camera_logo_store.h"
#include "service/frame_geometry.h"
#include "service/frame_layout.h"
#include "service/gps_service.h"
#include "utils/constant.h"
#include "utils/text_layout.h"
#include "view/basic_info.h"
#include "view/border_settings.h"
#include "view/dialog/logo_setting_dialog.h"
#include "view/photo_editor.h"
#include "view/template_settings.h"

using namespace desktop_test;

namespace {

// Answers every location lookup with one place description.
class PlaceServer : public QObject {
public:
    // Starts a local HTTP server and points GpsService at it, so it has to exist before the text
    // that triggers a lookup is added. Both lambdas capture the description by value, because they
    // run long after the constructor's argument is gone.
    explicit PlaceServer(const QByteArray &description)
    {
        // No port is given, so the system picks a free one. The base URL further down reads it
        // back with serverPort(), which is why listening comes first.
        _server.listen(QHostAddress::LocalHost);
        connect(&_server, &QTcpServer::newConnection, this, [this, description] {
            while (QTcpSocket *socket = _server.nextPendingConnection()) {
                // The socket is also the context object, so the connection ends with the socket
                // and the lambda cannot run on a deleted one.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, description] {
                    // The blank line ends the request's headers. Until a chunk holds it, nothing
                    // is counted or answered.
                    if (!socket->readAll().contains("\r\n\r\n"))
                        return;
                    ++requests;
                    // The description goes into the JSON as it is, so it must hold no quotes or
                    // backslashes. For the place "X" the body is {"data":{"desc":"X"}}.
                    const QByteArray body = R"({"data":{"desc":")" + description + R"("}})";
                    // Content-Length counts bytes, not characters. The six Chinese characters used
                    // by the tests take 18 bytes in UTF-8, and with the 20 bytes of JSON around
                    // them the length sent is 38.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
                    // disconnectFromHost() closes the socket after the written data has gone out,
                    // so the answer is not cut short.
                    socket->disconnectFromHost();
                });
            }
        });
        // The base URL is static state of GpsService and outlives this object, so the destructor
        // has to set it back.
        GpsService::setServiceBaseUrl(QUrl(u"http://127.0.0.1:%1"_s.arg(_server.serverPort())));
    }
    // Runs before the server member is destroyed, so the service no longer points at the local
    // port when that port closes.
    ~PlaceServer() override { GpsService::setServiceBaseUrl(QUrl(u"https://restapi.amap.com"_s)); }
    // Lookups received so far. Tests compare it to show that a lookup was made once, or not at
    // all.
    int requests = 0;

private:
    QTcpServer _server;
};

// Fixture of the tests below. Its accessors find the panels anew at each call, because a language
// change rebuilds them. A panel pointer kept across setSystemLocale() must not be used again.
class FrameEditingTest : public DesktopTestInTestFolder {
protected:
    // The logo options are static and shared by the tests of one process. They are loaded again
    // after the base class has finished, so that logos stored by one test do not stay in the
    // options for the next.
    void TearDown() override
    {
        DesktopTestInTestFolder::TearDown();
        BorderSettingInfo::loadCameraLogo();
    }

    // Dereferences the result of findChild() without a check, so the home view must already hold
    // its panel.
    BorderSettings &panel() { return *home().findChild<BorderSettings *>(); }
    TemplateSettings &templates() { return *home().templateSettings(); }
    // Needs a current photo, so importAndWait() has to come first. The reference belongs to the
    // photo that is current at the call and does not follow a later selection.
    ImageDetailInfo &current() { return *service().currentItem(); }

    // A text item added to the current photo and selected: the style editor
    // shows its settings.
    TextWatermarkRef selectNewTextItem()
    {
        // The size 14 is the base the scaling test multiplies: scale 2 gives 28 and scale 3 gives
        // 42.
        TextStyle style;
        style.fontSize = 14;
        auto text = std::make_shared<TextWatermark>(u"extra"_s, style, u"hello"_s);
        current().templateSettingInfo.textWatermarkList.append(text);
        current().templateSettingInfo.selectDrawComponent(text);
        // The list and the selection were changed directly on the model, so the listeners must be
        // told before the style editor can show the new item.
        service().notifyListeners();
        return text;
    }

    // Sends real key events, one per character, so the field's edit handling runs for each
    // intermediate text: "2" is one edit, "1.5" passes through "1" and "1.".
    void typeInto(QLineEdit *field, const QString &text)
    {
        // With everything selected, the first key replaces the old content. An empty text would
        // send no key and leave the field as it was.
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    // Opens "Add Custom Text" and answers the type dialog with type, then
    // the limit notice, when one shows, with Confirm.
    void addCustomText(const QString &type)
    {
        // Queued before the panel is called, because the type dialog is modal: the call below does
        // not return until it is answered, and this lambda runs from the dialog's event loop. It
        // answers the type dialog alone, so a notice that follows is still open when the helper
        // returns.
        QTimer::singleShot(0, qApp, [type] {
            // If no dialog appears within five seconds the lambda gives up instead of
            // dereferencing a null widget, and the expectations of the calling test then fail.
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
                return;
            QWidget *dialog = QApplication::activeModalWidget();
            // Any type other than "address" clicks no radio button and takes the choice the dialog
            // opened with.
            if (type == u"address"_s)
                QTest::mouseClick(dialog->findChild<QWidget *>(u"addressRadio"_s), Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QWidget *>(u"confirmButton"_s), Qt::LeftButton);
        });
        panel().addCustomText();
    }
};

TEST_F(FrameEditingTest, ChoosingALogoSetsTheBrandText)
{
    importAndWait(makePhotos(1));
    const struct {
        QString value, brand;
    } cases[] = {{u"Others"_s, u"Others"_s}, {u"Panasonic"_s, u"Panasonic"_s}, {u"Leica"_s, u"Leica"_s}};
    // A choice has to reach three places at once: the brand field, the photo's record and the
    // dropdown itself.
    for (const auto &c : cases) {
        panel().chooseLogo(c.value);
        EXPECT_EQ(panel().field(u"cameraBrand"_s)->text(), c.brand);
        EXPECT_EQ(current().borderSettingInfo.selectLogo, c.value);
        EXPECT_EQ(panel().logoDropdown()->value(), c.value);
    }
    // Others draws the brand as text; Panasonic-S draws a logo.
    panel().chooseLogo(u"Others"_s);
    // The brand text and the logo exclude each other here: Others leaves a cameraBrand text and an
    // empty logo list.
    EXPECT_TRUE(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraBrand"_s));
    EXPECT_TRUE(current().templateSettingInfo.logoPaintInfoList.isEmpty());
    panel().chooseLogo(u"Panasonic"_s);
    EXPECT_EQ(current().templateSettingInfo.logoPaintInfoList.size(), 1);
    // The record stores the choice by its value, Panasonic, while the logo that is drawn carries
    // its own label, Panasonic-S.
    EXPECT_EQ(current().templateSettingInfo.logoPaintInfoList[0]->logo->label, u"Panasonic-S"_s);
}

TEST_F(FrameEditingTest, APhotoWithNoMakerShowsNoBrandInItsFrame)
{
    const QString path = dir.filePath(u"no-maker.jpg"_s);
    {
        // The inner block closes the file, and so writes out its buffer, before the photo is
        // imported.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The EXIF data names a model but no maker, which is the case under test.
        file.write(toByteArray(testing_support::makeJpeg(640, 480, {{"exif-ifd0-Model", "X100"}})));
    }
    importAndWait({path});
    // Looks the item up at each call, since a template change or an edit can replace the texts. A
    // missing item and an item with an empty text both give an empty string, so either counts as
    // no brand.
    const auto brandText = [&] {
        const TextWatermarkRef brand =
            getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraBrand"_s);
        return brand ? brand->text : QString();
    };
    for (const QString &templateKey :
         {TemplateSettingInfo::kTemplateBottomNormal, TemplateSettingInfo::kTemplateAroundBoder,
          TemplateSettingInfo::kTemplateGaussianBlur}) {
        SCOPED_TRACE(templateKey.toStdString());
        service().setTemplate(templateKey);
        // The template change leaves work running. The frame's texts are read once it has ended.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service().hasRunningWork(); }, 10'000));
        // The dropdown still names the choice; the frame carries no brand.
        EXPECT_EQ(panel().logoDropdown()->value(), u"Others"_s);
        // Compared as std::string so that a failure prints the text in readable form.
        EXPECT_EQ(current().borderSettingInfo.cameraBrand.toStdString(), "");
        EXPECT_EQ(panel().field(u"cameraBrand"_s)->text().toStdString(), "");
        EXPECT_EQ(brandText().toStdString(), "");
        // An edit of another text derives the frame's texts again: still none.
        typeInto(panel().field(u"cameraModel"_s), u"X100V"_s);
        EXPECT_EQ(current().borderSettingInfo.cameraModel, u"X100V"_s);
        // The brand is checked again after typing, because an edit that took the dropdown's
        // "Others" as the maker would bring it back as a brand text.
        EXPECT_EQ(brandText().toStdString(), "");
        if (templateKey == TemplateSettingInfo::kTemplateGaussianBlur) {
            // The blur card centres the model alone.
            const TextWatermarkRef model =
                getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s);
            ASSERT_TRUE(model);
            // The position is the text's left edge, so its centre is x plus half the measured
            // width. That must lie within two pixels of the middle of the frame.
            const double width = measureText(model->text, model->textStyle).width();
            const FrameGeometry frame = computeFrameGeometry(640, 480, FrameTemplate::blur);
            EXPECT_NEAR(model->position.x() + width / 2, frame.frameWidth / 2.0, 2.0);
        }
    }
}

TEST_F(FrameEditingTest, ANewCustomTextIsPlacedInTheBandInTheBandsTextStyle)
{
    importAndWait(makePhotos(1)); // 640 x 480
    // One template and the key of the text in its band that serves as the style reference:
    // lensModel for the two bar templates, rightInfo for the blur card.
    struct Case {
        QString templateKey;
        QString styleOf; // the band's text whose colour and size a custom text takes
    };
    const Case cases[] = {{TemplateSettingInfo::kTemplateBottomNormal, u"lensModel"_s},
                          {TemplateSettingInfo::kTemplateAroundBoder, u"lensModel"_s},
                          {TemplateSettingInfo::kTemplateGaussianBlur, u"rightInfo"_s}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.templateKey.toStdString());
        service().setTemplate(c.templateKey); // drops the custom texts of the template before
        ASSERT_TRUE(QTest::qWaitFor([&] { return !service().hasRunningWork(); }, 10'000));
        // The three texts differ on purpose: the general one in the middle is empty, so the
        // placing also has to cope with a text of no width between two real ones.
        addCustomText(u"address"_s);
        addCustomText(u"common"_s);
        addCustomText(u"address"_s);
        ASSERT_EQ(current().borderSettingInfo.customTextList.size(), 3);
        const TemplateSettingInfo &settings = current().templateSettingInfo;
        const FrameGeometry g = computeFrameGeometry(640, 480, frameTemplateOf(c.templateKey));
        const bool blur = c.templateKey == TemplateSettingInfo::kTemplateGaussianBlur;
        // The band lies at the bottom of the frame, so its top is the frame height less the band's
        // height. The blur card keeps that height in blurBand, the other two templates in
        // barHeight.
        const double bandTop = g.frameHeight - (blur ? g.blurBand : g.barHeight);
        const TextWatermarkRef reference = getTextWatermarkListByKey(settings.textWatermarkList, c.styleOf);
        ASSERT_TRUE(reference);

        // What the frame's other items cover, and how far down its texts reach.
        QList<QRectF> others;
        // Starts at the top of the band, so that with no other text the later check asks no more
        // than lying in the band.
        double textsBottom = bandTop;
        // An item's position is its top left corner, and its size is the text measured in its own
        // style.
        const auto areaOf = [](const TextWatermark &text) {
            return QRectF(text.position, measureText(text.text, text.textStyle));
        };
        // The keys tell the custom items in the frame's text list from the template's own ones.
        QStringList customKeys;
        for (const CustomTextRef &custom : current().borderSettingInfo.customTextList)
            customKeys.append(custom->key());
        for (const TextWatermarkRef &text : settings.textWatermarkList) {
            // Left out of the obstacles, or each custom text would be found to overlap itself.
            if (customKeys.contains(text->key))
                continue;
            others.append(areaOf(*text));
            textsBottom = std::max(textsBottom, areaOf(*text).bottom());
        }
        for (const LogoPaintInfoRef &logo : settings.logoPaintInfoList)
            others.append(QRectF(logo->position, QSizeF(logo->width, logo->height)));
        for (const LineInfoRef &line : settings.lineInfoList)
            others.append(QRectF(line->position, QSizeF(line->width, line->height)));

        // Grows as the loop goes on. Each custom text is compared with the ones placed before it,
        // so three texts give three comparisons and every pair is covered once.
        QList<QRectF> placed;
        for (const QString &key : std::as_const(customKeys)) {
            SCOPED_TRACE(key.toStdString());
            const TextWatermarkRef custom = getTextWatermarkListByKey(settings.textWatermarkList, key);
            ASSERT_TRUE(custom);
            EXPECT_EQ(custom->textStyle.color, reference->textStyle.color);
            EXPECT_EQ(custom->textStyle.fontSize, reference->textStyle.fontSize);
            QRectF area = areaOf(*custom);
            // QRectF::intersects() is false for a rectangle of zero width, so without a width of
            // at least 1 the overlap checks would pass for the empty text wherever it lay.
            area.setWidth(std::max(area.width(), 1.0)); // the empty general text
            EXPECT_GE(area.top(), bandTop) << "in the band";
            EXPECT_LE(area.bottom(), g.frameHeight);
            EXPECT_GE(area.left(), 0);
            EXPECT_LE(area.right(), g.frameWidth);
            if (blur) {
                // The blur card stacks its texts, so a custom text must start under the lowest of
                // them, not merely beside them.
                EXPECT_GE(area.top(), textsBottom) << "below the card's texts";
            }
            for (const QRectF &other : std::as_const(others))
                EXPECT_FALSE(area.intersects(other)) << "over another item";
            for (const QRectF &earlier : std::as_const(placed))
                EXPECT_FALSE(area.intersects(earlier)) << "over an earlier custom text";
            placed.append(area);
        }
    }
}

TEST_F(FrameEditingTest, TypedTextsGoStraightIntoTheFrameAndTheBasicInformation)
{
    importAndWait(makePhotos(1));
    // The pointer is taken before the typing and used after it, so the test also relies on the
    // panel refreshing this field in place rather than replacing it.
    QLineEdit *model = panel().field(u"cameraModel"_s);
    model->setFocus();
    typeInto(model, u"My R5"_s);
    EXPECT_EQ(model->text(), u"My R5"_s) << "the field keeps the typing through every refresh";
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"My R5"_s);
    // The typed text must be in the record, in the frame's text item and in the basic information,
    // with no confirming key pressed.
    EXPECT_EQ(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s)->text,
              u"My R5"_s);
    EXPECT_TRUE(home().basicInfo()->shownLines().contains(u"Camera Model: My R5"_s));
}

TEST_F(FrameEditingTest, AnAddressTextIsLookedUpOnlyWithGps)
{
    // Has to live for the whole test: lookups go to it while it exists, and its counter is read up
    // to the end.
    PlaceServer places("上海市黄浦区");
    importAndWait(makePhotos(1));
    addCustomText(u"address"_s);
    ASSERT_EQ(current().borderSettingInfo.customTextList.size(), 1);
    const CustomTextRef withoutGps = current().borderSettingInfo.customTextList[0];
    // Without a position there is nothing to look up, so the text keeps its placeholder.
    EXPECT_EQ(panel().customTextField(withoutGps->id)->text(), u"Custom(Address)"_s);
    // The counter changes only while events are processed. The short wait gives an unwanted
    // request the chance to arrive before zero is checked.
    QTest::qWait(100);
    EXPECT_EQ(places.requests, 0);

    // This photo has a GPS position. It becomes the current photo, with a custom text list of its
    // own that starts empty.
    importAndWait({QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s});
    addCustomText(u"common"_s);
    // A general text starts out empty, with no placeholder. It takes index 0, so the address text
    // added next is at index 1.
    EXPECT_EQ(current().borderSettingInfo.customTextList[0]->text, QString());
    addCustomText(u"address"_s);
    const CustomTextRef withGps = current().borderSettingInfo.customTextList[1];
    // The answer comes later, through the event loop. The shared reference lets the test watch the
    // same custom text object until the place is filled in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return withGps->text == u"上海市黄浦区"_s; }, 5000));
    EXPECT_EQ(panel().customTextField(withGps->id)->text(), u"上海市黄浦区"_s);
    EXPECT_EQ(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, withGps->key())->text,
              u"上海市黄浦区"_s);

    // The user's own address text survives a language change, which rebuilds
    // the panel: the address is not looked up again.
    typeInto(panel().customTextField(withGps->id), u"Home"_s);
    // Taken after the typing, so any request beyond this number would come from the rebuilt panel.
    const int requests = places.requests;
    service().setSystemLocale({u"zh"_s, u"CN"_s});
    QTest::qWait(200);
    EXPECT_EQ(places.requests, requests);
    EXPECT_EQ(withGps->text, u"Home"_s);
    // The field is asked for again through panel() and the text's id, because the language change
    // replaced the earlier field.
    EXPECT_EQ(panel().customTextField(withGps->id)->text(), u"Home"_s);
}

// Offline, the default: no request leaves the machine and the photo's
// position (the iPhone 4 photo was taken in Rome) gives the nearest place,
// its name in the interface language where there is a translation.
TEST_F(FrameEditingTest, AnAddressTextIsLookedUpOfflineByDefault)
{
    // The source is static state of GpsService. Setting it here makes the result independent of
    // what was chosen before, and no PlaceServer is needed.
    GpsService::setSource(GpsService::Source::Offline);
    importAndWait({QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s});
    const struct {
        AppLocale locale;
        QString place;
    } cases[] = {{{u"en"_s, {}}, u"Rome, Lazio, Italy"_s}, {{u"zh"_s, u"CN"_s}, u"罗马市, Lazio, Italy"_s}};
    // The locale is set before the text is added, because the place is named in the interface
    // language. In the Chinese case only the city changes, and "Lazio, Italy" stays as it is.
    for (const auto &c : cases) {
        service().setSystemLocale(c.locale);
        addCustomText(u"address"_s);
        // Each round adds one more address text, so the last entry is the one that belongs to this
        // round's locale.
        const CustomTextRef address = current().borderSettingInfo.customTextList.constLast();
        ASSERT_TRUE(QTest::qWaitFor([&] { return address->text == c.place; }, 5000))
            << c.locale.name().toStdString() << ": " << address->text.toStdString();
        EXPECT_EQ(panel().customTextField(address->id)->text(), c.place);
        EXPECT_EQ(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, address->key())->text,
                  c.place);
    }
}

TEST_F(FrameEditingTest, AddressAnswerAfterALanguageChangeReachesTheTextById)
{
    PlaceServer places("上海市黄浦区");
    importAndWait({QString::fromStdString(testing_support::fixturesDir()) + u"/photos/Apple iPhone 4.jpg"_s});
    addCustomText(u"address"_s);
    ASSERT_EQ(current().borderSettingInfo.customTextList.size(), 1);
    // The id is kept rather than the field or the panel, because both are replaced before the
    // answer arrives.
    const qint64 id = current().borderSettingInfo.customTextList[0]->id;
    // The panel that asked goes before the answer comes.
    service().setSystemLocale({u"zh"_s, u"CN"_s});
    // The server runs on this thread and can answer only while events are processed. So the answer
    // comes during this wait, after the language change, and has to find its text without the
    // panel that asked.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return current().borderSettingInfo.customTextList[0]->text == u"上海市黄浦区"_s; }, 5000));
    EXPECT_EQ(panel().customTextField(id)->text(), u"上海市黄浦区"_s);
    EXPECT_EQ(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, QString::number(id))->text,
              u"上海市黄浦区"_s);
    // One request in total: the rebuilt panel did not ask a second time.
    EXPECT_EQ(places.requests, 1);
}

// A logo the engine cannot read never ends the program: the frame carries the
// brand as text (as for "Others"), whether the logo is chosen, comes with a
// selected photo, or stops decoding while it is scaled.
TEST_F(FrameEditingTest, EngineErrorsOnAnUndecodableLogoNeverReachASlot)
{
    // Two photos, so that the test can move away from the one with the bad logo and come back to
    // it.
    importAndWait(makePhotos(2));
    // A custom logo whose file is no image, and one that is until it is
    // overwritten, in the user's logo store.
    const QString brokenPath = CameraLogoStore::customLogoImagePath(u"Broken"_s, 901);
    const QString spoiltPath = CameraLogoStore::customLogoImagePath(u"Spoilt"_s, 902);
    // The stored paths are relative. Files can be written only after resolving them to the logo
    // store folder.
    const QString broken = CameraLogoStore::resolveStoredPath(brokenPath);
    const QString spoilt = CameraLogoStore::resolveStoredPath(spoiltPath);
    // Opening a file for writing does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(broken).absolutePath());
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("this is not an image");
    }
    ASSERT_TRUE(QImage(80, 40, QImage::Format_ARGB32).save(spoilt, "PNG"));
    // Both entries claim a valid size of 80 x 40, so the list alone does not show that one file is
    // bad. That comes out only when it is decoded.
    ASSERT_TRUE(CameraLogoStore::saveLogoList(
        {std::make_shared<CammeraLogo>(brokenPath, 901, u"Broken"_s, u"Broken"_s, 80, 40, true),
         std::make_shared<CammeraLogo>(spoiltPath, 902, u"Spoilt"_s, u"Spoilt"_s, 80, 40, true)}));
    // The list was written straight to the store, so the options must be reloaded before
    // chooseLogo() can find the two values.
    service().reloadLogoOptions();
    PhotoEditor &editor = *home().photoEditor();

    // The fallback is complete when a preview exists without an error, no logo is in the frame and
    // the brand is there as a text. Checking the preview alone would also accept a frame with
    // neither.
    const auto showsTheBrandAsText = [&] {
        return service().preview().bytes().has_value() && service().preview().error().isEmpty() &&
               current().templateSettingInfo.logoPaintInfoList.isEmpty() &&
               getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraBrand"_s);
    };

    // Choosing it.
    panel().chooseLogo(u"Broken"_s);
    ASSERT_TRUE(QTest::qWaitFor(showsTheBrandAsText, 10'000));
    EXPECT_FALSE(editor.previewSize().isEmpty());

    // Selecting a photo that uses it, after another one.
    QTest::keyClick(&window, Qt::Key_Right);
    // The second photo must render without an error too, so that the failure does not carry over
    // to a photo that never used the logo.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
    EXPECT_TRUE(service().preview().error().isEmpty());
    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor(showsTheBrandAsText, 30'000));

    // Scaling a logo whose file stopped decoding.
    panel().chooseLogo(u"Spoilt"_s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
    // The file still decodes at this point, so the logo is really in the frame. Without that there
    // would be nothing to scale below.
    ASSERT_EQ(current().templateSettingInfo.logoPaintInfoList.size(), 1);
    // The scale field acts on the selected item, so the logo has to be selected and the listeners
    // told before typing.
    current().templateSettingInfo.selectDrawComponent(current().templateSettingInfo.logoPaintInfoList[0]);
    service().notifyListeners();
    {
        // Overwrites the good image after its first use. The block closes the file, so the new
        // content is on disk before the scale changes.
        QFile file(spoilt);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("spoilt");
    }
    // The new scale needs the logo again at another size, which is when the spoilt file is met.
    // The preview must still be there afterwards, without an error.
    typeInto(panel().styleEditor()->logoScaleInput()->field(), u"2"_s);
    QTest::qWait(200);
    EXPECT_TRUE(service().preview().bytes().has_value());
    EXPECT_TRUE(service().preview().error().isEmpty());
}

TEST_F(FrameEditingTest, TheSixthCustomTextIsRefusedAfterTheTypeDialog)
{
    importAndWait(makePhotos(1));
    for (int i = 0; i < 5; ++i)
        addCustomText(u"common"_s);
    // Makes sure the limit is exactly reached, so the next call is the first one to be refused.
    ASSERT_EQ(current().borderSettingInfo.customTextList.size(), 5);
    addCustomText(u"common"_s);
    // The limit notice stays open after the type dialog was answered.
    QWidget *notice = QApplication::activeModalWidget();
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->findChild<QLabel *>(u"dialogMessage"_s)->text(),
              u"The number of custom text fields exceeds the limit. A maximum of 5 custom text fields are allowed!"_s);
    // Closes the notice, which is modal and would otherwise stay in front of the window.
    QTest::mouseClick(notice->findChild<QWidget *>(u"confirmButton"_s), Qt::LeftButton);
    EXPECT_EQ(current().borderSettingInfo.customTextList.size(), 5);
}

TEST_F(FrameEditingTest, DeletingACustomTextAsksFirst)
{
    importAndWait(makePhotos(1));
    addCustomText(u"common"_s);
    const qint64 id = current().borderSettingInfo.customTextList[0]->id;
    // There are two ways to decline, the Cancel button and the dialog's closing mark, and neither
    // may delete the text.
    for (const QString &button : {u"cancelButton"_s, u"closeMark"_s}) {
        // Set up before the call, because deleteCustomText() waits for the answer: answered() is
        // checked right after it, with no further wait.
        DialogAnswer answer(button);
        panel().deleteCustomText(id);
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(current().borderSettingInfo.customTextList.size(), 1) << button.toStdString();
    }
    DialogAnswer answer(u"confirmButton"_s);
    panel().deleteCustomText(id);
    EXPECT_TRUE(current().borderSettingInfo.customTextList.isEmpty());
    // The frame's item for a custom text has the text's id in decimal as its key, so this shows
    // that the item left the frame as well as the list.
    EXPECT_FALSE(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, QString::number(id)));
    EXPECT_EQ(panel().customTextField(id), nullptr);
}

TEST_F(FrameEditingTest, RevertRestoresTextsCustomTextsAndPositions)
{
    importAndWait(makePhotos(1));
    const TextWatermarkRef model =
        getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s);
    // A copy of the point, so later changes to the item cannot change the value compared at the
    // end.
    const QPointF defaultPlace = model->position;
    typeInto(panel().field(u"cameraModel"_s), u"edited"_s);
    addCustomText(u"common"_s);
    // The item is looked up again instead of using the reference from above, because the edits in
    // between derive the frame's texts anew.
    getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s)->position = {1, 2};

    panel().revert();
    // The panel shows the record again once the new preview is announced.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel().field(u"cameraModel"_s)->text() == u"Canon EOS R5"_s; }, 10'000));
    EXPECT_EQ(panel().field(u"cameraModel"_s)->text(), u"Canon EOS R5"_s);
    EXPECT_TRUE(current().borderSettingInfo.customTextList.isEmpty());
    // Looked up after the revert for the same reason: an earlier reference could belong to an item
    // that is no longer in the frame.
    EXPECT_EQ(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s)->position,
              defaultPlace);
    EXPECT_TRUE(home().basicInfo()->shownLines().contains(u"Camera Model: Canon EOS R5"_s));
}

TEST_F(FrameEditingTest, LogoDialogAddsChecksModifiesAndDeletes)
{
    importAndWait(makePhotos(1));
    const QString png = dir.filePath(u"mine.png"_s);
    QImage(8, 4, QImage::Format_ARGB32).save(png);
    FileDialogs dialogs;
    // Stands in for the native file dialog, which a test cannot operate, and returns the chosen
    // path at once.
    dialogs.pickPng = [&](QWidget *) -> std::optional<QString> { return png; };
    LogoSettingDialog dialog(service(), dialogs, &window);

    // Add without an image: stored with an empty asset path.
    dialog.nameField()->setText(u"Xiaomi"_s);
    dialog.valueField()->setText(u"Xiaomi"_s);
    {
        // Each answer helper has a block of its own, so it is gone before the next dialog is
        // expected.
        DialogAnswer notice(u"confirmButton"_s);
        dialog.save();
        // The notice is answered from the event loop after save() has returned, so the test waits
        // for it here, unlike the questions that block their caller.
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000));
        EXPECT_EQ(notice.message(), u"Added successfully!"_s);
    }
    ASSERT_EQ(CameraLogoStore::loadLogoList().size(), 1);
    EXPECT_EQ(CameraLogoStore::loadLogoList()[0]->assetPath, QString());
    // The static options already contain the new logo, without a reload by the test, and its label
    // marks it as a custom one.
    EXPECT_EQ(BorderSettingInfo::cameraLogoOptions.last()->label, u"Xiaomi (Custom Logo)"_s);

    // The same value again: refused, nothing written.
    dialog.startNewEntry();
    // The name differs and the value is the same: the display value has to be unique, not the
    // name.
    dialog.nameField()->setText(u"Another"_s);
    dialog.valueField()->setText(u"Xiaomi"_s);
    {
        DialogAnswer notice(u"confirmButton"_s);
        dialog.save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000));
        EXPECT_EQ(notice.message(), u"A record with the display value Xiaomi already exists!"_s);
    }
    EXPECT_EQ(CameraLogoStore::loadLogoList().size(), 1);

    // Modify with a new image and a new value: stored under the new value.
    dialog.clickEntry(0);
    // Clicking an entry turns the dialog from adding to modifying, which the button's text shows.
    EXPECT_EQ(dialog.saveButtonText(), u"Modify"_s);
    EXPECT_FALSE(dialog.showsImage());
    dialog.selectImage();
    EXPECT_TRUE(dialog.showsImage());
    // The value changes together with the image, so the file must be named after the new value Mi
    // and not after Xiaomi.
    dialog.valueField()->setText(u"Mi"_s);
    {
        DialogAnswer notice(u"confirmButton"_s);
        dialog.save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000));
        EXPECT_EQ(notice.message(), u"Updated successfully!"_s);
    }
    const qint64 id = dialog.logoList()[0]->id;
    // The path is derived from the value and the id, so the test can work out the expected name
    // for itself.
    const QString storedPath = CameraLogoStore::customLogoImagePath(u"Mi"_s, id);
    EXPECT_EQ(CameraLogoStore::loadLogoList()[0]->assetPath, storedPath);
    // In the application-data folder, not the working directory.
    const QString stored = CameraLogoStore::resolveStoredPath(storedPath);
    EXPECT_TRUE(stored.startsWith(CameraLogoStore::storeFolder() + u'/'));
    EXPECT_TRUE(QFile::exists(stored));
    // The unresolved path is relative, so this looks in the working directory, where nothing may
    // have been written. The next check does the same for the logo list's own file.
    EXPECT_FALSE(QFile::exists(storedPath));
    EXPECT_FALSE(QFile::exists(Constants::cstomLogoDataFile()));

    // A new image marked, then the entry's own file chosen: the copy onto
    // itself leaves the file intact.
    const QByteArray before = [&] {
        // The bytes are read before the file is chosen as its own source, to compare them after
        // saving.
        QFile file(stored);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    dialogs.pickPng = [&](QWidget *) -> std::optional<QString> { return stored; };
    LogoSettingDialog again(service(), dialogs, &window);
    again.clickEntry(0);
    again.selectImage();
    {
        DialogAnswer notice(u"confirmButton"_s);
        again.save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000));
    }
    QFile after(stored);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // A copy that first removed or emptied its target would destroy its own source here, and the
    // comparison would fail.
    EXPECT_EQ(after.readAll(), before);

    // Modify the value without a new image: the file keeps its name.
    again.valueField()->setText(u"Mi2"_s);
    {
        DialogAnswer notice(u"confirmButton"_s);
        again.save();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000));
    }
    EXPECT_EQ(CameraLogoStore::loadLogoList()[0]->value, u"Mi2"_s);
    // The path still contains Mi although the value is now Mi2. So a path cannot be derived from
    // an entry's present value; the stored assetPath has to be used.
    EXPECT_EQ(CameraLogoStore::loadLogoList()[0]->assetPath, storedPath);

    // Delete the logo the photo uses: the choice is matched again from the
    // maker text, which the panel set to the deleted value: no logo.
    panel().chooseLogo(u"Mi2"_s);
    EXPECT_EQ(current().borderSettingInfo.selectLogo, u"Mi2"_s);
    {
        DialogAnswer question(u"confirmButton"_s);
        // Acts on the entry clicked earlier in this dialog, which is still selected after the two
        // saves.
        again.deleteSelected();
    }
    EXPECT_TRUE(CameraLogoStore::loadLogoList().isEmpty());
    // Deleting an entry removes its image file too, not just its line in the list.
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_EQ(current().borderSettingInfo.selectLogo, u"Others"_s);
}

TEST_F(FrameEditingTest, LogoDialogListButtonsShowAPlusAndATrashCan)
{
    LogoSettingDialog dialog(service(), FileDialogs{}, &window);
    for (const QString &name : {u"addEntryButton"_s, u"deleteEntryButton"_s}) {
        const auto *button = dialog.findChild<QPushButton *>(name);
        ASSERT_TRUE(button) << name.toStdString();
        // Drawn at 14 x 14 pixels, then its pixels are counted. An icon can exist and still be
        // fully transparent, which isNull() would not notice.
        const QImage icon = button->icon().pixmap(14, 14).toImage();
        ASSERT_FALSE(icon.isNull()) << name.toStdString();
        int drawn = 0;
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                drawn += qAlpha(icon.pixel(x, y)) > 128;
        EXPECT_GT(drawn, 10) << name.toStdString();
    }
}

TEST_F(FrameEditingTest, LogoDialogEditorScrollsWhenItDoesNotFit)
{
    LogoSettingDialog dialog(service(), FileDialogs{}, &window);
    // The dialog has to be shown for its layouts to get real sizes, on which the scroll range
    // depends.
    dialog.show();
    auto *area = dialog.findChild<QScrollArea *>(u"logoEditorArea"_s);
    ASSERT_TRUE(area);
    auto *value = dialog.findChild<QLineEdit *>(u"logoValueField"_s);
    ASSERT_TRUE(value);
    EXPECT_TRUE(area->widget()->isAncestorOf(value));
    // As with large system fonts: the editor taller than the room it has.
    area->setFixedHeight(80);
    // Lets the layout take in the new height, so the scroll bar's range is up to date before it is
    // read.
    QApplication::processEvents();
    // Checks the premise: if the editor fitted into 80 pixels, the field would be visible without
    // any scrolling.
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    area->ensureWidgetVisible(value);
    // Mapped to the viewport, so 0 is its upper edge. The field is fully visible when its top is
    // not negative and its bottom does not pass the viewport's height.
    const QPoint inViewport = value->mapTo(area->viewport(), QPoint(0, 0));
    EXPECT_GE(inViewport.y(), 0);
    EXPECT_LE(inViewport.y() + value->height(), area->viewport()->height());
}

TEST_F(FrameEditingTest, LogoDialogNeedsANameAndAValue)
{
    importAndWait(makePhotos(1));
    LogoSettingDialog dialog(service(), FileDialogs{}, &window);
    dialog.nameField()->setText(u"Only a name"_s);
    DialogAnswer notice(u"confirmButton"_s);
    dialog.save();
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000));
    EXPECT_EQ(notice.message(), u"Name and display value are required fields!"_s);
    // The refused entry must not even create the list's file, which does not exist before a first
    // successful save.
    EXPECT_FALSE(QFile::exists(CameraLogoStore::resolveStoredPath(Constants::cstomLogoDataFile())));
}

// A logo image the frame could not use is refused when it is chosen, with a
// message, and never shown or stored.
TEST_F(FrameEditingTest, LogoDialogRefusesAnImageThatIsNotADecodablePng)
{
    importAndWait(makePhotos(1));
    // Writes the bytes and returns the full path. The file closes when the helper returns, before
    // the dialog reads it.
    const auto writeFile = [&](const QString &name, const QByteArray &bytes) {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    };
    const testing_support::Bytes gif = testing_support::makeGif(8, 4);
    // Four ways to be no usable PNG: a valid GIF under a .png name, bytes that are no image, a PNG
    // that ends inside its header, and a device that never ends, on which an unlimited read would
    // not return. The cut file gives its length of 16 explicitly, because its content has zero
    // bytes at which a plain C string would stop.
    const QStringList refused = {
        writeFile(u"renamed_gif.png"_s, QByteArray(reinterpret_cast<const char *>(gif.data()), qsizetype(gif.size()))),
        writeFile(u"noise.png"_s, QByteArray(5000, '\x5A')),
        writeFile(u"cut.png"_s, QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16)),
        u"/dev/zero"_s,
    };
    for (const QString &path : refused) {
        FileDialogs dialogs;
        dialogs.pickPng = [&](QWidget *) -> std::optional<QString> { return path; };
        LogoSettingDialog dialog(service(), dialogs, &window);
        DialogAnswer notice(u"confirmButton"_s);
        dialog.selectImage();
        ASSERT_TRUE(QTest::qWaitFor([&] { return notice.answered(); }, 5000)) << path.toStdString();
        // Only the beginning is compared, since the rest of the message is not fixed by this test.
        EXPECT_TRUE(notice.message().startsWith(u"Process Failed!"_s)) << notice.message().toStdString();
        EXPECT_FALSE(dialog.showsImage()) << path.toStdString();
    }
}

TEST_F(FrameEditingTest, StyleEditorOffersEveryInstalledFamilyWithASearch)
{
    importAndWait(makePhotos(1));
    DrawComponentEditor &editor = *panel().styleEditor();
    const TextWatermarkRef text = selectNewTextItem();

    FontFamilyDropdown &fonts = *editor.fontDropdown();
    // The list holds the application's families at 0 to own - 1, a separator at index own and the
    // installed families from own + 1.
    const int own = FontFamilyDropdown::ownFamilyCount();
    ASSERT_GT(fonts.count(), own + 1);
    EXPECT_EQ(fonts.itemData(0).toString(), u"Sheftira"_s);
    EXPECT_TRUE(fonts.itemText(own).isEmpty()) << "a separator after the application's families";
    // findData() returns -1 for a missing family, so this also fails when the font is not
    // installed. The machine that runs the tests needs DejaVu Sans Mono.
    EXPECT_GE(fonts.findData(u"DejaVu Sans Mono"_s), own + 1);

    // Typed in part, in any case: the list offers it; typed whole: chosen.
    QLineEdit &search = *fonts.lineEdit();
    search.clear();
    // Matches inside the name and in lower case: "sans mo" has to find "DejaVu Sans Mono", which a
    // search by prefix would miss.
    QTest::keyClicks(&search, u"sans mo"_s);
    EXPECT_TRUE(fonts.completer()->completionModel()->rowCount() >= 1);
    search.clear();
    QTest::keyClicks(&search, u"DejaVu Sans Mono"_s);
    // Return commits the typed name. The same key after an unknown name, further down, must leave
    // the family as it is.
    QTest::keyClick(&search, Qt::Key_Return);
    EXPECT_EQ(text->textStyle.fontFamily, u"DejaVu Sans Mono"_s);

    // A text that names no family changes nothing.
    search.clear();
    QTest::keyClicks(&search, u"No Such Family"_s);
    QTest::keyClick(&search, Qt::Key_Return);
    EXPECT_EQ(text->textStyle.fontFamily, u"DejaVu Sans Mono"_s);
}

TEST_F(FrameEditingTest, StyleEditorScalesRestylesAndKeepsTheLogoReachable)
{
    importAndWait(makePhotos(1));
    DrawComponentEditor &editor = *panel().styleEditor();
    const TextWatermarkRef text = selectNewTextItem();
    EXPECT_TRUE(editor.showsTextSettings());
    EXPECT_EQ(editor.letterSpacingInput()->field()->text(), u"0"_s);
    EXPECT_EQ(editor.textScaleInput()->field()->text(), u"1.0"_s);

    typeInto(editor.textScaleInput()->field(), u"2"_s);
    EXPECT_EQ(text->scale, 2);
    // The base size of 14 times 2.
    EXPECT_EQ(*text->textStyle.fontSize, 28);
    typeInto(editor.textScaleInput()->field(), u"5"_s);
    // The scale of a text is limited to 3. The size is again taken from the base, 14 x 3 = 42;
    // scaling the current 28 would give 84.
    EXPECT_EQ(text->scale, 3);
    EXPECT_EQ(*text->textStyle.fontSize, 42);
    // The field keeps what was typed although the value was limited, so the user's typing is not
    // overwritten.
    EXPECT_EQ(editor.textScaleInput()->field()->text(), u"5"_s);

    editor.toggleBold();
    EXPECT_EQ(text->textStyle.fontWeight, 700);
    editor.toggleBold();
    EXPECT_EQ(text->textStyle.fontWeight, 400);
    editor.toggleItalic();
    EXPECT_EQ(text->textStyle.fontPosture, FontPosture::italic);
    typeInto(editor.letterSpacingInput()->field(), u"1.5"_s);
    EXPECT_EQ(text->textStyle.letterSpacing, 1.5);
    editor.chooseFontFamily(u"Timeless"_s);
    EXPECT_EQ(text->textStyle.fontFamily, u"Timeless"_s);
    // Created after the earlier edits, so it counts the signal of the colour change alone.
    QSignalSpy restyled(&service(), &PhotoService::itemsRestyled);
    editor.setColor(Qt::red);
    EXPECT_EQ(text->textStyle.color, QColor(Qt::red));
    EXPECT_EQ(restyled.count(), 1);

    // The logo: only its scale, limited to 15; scaled small far up-left it
    // comes back to the frame.
    panel().chooseLogo(u"Canon"_s);
    const LogoPaintInfoRef logo = current().templateSettingInfo.logoPaintInfoList[0];
    current().templateSettingInfo.selectDrawComponent(logo);
    service().notifyListeners();
    EXPECT_TRUE(editor.showsLogoSettings());
    EXPECT_FALSE(editor.showsTextSettings());
    // Puts the logo above and to the left of the frame, where once it is small no part of it could
    // be grabbed any more.
    logo->position = {-40, -30};
    typeInto(editor.logoScaleInput()->field(), u"0.2"_s);
    EXPECT_EQ(logo->scale, 0.2);
    EXPECT_EQ(logo->position, QPointF(0, 0));
    typeInto(editor.logoScaleInput()->field(), u"15.5"_s);
    EXPECT_EQ(logo->scale, 15);

    // The divider line has no settings.
    current().templateSettingInfo.selectDrawComponent(current().templateSettingInfo.lineInfoList[0]);
    service().notifyListeners();
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(FrameEditingTest, TemplateChangeResetsTheFrameAndApplyToAllCarriesTheBlurOptions)
{
    importAndWait(makePhotos(3));
    addCustomText(u"common"_s);
    {
        // The custom text would be lost: asked first, kept on Cancel.
        DialogAnswer no(u"cancelButton"_s);
        templates().chooseTemplate(u"templateGaussianBlur"_s);
        ASSERT_TRUE(no.answered());
        EXPECT_EQ(no.message(), u"After switching templates, custom settings will be reset to default!"_s);
        // After Cancel the dropdown must go back to the old template as well, or it would show a
        // choice the photo does not have.
        EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
        EXPECT_EQ(templates().templateDropdown()->value(), u"templateBottomNormal"_s);
        EXPECT_EQ(current().borderSettingInfo.customTextList.size(), 1);
    }
    {
        DialogAnswer confirm(u"confirmButton"_s);
        templates().chooseTemplate(u"templateGaussianBlur"_s);
        ASSERT_TRUE(confirm.answered());
    }
    EXPECT_TRUE(current().borderSettingInfo.customTextList.isEmpty());
    // The new preview arrives later, so its width is polled. The blur frame adds 51 pixels on each
    // side, 640 + 102 = 742. The old preview, or none at all, has another width and keeps the wait
    // going.
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode(service().preview().bytes().value_or(QByteArray())).width() == 640 + 2 * 51; }, 30'000));
    // isHidden() tells whether the box itself was hidden. isVisible() would also depend on its
    // parents being shown.
    EXPECT_FALSE(templates().shootingDateBox()->isHidden());
    templates().setShootingDate(true);
    // The two options are set against each other, one on and one off, so that a mix-up or a plain
    // default shows when they are applied to the other photos.
    templates().setLensParameters(false);
    EXPECT_TRUE(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"shootDateTime"_s));
    EXPECT_FALSE(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"rightInfo"_s));

    {
        DialogAnswer no(u"cancelButton"_s);
        templates().applyToAll();
    }
    EXPECT_EQ(service().imageList()[1]->templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    DialogAnswer yes(u"confirmButton"_s);
    templates().applyToAll();
    // Index 0 is the current photo, the source of the settings. The other two must have received
    // the template and both options.
    for (int i : {1, 2}) {
        const TemplateSettingInfo &other = service().imageList()[i]->templateSettingInfo;
        EXPECT_EQ(other.selectValue(), u"templateGaussianBlur"_s);
        EXPECT_TRUE(other.gaussOptionIsShootDateTime);
        EXPECT_FALSE(other.gaussOptionIsDisplayLensParameters);
    }
}

TEST_F(FrameEditingTest, UndoAndRedoADragATextEditAndATemplateChange)
{
    importAndWait(makePhotos(1));
    PhotoEditor &editor = *home().photoEditor();
    CustomMovedWidget *overlay = editor.overlays().first();
    // Copied before the drag, which changes the item's position in place.
    const QPointF start = overlay->item()->position;
    overlay->onDragStart();
    overlay->dragBy({30, -20});
    const QPointF moved = overlay->item()->position;
    ASSERT_NE(moved, start);

    // Five keystrokes, yet one Ctrl+Z below takes back the whole word: typing in one field makes a
    // single undo step.
    typeInto(panel().field(u"cameraModel"_s), u"typed"_s);
    {
        DialogAnswer yes(u"confirmButton"_s); // the dragged item would be lost
        templates().chooseTemplate(u"templateAroundBoder"_s);
        ASSERT_TRUE(yes.answered());
    }
    // The border of 12 pixels on the photo's block grid: 16.
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode(service().preview().bytes().value_or(QByteArray())).width() == 640 + 2 * 16; }, 30'000));

    // Ctrl+Z three times: template, text, drag.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateBottomNormal"_s);
    // Undoing the template renders the frame anew. The plain bottom bar adds nothing to the width,
    // so 640 shows that its preview is back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return decode(service().preview().bytes().value_or(QByteArray())).width() == 640; }, 30'000));
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"Canon EOS R5"_s);
    EXPECT_EQ(panel().field(u"cameraModel"_s)->text(), u"Canon EOS R5"_s);
    // Undo must restore the frame's text along with the record and the field, or the preview would
    // still show the typed word.
    EXPECT_EQ(getTextWatermarkListByKey(current().templateSettingInfo.textWatermarkList, u"cameraModel"_s)->text,
              u"Canon EOS R5"_s);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    // Taken from the current list and not from the overlay, which may not have outlived the
    // template changes.
    const DrawComponentRef first = current().templateSettingInfo.textWatermarkList.first();
    EXPECT_EQ(first->position, start);

    // Ctrl+Shift+Z redoes them in order.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(current().templateSettingInfo.textWatermarkList.first()->position, moved);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"typed"_s);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateAroundBoder"_s);
    // redoEdit() reports by its result whether there was a step to redo.
    EXPECT_FALSE(service().redoEdit()) << "nothing left to redo";
    QTest::qWait(100);
}

TEST_F(FrameEditingTest, UndoAndRedoButtonsFollowTheHistoryAndRedoOnAPhotoNeverEditedIsSafe)
{
    importAndWait(makePhotos(2));
    PhotoEditor &editor = *home().photoEditor();
    QWidget *undo = editor.undoButton();
    QWidget *redo = editor.redoButton();
    EXPECT_TRUE(undo->isVisible());
    EXPECT_FALSE(undo->isEnabled()) << "nothing to undo yet";
    EXPECT_FALSE(redo->isEnabled());
    // Redo and undo on a photo never edited: nothing happens.
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"Canon EOS R5"_s);

    typeInto(panel().field(u"cameraModel"_s), u"typed"_s);
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"Canon EOS R5"_s);
    EXPECT_EQ(panel().field(u"cameraModel"_s)->text(), u"Canon EOS R5"_s);
    // A single undo empties the undo side again, another sign that the typed word was one step.
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_TRUE(redo->isEnabled());
    QTest::mouseClick(redo, Qt::LeftButton);
    EXPECT_EQ(current().borderSettingInfo.cameraModel, u"typed"_s);
    EXPECT_FALSE(redo->isEnabled());

    // The other photo has its own history: none.
    QTest::keyClick(&window, Qt::Key_Right);
    // The selection changes later, so the test waits until the second photo is current before it
    // reads the buttons.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().currentItem() == service().imageList()[1]; }, 10'000));
    EXPECT_FALSE(undo->isEnabled());
    QTest::keyClick(&window, Qt::Key_Y, Qt::ControlModifier);
    // A language change rebuilds the buttons with the history as it is.
    service().setSystemLocale({u"zh"_s, u"CN"_s});
    QTest::qWait(20); // the new panels show
    QTest::keyClick(&window, Qt::Key_Left);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().currentItem() == service().imageList()[0]; }, 10'000));
    // The first photo ended with its edit redone, so it has a step to undo, kept through the
    // selection of another photo and the rebuilt panels.
    EXPECT_TRUE(home().photoEditor()->undoButton()->isEnabled());
    QTest::qWait(50);
}

TEST_F(FrameEditingTest, MouseWheelOverClosedDropdownsAndNumberFieldsChangesNothing)
{
    window.resize(1100, 640); // short enough for the Border Settings panel to scroll
    importAndWait(makePhotos(1));
    addCustomText(u"common"_s);
    // The first item is one of the template's own texts, not the custom text added above.
    // Selecting it makes the style editor show its text fields.
    const TextWatermarkRef text = current().templateSettingInfo.textWatermarkList.first();
    current().templateSettingInfo.selectDrawComponent(text);
    service().notifyListeners();
    DrawComponentEditor &style = *panel().styleEditor();
    ASSERT_TRUE(style.showsTextSettings());
    // A widget inside a QScrollArea is a child of the viewport, and the viewport a child of the
    // area, hence two steps up.
    auto *scroll = qobject_cast<QScrollArea *>(panel().parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    const QString logo = current().borderSettingInfo.selectLogo;
    const QString font = text->textStyle.fontFamily;
    const QString scale = style.textScaleInput()->field()->text();

    const QList<QWidget *> targets = {panel().logoDropdown(), templates().templateDropdown(), style.fontDropdown(),
                                      style.textScaleInput()->field()};
    for (QWidget *target : targets) {
        // An odd number of turns: after -120 and 120 a dropdown that reacts could be back at its
        // old entry, and the third turn leaves it one step away.
        for (const int delta : {-120, 120, -120})
            turnWheel(target, delta);
        // Names the widget under the wheel in a failure message, since one loop covers them all.
        const std::string name = target->metaObject()->className();
        EXPECT_EQ(current().borderSettingInfo.selectLogo, logo) << name;
        EXPECT_EQ(panel().logoDropdown()->value(), logo) << name;
        EXPECT_EQ(current().templateSettingInfo.selectValue(), u"templateBottomNormal"_s) << name;
        EXPECT_EQ(templates().templateDropdown()->value(), u"templateBottomNormal"_s) << name;
        EXPECT_EQ(text->textStyle.fontFamily, font) << name;
        EXPECT_EQ(style.textScaleInput()->field()->text(), scale) << name;
        EXPECT_EQ(current().borderSettingInfo.customTextList.size(), 1) << name;
        // A wheel turn must not give the widget focus either, or a later one could be taken as
        // meant for it.
        EXPECT_FALSE(target->hasFocus()) << name;
    }
    // The wheel over the logo dropdown scrolls the panel instead.
    ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
    // Back to the top first. The earlier turns may have scrolled the panel, and at the bottom it
    // could not move any further.
    scroll->verticalScrollBar()->setValue(0);
    turnWheel(panel().logoDropdown(), -120);
    EXPECT_GT(scroll->verticalScrollBar()->value(), 0);
}

TEST_F(FrameEditingTest, TheLogoDropdownListIsAtMost200PixelsTallAndScrolls)
{
    importAndWait(makePhotos(1));
    CommonDropdown *logos = panel().logoDropdown();
    // The list needs enough entries to be taller than its limit, or the checks below would say
    // nothing about scrolling.
    ASSERT_GT(logos->count(), 9);
    logos->showPopup();
    QTest::qWait(50);
    // Measures the popup's window, which may be a little taller than the list of 200 pixels inside
    // it.
    EXPECT_LE(logos->view()->window()->height(), 210);
    EXPECT_TRUE(logos->view()->verticalScrollBar()->maximum() > 0) << "the rest is reached by scrolling";
    logos->hidePopup();
}

TEST_F(FrameEditingTest, LongLabelsNoLongerPushTheirFieldsOutOfLine)
{
    window.resize(1440, 900);
    importAndWait(makePhotos(1));
    addCustomText(u"common"_s);
    for (const AppLocale &locale : {AppLocale{u"en"_s, {}}, AppLocale{u"zh"_s, u"CN"_s}, AppLocale{u"zh"_s, u"TW"_s}}) {
        service().setSystemLocale(locale);
        QTest::qWait(30);
        // Fetched after the locale change, since the panel of the round before has been replaced.
        BorderSettings &shown = panel();
        QList<QLineEdit *> fields;
        for (const QString &key : {u"cameraBrand"_s, u"cameraModel"_s, u"focalLength"_s, u"lensModel"_s, u"isoSpeed"_s,
                                   u"exposureTime"_s, u"fNumber"_s, u"shootDateTime"_s})
            fields.append(shown.field(key));
        fields.append(shown.customTextField(current().borderSettingInfo.customTextList[0]->id));
        // Mapped to the panel, because x() is relative to a field's own parent and would not be
        // comparable between rows. The first field sets the line the others have to meet.
        const int left = fields[0]->mapTo(&shown, QPoint(0, 0)).x();
        for (QLineEdit *field : std::as_const(fields))
            EXPECT_EQ(field->mapTo(&shown, QPoint(0, 0)).x(), left)
                << locale.languageCode.toStdString() << " " << field->objectName().toStdString();
    }
}

} // namespace
