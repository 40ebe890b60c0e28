/*
 * Moves pixels between libvips images and plain memory, in both directions. Decoding yields either
 * a full RGBA copy or, for three-band images, an RGB buffer that a decoder thread fills while the
 * calling thread resamples the rows already there. The two threads meet in ArrivingRows: the row
 * count is raised under its lock after the bytes are copied, so rows below the count can be read
 * without further locking. Encoding packs RGBA into premultiplied RGB within the same memory and
 * lets libvips read it from there. libvips errors caught here leave as EngineError with the step
 * that failed.
 */
#include "raster_codec.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "photo_metadata.h"
#include "vips_runtime.h"

namespace pixwork {

RgbaImage rgbaPixels(const vips::VImage &image) {
    try {
        vips::VImage rgba = toRgba8(image);
        std::size_t length = 0;
        // libvips evaluates lazily, so the pixels are computed by this call. The buffer it
        // allocates belongs to the caller, and the returned image takes it over.
        void *pixels = rgba.write_to_memory(&length);
        return RgbaImage::adoptVipsPixels(pixels, rgba.width(), rgba.height());
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Load, error.what());
    }
}

namespace {

// Rows of an image as its decoder hands them over, top to bottom.
class ArrivingRows {
public:
    // rowsSoFar is a running total, not an increment: a strip with top 128 and height 16 reports
    // 144. Call it only once those rows are written, since the reader starts on them at once.
    void arrived(int rowsSoFar) {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _ready = rowsSoFar;
        }
        _changed.notify_one();
    }
    void finish(bool succeeded) {
        {
            std::lock_guard<std::mutex> lock(_lock);
            _finished = true;
            _succeeded = succeeded;
        }
        _changed.notify_one();
    }
    // Waits until more than `after` rows have arrived or the decoder has
    // finished; returns the rows that have arrived.
    int waitBeyond(int after) {
        std::unique_lock<std::mutex> lock(_lock);
        // The condition is tested before sleeping, so an earlier notification is not lost. A
        // finish without new rows also ends the wait, and the result is then not above `after`.
        _changed.wait(lock, [&] { return _ready > after || _finished; });
        return _ready;
    }
    bool finished() {
        std::lock_guard<std::mutex> lock(_lock);
        return _finished;
    }
    bool succeeded() {
        std::lock_guard<std::mutex> lock(_lock);
        return _succeeded;
    }

private:
    std::mutex _lock;
    std::condition_variable _changed;
    int _ready = 0;
    bool _finished = false, _succeeded = false;
};

struct RowCopy {
    std::uint8_t *pixels;
    std::size_t rowBytes;
    ArrivingRows &arriving;
};

// libvips's disc sink hands over each strip of rows once, in order.
int copyArrivedRows(VipsRegion *region, VipsRect *area, void *context) {
    auto &copy = *static_cast<RowCopy *>(context);
    const std::size_t pixelBytes = std::size_t(VIPS_IMAGE_SIZEOF_PEL(region->im));
    for (int y = area->top; y < area->top + area->height; ++y) {
        std::memcpy(copy.pixels + std::size_t(y) * copy.rowBytes + std::size_t(area->left) * pixelBytes,
                    VIPS_REGION_ADDR(region, area->left, y), std::size_t(area->width) * pixelBytes);
    }
    copy.arriving.arrived(area->top + area->height);
    return 0;
}

}  // namespace

