#pragma once
// What the phases of one installation share besides the process-wide context.
#include <optional>

#include "engine/container_reader.h"

namespace setup {

struct InstallRun {
  Container& container;
  // A phase that ends the run where it stands gives the exit code here; the sequence stops
  // after it.
  std::optional<int> endCode;
};

}  // namespace setup
