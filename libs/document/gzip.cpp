/*
 * Converts between plain bytes and gzip data in memory by driving zlib in a loop. Both directions
 * work alike: hand zlib the next piece of input, make sure there is output room, call it, and
 * count what it produced, until it reports the end of the stream. gunzip also enforces a size
 * bound and carries on through further members, while gzip writes a single one. Small owner
 * structs release the zlib state on every return path.
 */
#include "document/gzip.hpp"

#include <algorithm>
#include <climits>
#include <cstring>
#include <zlib.h>

namespace veradin {

namespace {

// For zlib, 15 selects the largest window, 32 KiB, and adding 16 selects the gzip wrapper instead
// of the zlib one.
constexpr int kGzipWindowBits = 16 + 15;
constexpr int kCompressionLevel = 6;
constexpr int kMemoryLevel = 8;
constexpr int kUnknownSystem = 0xFF;

// Owns the zlib state. ready records whether initialization succeeded, so the destructor ends only
// a stream that was started. Copying is disabled because zlib's internal state is tied to this one
// z_stream and must be ended once.
struct Inflater {
    z_stream stream{};
    bool ready = false;
    Inflater() { ready = inflateInit2(&stream, kGzipWindowBits) == Z_OK; }
    ~Inflater() {
        if (ready) {
            inflateEnd(&stream);
        }
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
};

struct Deflater {
    z_stream stream{};
    bool ready = false;
    Deflater() {
        ready = deflateInit2(&stream, kCompressionLevel, Z_DEFLATED, kGzipWindowBits, kMemoryLevel,
                             Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Deflater() {
        if (ready) {
            deflateEnd(&stream);
        }
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;
};

// zlib's own messages name the part of the stream that is damaged; say it the way a user
// can act on.
std::string describeDataError(const char* zlibMessage) {
    // zlib may leave the message null; the empty text then matches no case and falls through to
    // the general description.
    const std::string message = zlibMessage ? zlibMessage : "";
    if (message == "incorrect header check" || message == "unknown compression method" ||
        message == "unknown header flags set" || message == "header crc mismatch") {
        return "invalid gzip header";
    }
    if (message == "incorrect data check" || message == "incorrect length check") {
        return "corrupt gzip stream does not have a matching checksum";
    }
    return "corrupt deflate stream";
}

// zlib counts in uInt, which can be narrower than std::size_t, so larger buffers are handed over
// in several pieces.
uInt chunkSize(std::size_t available) {
    return static_cast<uInt>(std::min<std::size_t>(available, UINT_MAX));
}

// The room to inflate into first. A gzip member ends with its size modulo 2^32, which for the
// usual single member is the exact size: with one byte more, the whole stream inflates
// without the output being grown and copied along the way. A size deflate cannot reach from
// this much input (it expands at most 1032 times) or beyond the bound is no guide.
std::size_t initialRoom(std::span<const std::uint8_t> compressed, std::size_t maxSize) {
    constexpr std::size_t kMinimumMember = 18;
    constexpr std::size_t kMostExpansion = 1032;
    // The fallback is four times the input, but at least 4096: 100 bytes give 4096, 5000 bytes
    // give 20000. The upper limit is one byte past the bound, which lets gunzip notice an excess.
    const std::size_t guess =
        std::clamp<std::size_t>(compressed.size() * 4, std::size_t{4096}, maxSize + 1);
    if (compressed.size() < kMinimumMember) {
        return guess;
    }
    // The size is stored low byte first: 00 10 00 00 declares 4096, for which 4097 bytes are
    // reserved.
    const std::uint8_t* trailer = compressed.data() + compressed.size() - 4;
    const std::size_t declared = std::size_t{trailer[0]} | std::size_t{trailer[1]} << 8 |
                                 std::size_t{trailer[2]} << 16 | std::size_t{trailer[3]} << 24;
    // For example, 100 compressed bytes declaring 200000 are not believed, since 200000 / 1032 is
    // 193, more than 100. The trailer only steers the first allocation; a wrong value costs at
    // most some growing or unused room.
    if (declared == 0 || declared > maxSize || declared / kMostExpansion > compressed.size()) {
        return guess;
    }
    return declared + 1;
}

} // namespace

Result<std::vector<std::uint8_t>, std::string> gunzip(std::span<const std::uint8_t> compressed,
                                                      std::size_t maxSize) {
    Inflater inflater;
    if (!inflater.ready) {
        return std::string("out of memory");
    }
    z_stream& stream = inflater.stream;
    const std::uint8_t* input = compressed.data();
    std::size_t inputLeft = compressed.size();

    std::vector<std::uint8_t> out(initialRoom(compressed, maxSize));
    std::size_t produced = 0;

    for (;;) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = chunkSize(inputLeft);
            input += stream.avail_in;
            inputLeft -= stream.avail_in;
        }
        // The buffer may grow to maxSize + 1 and no further. Filling that last byte proves the
        // output exceeds the bound.
        if (produced == out.size()) {
            if (out.size() > maxSize) {
                return std::string("the document is larger than ") + std::to_string(maxSize >> 20) +
                       " MiB uncompressed";
            }
            out.resize(std::min(out.size() * 2, maxSize + 1));
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = chunkSize(out.size() - produced);
        const uInt roomBefore = stream.avail_out;
        const int status = inflate(&stream, Z_NO_FLUSH);
        // zlib lowers avail_out by what it wrote, so the difference is this call's output.
        produced += roomBefore - stream.avail_out;

        if (status == Z_STREAM_END) {
            if (produced > maxSize) {
                return std::string("the document is larger than ") + std::to_string(maxSize >> 20) +
                       " MiB uncompressed";
            }
            // Unused input is what zlib still holds plus what it was not yet given. With 30 of 100
            // bytes left, the next member would start at offset 70.
            const std::size_t left = stream.avail_in + inputLeft;
            if (left == 0) {
                break;
            }
            // Another member may follow; anything else after the stream is damage.
            const std::size_t at = compressed.size() - left;
            if (left < 2 || compressed[at] != 0x1F || compressed[at + 1] != 0x8B) {
                return std::string("invalid gzip header");
            }
            // The reset keeps the input position, so the next member is read from where this one
            // ended and its output is appended after produced.
            if (inflateReset(&stream) != Z_OK) {
                return std::string("corrupt deflate stream");
            }
            continue;
        }
        if (status == Z_OK) {
            continue;
        }
        // No progress was possible in this call. With all input used up the stream is cut short,
        // which is also how empty input ends; otherwise the next pass supplies input or room.
        if (status == Z_BUF_ERROR) {
            if (stream.avail_in == 0 && inputLeft == 0) {
                return std::string("unexpected end of file");
            }
            continue;
        }
        if (status == Z_MEM_ERROR) {
            return std::string("out of memory");
        }
        return describeDataError(stream.msg);
    }
    out.resize(produced);
    return out;
}

Result<std::vector<std::uint8_t>, std::string> gzip(std::span<const std::uint8_t> data) {
    Deflater deflater;
    if (!deflater.ready) {
        return std::string("could not start the gzip compressor");
    }
    z_stream& stream = deflater.stream;
    // zlib keeps a pointer to this header until it has been written, so it must outlive the
    // deflate calls. The zeroed fields mean no name and no time.
    gz_header header{};
    header.os = kUnknownSystem;
    if (deflateSetHeader(&stream, &header) != Z_OK) {
        return std::string("could not set the gzip header");
    }
    // Asked after the header is set, so that the bound takes it into account. The loop can still
    // grow the buffer if more is needed.
    std::vector<std::uint8_t> out(deflateBound(&stream, data.size()));
    const std::uint8_t* input = data.data();
    std::size_t inputLeft = data.size();
    std::size_t produced = 0;
    for (;;) {
        if (stream.avail_in == 0 && inputLeft > 0) {
            stream.next_in = const_cast<Bytef*>(input);
            stream.avail_in = chunkSize(inputLeft);
            input += stream.avail_in;
            inputLeft -= stream.avail_in;
        }
        if (produced == out.size()) {
            out.resize(out.size() * 2 + 64);
        }
        stream.next_out = out.data() + produced;
        stream.avail_out = chunkSize(out.size() - produced);
        const uInt roomBefore = stream.avail_out;
        // Z_FINISH is passed once the last piece has been handed over, often on the first call,
        // and repeated until Z_STREAM_END. Empty data finishes the same way and still yields a
        // complete member.
        const int status = deflate(&stream, inputLeft == 0 ? Z_FINISH : Z_NO_FLUSH);
        produced += roomBefore - stream.avail_out;
        if (status == Z_STREAM_END) {
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            return std::string("gzip compression failed: ") +
                   (stream.msg ? stream.msg : "zlib error " + std::to_string(status));
        }
    }
    out.resize(produced);
    return out;
}

} // namespace veradin
