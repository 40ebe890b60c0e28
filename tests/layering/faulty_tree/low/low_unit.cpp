#include "low/low_unit.h"

#include <QWidget>
#include <QtWidgets/QLabel>

#include "high/high_unit.h"
#include "low/unlisted.h"
#include "low/missing.h"
