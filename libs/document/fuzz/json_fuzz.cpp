// Feeds arbitrary text to the JSON reader and the project decoder, as the page or a script
// calling veradin-cli could. Whatever decodes must write and decode again to an equal record.

#include "document/json_form.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto parsed = veradin::parseJson(text);
    if (!parsed) {
        return 0;
    }
    auto project = veradin::projectFromJson(parsed.value());
    if (project) {
        auto again = veradin::parseJson(veradin::toJsonText(project.value()));
        if (!again) {
            std::abort();
        }
        auto decoded = veradin::projectFromJson(again.value());
        if (!decoded || !(decoded.value() == project.value())) {
            std::abort();
        }
    }
    (void)veradin::matrixFromJson(parsed.value());
    return 0;
}
