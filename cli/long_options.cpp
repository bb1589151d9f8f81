/*
 * Looks over the whole command line before any design is merged. One pass gathers the options that
 * hold for the entire run, wherever they stand; a second finds the first long option that is
 * misspelt or wrongly given a value. Options that act only on later designs, such as --hoop, are
 * checked here for form and left to the driver to apply. The passes share small tests for where a
 * short option's value stands and where options end, so they skip the same arguments. The driver
 * acts on --help and --version before asking for faults, so these work even beside an unknown
 * option.
 */
#include "cli/long_options.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cli/hoop_names.h"
#include "design/text.h"
#include "platform/platform.h"

namespace {

// Every long option, and for one that takes a value what the value is like.
struct Known {
    const char *name;  // without the dashes
    const char *value; // null for an option without a value
};

// A name absent from this table is refused as unknown before the driver's merge sees it, so a new
// option needs a row here besides the code that acts on it. Whether the second member is null
// decides if "=" is required; its text is also the sample value in the fault message.
constexpr Known known[] = {
    {"preview", "FILE"},    {"hoop", "WxH"},     {"rotate", "90"},        {"mirror", nullptr},
    {"no-mirror", nullptr}, {"center", nullptr}, {"color-sort", nullptr}, {"arrange", nullptr},
    {"no-turn", nullptr},   {"copies", "N"},     {"threads", "FILE"},     {"help", nullptr},
    {"version", nullptr},   {"split", nullptr},  {"no-split", nullptr},   {"no-trims", nullptr},
    {"sheet", "FILE"},
};

// Edits between two spellings, a letter's case and "_" for "-" counting as
// none: the option a misspelling most likely meant.
std::size_t distance(const std::string &a, const std::string &b) {
    // Two rows of the edit table are enough: before each pass `row` holds the distances from the
    // first i - 1 characters of `a` to every beginning of `b`, and `next` gets those for i
    // characters.
    std::vector<std::size_t> row(b.size() + 1), next(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        next[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = a[i - 1] == b[j - 1];
            // The three choices are dropping a character of `a`, adding one of `b`, and keeping or
            // replacing one. "miror" reaches "mirror" with one addition, so their distance is 1.
            next[j] = std::min({row[j] + 1, next[j - 1] + 1, row[j - 1] + (same ? 0 : 1)});
        }
        row.swap(next);
    }
    return row[b.size()];
}

// Applied only to what the user typed, as the table's names are already in lower case with dashes.
// "Color_Sort" becomes "color-sort", at distance 0.
std::string plain_spelling(std::string s) {
    s = ascii_lower(std::move(s));
    std::replace(s.begin(), s.end(), '_', '-');
    return s;
}

// Null when nothing is near enough to suggest.
const Known *closest(const std::string &name) {
    const Known *best = nullptr;
    std::size_t best_distance = 0;
    const std::string plain = plain_spelling(name);
    for (const Known &k : known) {
        const std::size_t d = distance(plain, k.name);
        // The strict comparison keeps the earlier row on a tie: "hp" is two edits from both "hoop"
        // and "help", and gives "hoop".
        if (best == nullptr || d < best_distance) {
            best = &k;
            best_distance = d;
        }
    }
    // Near enough to be the same word misspelt, or the word and more.
    const std::size_t near = std::max<std::size_t>(2, std::strlen(best->name) / 3);
    if (best_distance <= near) {
        return best;
    }
    // Catches a right word with a long tail: "hoopsize" is four edits from "hoop", past the limit
    // of 2, yet begins with it.
    for (const Known &k : known) {
        if (plain.rfind(k.name, 0) == 0) {
            return &k;
        }
    }
    return nullptr;
}

} // namespace

// The result points into `arg`, and is an empty string, not null, when nothing follows the prefix.
// Callers include the "=" in the prefix, so that a longer option name does not match.
const char *long_value(const char *arg, const char *prefix) {
    const std::size_t n = std::strlen(prefix);
    return std::strncmp(arg, prefix, n) == 0 ? arg + n : nullptr;
}

