// Small writers of the other design formats, for the tests and the example
// generator: each writes one shape (stitches, jumps and colour changes at
// absolute positions in 0.1 mm, y up) the way the format's fact sheet lays
// it out. Moves must fit one record of each format (DST: 121).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "design/byte_order.h"

namespace writers {

struct Step {
    enum Kind { stitch, jump, change } kind;
    int x = 0, y = 0; // where the needle goes; a change does not move it
};

// A thread for each colour block, in each format's own terms.
struct Thread {
    int pec_index;
    int jef_number;
    unsigned char r, g, b;
    // As PES 5 and later, VP3 and DST TC: lines name it.
    std::string number{}, name{}, brand{};
};

struct Shape {
    std::vector<Step> steps;
    std::vector<Thread> threads; // one per colour block
    // VP3 only: a block's stitch records as given, in place of its steps'.
    std::vector<std::string> vp3_records;
};

inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) {
        s += static_cast<char>(v & 0xFF);
    }
    return s;
}

inline std::string u16le(unsigned v) {
    return bytes({static_cast<int>(v), static_cast<int>(v >> 8)});
}
inline std::string u32le(std::uint32_t v) {
    return bytes({static_cast<int>(v), static_cast<int>(v >> 8), static_cast<int>(v >> 16),
                  static_cast<int>(v >> 24)});
}
inline std::string u16be(unsigned v) {
    return bytes({static_cast<int>(v >> 8), static_cast<int>(v)});
}
inline std::string u32be(std::uint32_t v) {
    return bytes({static_cast<int>(v >> 24), static_cast<int>(v >> 16), static_cast<int>(v >> 8),
                  static_cast<int>(v)});
}

// Calls f(step, dx, dy) for each step with its displacement from the last.
template <class F> void each_move(const Shape &shape, F f) {
    int x = 0, y = 0;
    for (const Step &s : shape.steps) {
        const int nx = s.kind == Step::change ? x : s.x, ny = s.kind == Step::change ? y : s.y;
        f(s, nx - x, ny - y);
        x = nx;
        y = ny;
    }
}

// DST: three bytes of balanced ternary; every move must be within ±121.
inline std::string dst_record(int dx, int dy, int flags) {
    // {byte, plus bit, minus bit} for the weights 1, 3, 9, 27, 81.
    static const int x_bits[5][3] = {{0, 0, 1}, {1, 0, 1}, {0, 2, 3}, {1, 2, 3}, {2, 2, 3}};
    static const int y_bits[5][3] = {{0, 7, 6}, {1, 7, 6}, {0, 5, 4}, {1, 5, 4}, {2, 5, 4}};
    unsigned char b[3] = {0, 0, static_cast<unsigned char>(0x03 | flags)};
    auto put = [&](int v, const int(&bits)[5][3]) {
        for (int k = 0; k < 5; ++k) {
            int digit = ((v % 3) + 3) % 3;
            if (digit == 2) {
                digit = -1;
            }
            v = (v - digit) / 3;
            if (digit != 0) {
                b[bits[k][0]] |= static_cast<unsigned char>(1u << bits[k][digit > 0 ? 1 : 2]);
            }
        }
    };
    put(dx, x_bits);
    put(dy, y_bits);
    return std::string(reinterpret_cast<char *>(b), 3);
}

// `tc`: also write a TC: header line with the RGB of each colour block.
inline std::string dst(const Shape &shape, bool tc = false) {
    std::string h = "LA:shape          \rST:      0\rCO:  0\r";
    if (tc) {
        for (const Thread &t : shape.threads) {
            char colour[16];
            std::snprintf(colour, sizeof colour, "TC:#%02x%02x%02x,", t.r, t.g, t.b);
            h += colour + t.name + "," + t.number + "\r";
        }
    }
    h += '\x1a';
    h.resize(512, ' ');
    each_move(shape, [&](const Step &s, int dx, int dy) {
        const int flags = s.kind == Step::jump ? 0x80 : s.kind == Step::change ? 0xC0 : 0;
        h += dst_record(dx, dy, flags);
    });
    return h + bytes({0, 0, 0xF3});
}

