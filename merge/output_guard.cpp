#include "merge/output_guard.h"

std::string OutputGuard::refusal(const char *name) {
    if (!checked_ || added_ != guarded_.added || name_ != name) {
        id_ = storage_.identify(name);
        name_ = name;
        added_ = guarded_.added;
        checked_ = true;
    }
    const std::string design = guarded_by(guarded_, storage_, name, id_);
    if (!design.empty()) {
        return refusal_for_design(design.c_str());
    }
    return id_.special ? "not a regular file" : "";
}
