// An SVG picture of the finished merge at real size, drawn from the merged
// file itself and the list of placed designs.
#pragma once

struct Run;

// Writes the picture of the run's committed output to `path`. False, after
// "Cannot create file", when the picture cannot be written.
bool write_preview(Run &run, const char *path);
