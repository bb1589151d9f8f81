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

// A finished PCS hoop file, read back whole: its records, without the
// header and trailer. Bounded: a file holds at most 65535 stitches.
bool read_records(InputFiles &files, const char *name, std::string &records) {
    int handle = -1;
    if (!files.open_input(name, &handle)) {
        return false;
    }
    std::string bytes;
    unsigned char block[64 * 1024];
    for (std::size_t got; (got = files.read_input(handle, block, sizeof block)) > 0;) {
        bytes.append(reinterpret_cast<const char *>(block), got);
    }
    files.close_input(handle);
    if (bytes.size() < pcs::merged_header_size + pcs::trailer_size) {
        return false;
    }
    const std::size_t n =
        (bytes.size() - pcs::merged_header_size - pcs::trailer_size) / pcs::record_size;
    bytes.resize(pcs::merged_header_size + n * pcs::record_size);
    bytes.erase(0, pcs::merged_header_size);
    records = std::move(bytes);
    return true;
}

// The file's name as the formats' labels hold it: no folders, no extension.
std::string label_of(const char *name) {
    std::string label = base_name(name);
    label = label.substr(0, label.size() - extension_of(label).size());
    return label;
}

// What the encoder is told before the records: the extent of every stitch
// and jump, and each colour block's thread, the one the design asked for
// where the PCS palette had no room for it.
EncodeFacts facts_of(const HoopFile &hoop, const std::string &records) {
    EncodeFacts facts;
    facts.hoop = Hoop{hoop.hoop_width, hoop.hoop_height};
    facts.label = label_of(hoop.name);
    // A file sews in its first entry until a change says otherwise: the
    // first selection of entry 0 is no record.
    EncodedThread in_force{};
    if (!hoop.palette.empty()) {
        in_force.colour = hoop.palette.front();
    }
    if (!hoop.threads.empty()) {
        in_force.thread = hoop.threads.front();
    }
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
    const std::size_t n = records.size() / pcs::record_size;
    for (std::size_t i = 0; i < n; ++i) {
        const Record r = pcs::read_record(reinterpret_cast<const unsigned char *>(records.data()) +
                                          i * pcs::record_size);
        if (r.kind == RecordKind::colour_change) {
            while (next_wanted < wanted.size() && wanted[next_wanted]->record < i) {
                ++next_wanted;
            }
            const std::size_t entry = r.colour;
            if (next_wanted < wanted.size() && wanted[next_wanted]->record == i) {
                in_force = EncodedThread{wanted[next_wanted]->entry, wanted[next_wanted]->thread};
            } else {
                in_force = EncodedThread{
                    entry < hoop.palette.size() ? hoop.palette[entry] : PaletteEntry{},
                    entry < hoop.threads.size() ? hoop.threads[entry] : DesignThread{}};
            }
            pending = true;
            continue;
        }
        if (!moves_needle(r.kind)) {
            continue;
        }
        // A change takes effect at the next stitch or jump: the first one
        // is the first block's thread, each after it begins a block.
        const BoundingBox at{r.x, r.y, r.x, r.y};
        if (!sewn) {
            facts.extent = at;
        }
        if (!sewn || pending) {
            facts.blocks.push_back(in_force);
        }
        sewn = true;
        pending = false;
        take_in(facts.extent, at);
    }
    if (facts.blocks.empty()) {
        facts.blocks.push_back(in_force);
    }
    return facts;
}

// The file's records for the encoder, moved so that the middle of its
// extent is at the origin, where the machines centre a design: each block
// begun where its first stitch or jump is; a cut before the move into each
// design after the first, which no PCS file can say.
std::string encoded(const HoopFile &hoop, const std::string &records, EncodeFacts facts,
                    FormatEncoder &encoder, bool trims) {
    const std::int64_t mid_x = (std::int64_t{facts.extent.min_x} + facts.extent.max_x) / 2;
    const std::int64_t mid_y = (std::int64_t{facts.extent.min_y} + facts.extent.max_y) / 2;
    facts.extent = shifted(facts.extent, Offsets{-mid_x, -mid_y});
    encoder.begin(facts);
    std::vector<std::uint64_t> starts;
    for (const RecordSpan &s : hoop.spans) {
        starts.push_back(s.first);
    }
    std::sort(starts.begin(), starts.end());
    std::size_t next_start = 0;
    bool sewn = false, pending = false, cut_due = false;
    std::uint16_t block = 0;
    const std::size_t n = records.size() / pcs::record_size;
    for (std::size_t i = 0; i < n; ++i) {
        while (next_start < starts.size() && starts[next_start] <= i) {
            cut_due = sewn && trims;
            ++next_start;
        }
        Record r = pcs::read_record(reinterpret_cast<const unsigned char *>(records.data()) +
                                    i * pcs::record_size);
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
        if (cut_due) {
            // A design that begins where the one before ended needs no cut.
            if (r.kind == RecordKind::jump) {
                encoder.record(Record{0, 0, RecordKind::trim, 0, 0});
            }
            cut_due = false;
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
        report(console, "Hoop %d: %s is larger than any hoop a %s file can name (%s mm)\n",
               hoop.number, hoop.name, format == OutputFormat::jef ? ".jef" : ".pes",
               format == OutputFormat::jef ? "200 x 200" : "130 x 180");
    }
}

} // namespace

bool write_in_format(RunServices &services, const std::vector<HoopFile> &hoops,
                     const RunSettings &settings) {
    for (const HoopFile &hoop : hoops) {
        std::string records;
        const std::unique_ptr<FormatEncoder> encoder = encoder_for(settings.format);
        if (encoder == nullptr || !read_records(services.storage, hoop.name, records)) {
            report(services.console, "Cannot create file: %s\n", hoop.name);
            return false;
        }
        const EncodeFacts facts = facts_of(hoop, records);
        report_hoop_named(services.console, hoop, facts, settings.format);
        const std::string bytes = encoded(hoop, records, facts, *encoder, settings.trims);
        OutputFiles &out = services.storage;
        if (!out.create_output(hoop.name) ||
            !out.write_output(reinterpret_cast<const unsigned char *>(bytes.data()),
                              bytes.size()) ||
            !out.commit_output()) {
            const std::string why = out.last_failure();
            out.discard_output();
            if (why.empty()) {
                report(services.console, "Cannot create file: %s\n", hoop.name);
            } else {
                report(services.console, "Cannot create file: %s: %s\n", hoop.name, why.c_str());
            }
            return false;
        }
    }
    return true;
}
