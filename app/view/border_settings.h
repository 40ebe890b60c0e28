#pragma once
// The Border Settings panel: the frame texts, logo and custom texts of the
// selected photo.

#include <QWidget>

class PhotoService;

class BorderSettings : public QWidget {
    Q_OBJECT
public:
    explicit BorderSettings(PhotoService &service, QWidget *parent = nullptr);

private:
    PhotoService &_service;
};
