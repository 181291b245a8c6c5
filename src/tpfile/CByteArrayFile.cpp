/*
 * Presents a caller-owned byte vector as a seekable file. Attach points the buffer at the vector's
 * storage, Read and Write move one shared position, and Write enlarges the vector through Alloc or
 * Realloc. Detach returns the vector cut to the written length, while Close and the destructor
 * empty it through Free.
 */
#include "tpfile/CByteArrayFile.h"

#include <algorithm>
#include <cstring>
#include <new>

CByteArrayFile::CByteArrayFile(unsigned growIncrement) : growIncrement_(growIncrement) {}

CByteArrayFile::~CByteArrayFile() {
    if (buffer_)
        Close();
}

void CByteArrayFile::Attach(CByteArray* array, BOOL growable) {
    array_ = array;
    growable_ = growable;
    buffer_ = array->data();
    bufferSize_ = fileSize_ = array->size();
    position_ = 0;
}

CByteArray* CByteArrayFile::Detach() {
    CByteArray* array = array_;
    if (array) {
        // After growing writes the buffer can be longer than the content; this drops that slack.
        array->resize(fileSize_);
        array->shrink_to_fit();
    }
    array_ = nullptr;
    buffer_ = nullptr;
    bufferSize_ = fileSize_ = position_ = 0;
    return array;
}

void CByteArrayFile::Close() {
    if (buffer_)
        Free();
    buffer_ = nullptr;
    bufferSize_ = fileSize_ = position_ = 0;
    array_ = nullptr;
}

std::size_t CByteArrayFile::Read(void* buffer, std::size_t n) {
    if (position_ >= fileSize_)
        return 0;
    std::size_t take = std::min(n, fileSize_ - position_);
    std::memcpy(buffer, buffer_ + position_, take);
    position_ += take;
    return take;
}

void CByteArrayFile::Write(const void* buffer, std::size_t n) {
    if (n == 0)
        return;
    std::size_t needed = position_ + n;
    if (needed > bufferSize_) {
        std::size_t step = std::max<std::size_t>(growIncrement_, 1);
        // Rounds up to whole steps: with a step of 1024, position 1000 and 100 bytes, needed is
        // 1100 and size becomes 2048.
        std::size_t size = (needed + step - 1) / step * step;
        std::uint8_t* grown = buffer_ ? Realloc(size) : Alloc(size);
        if (!grown)
            throw std::bad_alloc();
        // Resizing may move the vector's storage, so the pointer is taken again from the hook's
        // result.
        buffer_ = grown;
        bufferSize_ = size;
    }
    std::memcpy(buffer_ + position_, buffer, n);
    position_ = needed;
    fileSize_ = std::max(fileSize_, position_);
}

std::uint8_t* CByteArrayFile::Alloc(std::size_t n) {
    if (!array_)
        return nullptr;
    array_->resize(n);
    return array_->data();
}

std::uint8_t* CByteArrayFile::Realloc(std::size_t n) {
    if (!growable_ || !array_)
        return nullptr;
    array_->resize(n);
    return array_->data();
}

void CByteArrayFile::Free() {
    if (array_)
        array_->clear();
}
