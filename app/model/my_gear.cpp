#include "model/my_gear.h"

#include "model/photo_basic_entity.h"

void MyGear::applyTo(PhotoBasicEntity &) const {}
