// A file being built in a string: bytes and fields of either byte order
// appended, each field written by design/byte_order.h.
#pragma once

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
