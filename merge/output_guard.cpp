/*
 * Answers whether a merged file may be written under a name, testing it against the designs first,
 * then the run's earlier outputs, then the kind of file.
 */
#include "merge/output_guard.h"

std::string OutputGuard::refusal(const char *name) {
    if (!checked_ || added_ != guarded_.added || outputs_added_ != outputs_.added ||
        name_ != name) {
        id_ = storage_.identify(name);
        name_ = name;
        added_ = guarded_.added;
        outputs_added_ = outputs_.added;
        checked_ = true;
    }
    const std::string design = guarded_by(guarded_, storage_, name, id_);
    if (!design.empty()) {
        return refusal_for(guarded_, design);
    }
    // Through a link, or another spelling: two files of the run would be one.
    const std::string earlier = guarded_by(outputs_, storage_, name, id_);
    // Finding the very same name is no refusal here, only another name for it.
    if (!earlier.empty() && earlier != name) {
        return "it is the hoop file " + earlier + " of this run";
    }
    return id_.special ? "not a regular file" : "";
}