// -f is left out because the driver takes its character from the same argument and never from the
// next.
bool takes_value(char letter) {
    return letter == 'o' || letter == 'w' || letter == 's';
}

// Needs an argument of at least two characters. "-w100" and a quoted "-w 100" both give "100".
const char *same_argument_value(const char *arg) {
    const char *value = arg + 2;
    while (*value == ' ') {
        ++value;
    }
    return value;
}

bool value_in_next_argument(const char *arg) {
    // The letter is tested first, so a lone "-" stops there and is not read past its end. Whether
    // a next argument exists is left for the caller to check.
    return arg[0] == '-' && takes_value(arg[1]) && *same_argument_value(arg) == '\0';
}

bool ends_options(const char *arg) {
    return std::strcmp(arg, "--") == 0;
}

// When an option is repeated the last one wins. The values found are pointers into `argv`, which
// must outlive them.
LongOptions find_long_options(int argc, const char *const *argv) {
    LongOptions found;
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (ends_options(arg)) {
            break;
        }
        if (value_in_next_argument(arg)) {
            // A final -o with nothing after it leaves the earlier name in place; the driver
            // reports the missing value when it gets there.
            if (arg[1] == 'o' && i + 1 < argc) {
                found.output = argv[i + 1];
            }
            // Without this step a value that looks like an option, as in "-o --help", would be
            // acted on as one.
            ++i;
        } else if (arg[0] == '-' && arg[1] == 'o') {
            found.output = same_argument_value(arg);
        } else if (std::strcmp(arg, "--help") == 0 || is_help_switch(arg)) {
            found.help = true;
        } else if (std::strcmp(arg, "--version") == 0) {
            found.version = true;
        } else if (std::strcmp(arg, "--center") == 0) {
            found.center = true;
        } else if (std::strcmp(arg, "--color-sort") == 0) {
            found.color_sort = true;
        } else if (std::strcmp(arg, "--no-trims") == 0) {
            found.no_trims = true;
        } else if (const char *picture = long_value(arg, "--preview=")) {
            found.preview = picture;
        } else if (const char *chart = long_value(arg, "--threads=")) {
            found.threads = chart;
        } else if (const char *sheet = long_value(arg, "--sheet=")) {
            found.sheet = sheet;
        }
    }
    return found;
}

// Stops at the first fault and returns its message, without a line end; an empty string means that
// every long option is well formed.
std::string long_option_fault(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (ends_options(arg)) {
            return {};
        }
        if (value_in_next_argument(arg)) {
            ++i;
            continue;
        }
        if (std::strncmp(arg, "--", 2) != 0) {
            continue;
        }
        const char *equals = std::strchr(arg, '=');
        // The name is what stands between the dashes and the "=", or the end: "--hoop=4x4in" gives
        // "hoop". It is compared exactly, so "--Hoop=4x4in" is unknown here and only gets a
        // suggestion.
        const std::string name(arg + 2, equals != nullptr ? equals : arg + std::strlen(arg));
        const Known *match = nullptr;
        for (const Known &k : known) {
            match = name == k.name ? &k : match;
        }
        // Passes when the option takes a value and has "=", or has neither. What the value says is
        // not judged here, apart from an empty file name below; the driver reports a bad hoop,
        // rotation or number of copies when it meets one.
        if (match != nullptr && (match->value != nullptr) == (equals != nullptr)) {
            if (match->value != nullptr && equals[1] == '\0' &&
                (name == "preview" || name == "sheet")) {
                return "--" + name + " needs a file name: --" + name + "=FILE";
            }
            continue;
        }
        if (match != nullptr && match->value != nullptr) {
            // "--hoop 100x100": the value as the next argument, as other tools take it.
            const bool next_is_value = i + 1 < argc && argv[i + 1][0] != '-';
            // With no usable next argument the sample from the table stands in: "--hoop --arrange"
            // is answered with "--hoop=WxH".
            return "--" + name + " needs a value: --" + name + "=" +
                   (next_is_value ? argv[i + 1] : match->value);
        }
        // Only a value given to an option that has none gets this far, such as "--center=1".
        if (match != nullptr) {
            return "--" + name + " takes no value: --" + name;
        }
        const Known *meant = closest(name);
        std::string line = "Unknown option: " + std::string(arg);
        if (meant != nullptr) {
            line += std::string(" (did you mean --") + meant->name + "?)";
        }
        return line;
    }
    return {};
}

