#pragma once

#include "output_file.h"

namespace vespik_file {

// While out is being written, an interrupt or termination removes its
// temporary before the process ends, so that not even then is one left behind.
void remove_on_interrupt(const output &out);

// out is complete or gone: nothing to remove any more.
void forget_on_interrupt();

} // namespace vespik_file
