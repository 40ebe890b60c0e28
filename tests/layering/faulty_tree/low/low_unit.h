#pragma once
// Allowed: a Qt Gui header whose old name Qt also keeps among the Widgets headers.
#include <qaction.h>
#include <QString>
