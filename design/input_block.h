// The run's one block for reading input, and the design it holds whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "design/input_stream.h"

// A design that fits the block is read from the disk once: merged again
// next (a copy), it is read from the block. Any other reading writes over
// the block, and so forgets the design it held.
class InputBlock {
  public:
    // For reading a design to merge, where it may be held already.
    unsigned char *for_design() { return block_.get(); }
    // The bytes held of `path` from its first, the whole file; 0 when the
    // block holds no such design. Asked once: the design is forgotten, as
    // its reading goes on in the block.
    std::size_t take_held(const char *path) {
        const std::size_t length = !held_.empty() && held_ == path ? held_length_ : 0;
        held_.clear();
        return length;
    }
    // The design just read lies whole in the block, from its first byte.
    void hold(const char *path, std::size_t length) {
        held_ = path;
        held_length_ = length;
    }
    // For any other reading: what the block held is written over.
    unsigned char *borrow() {
        held_.clear();
        return block_.get();
    }

  private:
    std::unique_ptr<unsigned char[]> block_{new unsigned char[io_block_size]};
    std::string held_;
    std::size_t held_length_ = 0;
};
