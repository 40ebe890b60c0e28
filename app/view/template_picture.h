#pragma once
// A small picture of a template's layout for the template dropdown: the
// frame's background, a photo in its place and the band's texts as bars.

#include <QIcon>
#include <QSize>

struct FrameTemplateInfo;

// The size of the pictures the dropdown shows.
inline constexpr QSize kTemplatePictureSize(60, 42);

// Drawn once per template and kept.
QIcon templatePicture(const FrameTemplateInfo &frameTemplate);
