// ByteView: the one bounds-checked window the database adaptor reads untrusted bytes through
// (header page, data pages, long values).
//
// Every read checks "offset > size or length > size - offset" before touching memory, without
// overflow in the check itself. A read outside the window throws DamagedData; the adaptor turns
// that into a CDaoException that names the file. The view does not own its bytes: they must
// outlive it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>

namespace db {

// Bytes of a database file that contradict its own structure.
struct DamagedData : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteView {
public:
    ByteView() = default;
    ByteView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    explicit ByteView(std::string_view bytes)
        : data_(reinterpret_cast<const std::uint8_t*>(bytes.data())), size_(bytes.size()) {}

    std::size_t size() const { return size_; }
    const std::uint8_t* data() const { return data_; }

    bool Has(std::size_t offset, std::size_t length) const {
        return offset <= size_ && length <= size_ - offset;
    }

    // The window [offset, offset + length).
    ByteView Sub(std::size_t offset, std::size_t length) const {
        Check(offset, length);
        return ByteView(data_ + offset, length);
    }

    std::uint8_t U8(std::size_t offset) const {
        Check(offset, 1);
        return data_[offset];
    }
    std::uint16_t U16(std::size_t offset) const {
        return static_cast<std::uint16_t>(Le(offset, 2));
    }
    std::uint32_t U32(std::size_t offset) const {
        return static_cast<std::uint32_t>(Le(offset, 4));
    }
    std::uint64_t U64(std::size_t offset) const { return Le(offset, 8); }
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    std::int32_t I32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    std::int64_t I64(std::size_t offset) const { return static_cast<std::int64_t>(U64(offset)); }

    double F64(std::size_t offset) const {
        std::uint64_t bits = U64(offset);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    float F32(std::size_t offset) const {
        std::uint32_t bits = U32(offset);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    std::string_view Chars() const {
        return std::string_view(reinterpret_cast<const char*>(data_), size_);
    }

private:
    void Check(std::size_t offset, std::size_t length) const {
        if (!Has(offset, length))
            throw DamagedData("a value lies outside its page");
    }
    std::uint64_t Le(std::size_t offset, std::size_t length) const {
        Check(offset, length);
        std::uint64_t v = 0;
        for (std::size_t i = length; i-- > 0;)
            v = (v << 8) | data_[offset + i];
        return v;
    }

    const std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace db
