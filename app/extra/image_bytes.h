#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <cstdlib>
#include <memory>

// An immutable, shared byte buffer. It can adopt a buffer that the image
// engine allocated (released with free() when the last copy goes) or share a
// QByteArray, so that encoded images move through the application without copies.
class ImageBytes {
public:
    ImageBytes() = default;

    // Takes ownership of data, which was malloc()ed; freed with free() by the last copy.
    static ImageBytes adoptMalloced(char *data, qsizetype size)
    {
        ImageBytes bytes;
        bytes._owner = std::shared_ptr<const char>(data, [](const char *p) { std::free(const_cast<char *>(p)); });
        bytes._data = data;
        bytes._size = size;
        return bytes;
    }

    static ImageBytes fromByteArray(QByteArray array)
    {
        ImageBytes bytes;
        auto shared = std::make_shared<const QByteArray>(std::move(array));
        bytes._data = shared->constData();
        bytes._size = shared->size();
        bytes._owner = std::shared_ptr<const char>(shared, bytes._data);
        return bytes;
    }

    const char *data() const { return _data; }
    qsizetype size() const { return _size; }
    bool isEmpty() const { return _size == 0; }
    QByteArrayView view() const { return QByteArrayView(_data, _size); }
    operator QByteArrayView() const { return view(); }
    QByteArray toByteArray() const { return QByteArray(_data, _size); }

private:
    std::shared_ptr<const char> _owner;
    const char *_data = nullptr;
    qsizetype _size = 0;
};
