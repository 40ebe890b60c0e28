// The My Gear dialog in the desktop program: a gear entry renames a camera
// and names a manual lens in the frame, Basic Information keeps the
// recorded values, an edited text wins, Revert gives the gear's names, the
// gear survives a restart, and a gear file that cannot be read is told once.

#include <QHeaderView>
#include <QTableWidget>

#include "desktop_test_harness.h"
#include "model/my_gear_file.h"
#include "service/photo_service.h"
#include "view/basic_info.h"
#include "view/dialog/my_gear_dialog.h"

using namespace desktop_test;

namespace {

// A D40 photo that records no lens: the camera cannot know a manual one.
QString writeD40Photo(const QDir &dir, const QString &name = u"d40.jpg"_s)
{
    return writeCameraJpeg(dir, name, 640, 480,
                           {{"exif-ifd0-Make", "NIKON CORPORATION"},
                            {"exif-ifd0-Model", "NIKON D40"},
                            {"exif-ifd2-LensModel", ""},
                            {"exif-ifd2-FocalLength", "18/1"},
                            {"exif-ifd2-FNumber", "35/10"}});
}

void setCell(QTableWidget *table, int row, int column, const QString &text)
{
    table->item(row, column)->setText(text);
}

QString fixturePhoto(const char *name)
{
    return QStringLiteral(LUMORA_FIXTURES_DIR "/photos/") + QString::fromUtf8(name);
}

QStringList rowTexts(const QTableWidget &table, int row)
{
    QStringList texts;
    for (int column = 0; column < table.columnCount(); ++column)
        texts.append(table.item(row, column)->text());
    return texts;
}

QString frameItemText(const ImageDetailInfo &photo, const QString &key)
{
    for (const TextWatermarkRef &text : photo.templateSettingInfo.textWatermarkList) {
        if (text->key == key)
            return text->text;
    }
    return u"(no item)"_s;
}

class MyGearDialogTest : public DesktopTestInTestFolder {
protected:
    struct NextStart {
        MainWindow window;
        std::unique_ptr<LumoraApp> app;
    };
    // A second start of the program, as the next run would be.
    std::unique_ptr<NextStart> startAgain()
    {
        auto next = std::make_unique<NextStart>();
        next->app = startLumora(next->window.content(), registerGeneratedPlugins(next->window));
        QTest::qWait(20);
        return next;
    }

    // Opens the dialog from the Basic Information panel's button.
    MyGearDialog *openDialog()
    {
        QTest::mouseClick(home().findChild<QWidget *>(u"myGearButton"_s), Qt::LeftButton);
        MyGearDialog *dialog = nullptr;
        EXPECT_TRUE(QTest::qWaitFor([&] { return (dialog = window.findChild<MyGearDialog *>()) != nullptr; }));
        return dialog;
    }

    // Names the photo's camera "D40 Ti" and its manual lens a Helios 44-2,
    // in the dialog as a user does: Add takes the selected photo's camera.
    void saveD40Gear()
    {
        MyGearDialog *dialog = openDialog();
        ASSERT_TRUE(dialog);
        QTest::mouseClick(dialog->findChild<QWidget *>(u"cameraAddButton"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(u"lensAddButton"_s), Qt::LeftButton);
        QTableWidget *cameras = dialog->cameraTable();
        QTableWidget *lenses = dialog->lensTable();
        ASSERT_EQ(cameras->rowCount(), 1);
        ASSERT_EQ(lenses->rowCount(), 1);
        EXPECT_EQ(cameras->item(0, 0)->text(), u"NIKON CORPORATION"_s);
        EXPECT_EQ(cameras->item(0, 1)->text(), u"NIKON D40"_s);
        EXPECT_EQ(lenses->item(0, 0)->text(), QString()) << "no recorded lens";
        EXPECT_EQ(lenses->item(0, 2)->text(), u"NIKON D40"_s) << "the camera it is used on";
        setCell(cameras, 0, 4, u"D40 Ti"_s);
        setCell(lenses, 0, 3, u"Helios 44-2"_s);
        setCell(lenses, 0, 4, u"58 mm"_s);
        setCell(lenses, 0, 5, u"f/2"_s);
        QTest::mouseClick(dialog->findChild<QWidget *>(u"saveButton"_s), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<MyGearDialog *>(); }));
    }

