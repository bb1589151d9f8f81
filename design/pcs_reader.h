// The PCS reader: the format's own header, and its records as they are.
#pragma once

#include <memory>

#include "design/design_reader.h"

std::unique_ptr<DesignReader> make_pcs_reader();
