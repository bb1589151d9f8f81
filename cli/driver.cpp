// The command line, read once from left to right: options change what follows
// them, every other argument is merged the moment it is met.
#include "cli/options.h"
#include "design/merge.h"

namespace {

// Ends a run that stops on a usage fault or a failed output.
int fail(Run &run) {
    abandon_output(run);
    return 1;
}

} // namespace

int run_command_line(Run &run, int argc, const char *const *argv) {
    if (argc < 2) {
        print_usage(run);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const char *arg = argv[i];
        if (arg[0] != '-') {
            process_design(run, arg);
            if (run.output.failed) {
                return fail(run);
            }
            continue;
        }
        const char letter = arg[1];
        if (letter == 'f') {
            run.options.format_char = static_cast<signed char>(arg[2]);
            continue;
        }
        if (letter != 'o' && letter != 'w' && letter != 's') {
            continue;
        }
        const char *value = arg + 2;
        while (*value == ' ') {
            ++value;
        }
        if (*value == '\0') {
            if (i + 1 >= argc) {
                report(run, "Missing value for -%c\n", letter);
                print_usage(run);
                return fail(run);
            }
            value = argv[++i];
        }
        if (letter == 'o') {
            run.options.output_name = value;
            continue;
        }
        std::int32_t length = 0;
        if (!parse_length(value, &length)) {
            report(run, "Length out of range: %s\n", value);
            print_usage(run);
            return fail(run);
        }
        (letter == 'w' ? run.options.hoop_width : run.options.design_space) = length;
    }
    const Options &o = run.options;
    report(run, "o=%s, w=%ld, s=%ld f=%c\n", o.output_name, static_cast<long>(o.hoop_width),
           static_cast<long>(o.design_space), static_cast<int>(o.format_char));
    if (run.files_opened == 0) {
        print_usage(run);
        return fail(run);
    }
    return finish_output(run) ? 0 : 1;
}
