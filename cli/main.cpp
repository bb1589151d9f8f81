/*
 * Hands the command line to run_command_line and makes its status the exit code.
 */
#include <cstdio>

#include "cli/options.h"
#include "merge/merge.h"
#include "platform/platform.h"

int main(int argc, char **argv) {
    prepare_console();
    const std::vector<std::string> args = command_line_arguments(argc, argv);
    std::vector<const char *> arg_pointers;
    for (const std::string &arg : args) {
        arg_pointers.push_back(arg.c_str());
    }
    RunServices services(disk_storage());
    const int status =
        run_command_line(services, static_cast<int>(arg_pointers.size()), arg_pointers.data())
            .status;
    // Output still buffered may fail to be written; that turns even status 0 into 1.
    return std::fflush(stdout) == 0 ? status : 1;
}
