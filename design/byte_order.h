// Fields of either byte order, read and written with shifts on unsigned bytes
// so the result never depends on the host's byte order or alignment. PCS and
// most formats are little-endian; VP3 is big-endian.
#pragma once

#include <cstdint>

// The bytes widen to int before the shift, so 34 12 gives 0x1234 without loss; p must have two
// readable bytes.
inline std::uint16_t read_u16le(const unsigned char *p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// The same 16 bits taken as two's complement: FE FF reads as 0xFFFE and becomes -2.
inline std::int16_t read_i16le(const unsigned char *p) {
    return static_cast<std::int16_t>(read_u16le(p));
}

// Each byte is widened to unsigned first: as a signed int, a top byte of 0x80 or more would
// overflow when shifted by 24.
inline std::uint32_t read_u32le(const unsigned char *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline std::int32_t read_i32le(const unsigned char *p) {
    return static_cast<std::int32_t>(read_u32le(p));
}

inline void write_u16le(unsigned char *p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>(v >> 8);
}

// The cast wraps modulo 65536, so -2 is stored as FE FF and read_i16le gives it back.
inline void write_i16le(unsigned char *p, std::int16_t v) {
    write_u16le(p, static_cast<std::uint16_t>(v));
}

// Keeps the low 24 bits and drops the rest: 0x01020304 is stored as 04 03 02.
inline void write_u24le(unsigned char *p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
}

inline void write_u32le(unsigned char *p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v & 0xFF);
    p[1] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[2] = static_cast<unsigned char>((v >> 16) & 0xFF);
    p[3] = static_cast<unsigned char>(v >> 24);
}

inline void write_i32le(unsigned char *p, std::int32_t v) {
    write_u32le(p, static_cast<std::uint32_t>(v));
}

// No sign is extended: FF FF FF gives 16777215, not -1.
inline std::uint32_t read_u24le(const unsigned char *p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16);
}

// Most significant byte first, so 12 34 gives 0x1234, where read_u16le would give 0x3412.
inline std::uint16_t read_u16be(const unsigned char *p) {
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

inline std::int16_t read_i16be(const unsigned char *p) {
    return static_cast<std::int16_t>(read_u16be(p));
}

inline std::uint32_t read_u32be(const unsigned char *p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

inline std::int32_t read_i32be(const unsigned char *p) {
    return static_cast<std::int32_t>(read_u32be(p));
}

inline void write_u16be(unsigned char *p, std::uint16_t v) {
    p[0] = static_cast<unsigned char>(v >> 8);
    p[1] = static_cast<unsigned char>(v & 0xFF);
}

// Shifts from the high end down: 0x01020304 is stored as 01 02 03 04.
inline void write_u32be(unsigned char *p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>((v >> 16) & 0xFF);
    p[2] = static_cast<unsigned char>((v >> 8) & 0xFF);
    p[3] = static_cast<unsigned char>(v & 0xFF);
}

inline void write_i32be(unsigned char *p, std::int32_t v) {
    write_u32be(p, static_cast<std::uint32_t>(v));
}

// Bytes from 0x80 up become negative: 0xFE gives -2. Plain char is unsigned on some platforms, so
// signed char is named.
inline int read_s8(unsigned char b) {
    return static_cast<signed char>(b);
}
