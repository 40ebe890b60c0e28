#pragma once

#include <cstdint>

struct RecordedCall {
    const char *name = "";
    int32_t size = 0;
    int32_t firstByte = -1;
    int32_t a = 0, b = 0, c = 0, d = 0, e = 0, f = 0, g = 0;
    float real = 0;
    int32_t metadata = -1; // renderFramedPhoto: what the frame keeps of the photo's metadata
};

extern "C" {
RecordedCall *recordedCall();
// The metadata text compressImage answers, and the result length (-1: a failure with null).
void setRecordingAnswer(const char *metadata, int32_t length);
}
