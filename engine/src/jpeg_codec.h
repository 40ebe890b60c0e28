#pragma once
// libjpeg on memory with C++ errors: a decoder whose coefficients live in
// one huge-page mapping, and an encoder into a growing malloc()ed buffer.

#include <cstdio>  // jpeglib.h needs FILE

#include <sys/mman.h>

#include <jpeglib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pixwork::jpeg_codec {

// Any libjpeg error, and any warning but stray bytes between header segments
// that cameras leave, ends the lossless path.
class JpegFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// libjpeg's error exit: throws JpegFailure with libjpeg's text.
[[noreturn]] void throwJpegFailure(j_common_ptr info);

// libjpeg's messages: a warning throws, except stray bytes between header segments.
void onJpegMessage(j_common_ptr info, int level);

// Whether libjpeg's current warning is the untidiness cameras leave, stray
// bytes between the header's segments; once a scan has begun, stray bytes
// mean the coded data is out of step: damage.
bool isUntidyHeader(j_common_ptr info);

// The standard error manager with throwJpegFailure and onJpegMessage.
void useThrowingErrors(jpeg_error_mgr &errors);

// A JPEG in memory as the decoder's source, handed to it in windows smaller
// than the decoder's fast Huffman path needs: that path puts a zero in place
// of a code the table lacks without a word, while the checking path warns
// "Corrupt JPEG data: bad Huffman code", as it does reading a file. The
// bytes must outlive the decoder.
void useCheckingSource(jpeg_decompress_struct &info, const std::uint8_t *data, std::size_t size);

// The offset in the data of the next byte the decoder will read from a
// checking source (after jpeg_read_header: the first byte of the scan's data).
std::size_t checkingSourceOffset(const jpeg_decompress_struct &info);

// The decoded coefficients of a whole image in one anonymous mapping that
// asks for huge pages: a 24-megapixel photo's coefficients are about 150 MB,
// whose first touch in 4 KB pages would cost more than decoding them.
class CoefficientStore {
public:
    CoefficientStore() = default;
    ~CoefficientStore() {
        if (_mapping) munmap(_mapping, _mappingSize);
    }
    CoefficientStore(const CoefficientStore &) = delete;
    CoefficientStore &operator=(const CoefficientStore &) = delete;

    // Takes over the coefficient arrays of decoder's memory manager.
    void serve(jpeg_decompress_struct &info) {
        info.client_data = this;
        _realizeOthers = info.mem->realize_virt_arrays;
        info.mem->request_virt_barray = request;
        info.mem->realize_virt_arrays = realize;
        info.mem->access_virt_barray = access;
    }

private:
    struct Array {
        std::size_t blocksPerRow = 0, rows = 0;
        std::vector<JBLOCKROW> rowPointers;
    };

    static CoefficientStore &of(j_common_ptr info) { return *static_cast<CoefficientStore *>(info->client_data); }

    static jvirt_barray_ptr request(j_common_ptr info, int, boolean, JDIMENSION blocksPerRow, JDIMENSION rows,
                                    JDIMENSION) {
        CoefficientStore &store = of(info);
        if (store._mapping) throw JpegFailure("coefficient arrays requested after they were made");
        auto array = std::make_unique<Array>();
        array->blocksPerRow = blocksPerRow;
        array->rows = rows;
        store._arrays.push_back(std::move(array));
        return reinterpret_cast<jvirt_barray_ptr>(store._arrays.back().get());
    }

    // A fresh anonymous mapping reads as zeros, which a progressive decoder
    // needs of arrays it asks pre-zeroed.
    static void realize(j_common_ptr info) {
        CoefficientStore &store = of(info);
        if (!store._mapping && !store._arrays.empty()) {
            constexpr std::size_t kHugePage = 2u << 20;
            std::size_t bytes = 0;
            for (const auto &array : store._arrays) bytes += array->blocksPerRow * array->rows * sizeof(JBLOCK);
            store._mappingSize = std::max<std::size_t>((bytes + kHugePage - 1) / kHugePage * kHugePage, kHugePage);
            void *mapping =
                mmap(nullptr, store._mappingSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapping == MAP_FAILED) throw std::bad_alloc();
            store._mapping = mapping;
            madvise(mapping, store._mappingSize, MADV_HUGEPAGE);
            auto *next = static_cast<JBLOCK *>(mapping);
            for (const auto &array : store._arrays) {
                array->rowPointers.resize(array->rows);
                for (std::size_t row = 0; row < array->rows; ++row, next += array->blocksPerRow) {
                    array->rowPointers[row] = next;
                }
            }
        }
        store._realizeOthers(info);
    }

