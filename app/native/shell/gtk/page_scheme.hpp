#pragma once

// Serves the pages stored in the executable (GResource) on the application's own URI
// scheme, each response carrying the content security policy.

#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace veradin {

inline constexpr const char* kPageScheme = "veradin";
inline constexpr const char* kPageOrigin = "veradin://app";

// Registers the scheme on `context` as secure and CORS-enabled, so that ES modules load.
void registerPageScheme(WebKitWebContext* context, std::string contentSecurityPolicy);

// The URL of a stored page, e.g. "veradin://app/index.html".
std::string pageUrl(std::string_view page);

// Whether `uri` is one of the application's own pages.
bool isPageUrl(const char* uri);

} // namespace veradin
