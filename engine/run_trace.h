#pragma once
// The diagnostic trace of a run: off unless the environment variable BRIMSTEAD_TRACE names a
// file, to which each line is appended. A trace that cannot be written is left out; the run
// never notices it (not even in the thread's last error).
#include <string_view>

namespace setup {

bool TraceOn();
void Trace(std::string_view line);

}  // namespace setup