    static JBLOCKARRAY access(j_common_ptr, jvirt_barray_ptr pointer, JDIMENSION first, JDIMENSION count, boolean) {
        auto *array = reinterpret_cast<Array *>(pointer);
        if (array->rowPointers.empty() || std::size_t(first) + count > array->rows)
            throw JpegFailure("coefficient rows beyond their array");
        return array->rowPointers.data() + first;
    }

    std::vector<std::unique_ptr<Array>> _arrays;
    void *_mapping = nullptr;
    std::size_t _mappingSize = 0;
    void (*_realizeOthers)(j_common_ptr) = nullptr;
};

// A decoder of a JPEG in memory; the bytes must outlive it.
struct Decoder {
    CoefficientStore coefficients;  // outlives the decoder's own memory
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};

    Decoder(const std::uint8_t *data, std::size_t size) {
        info.err = &errors;
        useThrowingErrors(errors);
        jpeg_create_decompress(&info);
        coefficients.serve(info);
        useCheckingSource(info, data, size);
    }
    ~Decoder() { jpeg_destroy_decompress(&info); }
    Decoder(const Decoder &) = delete;
    Decoder &operator=(const Decoder &) = delete;
};

// A growing malloc()ed buffer as libjpeg's destination.
struct MemoryDestination {
    jpeg_destination_mgr manager{};
    std::uint8_t *data = nullptr;
    std::size_t capacity = 0, length = 0;

    explicit MemoryDestination(std::size_t expected) : capacity(std::max<std::size_t>(expected, 1 << 16)) {
        manager.init_destination = [](j_compress_ptr info) {
            auto *self = reinterpret_cast<MemoryDestination *>(info->dest);
            self->data = static_cast<std::uint8_t *>(std::malloc(self->capacity));
            if (!self->data) throw std::bad_alloc();
            self->manager.next_output_byte = self->data;
            self->manager.free_in_buffer = self->capacity;
        };
        manager.empty_output_buffer = [](j_compress_ptr info) -> boolean {
            auto *self = reinterpret_cast<MemoryDestination *>(info->dest);
            const std::size_t grown = self->capacity * 2;
            auto *data = static_cast<std::uint8_t *>(std::realloc(self->data, grown));
            if (!data) throw std::bad_alloc();
            self->data = data;
            self->manager.next_output_byte = data + self->capacity;
            self->manager.free_in_buffer = grown - self->capacity;
            self->capacity = grown;
            return TRUE;
        };
        manager.term_destination = [](j_compress_ptr info) {
            auto *self = reinterpret_cast<MemoryDestination *>(info->dest);
            self->length = self->capacity - self->manager.free_in_buffer;
        };
    }
    ~MemoryDestination() { std::free(data); }
    MemoryDestination(const MemoryDestination &) = delete;
    MemoryDestination &operator=(const MemoryDestination &) = delete;

    std::uint8_t *release() { return std::exchange(data, nullptr); }
};

struct Encoder {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    MemoryDestination destination;

    explicit Encoder(std::size_t expectedSize) : destination(expectedSize) {
        info.err = &errors;
        useThrowingErrors(errors);
        jpeg_create_compress(&info);
        info.dest = &destination.manager;
    }
    ~Encoder() { jpeg_destroy_compress(&info); }
    Encoder(const Encoder &) = delete;
    Encoder &operator=(const Encoder &) = delete;

    std::vector<std::uint8_t> bytes() const { return {destination.data, destination.data + destination.length}; }
};

}  // namespace pixwork::jpeg_codec