// EXP and JEF records: a stitch in two bytes, a command behind 0x80 with
// its displacement; the two formats name a jump differently.
inline std::string escaped_records(const Shape &shape, int jump_code) {
    std::string s;
    each_move(shape, [&](const Step &step, int dx, int dy) {
        if (step.kind == Step::stitch) {
            s += bytes({dx, dy});
        } else if (step.kind == Step::jump) {
            s += bytes({0x80, jump_code, dx, dy});
        } else {
            s += bytes({0x80, 0x01, 0, 0});
        }
    });
    return s;
}

inline std::string exp(const Shape &shape) {
    return escaped_records(shape, 0x04);
}

// JEF's records end with 80 10.
inline std::string jef_records(const Shape &shape) {
    return escaped_records(shape, 0x02) + bytes({0x80, 0x10});
}

inline std::string jef(const Shape &shape) {
    const std::uint32_t n = static_cast<std::uint32_t>(shape.threads.size());
    std::string s = u32le(0x74 + 8 * n) + u32le(0x14) + "20261222120000" + bytes({0, 0}) +
                    u32le(n) + u32le(0) + u32le(0);
    s.resize(0x74, '\0');
    for (const Thread &t : shape.threads) {
        s += u32le(static_cast<std::uint32_t>(t.jef_number));
    }
    for (std::uint32_t k = 0; k < n; ++k) {
        s += u32le(0x0D);
    }
    return s + jef_records(shape);
}

// One PEC coordinate: short when it fits and carries no flag, else long.
inline std::string pec_part(int v, int flags) {
    if (flags == 0 && v >= -64 && v <= 63) {
        return bytes({v & 0x7F});
    }
    const int twelve = v & 0xFFF;
    return bytes({0x80 | flags | (twelve >> 8), twelve & 0xFF});
}

inline std::string pec_stitch_list(const Shape &shape) {
    std::string s;
    int toggle = 2;
    each_move(shape, [&](const Step &step, int dx, int dy) {
        if (step.kind == Step::change) {
            s += bytes({0xFE, 0xB0, toggle});
            toggle = 3 - toggle;
            return;
        }
        const int flags = step.kind == Step::jump ? 0x10 : 0;
        // PEC's y points down.
        s += pec_part(dx, flags) + pec_part(-dy, flags);
    });
    return s + bytes({0xFF, 0x00});
}

// The PEC block: header, stitch list and (empty) thumbnails.
inline std::string pec_block(const Shape &shape) {
    std::string p = "LA:shape            ";
    p.resize(0x13, ' ');
    p += '\r';
    p.resize(0x22, ' ');
    p += bytes({6, 38});
    p.resize(0x30, ' ');
    p += static_cast<char>(shape.threads.empty() ? 0xFF : shape.threads.size() - 1);
    for (const Thread &t : shape.threads) {
        p += static_cast<char>(t.pec_index);
    }
    p.resize(0x200, ' ');
    const std::string list = pec_stitch_list(shape);
    const std::uint32_t size = static_cast<std::uint32_t>(16 + list.size());
    p += bytes({0, 0, static_cast<int>(size), static_cast<int>(size >> 8),
                static_cast<int>(size >> 16), 0x31, 0xFF, 0xF0});
    p += u16le(100) + u16le(100) + u16le(0x1E0) + u16le(0x1B0);
    p += list;
    p += std::string((shape.threads.size() + 1) * 6 * 38, '\0');
    return p;
}

inline std::string pec(const Shape &shape) {
    return "#PEC0001" + pec_block(shape);
}

// A version-1 PES file: the container holds nothing but the PEC offset.
inline std::string pes(const Shape &shape) {
    return "#PES0001" + u32le(0x16) + std::string(10, '\0') + pec_block(shape);
}

inline std::string pes_string(const std::string &s) {
    return static_cast<char>(s.size()) + s;
}

