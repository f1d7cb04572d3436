// Reading the input files of the commands.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace tintara::cli {

// The whole file as bytes; false with message set (errno's text, or "larger than N MiB")
// when it cannot be read or holds more than maxBytes. Pipes are read as files are.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& message,
                   std::size_t maxBytes = std::numeric_limits<std::size_t>::max());

}  // namespace tintara::cli
