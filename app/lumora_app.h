#pragma once
// The application shell: one PhotoService for the whole application, the
// interface language, the dark look, and the main window's content, rebuilt
// in the new language whenever the language changes.

#include <QObject>
#include <QPointer>
#include <QTranslator>

#include <memory>

#include "extra/platform_services.h"
#include "l10n.h"
#include "view/export_configuration.h"

class AppHomePage;
class PhotoService;
class QWidget;

class LumoraApp : public QObject {
    Q_OBJECT
public:
    // Shows the application inside container (the host's window content).
    LumoraApp(QWidget *container, PlatformServices platform, QObject *parent = nullptr);
    ~LumoraApp() override;

    PhotoService &photoService() const { return *_service; }
    AppHomePage *homePage() const;
    // The locale the interface shows now (one of en, zh, zh_TW).
    const AppLocale &shownLocale() const { return _shownLocale; }

    // Imports the photos that paths name (files, and the photos of folders),
    // as a drop does but without asking: the user chose them when starting
    // the program ("Open with Lumora", `lumora PATH...`). Paths that cannot be
    // read are logged; nothing happens when no photo is left.
    void openPhotos(const QStringList &paths);

    // The dark look of every screen.
    static QString styleSheet();

private:
    void _build();
    void _loadLanguage(const AppLocale &locale);

    QWidget *_container;
    PlatformServices _platform;
    std::unique_ptr<PhotoService> _service;
    QPointer<AppHomePage> _home;
    AppLocale _shownLocale;
    bool _firstBuild = true;
    // The language of the first build: the one the user chose in an earlier
    // run, else the system's.
    AppLocale _startLocale;
    std::unique_ptr<QTranslator> _qtTranslator;
    ExportChoice _exportChoice;
};