    void expectGearNamesIn(PhotoService &photos)
    {
        const ImageDetailInfoRef photo = photos.currentItem();
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->borderSettingInfo.cameraModel, u"D40 Ti"_s);
        EXPECT_EQ(photo->borderSettingInfo.lensModel, u"Helios 44-2"_s);
        EXPECT_EQ(photo->borderSettingInfo.getRightInfo(), u"58mm f/2 1/250s  ISO 100"_s);
        EXPECT_EQ(frameItemText(*photo, u"cameraModel"_s), u"D40 Ti"_s);
        EXPECT_EQ(frameItemText(*photo, u"lensModel"_s), u"Helios 44-2"_s);
    }
};

} // namespace

TEST_F(MyGearDialogTest, GearEntryRenamesTheCameraAndNamesAManualLensAndSurvivesARestart)
{
    const QString path = writeD40Photo(QDir(dir.path()));
    importAndWait({path, writeD40Photo(QDir(dir.path()), u"second.jpg"_s)});
    EXPECT_EQ(service().currentItem()->borderSettingInfo.cameraModel, u"NIKON D40"_s);

    saveD40Gear();

    EXPECT_TRUE(QFile::exists(MyGearFile::path()));
    expectGearNamesIn(service());
    // The other photo of the list follows too.
    service().setSelectFileIndex(1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
    expectGearNamesIn(service());
    service().setSelectFileIndex(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return service().preview().bytes().has_value(); }, 30'000));
    // Basic Information shows what the camera recorded.
    const QStringList lines = home().basicInfo()->shownLines();
    EXPECT_TRUE(lines.contains(u"Camera Model: NIKON D40"_s)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(u"Focal Length: 18mm"_s)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(u"Aperture: f/3.5"_s)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(u"Lens Model: "_s)) << lines.join(u'\n').toStdString();

    // The next start reads the gear and names a photo imported then.
    app.reset();
    const auto next = startAgain();
    PhotoService &again = next->app->photoService();
    QSignalSpy finished(&again, &PhotoService::importFinished);
    again.loadSelectedFiles({path});
    ASSERT_TRUE(finished.wait(30'000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.currentItem() != nullptr; }, 30'000));
    expectGearNamesIn(again);
}

// A text the user edited stays when the gear changes; Revert gives the
// gear's names, not the recorded ones.
TEST_F(MyGearDialogTest, AnEditedTextWinsOverTheGearAndRevertGivesTheGearsNames)
{
    importAndWait({writeD40Photo(QDir(dir.path()))});
    service().setFrameText(u"lensModel"_s, u"my old Helios"_s);

    saveD40Gear();

    const ImageDetailInfoRef photo = service().currentItem();
    EXPECT_EQ(photo->borderSettingInfo.lensModel, u"my old Helios"_s);
    EXPECT_EQ(photo->borderSettingInfo.cameraModel, u"D40 Ti"_s);
    EXPECT_TRUE(home().basicInfo()->shownLines().contains(u"Lens Model: my old Helios"_s));

    service().revertEdits();

    EXPECT_EQ(service().currentItem()->borderSettingInfo.lensModel, u"Helios 44-2"_s);
    EXPECT_EQ(service().currentItem()->borderSettingInfo.cameraModel, u"D40 Ti"_s);
    EXPECT_TRUE(home().basicInfo()->shownLines().contains(u"Camera Model: NIKON D40"_s));
}

// A gear file that cannot be read: the start tells the user once, with the
// file and the reason, and applies no entry; the dialog says so too.
TEST_F(MyGearDialogTest, UnreadableGearFileIsToldOnceAtTheStartAndAppliesNothing)
{
    QDir().mkpath(QFileInfo(MyGearFile::path()).path());
    QFile file(MyGearFile::path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"version":1,"cameras":[{"model":42}]})");
    file.close();
    app.reset();

    DialogAnswer answer(u"confirmButton"_s);
    const auto next = startAgain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }));
    EXPECT_TRUE(answer.message().startsWith(u"Your gear file cannot be read"_s)) << answer.message().toStdString();
    EXPECT_TRUE(answer.message().contains(u"\"model\" is not a text"_s)) << answer.message().toStdString();
    EXPECT_EQ(next->app->photoService().gear(), nullptr);

    MyGearDialog dialog(next->app->photoService(), &next->window);
    EXPECT_TRUE(dialog.problem().contains(u"\"model\" is not a text"_s));
    EXPECT_EQ(dialog.cameraTable()->rowCount(), 0);
}

