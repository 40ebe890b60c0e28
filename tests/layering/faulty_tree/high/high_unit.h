#pragma once
#include <QWidget>

#include "low/low_unit.h"
