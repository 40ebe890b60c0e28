/*
 * Ties one service object to the content of the host's window. The constructor first fills the
 * service with the saved settings and gear, then picks a start locale and makes the first build;
 * after that the service's localeChanged signal leads back to _build. _build settles the requested
 * locale and, when it differs from the one shown, loads its texts and replaces the home page. The
 * page is thrown away on such a change, so what has to outlive it is kept in the service or in
 * this object.
 */
#include "lumora_app.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QVBoxLayout>

#include "model/my_gear_file.h"
#include "model/saved_templates.h"
#include "service/display_settings.h"
#include "service/export_settings.h"
#include "service/interface_language.h"
#include "service/photo_service.h"
#include "utils/app_fonts.h"
#include "utils/app_logging.h"
#include "utils/photo_files.h"
#include "view/dialog/base_dialog.h"
#include "view/home.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const Logger logger{u"LumoraApp"_s};

} // namespace

LumoraApp::LumoraApp(QWidget *container, PlatformServices platform, QObject *parent)
    : QObject(parent), _container(container), _platform(std::move(platform)), _service(std::make_unique<PhotoService>())
{
    registerApplicationFonts();
    // The export choices of the last run (the defaults when there are none).
    const ExportSettings saved = ExportSettings::load();
    // Kept as a member because every build hands it to the new page, not just the first.
    _exportChoice = {saved.folder, saved.namingScheme};
    _service->setExportOptions(saved.options);
    // The forms of the focal length and the shooting date chosen last time.
    _service->setMetadataDisplay(DisplaySettings::load());
    // The photographer's gear, shared with lumora-batch; a file that cannot
    // be read applies no entry and is reported once the window shows.
    const MyGearFile::Loaded gear = MyGearFile::load(MyGearFile::path());
    _service->setGear(gear.gear);
    if (!gear.error.isEmpty())
        logger.warning(u"The gear file is not used: "_s + gear.error);
    // The photographer's own templates, shared with lumora-batch, join the
    // dropdown after the built-ins; a file that cannot be used is logged.
    for (const QString &problem : SavedTemplates::loadAll().problems)
        logger.warning(u"A saved template is not used: "_s + problem);
    // The cast gives null when there is no application object or it is not a QApplication; font
    // and style sheet are then skipped.
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance())) {
        app->setFont(QFont(u"SourceHanSans"_s, 9));
        app->setStyleSheet(styleSheet());
    }
    // _build adds the page to the container's layout without testing for one, so it must exist by
    // then. A layout the host has already set is kept as it is.
    if (!_container->layout()) {
        auto *layout = new QVBoxLayout(_container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    QStringList languages;
    for (const DropdownOption &option : _service->getLanguageOptions())
        languages.append(option.value);
    const std::optional<AppLocale> remembered = InterfaceLanguage::remembered(languages);
    if (remembered)
        _service->setSystemLocale(*remembered);
    // With nothing remembered the service is not told a locale; the system's one serves the first
    // build alone.
    _startLocale = remembered.value_or(AppLocale::fromQLocale(QLocale::system()));
    // Connected after setSystemLocale, so a signal raised there cannot start a build before
    // _startLocale is set. The first build is the direct call below.
    connect(_service.get(), &PhotoService::localeChanged, this, &LumoraApp::_build);
    _build();
    // Needs the finished build: the message comes from the texts it loads, and the dialog belongs
    // to the page's window.
    if (!gear.error.isEmpty() && _home)
        BaseDialog::notify(_home->window(), S::current().messageGearNotRead(gear.error), {},
                           IconWithHoverEffect::Glyph::warning, QColor::fromRgba(theme::kWarning));
}

AppHomePage *LumoraApp::homePage() const
{
    return _home;
}

LumoraApp::~LumoraApp()
{
    // The page holds a reference to the service, so it goes here, before the members are
    // destroyed. If the container has already deleted it, the QPointer is null and the delete does
    // nothing.
    delete _home;
}

void LumoraApp::_loadLanguage(const AppLocale &locale)
{
    // The next _build compares with this value to decide whether anything changed.
    _shownLocale = locale;
    S::load(locale);
    // A written month is made in the interface language.
    MetadataDisplay display = _service->metadataDisplay();
    // Only the language is replaced; the other display choices go back to the service as they were
    // read.
    display.language = S::localeNameOf(locale);
    _service->setMetadataDisplay(display);
    // The toolkit's own texts (standard dialogs, context menus) where Qt ships them.
    if (_qtTranslator)
        QCoreApplication::removeTranslator(_qtTranslator.get());
    // The old translator is uninstalled above before this assignment destroys it. If no file loads
    // below, the new one stays uninstalled, and Qt's own texts appear untranslated.
    _qtTranslator = std::make_unique<QTranslator>();
    // "zh" with country "TW" gives "zh_TW", "zh" with any other or no country gives "zh_CN", and
    // every other language gives "en".
    const QString qtLocale =
        locale.languageCode == u"zh"_s ? (locale.countryCode == u"TW"_s ? u"zh_TW"_s : u"zh_CN"_s) : u"en"_s;
    if (_qtTranslator->load(u"qtbase_"_s + qtLocale, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(_qtTranslator.get());
}

void LumoraApp::_build()
{
    // The first build takes the remembered or the system's locale as it is;
    // later builds the service's. Either way the interface settles on a
    // locale it speaks.
    const AppLocale requested = _firstBuild ? _startLocale : _service->getLocale();
    const AppLocale resolved = AppLocalizationDelegate::resolve(requested);
    // The first build must go on even if the resolved locale equals the initial _shownLocale,
    // since no page exists yet. Later, a request that resolves to the locale already shown leaves
    // the page alone.
    const bool languageChanged = _firstBuild || resolved != _shownLocale;
    _firstBuild = false;
    if (!languageChanged)
        return;
    // Comes before the title and the page, which take their texts from the loaded language.
    _loadLanguage(resolved);
    _container->window()->setWindowTitle(S::current().title());
    // Deleting a widget also takes it out of its layout, so the old and the new page never stand
    // there together.
    delete _home;
    _home = new AppHomePage(*_service, _platform, _exportChoice, _container);
    _container->layout()->addWidget(_home);
}

void LumoraApp::openPhotos(const QStringList &paths)
{
    const CollectedPhotos collected = collectPhotos(paths);
    for (const QString &path : collected.missing)
        logger.warning(u"Not opened: "_s + path + u": no such file or folder"_s);
    for (const SkippedPath &skipped : collected.skipped)
        logger.warning(u"Not opened: "_s + skipped.path + u": "_s + skipped.reason);
    if (!collected.photos.isEmpty())
        _service->loadSelectedFiles(collected.photos);
}

QString LumoraApp::styleSheet()
{
    // The order of rules matters. "QFileDialog QWidget" outweighs the plain QLineEdit rule, so a
    // file dialog's fields would get dark text on their dark background; the "QFileDialog
    // QLineEdit" rule weighs the same as the former and wins only by coming later. Selectors with
    // # match object names, so a renamed object loses its look without any error.
    return uR"(
QWidget { color: #D2D2D2; font-size: 12px; }
QFileDialog, QFileDialog QWidget { color: #202020; }
QFileDialog QLineEdit, QFileDialog QComboBox { color: #E0E0E0; }
QLabel#panelTitle, QLabel#dialogTitle { color: white; font-size: 14px; }
QLabel#dialogMessage { color: white; font-size: 14px; }
QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QLineEdit { background: #1E1E1E; border: 1px solid #5A5A5A; border-radius: 3px; color: #E0E0E0; }
QComboBox { background: #1E1E1E; border: 1px solid #5A5A5A; border-radius: 3px; padding-left: 5px; color: #E0E0E0; }
QComboBox QAbstractItemView { background: #2E2E2E; color: #E0E0E0; selection-background-color: #494949; }
CommonButton { background: #494949; border: 1px solid #6A6A6A; border-radius: 5px; color: #E0E0E0; }
CommonButton:hover { background: #5A5A5A; }
CommonButton:pressed { background: #3A3A3A; }
QCheckBox, QRadioButton { color: #D2D2D2; }
QListWidget { background: #1E1E1E; border: 1px solid #5A5A5A; color: #E0E0E0; }
QListWidget::item:hover { background: #3A3A3A; }
QScrollBar:vertical { width: 6px; background: transparent; margin: 2px; }
QScrollBar:horizontal { height: 6px; background: transparent; margin: 2px; }
QScrollBar::handle { background: #7A7A7A; border-radius: 3px; min-height: 20px; min-width: 20px; }
QScrollBar::handle:hover { background: #BDBDBD; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QWidget#centreArea { background: #494949; }
QLabel#zoomLabel, QLabel#fitLabel { color: #D2D2D2; }
QLabel#fitLabel { font-size: 10px; }
QWidget#editorContent { border: 1px solid black; }
QComboBox { combobox-popup: 0; }
)"_s;
}
