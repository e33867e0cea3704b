/*
 * Turns a verb's FILE operand into a typed project, and its matrix choice into positions in that
 * project. openDocument sends "-" to readStandardInput, which collects the bytes with readWhole
 * and decodes them, and any other name to loadProject; both ways end in an OpenedDocument.
 * selectMatrices then gives zero-based indexes into its matrices.
 */
#include "document_input.hpp"

#include "commands/project.hpp"
#include "document/document_error.hpp"
#include "document/reader.hpp"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstring>

namespace veradin::cli {

namespace {

Status<OpenedDocument> readStandardInput() {
    auto bytes = readWhole(stdin, kMaxDocumentBytes);
    if (!bytes) {
        // readWhole gives nothing both for a read error and for too much input; the stream's error
        // flag tells which it was.
        const std::string why = std::ferror(stdin)
                                    ? std::strerror(errno)
                                    : fmt::format("more than {} MiB", kMaxDocumentBytes >> 20);
        return Failure{DocumentError::io(fmt::format("standard input: {}", why)).display()};
    }
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes->data());
    auto project = decodeProject(std::span<const std::uint8_t>(data, bytes->size()));
    if (!project) {
        return std::move(project).takeError();
    }
    return OpenedDocument{std::string(kStandardStream), std::move(project).value()};
}

} // namespace

std::optional<std::string> readWhole(std::FILE* stream, std::size_t maxBytes) {
    std::string text;
    // In blocks: a project can be megabytes, and per-character reads crawl.
    char block[1 << 16];
    std::size_t count = 0;
    while ((count = std::fread(block, 1, sizeof block, stream)) > 0) {
        // Compared by subtraction because adding could overflow when maxBytes is the largest
        // size_t. The text never grows past maxBytes, so the difference cannot wrap: with a limit
        // of 10 and 8 bytes held, a block of 3 is refused.
        if (count > maxBytes - text.size()) {
            return std::nullopt;
        }
        text.append(block, count);
    }
    // fread returns 0 at the end of the input and on an error alike, so a partial text must be
    // ruled out here.
    if (std::ferror(stream)) {
        return std::nullopt;
    }
    return text;
}

Status<OpenedDocument> openDocument(const std::string& file) {
    if (file == kStandardStream) {
        return readStandardInput();
    }
    auto loaded = loadProject(file);
    if (!loaded) {
        return std::move(loaded).takeError();
    }
    return OpenedDocument{file, std::move(loaded.value().project)};
}

Status<std::vector<std::size_t>> selectMatrices(const OpenedDocument& document,
                                                const std::optional<std::string>& wanted) {
    const std::vector<Matrix>& matrices = document.project.matrices;
    std::vector<std::size_t> chosen;
    if (!wanted) {
        for (std::size_t i = 0; i < matrices.size(); ++i) {
            chosen.push_back(i);
        }
        return chosen;
    }
    // Names go first, so a matrix named "2" wins over the second matrix. Of several with the same
    // name, the first is taken.
    for (std::size_t i = 0; i < matrices.size(); ++i) {
        if (matrices[i].name == *wanted) {
            return std::vector<std::size_t>{i};
        }
    }
    std::size_t number = 0;
    const char* end = wanted->data() + wanted->size();
    const auto [stop, error] = std::from_chars(wanted->data(), end, number);
    // The whole text must be a number in range: "3" gives index 2, while "0", "2x" and a number
    // past the last matrix fall through to the failure.
    if (error == std::errc{} && stop == end && number >= 1 && number <= matrices.size()) {
        return std::vector<std::size_t>{number - 1};
    }
    return Failure{fmt::format("{}: no matrix is named or numbered \"{}\" (it has {})",
                               document.path, *wanted, matrices.size())};
}

} // namespace veradin::cli
