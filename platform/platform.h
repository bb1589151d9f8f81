// What differs between the systems the tool runs on: the file system (in
// design/storage.h: disk_storage), the command line and the console.
#pragma once

#include <string>
#include <vector>

// The arguments as UTF-8 text, as the user typed them.
std::vector<std::string> command_line_arguments(int argc, char **argv);

// Lets the console show the UTF-8 report as it is.
void prepare_console();

// The system's own way to ask a program for help (Windows: "/?", which no
// file name can be); never true where such an argument can name a file.
bool is_help_switch(const char *arg);
