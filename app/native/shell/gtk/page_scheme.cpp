/*
 * Answers requests on the application's own URI scheme from a resource bundle linked into the
 * program. registerPageScheme loads the bundle and ties serve to a web context together with the
 * policy text; serve then turns each request path into a resource name and finishes the request
 * with the bytes and headers or with an error. pageUrl and isPageUrl build and test addresses on
 * one origin, so what the shell loads and what it accepts agree.
 */
#include "shell/gtk/page_scheme.hpp"

#include "shell/gtk/gobject_ptr.hpp"

#include <libsoup/soup.h>

#include <cstring>
#include <memory>

extern "C" {
GResource* veradin_page_get_resource(void);
void veradin_page_register_resource(void);
}

namespace veradin {

namespace {

// Has no slash at the end because serve appends a path that starts with one: "/index.html" becomes
// "/org/veradin/Veradin/page/index.html".
constexpr std::string_view kResourceRoot = "/org/veradin/Veradin/page";

struct SchemeData {
    std::string contentSecurityPolicy;
};

// Case matters: "/app.mjs" gives text/javascript, but "/A.PNG" falls through to the general type.
// Responses forbid type sniffing, so a new kind of asset needs its own entry here.
const char* contentTypeOf(std::string_view path) {
    struct Type {
        std::string_view suffix;
        const char* type;
    };
    static constexpr Type kTypes[] = {
        {".html", "text/html"},        {".js", "text/javascript"}, {".mjs", "text/javascript"},
        {".css", "text/css"},          {".svg", "image/svg+xml"},  {".png", "image/png"},
        {".json", "application/json"}, {".woff2", "font/woff2"},
    };
    for (const auto& type : kTypes) {
        if (path.ends_with(type.suffix)) {
            return type.type;
        }
    }
    return "application/octet-stream";
}

void finishNotFound(WebKitURISchemeRequest* request, const std::string& path) {
    GErrorPtr error(
        g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no page asset %s", path.c_str()));
    webkit_uri_scheme_request_finish_error(request, error.get());
}

// Each way out finishes the request exactly once, with a response or through finishNotFound.
void serve(WebKitURISchemeRequest* request, gpointer userData) {
    const auto* data = static_cast<const SchemeData*>(userData);
    const char* rawPath = webkit_uri_scheme_request_get_path(request);
    std::string path = rawPath == nullptr ? "" : rawPath;
    // Besides choosing the start page, this makes sure the path is not empty, which path.front()
    // below relies on.
    if (path.empty() || path == "/") {
        path = "/index.html";
    }
    // Resource lookups never touch the file system, and ".." has no meaning there; refuse it
    // anyway so no request can name anything outside the page folder.
    if (path.find("..") != std::string::npos || path.front() != '/') {
        finishNotFound(request, path);
        return;
    }
    std::string resource = std::string(kResourceRoot) + path;
    GBytesPtr bytes(g_resource_lookup_data(veradin_page_get_resource(), resource.c_str(),
                                           G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr));
    if (!bytes) {
        finishNotFound(request, path);
        return;
    }
    // The stream keeps its own reference to the bytes, so WebKit can go on reading after this
    // function has returned.
    auto stream = adoptRef(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto response = adoptRef(webkit_uri_scheme_response_new(
        stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
    const char* contentType = contentTypeOf(path);
    webkit_uri_scheme_response_set_content_type(response.get(), contentType);
    // The header list replaces the response's headers, so it names the type as well.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Content-Type", contentType);
    soup_message_headers_append(headers, "Content-Security-Policy",
                                data->contentSecurityPolicy.c_str());
    soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
    webkit_uri_scheme_response_set_http_headers(response.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

} // namespace

void registerPageScheme(WebKitWebContext* context, std::string contentSecurityPolicy) {
    veradin_page_register_resource(); // loads the embedded bundle; repeating it is harmless
    // Owned by the registration, which deletes it through the callback below; serve borrows it for
    // each request.
    auto* data = new SchemeData{std::move(contentSecurityPolicy)};
    webkit_web_context_register_uri_scheme(
        context, kPageScheme, serve, data,
        [](gpointer userData) { delete static_cast<SchemeData*>(userData); });
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

// Give the page without a leading slash, since one is added here: "/index.html" would end up with
// two.
std::string pageUrl(std::string_view page) {
    return std::string(kPageOrigin) + "/" + std::string(page);
}

bool isPageUrl(const char* uri) {
    if (uri == nullptr) {
        return false;
    }
    std::string_view text(uri);
    return text.starts_with(kPageOrigin) &&
           (text.size() == std::strlen(kPageOrigin) || text[std::strlen(kPageOrigin)] == '/');
}

} // namespace veradin
