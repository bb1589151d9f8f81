#include "merge/format_files.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "design/pcs_format.h"
#include "design/text.h"
#include "writing/jef_encoder.h"
#include "writing/pec_encoder.h"

namespace {

// The records of a whole PCS hoop file, without its header and trailer,
// decoded where each pass meets them: a file is bounded (65535 stitches),
// but a copy of its records in another form would cost more to make than
// to read again.
class PcsRecords {
  public:
    explicit PcsRecords(std::string_view pcs_file) {
        if (pcs_file.size() >= pcs::merged_header_size + pcs::trailer_size) {
            first_ =
                reinterpret_cast<const unsigned char *>(pcs_file.data()) + pcs::merged_header_size;
            count_ =
                (pcs_file.size() - pcs::merged_header_size - pcs::trailer_size) / pcs::record_size;
        }
    }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    Record operator[](std::size_t i) const {
        return pcs::read_record(first_ + i * pcs::record_size);
    }

  private:
    const unsigned char *first_ = nullptr;
    std::size_t count_ = 0;
};

// The file's name as the formats' labels hold it: no folders, no extension.
std::string label_of(const char *name) {
    std::string label = base_name(name);
    label = label.substr(0, label.size() - extension_of(label).size());
    return label;
}

// What the encoder is told before the records: the extent of every stitch
// and jump, and each colour block's thread, the one the design asked for
// where the PCS palette had no room for it.
EncodeFacts facts_of(const HoopFile &hoop, const PcsRecords &records) {
    EncodeFacts facts;
    facts.hoop = Hoop{hoop.hoop_width, hoop.hoop_height};
    facts.label = label_of(hoop.name);
    // A file sews in its first entry until a change says otherwise: the
    // first selection of entry 0 is no record.
    static const DesignThread no_thread;
    const PaletteEntry no_colour{};
    const PaletteEntry *colour = hoop.palette.empty() ? &no_colour : &hoop.palette.front();
    const DesignThread *thread = hoop.threads.empty() ? &no_thread : &hoop.threads.front();
    // The colours noted as wanted, by the change they were noted at, met in
    // file order as the changes are.
    std::vector<const WantedColour *> wanted;
    for (const WantedColour &w : hoop.wanted) {
        wanted.push_back(&w);
    }
    std::sort(wanted.begin(), wanted.end(),
              [](const WantedColour *a, const WantedColour *b) { return a->record < b->record; });
    std::size_t next_wanted = 0;
    bool sewn = false, pending = false;
    std::int32_t min_x = 0, min_y = 0, max_x = 0, max_y = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record r = records[i];
        if (r.kind == RecordKind::colour_change) {
            while (next_wanted < wanted.size() && wanted[next_wanted]->record < i) {
                ++next_wanted;
            }
            const std::size_t entry = r.colour;
            if (next_wanted < wanted.size() && wanted[next_wanted]->record == i) {
                colour = &wanted[next_wanted]->entry;
                thread = &wanted[next_wanted]->thread;
            } else {
                colour = entry < hoop.palette.size() ? &hoop.palette[entry] : &no_colour;
                thread = entry < hoop.threads.size() ? &hoop.threads[entry] : &no_thread;
            }
            pending = true;
            continue;
        }
        if (!moves_needle(r.kind)) {
            continue;
        }
        // A change takes effect at the next stitch or jump: the first one
        // is the first block's thread, each after it begins a block.
        if (!sewn) {
            min_x = max_x = r.x;
            min_y = max_y = r.y;
        }
        min_x = std::min(min_x, r.x);
        max_x = std::max(max_x, r.x);
        min_y = std::min(min_y, r.y);
        max_y = std::max(max_y, r.y);
        if (!sewn || pending) {
            facts.blocks.push_back(EncodedThread{*colour, *thread});
        }
        sewn = true;
        pending = false;
    }
    facts.extent = BoundingBox{min_x, min_y, max_x, max_y};
    if (facts.blocks.empty()) {
        facts.blocks.push_back(EncodedThread{*colour, *thread});
    }
    return facts;
}

