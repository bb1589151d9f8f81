// A file being built in a string: bytes and fields of either byte order
// appended, each field written by design/byte_order.h.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "design/byte_order.h"

inline void put_bytes(std::string &s, const unsigned char *bytes, std::size_t n) {
    s.append(reinterpret_cast<const char *>(bytes), n);
}

template <std::size_t n> void put_bytes(std::string &s, const unsigned char (&bytes)[n]) {
    put_bytes(s, bytes, n);
}

// A field of `n` bytes as `write` lays it out.
template <std::size_t n, class T>
void put_field(std::string &s, void (*write)(unsigned char *, T), T v) {
    unsigned char b[n];
    write(b, v);
    put_bytes(s, b);
}

inline void put_u16le(std::string &s, std::uint16_t v) {
    put_field<2>(s, write_u16le, v);
}
inline void put_i16le(std::string &s, std::int16_t v) {
    put_field<2>(s, write_i16le, v);
}
inline void put_u32le(std::string &s, std::uint32_t v) {
    put_field<4>(s, write_u32le, v);
}
inline void put_u16be(std::string &s, std::uint16_t v) {
    put_field<2>(s, write_u16be, v);
}
inline void put_u32be(std::string &s, std::uint32_t v) {
    put_field<4>(s, write_u32be, v);
}
inline void put_i32be(std::string &s, std::int32_t v) {
    put_field<4>(s, write_i32be, v);
}

// A file built in a string kept larger than its bytes, twice as large each
// time they reach its end: a record is too short for a string's appends to
// be cheap. Room may be kept at the front for a header filled in last.
class GrowingFile {
  public:
    // Empty but for `head` bytes at the front, with `first_room` more.
    void start(std::size_t head, std::size_t first_room) {
        bytes_.assign(head + first_room, '\0');
        used_ = head;
    }
    // Where the next `n` bytes go, which the caller fills.
    char *room(std::size_t n) {
        if (bytes_.size() - used_ < n) [[unlikely]] {
            grow(n);
        }
        char *at = bytes_.data() + used_;
        used_ += n;
        return at;
    }
    // The bytes so far, the front's room included.
    std::size_t size() const { return used_; }
    char *data() { return bytes_.data(); }
    // The whole file, handed over.
    std::string take() {
        bytes_.resize(used_);
        used_ = 0;
        return std::move(bytes_);
    }

  private:
    [[gnu::noinline]] void grow(std::size_t n) {
        bytes_.resize(std::max(2 * bytes_.size(), used_ + n));
    }

    std::string bytes_;
    std::size_t used_ = 0;
};
