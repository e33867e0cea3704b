// Feeds arbitrary bytes to readDocument. Whatever it accepts must write and read back to the
// same project, compressed or not, and writing that again must give the same bytes; without
// the marker the extension's settings are the only thing lost.

#include "document/reader.hpp"
#include "document/writer.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace {

using namespace veradin;

[[noreturn]] void broken(const char* what, const std::string& detail = {}) {
    std::fprintf(stderr, "round trip broken: %s %s\n", what, detail.c_str());
    std::abort();
}

Project withoutExtension(Project project) {
    for (Matrix& matrix : project.matrices) {
        matrix.ratingsQuestion = RatingsQuestion::legacyConsistency;
        matrix.veradinAttributes.clear();
        matrix.veradinExtra.clear();
    }
    return project;
}

void checkRoundTrip(const Project& project, bool emitMarker, bool compressed) {
    const auto bytes = writeDocument(project, emitMarker, compressed);
    if (!bytes) {
        broken("write failed:", bytes.error().display());
    }
    const auto back = readDocument(bytes.value());
    if (!back) {
        broken("reading the written document failed:", back.error().display());
    }
    const Project expected = emitMarker ? project : withoutExtension(project);
    if (!(back.value() == expected)) {
        broken("the project read back differs");
    }
    const auto again = writeDocument(back.value(), emitMarker, compressed);
    if (!again || again.value() != bytes.value()) {
        broken("writing the read-back project gave other bytes");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto project = readDocument(std::span(data, size));
    if (!project) {
        // The message is built from document text too; it must be displayable.
        const std::string display = project.error().display();
        if (display.empty()) {
            broken("empty error message");
        }
        return 0;
    }
    checkRoundTrip(project.value(), true, false);
    checkRoundTrip(project.value(), false, false);
    checkRoundTrip(project.value(), true, true);
    return 0;
}