// A row the gear cannot keep is refused with its reason; nothing is saved.
TEST_F(MyGearDialogTest, IncompleteRowsAreRefusedWithTheirReason)
{
    const struct {
        const char *name;
        bool lens;
        int column;
        QString text;
        QString message;
    } cases[] = {
        {"camera with neither maker nor model", false, 4, u"D40 Ti"_s, u"A camera needs its maker and model"_s},
        {"lens without key", true, 3, u"Helios"_s, u"A lens needs"_s},
        {"focal length a word", true, 4, u"fifty"_s, u"Focal length and aperture are numbers"_s},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.name);
        MyGearDialog dialog(service(), &window);
        QTest::mouseClick(dialog.findChild<QWidget *>(test.lens ? u"lensAddButton"_s : u"cameraAddButton"_s),
                          Qt::LeftButton);
        QTableWidget *table = test.lens ? dialog.lensTable() : dialog.cameraTable();
        if (test.lens && test.column == 4)
            setCell(table, 0, 2, u"NIKON D40"_s);
        setCell(table, 0, test.column, test.text);
        EXPECT_FALSE(dialog.gearInTables());
        EXPECT_TRUE(dialog.problem().startsWith(test.message)) << dialog.problem().toStdString();
        dialog.save();
        EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
    }
    EXPECT_FALSE(QFile::exists(MyGearFile::path()));
}

// A lens known by the name the camera records, on a real photo: the D40's
// kit zoom, which its maker notes name.
TEST_F(MyGearDialogTest, GearNamesALensByTheNameTheCameraRecords)
{
    const QString photo = QStringLiteral(LUMORA_FIXTURES_DIR "/photos/Nikon D40.jpg");
    if (!QFile::exists(photo))
        GTEST_SKIP() << "no shared fixtures";
    importAndWait({photo});
    const QString recorded = service().currentItem()->basicEntity.lensModel.value_or(QString());
    ASSERT_FALSE(recorded.isEmpty()) << "the D40 names its lens in its maker notes";

    MyGearDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"lensAddButton"_s), Qt::LeftButton);
    EXPECT_EQ(dialog->lensTable()->item(0, 0)->text(), recorded);
    setCell(dialog->lensTable(), 0, 3, u"the kit zoom"_s);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"saveButton"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<MyGearDialog *>(); }));

    EXPECT_EQ(service().currentItem()->borderSettingInfo.lensModel, u"the kit zoom"_s);
    EXPECT_EQ(frameItemText(*service().currentItem(), u"lensModel"_s), u"the kit zoom"_s);
    EXPECT_TRUE(home().basicInfo()->shownLines().contains(u"Lens Model: "_s + recorded));
}

// Saving that fails: the gear still applies until the program closes, and
// the user is told why it was not kept.
TEST_F(MyGearDialogTest, GearThatCannotBeSavedStillAppliesAndTheUserIsTold)
{
    importAndWait({writeD40Photo(QDir(dir.path()))});
    QDir().mkpath(MyGearFile::path()); // a folder where the file belongs

    DialogAnswer answer(u"confirmButton"_s);
    saveD40Gear();

    ASSERT_TRUE(QTest::qWaitFor([&] { return answer.answered(); }));
    EXPECT_TRUE(answer.message().startsWith(u"Your gear cannot be saved"_s)) << answer.message().toStdString();
    expectGearNamesIn(service());
    QDir().rmdir(MyGearFile::path());
}

