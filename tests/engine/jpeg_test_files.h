#pragma once
// The lossless frame's tests: the DCT blocks of JPEG files read back,
// jpegtran's lossless turns of them, and the frame calls.

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine_calls.h"
#include "libjpeg_files.h"

namespace jpeg_test_files {

struct Component {
    int h = 0, v = 0;
    int widthInBlocks = 0, heightInBlocks = 0;
    std::vector<JCOEF> blocks;  // row after row, DCTSIZE2 each
    std::vector<UINT16> quant;

    const JCOEF *block(int x, int y) const {
        return &blocks[(std::size_t(y) * std::size_t(widthInBlocks) + std::size_t(x)) * DCTSIZE2];
    }
};

struct Coefficients {
    int width = 0, height = 0;
    bool progressive = false;
    std::vector<Component> components;
};

// The file's DCT blocks as libjpeg reads them from a file; throws on any
// error or warning.
Coefficients readCoefficients(const Bytes &jpeg);

// The count of blocks of photo's component, lying in the framed file at block
// (x0, y0) and covering rows x columns, that differ from the framed file's.
int differingBlocks(const Component &framed, const Component &photo, int x0, int y0, int columns, int rows);

// jpegtran -perfect's turn of the file upright for the EXIF orientation.
Bytes turnedByJpegtran(const Bytes &jpeg, int orientation);

EngineAnswer callRender(const Bytes &photo, const PixworkFrame &frame, const Bytes &overlay = {});

// planFramedPhoto's answer, or "null: " and its message.
std::string planOf(const Bytes &photo, const PixworkFrame &frame);

// A band below the photo (and a border around it when border > 0), with a
// raw overlay of dark text-like bars in the band.
PixworkFrame bandFrame(int width, int height, int band, int border = 0);
Bytes overlayFor(const PixworkFrame &frame);

// The offset of the first marker with this code, or the size.
std::size_t markerOffset(const Bytes &jpeg, std::uint8_t code);

// The offset of the first byte of the first scan's entropy-coded data.
std::size_t scanDataOffset(const Bytes &jpeg);

}  // namespace jpeg_test_files