// A version-6 PES file with the threads' RGB in its thread list, one per
// colour block.
inline std::string pes6(const Shape &shape) {
    std::string body = u16le(1) + "02" + pes_string("shape") + std::string(4, '\0');
    body += std::string(36, '\0') + pes_string("") + std::string(24, '\0');
    body += u16le(0) + u16le(0) + u16le(0) + u16le(static_cast<unsigned>(shape.threads.size()));
    for (const Thread &t : shape.threads) {
        body += pes_string(t.number) + bytes({t.r, t.g, t.b, 0}) + u32le(0x0A) +
                pes_string(t.name) + pes_string(t.brand) + pes_string("");
    }
    return "#PES0060" + u32le(static_cast<std::uint32_t>(12 + body.size())) + body +
           pec_block(shape);
}

inline std::string vp3_wide(const std::string &s) {
    std::string w;
    for (char c : s) {
        w += '\0';
        w += c;
    }
    return u16be(static_cast<unsigned>(w.size())) + w;
}

inline std::string vp3_narrow(const std::string &s) {
    return u16be(static_cast<unsigned>(s.size())) + s;
}

inline std::string vp3_tagged(int tag, const std::string &content) {
    return bytes({0, tag, 0}) + u32be(static_cast<std::uint32_t>(content.size())) + content;
}

// A jump that follows a colour change, or stands first, becomes the block's
// start position; any other is a long displacement, which is a move. Its centre is `cx`, `cy`
// (micrometres), so that block starts are relative to it.
inline std::string vp3(const Shape &shape, int cx = 500, int cy = -300) {
    std::vector<std::string> blocks;
    std::string records;
    int x = 0, y = 0, start_x = 0, start_y = 0;
    std::size_t block = 0;
    auto close = [&] {
        const Thread t = shape.threads.at(block);
        std::string c = u32be(static_cast<std::uint32_t>(start_x * 100 - cx)) +
                        u32be(static_cast<std::uint32_t>(start_y * 100 - cy));
        c += bytes({1, 0, t.r, t.g, t.b, 0, 0, 0, 5, 0x28});
        c += vp3_narrow(t.number) + vp3_narrow(t.name) + vp3_narrow(t.brand);
        c += u32be(0) + u32be(0);
        const std::string stitches =
            bytes({0x0A, 0xF6, 0x00}) +
            (block < shape.vp3_records.size() ? shape.vp3_records[block] : records);
        c += bytes({0, 1, 0}) + u32be(static_cast<std::uint32_t>(stitches.size())) + stitches +
             bytes({0});
        blocks.push_back(vp3_tagged(5, c));
        records.clear();
    };
    for (const Step &s : shape.steps) {
        if (s.kind == Step::change) {
            close();
            ++block;
            start_x = x;
            start_y = y;
            continue;
        }
        if (s.kind == Step::jump && records.empty()) {
            start_x = s.x;
            start_y = s.y;
            x = s.x;
            y = s.y;
            continue;
        }
        const int dx = s.x - x, dy = -(s.y - y); // VP3 stitches point y down
        if (s.kind == Step::stitch) {
            records += bytes({dx, dy});
        } else {
            records += bytes({0x80, 0x01}) + u16be(static_cast<unsigned>(dx) & 0xFFFF) +
                       u16be(static_cast<unsigned>(dy) & 0xFFFF) + bytes({0x80, 0x02});
        }
        x = s.x;
        y = s.y;
    }
    close();
    std::string design = u32be(static_cast<std::uint32_t>(cx)) +
                         u32be(static_cast<std::uint32_t>(cy)) + std::string(3 + 16 + 8, '\0');
    design += vp3_wide("") + bytes({0x64, 0x64}) + std::string(16, '\0') +
              bytes({0x78, 0x78, 0x50, 0x50, 0x01, 0x00}) + vp3_wide("tests");
    design += u16be(static_cast<unsigned>(blocks.size()));
    for (const std::string &b : blocks) {
        design += b;
    }
    std::string file_data = vp3_wide("") + std::string(16 + 4, '\0') +
                            bytes({0, static_cast<int>(blocks.size()), 0x0C, 0, 1});
    file_data += vp3_tagged(3, design);
    return bytes({0x25, 0x76, 0x73, 0x6D, 0x25, 0x00}) + vp3_wide("tests") +
           vp3_tagged(2, file_data);
}

} // namespace writers
