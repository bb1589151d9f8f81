// Runs the whole tool in-process against files held in memory.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "cli/options.h"
#include "design/memory_storage.h"
#include "merge/merge.h"
#include "preview/screen_drawing.h"
#include "preview/svg_preview.h"

namespace fixture {

struct RunResult {
    int status = -1;
    std::string out;
    MemoryStorage storage;
    RowLayout layout;
    // The hoop the first merged file was filled for; zero without a file.
    std::int32_t hoop_width = 0, hoop_height = 0;
    // Each merged file's labels, as the page's screen picture draws them.
    std::vector<std::string> screen_labels;
    // Each merged file's name as the run hands it back, as the page reads it.
    std::vector<std::string> hoop_names;
    // Each merged file's part of a design sewn in parts, and the words its
    // sheet gives the person at the machine.
    std::vector<HoopPart> parts;
    std::vector<std::vector<std::string>> hooping_words;

    bool has(const std::string &name) const { return storage.files.count(name) != 0; }
    std::string file(const std::string &name) const {
        auto it = storage.files.find(name);
        return it == storage.files.end() ? std::string("<missing>") : it->second;
    }
};

// `prepare` may lock names or limit writes before the run starts.
template <class Prepare>
RunResult run_tool(const std::map<std::string, std::string> &files,
                   const std::vector<std::string> &args, Prepare prepare) {
    RunResult result;
    result.storage.files = files;
    prepare(result.storage);
    std::vector<const char *> argv{"hoopjoin"};
    for (const std::string &a : args) {
        argv.push_back(a.c_str());
    }
    RunServices services(result.storage);
    services.console.capture = &result.out;
    const RunOutcome run = run_command_line(services, static_cast<int>(argv.size()), argv.data());
    result.status = run.status;
    result.layout = run.results.layout;
    for (const HoopFile &hoop : run.results.hoops) {
        result.screen_labels.push_back(::screen_labels(hoop));
        result.hoop_names.push_back(hoop.name);
        result.parts.push_back(hoop.part);
        result.hooping_words.push_back(preview::hooping_words(run.results.hoops, hoop));
    }
    if (!run.results.hoops.empty()) {
        result.hoop_width = run.results.hoops.front().hoop_width;
        result.hoop_height = run.results.hoops.front().hoop_height;
    }
    return result;
}

inline RunResult run_tool(const std::map<std::string, std::string> &files,
                          const std::vector<std::string> &args) {
    return run_tool(files, args, [](MemoryStorage &) {});
}

} // namespace fixture
