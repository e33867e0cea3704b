#pragma once

// One gzip member in memory, as documents store it: compression writes a fixed header (no
// name, no time stamp, unknown system) so that equal input gives equal bytes.

#include "document/result.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace veradin {

// The most a compressed document may expand to. Real documents are a few megabytes; the
// bound keeps a small crafted file from exhausting memory.
inline constexpr std::size_t kMaxInflatedSize = std::size_t{256} << 20;

// Decompresses a gzip stream (every member, back to back) with checksums and lengths
// verified. A failure is a short description ("invalid gzip header", "corrupt deflate
// stream", "corrupt gzip stream does not have a matching checksum", ...).
Result<std::vector<std::uint8_t>, std::string> gunzip(std::span<const std::uint8_t> compressed,
                                                      std::size_t maxSize = kMaxInflatedSize);

// Compresses `data` as one gzip member at level 6 with the header 1F 8B 08 00, time 0,
// extra flags 00 and system FF.
Result<std::vector<std::uint8_t>, std::string> gzip(std::span<const std::uint8_t> data);

} // namespace veradin