// Gear saved while photos are still being read: they arrive read with the
// gear of before, and take the new one as they arrive.
TEST_F(MyGearDialogTest, GearSavedWhilePhotosAreReadNamesThemToo)
{
    QStringList paths;
    for (int i = 0; i < 12; ++i)
        paths.append(writeD40Photo(QDir(dir.path()), u"d40-%1.jpg"_s.arg(i)));
    QSignalSpy finished(&service(), &PhotoService::importFinished);
    service().loadSelectedFiles(paths);
    ASSERT_TRUE(service().isLoading());
    service().setGear(std::make_shared<const MyGear>(
        QList<GearCamera>{{u"NIKON CORPORATION"_s, u"NIKON D40"_s, {}, {}, u"D40 Ti"_s}}, QList<GearLens>{}));
    ASSERT_TRUE(finished.wait(30'000));
    for (const ImageDetailInfoRef &photo : service().imageList()) {
        SCOPED_TRACE(photo->file.toStdString());
        EXPECT_EQ(photo->borderSettingInfo.cameraModel, u"D40 Ti"_s);
        EXPECT_EQ(photo->basicEntity.shown.model, u"D40 Ti"_s);
    }
}

// A camera that records no model (the FLIR thermal camera records only its
// maker): Add fills its maker and leaves the model empty, the camera row and
// the manual lens on that camera are saved, and the frame takes their names.
TEST_F(MyGearDialogTest, CameraThatRecordsNoModelIsNamedByItsMaker)
{
    const QString photo = fixturePhoto("FLIR iPhone device.jpg");
    if (!QFile::exists(photo))
        GTEST_SKIP() << "no shared fixtures";
    importAndWait({photo});
    ASSERT_EQ(service().currentItem()->basicEntity.cameraModel.value_or(QString()), QString());

    MyGearDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"cameraAddButton"_s), Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"lensAddButton"_s), Qt::LeftButton);
    QTableWidget *cameras = dialog->cameraTable();
    QTableWidget *lenses = dialog->lensTable();
    ASSERT_EQ(cameras->rowCount(), 1);
    ASSERT_EQ(lenses->rowCount(), 1);
    EXPECT_EQ(rowTexts(*cameras, 0).mid(0, 3), (QStringList{u"FLIR Systems AB"_s, {}, {}}));
    EXPECT_EQ(rowTexts(*lenses, 0).mid(0, 3), (QStringList{{}, u"FLIR Systems AB"_s, {}}));
    setCell(cameras, 0, 4, u"FLIR ONE"_s);
    setCell(lenses, 0, 3, u"thermal lens"_s);
    QTest::mouseClick(dialog->findChild<QWidget *>(u"saveButton"_s), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.findChild<MyGearDialog *>(); })) << dialog->problem().toStdString();

    EXPECT_EQ(service().currentItem()->borderSettingInfo.cameraModel, u"FLIR ONE"_s);
    EXPECT_EQ(service().currentItem()->borderSettingInfo.lensModel, u"thermal lens"_s);
    EXPECT_EQ(MyGearFile::load(MyGearFile::path()).error, QString());
}

// Add for a photo whose camera or lens has a row already (letter case and
// blanks aside) selects that row: no duplicate is made or saved.
TEST_F(MyGearDialogTest, AddSelectsTheRowOfTheSameKeyInsteadOfAddingADuplicate)
{
    importAndWait({writeD40Photo(QDir(dir.path()))});
    service().setGear(std::make_shared<const MyGear>(
        QList<GearCamera>{{u"Canon"_s, u"Canon EOS R5"_s, {}, {}, u"R5"_s},
                          {u" nikon corporation"_s, u"nikon d40 "_s, {}, {}, u"D40 Ti"_s}},
        QList<GearLens>{}));

    MyGearDialog *dialog = openDialog();
    ASSERT_TRUE(dialog);
    QTableWidget *cameras = dialog->cameraTable();
    QTableWidget *lenses = dialog->lensTable();
    for (int press = 0; press < 2; ++press) {
        QTest::mouseClick(dialog->findChild<QWidget *>(u"cameraAddButton"_s), Qt::LeftButton);
        QTest::mouseClick(dialog->findChild<QWidget *>(u"lensAddButton"_s), Qt::LeftButton);
    }
    EXPECT_EQ(cameras->rowCount(), 2);
    EXPECT_EQ(cameras->currentRow(), 1) << "the D40's row";
    EXPECT_EQ(lenses->rowCount(), 1);
    EXPECT_EQ(lenses->currentRow(), 0);

    const std::optional<MyGear> gear = dialog->gearInTables();
    ASSERT_TRUE(gear);
    EXPECT_EQ(gear->cameras().size(), 2);
    EXPECT_EQ(gear->lenses().size(), 1);
    dialog->reject();
}