void print_long_options(Report &console) {
    // Printed through "%s", so a percent sign added to the text would not be taken for a format.
    report(console, "%s",
           "Long options:\n"
           "  --preview=FILE\n"
           "    also write an SVG picture of each hoop file: FILE for the first,\n"
           "    then FILE numbered as the hoop files are (a.svg, a-2.svg, ...)\n"
           "  --hoop=WxH, --hoop=NAME\n"
           "    the hoop's sewing field for the designs after it (100x100, 4x4in),\n"
           "    or a machine's hoop by its name (brother-5x7; the names are below);\n"
           "    designs that do not fit go into further hoop files, one per hooping\n"
           "  --rotate=0|90|180|270\n"
           "    turn the designs after it clockwise by that many degrees\n"
           "  --mirror, --no-mirror\n"
           "    mirror the designs after it left to right, or stop mirroring\n"
           "  --center\n"
           "    put the middle of each hoop file's designs at the center of its hoop\n"
           "  --color-sort\n"
           "    sew each hoop file color by color, for the fewest thread changes\n"
           "  --arrange\n"
           "    place the designs after it in the fewest hoopings (needs --hoop=WxH),\n"
           "    by where their stitches lie, each turned where that helps\n"
           "  --no-turn\n"
           "    with --arrange: never add a turn\n"
           "  --split, --no-split\n"
           "    sew each design after it that is larger than the hoop, or has more\n"
           "    stitches than one file holds, in parts: one hoop file per hooping,\n"
           "    lined up by crosses sewn in the band two parts share; or stop\n"
           "  --copies=N\n"
           "    the design after it N times (1 to 1000); with --arrange, \"fill\":\n"
           "    as many as one hoop holds\n"
           "  --no-trims\n"
           "    cut no thread, neither where the designs cut it nor before the\n"
           "    moves between designs, for machines that misread a cut (files of\n"
           "    the formats that can cut: not .pcs)\n"
           "  --sheet=FILE\n"
           "    also write the stitching sheet as plain text to FILE: the spools, and\n"
           "    each hooping's thread order, jumps and words for lining it up\n"
           "  --threads=FILE\n"
           "    give each color the nearest thread of FILE: as its name where no\n"
           "    design names it, else beside the design's own name; FILE is a GIMP\n"
           "    palette (.gpl) or a CSV file (.csv) of a header line, then a line\n"
           "    for each thread:\n"
           "      brand,number,name,color\n"
           "      Isacord,1902,Poinsettia,#c8102e\n"
           "  @FILE\n"
           "    the arguments in FILE, one a line (empty lines skipped), for a list\n"
           "    of designs too long for a command line\n"
           "  --help\n"
           "    print this text and exit\n"
           "  --version\n"
           "    print the version and exit\n"
           "  --\n"
           "    every argument after it is a design file, even one that begins with -\n");
    report(console, "%s",
           "Hoop file formats, chosen by the extension of -o:\n"
           "  .pes, .pec  Brother, Baby Lock\n"
           "  .jef        Janome, Elna\n"
           "  .vp3        Husqvarna Viking, Pfaff\n"
           "  .exp        Bernina, bernette\n"
           "  .dst        multi-needle machines and most others\n"
           "  .pcs        older Pfaff machines (the default, pcsout.pcs)\n");
    // A line for each, its field and whose hoop it is.
    report(console, "Hoops by name (the sewing field, width x depth in mm):\n");
    // Reads the same rows that a name is looked up in, so a hoop added to the table is listed
    // without a change here. The name column is 20 wide; a longer name would push its row out of
    // line.
    for (const NamedHoop &h : named_hoops()) {
        report(console, "  %-20s %3d x %-3d  %s\n", h.name, h.width, h.height, h.machine);
    }
}
