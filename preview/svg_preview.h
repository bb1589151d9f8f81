// An SVG picture of each finished merged file at real size, drawn from the
// file itself and the list of its placed designs.
#pragma once

struct Run;

// Writes one picture per merged file of the run: `path` for the first,
// with "-N" before ".svg" (or after the name) for hoop N. False, after
// "Cannot create file", when a picture cannot be written.
bool write_previews(Run &run, const char *path);