// Where the file cuts the thread, each before the stitch or jump it names:
// where a design cut it, and before the move into each design after the
// first, which no PCS file can say; never before the first stitch or jump,
// where there is none to cut, nor before a design that begins where the one
// before ended.
std::vector<std::uint64_t> cuts_of(const HoopFile &hoop, const PcsRecords &records) {
    std::vector<std::uint64_t> starts;
    for (const RecordSpan &s : hoop.spans) {
        starts.push_back(s.first);
    }
    std::sort(starts.begin(), starts.end());
    std::vector<std::uint64_t> cuts;
    std::size_t next_start = 0, next_trim = 0;
    bool sewn = false, design_due = false, trim_due = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        while (next_start < starts.size() && starts[next_start] <= i) {
            design_due = sewn;
            ++next_start;
        }
        while (next_trim < hoop.trims.size() && hoop.trims[next_trim] <= i) {
            trim_due = sewn;
            ++next_trim;
        }
        const RecordKind kind = records[i].kind;
        if (!moves_needle(kind)) {
            continue;
        }
        if (trim_due || (design_due && kind == RecordKind::jump)) {
            cuts.push_back(i);
        }
        trim_due = design_due = false;
        sewn = true;
    }
    return cuts;
}

// The file's records for the encoder, moved so that the middle of its
// extent is at the origin, where the machines centre a design: each block
// begun where its first stitch or jump is, the thread cut where the hoop
// file says.
std::string encoded(const HoopFile &hoop, const PcsRecords &records, EncodeFacts facts,
                    FormatEncoder &encoder) {
    const std::int64_t mid_x = (std::int64_t{facts.extent.min_x} + facts.extent.max_x) / 2;
    const std::int64_t mid_y = (std::int64_t{facts.extent.min_y} + facts.extent.max_y) / 2;
    facts.extent = shifted(facts.extent, Offsets{-mid_x, -mid_y});
    encoder.begin(facts);
    std::size_t next_cut = 0;
    bool sewn = false, pending = false;
    std::uint16_t block = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        Record r = records[i];
        if (r.kind == RecordKind::colour_change) {
            pending = sewn;
            continue;
        }
        if (!moves_needle(r.kind)) {
            continue;
        }
        if (pending) {
            encoder.record(Record{0, 0, RecordKind::colour_change, ++block, 0});
            pending = false;
        }
        while (next_cut < hoop.trims.size() && hoop.trims[next_cut] < i) {
            ++next_cut;
        }
        if (next_cut < hoop.trims.size() && hoop.trims[next_cut] == i) {
            encoder.record(Record{0, 0, RecordKind::trim, 0, 0});
        }
        r.x = static_cast<std::int32_t>(r.x - mid_x);
        r.y = static_cast<std::int32_t>(r.y - mid_y);
        encoder.record(r);
        sewn = true;
    }
    return encoder.finish();
}

// JEF and PES files name the hoop they are for, from the hoops their
// machines have: where none holds the file, the report says so, as the
// machine may refuse it.
void report_hoop_named(Report &console, const HoopFile &hoop, const EncodeFacts &facts,
                       OutputFormat format) {
    const BoundingBox centred = shifted(
        facts.extent, Offsets{-(std::int64_t{facts.extent.min_x} + facts.extent.max_x) / 2,
                              -(std::int64_t{facts.extent.min_y} + facts.extent.max_y) / 2});
    const bool held = format == OutputFormat::jef   ? jef_hoop(centred).held
                      : format == OutputFormat::pes ? pes_hoop_for(centred).holds
                                                    : true;
    if (!held) {
        report(console, "Hoop file %d: %s is larger than any hoop a %s file can name (%s mm)\n",
               hoop.number, hoop.name, format == OutputFormat::jef ? ".jef" : ".pes",
               format == OutputFormat::jef ? "200 x 200" : "130 x 180");
    }
}

} // namespace

bool hoop_in_format(Report &console, HoopFile &hoop, std::string_view pcs_file,
                    const RunSettings &settings, std::string &bytes) {
    const std::unique_ptr<FormatEncoder> encoder = encoder_for(settings.format);
    const PcsRecords records(pcs_file);
    if (encoder == nullptr || records.empty()) {
        report(console, "Cannot create file: %s\n", hoop.name);
        return false;
    }
    const EncodeFacts facts = facts_of(hoop, records);
    report_hoop_named(console, hoop, facts, settings.format);
    hoop.trims = settings.trims ? cuts_of(hoop, records) : std::vector<std::uint64_t>{};
    hoop.machine = machine_threads(settings.format, facts.blocks);
    bytes = encoded(hoop, records, facts, *encoder);
    return true;
}
