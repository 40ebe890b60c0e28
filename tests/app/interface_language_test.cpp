// The interface language chosen in the system settings is the language of the
// next start; a missing or damaged settings file or an unknown value gives the
// system's language (English here). Starting without photos shows how to add
// some instead of "Loading".

#include <gtest/gtest.h>

#include <QSettings>

#include "desktop_test_harness.h"
#include "service/interface_language.h"
#include "view/basic_info.h"
#include "view/dialog/basic_setting_dialog.h"

using namespace desktop_test;

namespace {

// Checks that the interface language survives from one start of the program to the next, and what
// an empty window says. The fixture's own program saves a choice through the settings dialog;
// startAgain then builds a second program in the same process, which shares nothing with the first
// but the stored settings. The tests read the second program's locale and window title, spoiling
// the settings in between where the fallback is wanted.
class InterfaceLanguageTest : public DesktopTest {
protected:
    // A second start of the program, as the next run would be.
    struct NextStart {
        // Declared before the app so that it is destroyed after it: the app is started on this
        // window's content.
        MainWindow window;
        std::unique_ptr<LumoraApp> app;
    };
    std::unique_ptr<NextStart> startAgain()
    {
        auto next = std::make_unique<NextStart>();
        next->app = startLumora(next->window.content(), registerGeneratedPlugins(next->window));
        // The start shows its window once the event loop runs: let it, while the window lives.
        QTest::qWait(20);
        return next;
    }
    static AppLocale systemLanguage()
    {
        return AppLocalizationDelegate::resolve(AppLocale::fromQLocale(QLocale::system()));
    }
    void chooseInDialog(const QString &value)
    {
        // The dialog is driven directly and not shown; confirm has to follow choose for the choice
        // to reach the next start.
        BasicSettingDialog dialog(service(), &window);
        dialog.choose(value);
        dialog.confirm();
    }
};

TEST_F(InterfaceLanguageTest, TheChosenLanguageIsTheLanguageOfTheNextStart)
{
    struct Case {
        QString option;
        AppLocale shown;
        QString title;
    };
    // The option and the locale shown can differ: zh-CN comes up as plain "zh" without a country,
    // while zh-TW keeps its own.
    const Case cases[] = {
        {u"zh-TW"_s, {u"zh"_s, u"TW"_s}, u"攝影助手"_s},
        {u"zh-CN"_s, {u"zh"_s, {}}, u"摄影助手"_s},
        {u"en"_s, {u"en"_s, {}}, u"Photography Assistant"_s},
    };
    for (const Case &c : cases) {
        chooseInDialog(c.option);
        const auto next = startAgain();
        EXPECT_EQ(next->app->shownLocale(), c.shown) << c.option.toStdString();
        EXPECT_EQ(next->window.windowTitle(), c.title) << c.option.toStdString();
        // The new program's dialog must offer the saved choice again, in the option's own
        // spelling.
        EXPECT_EQ(BasicSettingDialog::preselectedValue(next->app->photoService()), c.option);
    }
}

TEST_F(InterfaceLanguageTest, AMissingDamagedOrUnknownSettingGivesTheSystemsLanguage)
{
    // The test depends on an English system: were it Chinese, falling back could not be told from
    // keeping the zh-TW chosen below.
    ASSERT_EQ(systemLanguage(), AppLocale(u"en"_s, {}));
    const QString settingsFile = QSettings().fileName();
    struct Case {
        const char *name;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"no settings file", [&] { QFile::remove(settingsFile); }},
        {"a damaged file",
         [&] {
             QFile file(settingsFile);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // The explicit length keeps the leading zero byte, at which a plain string would end.
             file.write(QByteArray("\x00\xff\xfe[[[\n=\x01\x02\n", 12) + QByteArray(300, '\xee'));
         }},
        {"an unknown language", [&] { QSettings().setValue(InterfaceLanguage::kSettingsKey, u"fr-FR"_s); }},
        {"a value of another type",
         [&] {
             QSettings().setValue(InterfaceLanguage::kSettingsKey, QStringList{u"zh"_s, u"TW"_s});
         }},
        {"a folder in place of the file",
         [&] {
             // The file has to go first, since a folder cannot be made where a file of that name
             // stands.
             QFile::remove(settingsFile);
             ASSERT_TRUE(QDir().mkpath(settingsFile));
         }},
    };
    for (const Case &c : cases) {
        // A valid choice is saved before each spoiling, so a start that still read it would show
        // the Chinese title.
        chooseInDialog(u"zh-TW"_s);
        c.spoil();
        const auto next = startAgain();
        EXPECT_EQ(next->app->shownLocale(), systemLanguage()) << c.name;
        EXPECT_EQ(next->window.windowTitle(), u"Photography Assistant"_s) << c.name;
        // Clears the folder left by the last case; where a file or nothing stands there, this does
        // nothing.
        QDir(settingsFile).removeRecursively();
    }
}

TEST_F(InterfaceLanguageTest, WithoutPhotosTheWindowSaysHowToAddThemInsteadOfLoading)
{
    const struct {
        AppLocale locale;
        QString hint;
    } cases[] = {
        {{u"en"_s, {}}, u"Choose Select Photo or drop photos here"_s},
        {{u"zh"_s, u"CN"_s}, u"点击“选择照片”或将照片拖到这里"_s},
        {{u"zh"_s, u"TW"_s}, u"點擊「選擇照片」或將照片拖到這裡"_s},
    };
    for (const auto &c : cases) {
        service().setSystemLocale(c.locale);
        // Lets the window take up the new locale before its lines are read.
        QCoreApplication::processEvents();
        EXPECT_EQ(home().basicInfo()->shownLines(), QStringList{c.hint});
    }
    service().setSystemLocale({u"en"_s, {}});
    // With a photo loaded the single hint must give way to several lines of information.
    importAndWait(makePhotos(1));
    EXPECT_GT(home().basicInfo()->shownLines().size(), 1);
}

} // namespace
