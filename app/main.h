#pragma once
// The application module's entry: sets logging up, has the window manager
// intercept the close request and show the window when it is ready, and runs
// the application shell in the host's window.

#include <memory>

#include "extra/platform_services.h"

class LumoraApp;
class QWidget;

std::unique_ptr<LumoraApp> startLumora(QWidget *windowContent, PlatformServices platform);
