#include "merge/sorted_writing.h"

#include <algorithm>
#include <numeric>

#include "merge/writer.h"
#include "plan/sewing_order.h"

namespace {

// A colour a block is sewn in: the palette entry the machine shows, and the
// thread the design asked for where the palette was full. Blocks gather
// only when both agree.
struct Key {
    int index;
    bool wanted;
    WantedColour want; // its entry and thread, where wanted
};

struct Plan {
    std::vector<Key> keys;
    std::vector<Block> blocks;
    const std::vector<WantedColour> *wanted;

    // Gives the number of a colour in keys, adding it when new. Numbers stay valid because keys
    // are only appended. A match keeps the thread of the first request, as only the entries are
    // compared.
    int key_of(int index, const WantedColour *want) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const Key &key = keys[k];
            if (key.index == index && key.wanted == (want != nullptr) &&
                (want == nullptr || same_colour(key.want.entry, want->entry))) {
                return static_cast<int>(k);
            }
        }
        keys.push_back(Key{index, want != nullptr, want ? *want : WantedColour{}});
        return static_cast<int>(keys.size() - 1);
    }

    const std::vector<std::uint64_t> *trims;

    bool trim_at(std::uint64_t record) const {
        return std::binary_search(trims->begin(), trims->end(), record);
    }

    // Finds the request noted for exactly this record, or null. The binary search needs wanted in
    // ascending order of record.
    const WantedColour *wanted_at(std::uint64_t record) const {
        auto it =
            std::lower_bound(wanted->begin(), wanted->end(), record,
                             [](const WantedColour &w, std::uint64_t r) { return w.record < r; });
        return it != wanted->end() && it->record == record ? &*it : nullptr;
    }
};

// Splits the staged records into colour blocks: a new one at each design
// and at each change to another colour; a change to the same colour stays
// inside its block as the stop it is. The designs `traced` names have the
// cells their stitches pass through added to `cells`: a stitch is sewn from
// the one before it in the design, not across a jump or a colour change.
bool find_blocks(HoopWriter &writer, Plan &plan, std::uint64_t records,
                 const std::vector<bool> &traced, std::vector<SewnCells> &cells) {
    const std::vector<MergedDesign> &designs = writer.designs();
    if (designs.empty()) {
        return records == 0;
    }
    std::size_t design = 0;
    int key = plan.key_of(0, nullptr);
    bool open = false, sewn = false;
    bool from_stitch = false; // the design's last record was a stitch
    std::int32_t last_x = 0, last_y = 0;
    Block block{};
    auto close = [&](std::uint64_t at) {
        if (open) {
            block.end = at;
            plan.blocks.push_back(block);
            open = false;
        }
    };
    const bool read = writer.each_staged(0, records, [&](std::uint64_t at, const StitchRecord &r) {
        while (design + 1 < designs.size() && designs[design + 1].first_record <= at) {
            ++design;
        }
        if (at == designs[design].first_record) {
            close(at);
            block = Block{at, at, key, design, false, 0, 0, 0, 0, 0, false};
            open = true;
            sewn = false;
            from_stitch = false;
        }
        if (traced[design]) {
            const bool stitch = pcs::is_stitch_command(r.command);
            if (stitch && from_stitch) {
                cells[design].segment(last_x, last_y, r.x, r.y);
            } else if (stitch) {
                cells[design].point(r.x, r.y);
            }
            from_stitch = stitch;
            last_x = r.x;
            last_y = r.y;
        }
        if (r.command == pcs::command_colour_change) {
            const int changed = plan.key_of(r.x, plan.wanted_at(at));
            if (!sewn) {
                block.key = changed;
                block.first = at + 1;
            } else if (changed != key) {
                close(at);
                block = Block{at + 1, at + 1, changed, design, false, 0, 0, 0, 0, 0, true};
                open = true;
                sewn = false;
            } else {
                ++block.changes;
            }
            key = changed;
            return true;
        }
        if (!sewn) {
            block.starts_with_stitch = r.command != pcs::command_jump;
            block.first_x = r.x;
            block.first_y = r.y;
            sewn = true;
        }
        block.last_x = r.x;
        block.last_y = r.y;
        if (r.command == pcs::command_jump) {
            block.lead_jump = block.lead_jump || !block.inner.sewn;
        } else if (!block.inner.sewn) {
            block.stitch_x = r.x;
            block.stitch_y = r.y;
        }
        block.inner.record(r);
        return true;
    });
    close(records);
    return read;
}

