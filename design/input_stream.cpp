/*
 * Streams a file through one block buffer, in which buf_start + pos is the file offset of the next
 * unread byte. The reading functions take bytes from the buffer and call refill when it runs
 * short. As refill may move the unread bytes to the front, a pointer into buf must not be kept
 * across it.
 */
#include "design/input_stream.h"

#include <cstring>

#include "design/pcs_format.h"

bool refill(InputStream &in) {
    if (in.at_end) {
        return false;
    }
    // With len 70000 and pos 69995 only 61072 bytes are free, so the 5 unread bytes move to the
    // front and buf_start grows by 69995.
    if (io_block_size - in.len < io_block_size / 2) {
        std::size_t keep = in.available();
        std::memmove(in.buf, in.buf + in.pos, keep);
        in.buf_start += in.pos;
        in.len = keep;
        in.pos = 0;
    }
    std::size_t got = in.storage->read_input(in.handle, in.buf + in.len, io_block_size - in.len);
    if (got == 0) {
        in.at_end = true;
        return false;
    }
    in.len += got;
    return true;
}

// On false the bytes already copied are consumed, whereas fill_to leaves a short rest unread.
bool read_exact(InputStream &in, unsigned char *dst, std::size_t n) {
    while (n > 0) {
        if (in.available() == 0 && !refill(in)) {
            return false;
        }
        std::size_t part = in.available() < n ? in.available() : n;
        std::memcpy(dst, in.buf + in.pos, part);
        in.pos += part;
        dst += part;
        n -= part;
    }
    return true;
}

bool fill_to(InputStream &in, std::size_t n) {
    while (in.available() < n) {
        if (!refill(in)) {
            return false;
        }
    }
    return true;
}

bool skip_to(InputStream &in, std::uint64_t offset) {
    while (in.position() < offset) {
        if (in.available() == 0 && !refill(in)) {
            return false;
        }
        const std::uint64_t want = offset - in.position();
        in.pos += want < in.available() ? static_cast<std::size_t>(want) : in.available();
    }
    return true;
}

bool have_record(InputStream &in) {
    return have_bytes(in, pcs::record_size);
}

bool rewind_to(InputStream &in, std::uint64_t offset) {
    // at_end may stay set here, since len still ends at the same file offset.
    if (offset >= in.buf_start && offset <= in.buf_start + in.len) {
        in.pos = static_cast<std::size_t>(offset - in.buf_start);
        return true;
    }
    if (!in.storage->seek_input(in.handle, offset)) {
        return false;
    }
    in.buf_start = offset;
    in.len = in.pos = 0;
    in.at_end = false;
    return true;
}
