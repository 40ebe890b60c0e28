#include "view/border_settings.h"

#include "service/photo_service.h"

BorderSettings::BorderSettings(PhotoService &service, QWidget *parent) : QWidget(parent), _service(service)
{
}
