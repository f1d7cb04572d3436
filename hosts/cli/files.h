// Reading the input files of the commands.
#pragma once

#include <cstddef>
#include <limits>
#include <string>

namespace tintara::cli {

// How long a named pipe without a writer is waited on before it is given up.
inline constexpr int kPipeWaitMilliseconds = 10000;

// The whole file as bytes; false with message set (errno's text, "larger than N MiB", or
// "no writer on the pipe within N seconds") when it cannot be read or holds more than
// maxBytes. Pipes are read as files are (standard input is one), but the open never
// blocks: a named pipe that no writer opens within pipeWaitMs is given up.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& message,
                   std::size_t maxBytes = std::numeric_limits<std::size_t>::max(),
                   int pipeWaitMs = kPipeWaitMilliseconds);

}  // namespace tintara::cli