// Add leaves the serial number empty though the photo records one (the D40
// keeps it in its maker notes): renaming a camera names every body of its
// model; the user types a serial only to single one body out.
TEST_F(MyGearDialogTest, AddLeavesTheSerialNumberEmpty)
{
    const QString photo = fixturePhoto("Nikon D40.jpg");
    if (!QFile::exists(photo))
        GTEST_SKIP() << "no shared fixtures";
    importAndWait({photo});
    ASSERT_FALSE(MyGear::serialNumberOf(service().currentItem()->basicEntity).isEmpty());

    MyGearDialog dialog(service(), &window);
    dialog.addCamera();
    ASSERT_EQ(dialog.cameraTable()->rowCount(), 1);
    EXPECT_EQ(dialog.cameraTable()->item(0, 1)->text(), u"NIKON D40"_s);
    EXPECT_EQ(dialog.cameraTable()->item(0, 2)->text(), QString());
    EXPECT_TRUE(S::current().gearHint().contains(u"serial number only to name one body"_s));
}

// Long names: the user can widen each column (the last one takes the rest)
// and every cell gives its whole text as tooltip, as loaded and as typed.
TEST_F(MyGearDialogTest, LongNamesCanBeReadInResizableColumnsAndTooltips)
{
    const QString longName = u"Carl Zeiss Jena Biotar 58mm f/2 (T), pre-war version with the red T on the ring"_s;
    service().setGear(std::make_shared<const MyGear>(
        QList<GearCamera>{{u"NIKON CORPORATION"_s, u"NIKON D40"_s, {}, {}, longName}}, QList<GearLens>{}));
    MyGearDialog dialog(service(), &window);
    for (QTableWidget *table : {dialog.cameraTable(), dialog.lensTable()}) {
        SCOPED_TRACE(table->objectName().toStdString());
        const QHeaderView *header = table->horizontalHeader();
        EXPECT_TRUE(header->stretchLastSection());
        for (int column = 0; column + 1 < table->columnCount(); ++column) {
            EXPECT_EQ(header->sectionResizeMode(column), QHeaderView::Interactive) << column;
            EXPECT_GE(header->sectionSize(column), 100) << column;
        }
    }
    EXPECT_EQ(dialog.cameraTable()->item(0, 4)->toolTip(), longName);
    dialog.addLens();
    setCell(dialog.lensTable(), 0, 3, longName);
    EXPECT_EQ(dialog.lensTable()->item(0, 3)->toolTip(), longName);
}

// More entries than a gear keeps: the refusal is one message of the
// catalogue with its numbers, in the interface language, and it appears
// without moving the tables.
TEST_F(MyGearDialogTest, TooManyEntriesAreRefusedInTheInterfaceLanguageWithoutMovingTheTables)
{
    QList<GearCamera> cameras;
    for (int i = 0; i <= MyGearFile::kMaxEntries; ++i)
        cameras.append({u"Maker"_s, u"Model %1"_s.arg(i), {}, {}, u"Name"_s});
    service().setGear(std::make_shared<const MyGear>(cameras, QList<GearLens>{}));
    const struct {
        const char *language;
        const char *country;
        QString expected;
    } cases[] = {
        {"en", "", u"Your gear has 1001 entries; it can keep at most 1000. Delete some and save again."_s},
        {"zh", "CN", u"器材共有 1001 项，最多只能保存 1000 项。请删除一些后再保存。"_s},
        {"zh", "TW", u"器材共有 1001 項，最多只能儲存 1000 項。請刪除一些後再儲存。"_s},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(std::string(test.language) + test.country);
        S::load({QString::fromLatin1(test.language), QString::fromLatin1(test.country)});
        MyGearDialog dialog(service(), &window);
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        const QPoint cameraTableAt = dialog.cameraTable()->mapTo(&dialog, QPoint());
        const QPoint lensTableAt = dialog.lensTable()->mapTo(&dialog, QPoint());

        EXPECT_FALSE(dialog.gearInTables());
        QTest::qWait(20);

        EXPECT_EQ(dialog.problem(), test.expected);
        EXPECT_EQ(dialog.cameraTable()->mapTo(&dialog, QPoint()), cameraTableAt);
        EXPECT_EQ(dialog.lensTable()->mapTo(&dialog, QPoint()), lensTableAt);
        dialog.reject();
    }
    S::load({u"en"_s, {}});
}
