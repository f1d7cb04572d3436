// Reading a whole data file into memory through the file moniker, with one limit on its
// size for every reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/objidl.h"
#include "platform/com/unknown.h"

// The most bytes a reader takes from one file: 2 GiB. Every reader holds its files whole
// in memory and the binary formats address them with 32-bit offsets, so a larger file is
// refused rather than exhausting memory.
inline constexpr std::size_t kMaxDataFileBytes = std::size_t{1} << 31;

// The reason given for a name that exists but is not a regular file.
inline constexpr const char* kNotARegularFile = "is not a regular file (a pipe, a device or a folder)";

// Binds the file at `path` (as written) to a stream through its file moniker. Returns
// false, with `reason` set, when it cannot be opened ("cannot be opened") or is a pipe, a
// device or a folder (kNotARegularFile; the open never waits for a writer).
bool OpenDataFileStream(const std::string& path, ComPtr<IStream>& stream, std::string& reason);

// Reads the whole file that `moniker` names (bound to a stream with `bindContext`) into
// `bytes`. The buffer grows with the bytes that arrive, never from a size the file or the
// system reports. Returns false, with `bytes` empty and `reason` set, when the file
// cannot be opened (missing, not a file moniker: "cannot be opened"), is a pipe, a
// device or a folder (kNotARegularFile; the open never waits for a writer), a read
// fails ("cannot be read") or it holds more than `maxBytes` bytes ("is too large").
bool LoadDataFile(IBindCtx* bindContext, IMoniker& moniker, std::size_t maxBytes, std::vector<std::uint8_t>& bytes,
                  std::string& reason);
// The same for the file at `path` (as written: no search for another letter case).
bool LoadDataFile(const std::string& path, std::size_t maxBytes, std::vector<std::uint8_t>& bytes, std::string& reason);
bool LoadDataFile(const std::string& path, std::size_t maxBytes, std::string& bytes, std::string& reason);
