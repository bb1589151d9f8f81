#include <cstdio>

#include "cli/options.h"
#include "design/merge.h"

int main(int argc, char **argv) {
    Run run(disk_storage());
    const int status = run_command_line(run, argc, argv);
    return std::fflush(stdout) == 0 ? status : 1;
}