PhotoAndNarrowed decodeAndNarrow(const vips::VImage &image, int narrowWidth) {
    vips::VImage colour;
    try {
        colour = toColour8(image);
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Load, error.what());
    }
    if (colour.bands() != 3) {
        PhotoAndNarrowed out;
        out.photo.rgba = rgbaPixels(image);
        out.narrowed = lanczosResize(out.photo.rgba, narrowWidth, out.photo.rgba.height());
        return out;
    }
    const int width = colour.width(), height = colour.height();
    PhotoAndNarrowed out;
    // The bytes start uninitialised, so out may be returned only after every row has been copied
    // in; the checks at the end see to that.
    out.photo.rgb = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(width) * std::size_t(height) * 3);
    out.photo.width = width;
    out.photo.height = height;
    out.narrowed = RgbaImage(narrowWidth, height);
    // Taken after rgb and the size are set, because rows() picks its layout by whether rgb is
    // present.
    const PixelRows rows = out.photo.rows();
    HorizontalResampler resampler(width, narrowWidth, true);
    ArrivingRows arriving;
    RowCopy copy{out.photo.rgb.get(), std::size_t(width) * 3, arriving};
    std::string failure;
    // An exception leaving this noexcept lambda would end the process, and without finish() the
    // calling thread would wait forever; hence the catch around the error text.
    std::thread decoder([&]() noexcept {
        bool succeeded = vips_sink_disc(colour.get_image(), copyArrivedRows, &copy) == 0;
        if (!succeeded) {
            try {
                failure = takeVipsErrorText();
            } catch (...) {
                // no memory left for the text: the failure is still reported
            }
        }
        arriving.finish(succeeded);
        vips_thread_shutdown();  // libvips's buffers of this thread, which ends here
    });
    // Declared after arriving, copy and failure, so it is destroyed first and the decoder ends
    // while they still exist.
    struct Joiner {
        std::thread &thread;
        ~Joiner() {
            if (thread.joinable()) thread.join();
        }
    } joiner{decoder};  // a failure below still waits for the decoder, which writes into out

    int done = 0;
    while (done < height) {
        int ready = arriving.waitBeyond(done);
        if (ready <= done) break;  // the decoder stopped short
        // The decoder may finish just after waitBeyond returned, so ready can still be short of
        // the last row; the next turn takes the remainder. Ranges count from 0, hence the added
        // done: with done 100, a range starting at 64 begins at row 164.
        if (arriving.finished()) {
            // Decoding is over: the rest is shared between the cores.
            parallelRanges(ready - done, [&](int first, int last) {
                resampler.resampleRows(rows, out.narrowed, done + first, done + last);
            });
        } else {
            resampler.resampleRows(rows, out.narrowed, done, ready);
        }
        done = ready;
    }
    // Joining first makes failure readable here without a lock and leaves joiner nothing to do.
    decoder.join();
    if (!arriving.succeeded()) throw EngineError(FailureStep::Load, failure.empty() ? "the decoder failed" : failure);
    if (done < height) {
        throw EngineError(FailureStep::Load, "the decoder stopped after " + std::to_string(done) + " rows");
    }
    return out;
}

DecodedImage decodeRgba(const std::uint8_t *data, std::int32_t size) {
    ensureVipsStarted();
    // Sequential access allows one pass from top to bottom, and rgbaPixels uses it up.
    LoadedImage loaded = loadStrict(data, size, VIPS_ACCESS_SEQUENTIAL);
    return {rgbaPixels(loaded.image), loaded.format, loaded.image};
}

// In place, this relies on ascending order and on alpha being read before the pixel's first write.
// Adding 127 rounds to the nearest value: 200 at alpha 128 gives 25727 / 255 = 100. Alpha 255
// would give the same bytes by the formula; the branch only saves the division.
void premultiplyToRgb(const std::uint8_t *rgba, std::uint8_t *rgb, std::size_t pixelCount) {
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const std::uint8_t *in = rgba + i * 4;
        std::uint8_t *out = rgb + i * 3;
        unsigned alpha = in[3];
        if (alpha == 255) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        } else {
            out[0] = std::uint8_t((in[0] * alpha + 127) / 255);
            out[1] = std::uint8_t((in[1] * alpha + 127) / 255);
            out[2] = std::uint8_t((in[2] * alpha + 127) / 255);
        }
    }
}

vips::VImage premultipliedRgb(RgbaImage &image) {
    std::size_t pixelCount = image.byteCount() / 4;
    premultiplyToRgb(image.data(), image.data(), pixelCount);
    try {
        return vips::VImage::new_from_memory(image.data(), pixelCount * 3, image.width(), image.height(), 3,
                                             VIPS_FORMAT_UCHAR);
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Encode, error.what());
    }
}

EncodedBytes encodeJpegPremultiplied(RgbaImage &&image, int quality, const vips::VImage *metadataSource) {
    // Declared before rgb so that it is destroyed after it: rgb reads this memory until
    // saveToMemory has run.
    RgbaImage pixels = std::move(image);  // consumed: freed when the encoding is done
    vips::VImage rgb = premultipliedRgb(pixels);
    try {
        if (metadataSource) rgb = withPhotoMetadata(rgb, *metadataSource);
        return saveToMemory(rgb, ImageFormat::Jpeg,
                            vips::VImage::option()
                                ->set("Q", quality)
                                ->set("interlace", false)
                                ->set("subsample_mode", VIPS_FOREIGN_SUBSAMPLE_ON)
                                ->set("strip", metadataSource == nullptr),
                            FailureStep::Encode);
    } catch (const vips::VError &error) {
        throw EngineError(FailureStep::Encode, error.what());
    }
}

}  // namespace pixwork