bool sew(HoopWriter &out, const Plan &plan, const std::vector<std::size_t> &sequence) {
    int key = 0;
    const Block *before = nullptr;
    for (std::size_t b : sequence) {
        const Block &block = plan.blocks[b];
        const std::uint64_t first = out.records();
        if (block.key != key) {
            const Key &k = plan.keys[static_cast<std::size_t>(block.key)];
            out.change_again(k.index, k.wanted ? &k.want : nullptr);
            key = block.key;
        }
        if (jump_needed(block, before, out.needle_x(), out.needle_y())) {
            out.write_stitch(block.first_x, block.first_y, pcs::command_jump);
        }
        const bool read =
            out.each_staged(block.first, block.end, [&](std::uint64_t at, const StitchRecord &r) {
                if (plan.trim_at(at)) {
                    out.note_trim();
                }
                if (r.command == pcs::command_colour_change) {
                    out.change_again(r.x, plan.wanted_at(at));
                } else {
                    out.write_stitch_fast(r.x, r.y, r.command);
                }
                return !out.failed();
            });
        if (!read) {
            return false;
        }
        out.set_needle(block.last_x, block.last_y);
        out.note_span(block.design, first);
        before = &block;
        if (out.failed()) {
            return false;
        }
    }
    return true;
}

} // namespace

bool sew_in_planned_order(HoopWriter &out, SortCount &count, bool &sorted_it) {
    sorted_it = false;
    if (out.open() && !out.staged() && out.sorting() && !out.failed()) {
        // One design alone: its order is the only one, written as it is.
        const double jumps = out.jump_length_written();
        count = SortCount{out.thread_changes(),
                          out.thread_changes(),
                          out.number(),
                          "sorting saves no thread change",
                          jumps,
                          jumps};
        sorted_it = true;
        return !out.failed();
    }
    if (!out.open() || !out.staged()) {
        return !out.failed();
    }
    StagedFile staged;
    if (!out.write_again(staged)) {
        return false;
    }
    const std::uint64_t plain_changes = staged.thread_changes, plain_stitches = staged.stitches;
    Plan plan;
    plan.wanted = &staged.wanted;
    plan.trims = &staged.trims;
    // Designs whose boxes overlap are traced, to be sorted apart where only
    // their boxes do.
    std::vector<BoundingBox> boxes;
    for (const MergedDesign &d : out.designs()) {
        boxes.push_back(d.box);
    }
    const std::vector<std::size_t> box_units = units_of(boxes);
    std::vector<std::size_t> in_unit(boxes.size(), 0);
    for (std::size_t u : box_units) {
        ++in_unit[u];
    }
    std::vector<bool> traced(boxes.size());
    for (std::size_t d = 0; d < boxes.size(); ++d) {
        traced[d] = in_unit[box_units[d]] > 1;
    }
    std::vector<SewnCells> sewn(boxes.size());
    if (!find_blocks(out, plan, staged.records, traced, sewn)) {
        out.fail();
        return false;
    }
    std::vector<std::size_t> sequence = planned_order(plan.blocks, units_of(boxes, &sewn));
    std::vector<std::size_t> given(plan.blocks.size());
    std::iota(given.begin(), given.end(), 0);
    const SewingCost plain = cost_of(plan.blocks, given, plain_stitches);
    const SewingCost sorted = cost_of(plan.blocks, sequence, plain_stitches);
    // Sewn as the plain merge sews it when sorting gains too little: its
    // jumps would only add threads to cut.
    const bool long_jumps =
        sorted.jumps.length > 3 * plain.jumps.length && sorted.changes + 1 >= plain_changes;
    const char *kept_plain =
        sorted.stitches > pcs::stitch_limit ? "its jumps would take it past 65,535 stitches"
        : sorted.changes >= plain_changes   ? "sorting saves no thread change"
        : long_jumps ? "its jumps would be more than 3 times as long, for one thread change"
                     : nullptr;
    if (kept_plain != nullptr) {
        sequence = given;
    }
    if (!sew(out, plan, sequence)) {
        if (!out.failed()) {
            out.fail();
        }
        return false;
    }
    count = SortCount{out.thread_changes(),
                      plain_changes,
                      out.number(),
                      kept_plain,
                      (kept_plain ? plain : sorted).jumps.length,
                      plain.jumps.length};
    sorted_it = true;
    return true;
}
