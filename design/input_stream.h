// Reading one of the run's input files through the run's block buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "design/storage.h"

// Block size of every read and write of the tool.
constexpr std::size_t io_block_size = 128 * 1024;

// A file streamed through the run's block buffer. The buffer keeps the
// bytes it has read until it is full, so a design that fits in one block is
// read from the file once and its second pass costs no I/O.
struct InputStream {
    InputFiles *storage;
    int handle;
    unsigned char *buf;
    std::uint64_t buf_start = 0; // file offset of buf[0]
    std::size_t len = 0;
    std::size_t pos = 0;
    bool at_end = false;

    std::uint64_t position() const { return buf_start + pos; }
    std::size_t available() const { return len - pos; }
};

// Reads more bytes; false when the file has none left.
bool refill(InputStream &in);
// Copies the next n bytes out; false when the file ends first.
bool read_exact(InputStream &in, unsigned char *dst, std::size_t n);
// Makes at least n bytes (n at most half a block) available; false when the
// file ends first.
bool fill_to(InputStream &in, std::size_t n);
inline bool have_bytes(InputStream &in, std::size_t n) {
    return in.available() >= n || fill_to(in, n);
}
// Reads on to a file offset ahead; false when the file ends first.
bool skip_to(InputStream &in, std::uint64_t offset);
// Makes at least one whole record available; false at the end of the file,
// where a partial record is left unread.
bool have_record(InputStream &in);
// Goes back to a file offset, from the block when it still holds it.
bool rewind_to(InputStream &in, std::uint64_t offset);
