#pragma once

// open_link: a source link cited in the evidence opens with the desktop's default handler.
// Only web and file links go out; anything else (javascript:, data:, a custom scheme, text
// that is not an absolute URI) could run code or reach a handler the analyst never meant to
// start, so it is refused before the shell sees it.

#include "bridge/command_result.hpp"
#include "bridge/command_table.hpp"

#include <string>
#include <string_view>

namespace veradin {

// Whether `link` is an absolute URI (scheme ":" rest, every character one a URI may hold,
// every "%" followed by two hex digits) whose scheme is http, https or file in any letter
// case; http and https need a host after "//", file a path beginning with "/".
bool isOpenableLink(std::string_view link);

// Hands an openable link to the shell; refuses every other text with
// "{link}: only web and file links can be opened".
Result<JsonNull, Failure> openLink(CommandContext& context, const std::string& link);

void addOpenLinkCommand(CommandTable& table);

} // namespace veradin
