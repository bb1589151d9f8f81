/*
 * Tests the path of a length from command-line text to internal units and back to printed
 * millimetres, then the option rules of the whole tool. The first tests call the conversion
 * functions directly, on tables of worked values. The command-line tests instead run the tool
 * through run_tool, with a map of input files and an argument list, and judge it by exit status,
 * printed text and output file. Options and designs are handled in argument order, so what was
 * printed before a fault depends on where the faulty argument stands.
 */
#include <gtest/gtest.h>

#include "cli/options.h"
#include "design/text.h"
#include "pcs_fixture.h"
#include "run_fixture.h"

using namespace fixture;

namespace {

// One text and the count parse_length must give for it. The table works out at 1536 units to the
// millimetre: "168" gives 168 * 1536 = 258048.
struct LengthCase {
    const char *text;
    std::int32_t units;
};

// A design a hair larger than its hoop never reads as the hoop's size: its
// size rounds up and the hoop's down; elsewhere a length rounds to the
// nearest, as printf writes it.
TEST(MillimetresText, RoundsAsTheLengthIsMeant) {
    constexpr std::int64_t mm = pcs::units_per_mm;
    // One unit is far less than the last printed digit, so a single unit past 100 mm already shows
    // which way a size is rounded. Ties follow printf on exact binary values: mm / 4 is 0.25 and
    // goes to the even digit, "0.2", and minus half a millimetre keeps its sign as "-0".
    const struct {
        std::int64_t units;
        int decimals;
        Rounding rounding;
        const char *text;
    } cases[] = {
        {100 * mm, 1, Rounding::up, "100.0"},       {100 * mm + 1, 1, Rounding::up, "100.1"},
        {100 * mm + 1, 1, Rounding::down, "100.0"}, {100 * mm - 1, 1, Rounding::down, "99.9"},
        {100 * mm - 1, 1, Rounding::up, "100.0"},   {100 * mm - 1, 1, Rounding::nearest, "100.0"},
        {mm / 4, 1, Rounding::nearest, "0.2"},      {-mm / 2, 0, Rounding::nearest, "-0"},
        {-3 * mm / 2, 1, Rounding::up, "-1.5"},     {0, 1, Rounding::up, "0.0"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(millimetres_text(c.units, c.decimals, c.rounding), c.text) << c.units;
    }
}

// The fraction of a unit is settled by adding a half and then cutting towards zero, which is not
// symmetric: 0.1 mm is 153.6 units and gives 154, but -0.1 mm becomes -153.1 and gives -153, and
// -2 mm gives -3071. Text without a number is accepted as 0, and an unknown tail leaves the number
// in millimetres; the command line is stricter about such tails.
TEST(ParseLength, GivesTheWorkedValues) {
    const LengthCase cases[] = {
        {"0.1", 154},    {"0.1mm", 154},   {"0.1MM", 154},
        {"0.5", 768},    {"0.02cm", 307},  {"0.01in", 390},
        {"-0.1", -153},  {"+0.1cm", 154},  {"1e-1", 154},
        {"", 0},         {"10cm", 153600}, {"10CM", 153600},
        {"2In", 78029},  {"168", 258048},  {"ide", 0},
        {"5 mm", 7680},  {" 5", 7680},     {"5furlong", 7680},
        {"-2mm", -3071}, {"1.5.5", 2304},  {"1398101.3", 2147483597},
    };
    for (const LengthCase &c : cases) {
        // Starts at a value no case expects, so that a 0 must really have been written.
        std::int32_t units = -7;
        EXPECT_TRUE(parse_length(c.text, &units)) << c.text;
        EXPECT_EQ(units, c.units) << "value \"" << c.text << "\"";
    }
}

// At 1536 units to the millimetre, 1398102 mm is 2147484672 units, just over the largest 32-bit
// value, 2147483647. A nan needs its own care, since it compares false with both bounds.
TEST(ParseLength, RefusesLengthsOutsideThe32BitRange) {
    for (const char *text :
         {"1398102", "-1398102", "1e10", "-1e10", "inf", "-inf", "nan", "100000in", "1e400"}) {
        std::int32_t units = 99;
        EXPECT_FALSE(parse_length(text, &units)) << text;
        // A refused length must leave the caller's value as it was.
        EXPECT_EQ(units, 99) << text;
    }
}

// A tiny valid design, so that a run counts one opened file.
const std::map<std::string, std::string> one_design = {
    {"a.pcs", design({rgb(1, 2, 3)}, {stitch(0, 0), stitch(10, 10)}).bytes()}};

// Here expected_summary is only the end of the output, because the lines about the designs read
// come before it.
struct OptionCase {
    const char *name;
    std::vector<std::string> args;
    std::string expected_summary;
};

// The letter after the dash picks the option and the rest of the argument is its value, so "-wide"
// is a width of "ide", which is 0. Only when nothing but spaces follows is the next argument
// taken, whatever it looks like: in "-s -w a.pcs" the space becomes "-w", read as 0, and the width
// keeps its default of 258048.
TEST(CommandLine, SetsOptionsByTheSecondCharacterAndTheValueRule) {
    const OptionCase cases[] = {
        {"format letter in the same argument",
         {"-fp", "a.pcs"},
         summary("pcsout.pcs", 258048, 0, 'p')},
        {"format char is whatever follows",
         {"-f p", "a.pcs"},
         summary("pcsout.pcs", 258048, 0, ' ')},
        {"output value in the same argument",
         {"-oout.pcs", "a.pcs"},
         summary("out.pcs", 258048, 0)},
        {"spaces after the letter are skipped",
         {"-o   out.pcs", "a.pcs"},
         summary("out.pcs", 258048, 0)},
        {"output value in the next argument", {"-o", "-x", "a.pcs"}, summary("-x", 258048, 0)},
        {"only the second character selects", {"-out.pcs", "a.pcs"}, summary("ut.pcs", 258048, 0)},
        {"a value with no number is 0", {"-wide", "a.pcs"}, summary("pcsout.pcs", 0, 0)},
        {"an empty next argument is 0", {"-w", "", "a.pcs"}, summary("pcsout.pcs", 0, 0)},
        {"leading spaces of the next argument stay",
         {"-w", " 5", "a.pcs"},
         summary("pcsout.pcs", 7680, 0)},
        {"tabs are not skipped", {"-w\t5", "a.pcs"}, summary("pcsout.pcs", 7680, 0)},
        {"units", {"-w10cm", "-s", "2", "a.pcs"}, summary("pcsout.pcs", 153600, 3072)},
        {"unknown letters and a lone dash are skipped",
         {"-x", "-", "-W5", "a.pcs"},
         summary("pcsout.pcs", 258048, 0)},
        {"the next argument is consumed even if it is an option",
         {"-s", "-w", "a.pcs"},
         summary("pcsout.pcs", 258048, 0)},
        {"options after the last design show in the summary",
         {"a.pcs", "-w", "100", "-ofinal.pcs"},
         summary("final.pcs", 153600, 0)},
    };
    for (const OptionCase &c : cases) {
        RunResult r = run_tool(one_design, c.args);
        EXPECT_EQ(r.status, 0) << c.name;
        // Without this check a shorter output would wrap the unsigned subtraction below, and
        // substr would throw.
        ASSERT_GE(r.out.size(), c.expected_summary.size()) << c.name;
        EXPECT_EQ(r.out.substr(r.out.size() - c.expected_summary.size()), c.expected_summary)
            << c.name;
    }
}

// Unlike -o, -w and -s, the format option never reaches for the next argument. So "p" is tried as
// a design, and failing to open it does not fail the run, since a.pcs still opens.
TEST(CommandLine, FormatLetterAloneSetsNulAndTheNextArgumentIsADesign) {
    RunResult r = run_tool(one_design, {"-f", "p", "a.pcs"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Read file p\nCannot open p: no such file\n" + read_lines("a.pcs", 2) +
                         summary("pcsout.pcs", 258048, 0, '\0'));
}

TEST(CommandLine, NoArgumentPrintsOnlyTheUsage) {
    RunResult r = run_tool({}, {});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, usage_text);
}

// The options still count when no design opens: "-w 5" shows in the summary as 5 * 1536 = 7680. A
// design that cannot be opened does not stop the ones after it from being tried.
TEST(CommandLine, NoOpenableDesignPrintsSummaryAndUsage) {
    RunResult none = run_tool({}, {"-w", "5"});
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, summary("pcsout.pcs", 7680, 0) + usage_text);

    RunResult missing = run_tool({}, {"x.pcs", "y.pcs"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "Read file x.pcs\nCannot open x.pcs: no such file\nRead file y.pcs\n"
                           "Cannot open y.pcs: no such file\n" +
                               summary("pcsout.pcs", 258048, 0) + usage_text);
    EXPECT_FALSE(missing.has("pcsout.pcs"));
}

// The whole output is compared here, not just its end, so a stray summary would fail the case.
struct FaultCase {
    const char *name;
    std::vector<std::string> args;
    std::string expected_out;
};

// A fault stops the run at its own argument: with "a.pcs -s" the design's lines are already
// printed, while with "-w 1e10 a.pcs" the design is never reached.
TEST(CommandLine, UsageFaultsEndTheRunWithoutSummaryOrOutput) {
    const std::string a_lines = read_lines("a.pcs", 2);
    // The limit is the last whole millimetre that fits: 1398101 * 1536 = 2147483136.
    const std::string range_words = ": give at most 1398101 mm either way\n";
    // Ends each unknown-unit message. A suggested spelling comes before it where the value can be
    // understood, as "4in" for "4 inch"; "5furlong" and "1.5.5" get none.
    const std::string units = "a length is a number with mm, cm or in right after it (100, "
                              "10.5cm, 4in), or none for mm\n";
    const FaultCase cases[] = {
        {"-o last", {"-o"}, std::string("Missing value for -o\n") + usage_text},
        {"-w last after spaces",
         {"a.pcs", "-w  "},
         a_lines + "Missing value for -w\n" + usage_text},
        {"-s last after a design",
         {"a.pcs", "-s"},
         a_lines + "Missing value for -s\n" + usage_text},
        {"huge width",
         {"-w", "1e10", "a.pcs"},
         std::string("Length out of range: 1e10") + range_words + usage_text},
        {"infinite space",
         {"a.pcs", "-sinf"},
         a_lines + "Length out of range: inf" + range_words + usage_text},
        // A unit the tool does not know is refused, not taken as millimetres.
        {"a unit's word",
         {"-w", "4 inch", "a.pcs"},
         "Unknown unit: 4 inch: write 4in; " + units + usage_text},
        {"a plural word",
         {"-w", "10 Centimetres", "a.pcs"},
         "Unknown unit: 10 Centimetres: write 10cm; " + units + usage_text},
        {"a space before the unit",
         {"a.pcs", "-s", "2 mm"},
         a_lines + "Unknown unit: 2 mm: write 2mm; " + units + usage_text},
        {"a decimal comma",
         {"-w10,5cm", "a.pcs"},
         "Unknown unit: 10,5cm: write 10.5cm; " + units + usage_text},
        {"a decimal comma without a unit",
         {"-w", "10,5", "a.pcs"},
         "Unknown unit: 10,5: write 10.5; " + units + usage_text},
        {"no unit at all",
         {"-w", "5furlong", "a.pcs"},
         "Unknown unit: 5furlong: " + units + usage_text},
        {"two points", {"-s", "1.5.5", "a.pcs"}, "Unknown unit: 1.5.5: " + units + usage_text},
    };
    for (const FaultCase &c : cases) {
        RunResult r = run_tool(one_design, c.args);
        EXPECT_EQ(r.status, 1) << c.name;
        EXPECT_EQ(r.out, c.expected_out) << c.name;
        // This must hold even where a design was read before the fault.
        EXPECT_FALSE(r.has("pcsout.pcs")) << c.name;
        EXPECT_FALSE(r.storage.output_open) << c.name;
    }
}

} // namespace
