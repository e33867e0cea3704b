#include "shell/gtk/gtk_shell.hpp"

#include "document/json_writer.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/gtk/page_scheme.hpp"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace veradin {

// The C callbacks, kept together and given access to the shell.
struct GtkShellSignals {
    // Holds a label rather than a pointer into windows_, so a signal that arrives after the window
    // was forgotten misses in the lookup instead of using a stale record.
    struct WindowRef {
        GtkShell* shell;
        std::string label;
    };

    // GObject calls this when a connection ends, by disconnection or with its instance, which
    // releases the reference that createWindow allocated for that handler.
    static void freeWindowRef(gpointer data, GClosure*) { delete static_cast<WindowRef*>(data); }

    // GApplication emits this before registering by itself, early enough for registerOrForward to
    // register and learn whether another instance exists.
    static gint handleLocalOptions(GApplication*, GVariantDict*, gpointer shell) {
        return static_cast<GtkShell*>(shell)->registerOrForward();
    }

    static void activate(GApplication*, gpointer shell) {
        static_cast<GtkShell*>(shell)->onActivate();
    }

    // Runs in the first instance when a second launch hands over a document. The file array
    // belongs to the caller, so the URIs are copied out before the event is dispatched.
    static void open(GApplication*, GFile** files, gint count, gchar*, gpointer data) {
        auto* shell = static_cast<GtkShell*>(data);
        std::vector<std::string> urls;
        for (gint i = 0; i < count; ++i) {
            GCharPtr uri(g_file_get_uri(files[i]));
            if (uri) {
                urls.emplace_back(uri.get());
            }
        }
        if (const GtkShell::Window* record = shell->mainRecord()) {
            gtk_window_present(GTK_WINDOW(record->window));
        }
        shell->dispatchRunEvent(FilesOpened{std::move(urls)});
    }

    // TRUE stops GTK's default handling, which would destroy the window; any outcome other than
    // prevent lets that go on, and the destroy handler then forgets the record.
    static gboolean deleteEvent(GtkWidget*, GdkEvent*, gpointer data) {
        auto* ref = static_cast<WindowRef*>(data);
        return ref->shell->dispatchWindowEvent(ref->label, WindowEvent::closeRequested) ==
               EventOutcome::prevent;
    }

    // The label passed on is the reference's own copy, not the map's key, so erasing the entry
    // does not destroy the string used to find it.
    static void destroy(GtkWidget*, gpointer data) {
        auto* ref = static_cast<WindowRef*>(data);
        ref->shell->forget(ref->label);
    }

    // Pages may only navigate within the application's own pages: a foreign page must never
    // reach the command bridge.
    static gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer) {
        // Other decisions, such as those about responses, stay with WebKit's default. The cast
        // below holds only for these two types, so this test has to come first.
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            return FALSE;
        }
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        // Only navigation in place to an own page goes on to WebKit's default handling. A request
        // for a new window is ignored even when it names an own page.
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && isPageUrl(uri)) {
            return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    static void loadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        if (event == WEBKIT_LOAD_FINISHED) { // after a failed load as well
            auto* ref = static_cast<WindowRef*>(data);
            ref->shell->revealView(ref->label);
        }
    }

    static void webProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer data) {
        auto* ref = static_cast<WindowRef*>(data);
        ref->shell->revealView(ref->label);
        if (reason != WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
            ref->shell->dispatchWindowEvent(ref->label, WindowEvent::pageEnded);
        }
    }

    // The page's answer channel: the reply and the script context its value is made in.
    struct PendingReply {
        // Both references are needed because a command may be answered after the signal handler
        // has returned. The destructor gives the reply back once, which is why copying is ruled
        // out.
        PendingReply(WebKitScriptMessageReply* r, JSCContext* c)
            : reply(webkit_script_message_reply_ref(r)), context(retainRef(c)) {}
        PendingReply(const PendingReply&) = delete;
        PendingReply& operator=(const PendingReply&) = delete;
        ~PendingReply() { webkit_script_message_reply_unref(reply); }
        WebKitScriptMessageReply* reply;
        GObjectPtr<JSCContext> context;
    };

    // Settles the promise that the page's postMessage call returned: a success resolves it with
    // the text as one JavaScript string, a failure rejects it with the error text.
    static void answer(PendingReply& pending, const CommandOutcome& outcome) {
        if (outcome.ok()) {
            auto value =
                adoptRef(jsc_value_new_string(pending.context.get(), outcome.value().text.c_str()));
            webkit_script_message_reply_return_value(pending.reply, value.get());
        } else {
            webkit_script_message_reply_return_error_message(pending.reply,
                                                             outcome.error().text.c_str());
        }
    }

    // TRUE tells WebKit that the reply is taken care of, now or later, so each path either answers
    // or passes the pending reply on to dispatchCommand.
    static gboolean scriptMessage(WebKitUserContentManager*, JSCValue* value,
                                  WebKitScriptMessageReply* reply, gpointer data) {
        auto* ref = static_cast<WindowRef*>(data);
        auto pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(value));
        auto it = ref->shell->windows_.find(ref->label);
        // The address is checked again for each message, apart from the navigation policy. The
        // lookup comes first because the view pointer is usable only while its window is recorded;
        // a view without an address is turned away too.
        if (it == ref->shell->windows_.end() ||
            !isPageUrl(webkit_web_view_get_uri(it->second.view))) {
            answer(*pending, Failure{"commands are only for the application's own pages"});
            return TRUE;
        }
        // jsc_value_to_string would convert other values as well, turning a plain object into
        // "[object Object]", so the type is tested before converting.
        if (!jsc_value_is_string(value)) {
            answer(*pending, Failure{"malformed command message: not a text"});
            return TRUE;
        }
        ref->shell->revealView(ref->label); // its script runs and draws before the next frame
        GCharPtr text(jsc_value_to_string(value));
        // The text is freed when this handler returns, while the lambda's shared pointer keeps the
        // reply and its context alive for a later answer.
        ref->shell->dispatchCommand(
            text.get(), [pending](CommandOutcome outcome) { answer(*pending, outcome); });
        return TRUE;
    }

    // Hands automation the existing main view instead of creating one, since createWindow marks
    // only a main window's view as controlled by automation.
    static WebKitWebView* automationView(WebKitAutomationSession*, gpointer data) {
        auto* shell = static_cast<GtkShell*>(data);
        const GtkShell::Window* record = shell->mainRecord();
        return record == nullptr ? nullptr : record->view;
    }

    static void automationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                  gpointer data) {
        auto* shell = static_cast<GtkShell*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, shell->options_.productName.c_str());
        unsigned major = 0;
        unsigned minor = 0;
        unsigned micro = 0;
        // Parts that do not parse keep their zero: "2.5" gives 2, 5 and 0, and an empty version
        // gives three zeros.
        std::sscanf(shell->options_.productVersion.c_str(), "%u.%u.%u", &major, &minor, &micro);
        webkit_application_info_set_version(info, static_cast<guint64>(major),
                                            static_cast<guint64>(minor),
                                            static_cast<guint64>(micro));
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(automationView), shell);
    }
};

// Construct the shell on the thread that will run the loop, because isMainThread compares against
// the thread recorded here. G_APPLICATION_HANDLES_OPEN is what lets the application receive
// documents through "open".
GtkShell::GtkShell(Options options)
    : options_(std::move(options)), mainThread_(std::this_thread::get_id()) {
    application_ =
        adoptRef(gtk_application_new(options_.applicationId.c_str(), G_APPLICATION_HANDLES_OPEN));
    g_signal_connect(application_.get(), "activate", G_CALLBACK(GtkShellSignals::activate), this);
    g_signal_connect(application_.get(), "open", G_CALLBACK(GtkShellSignals::open), this);
}

GtkShell::~GtkShell() = default;

int GtkShell::run(const char* programName, const std::optional<std::string>& document,
                  std::function<Status<std::monostate>()> build) {
    // Stored before the loop is entered, because registerOrForward and onActivate read them from
    // inside g_application_run.
    build_ = std::move(build);
    forward_ = document;
    g_signal_connect(application_.get(), "handle-local-options",
                     G_CALLBACK(GtkShellSignals::handleLocalOptions), this);
    // Only the program name goes to GApplication: documents on the command line are
    // handled above it, so they are never mistaken for a hand-over.
    char* argv[] = {const_cast<char*>(programName), nullptr};
    // requestExit returns false unless this is set, so it has an effect only while the loop is
    // being run.
    running_ = true;
    int status = g_application_run(G_APPLICATION(application_.get()), 1, argv);
    running_ = false;
    // A non-zero status from GApplication wins, such as 1 after a failed registration. Quitting
    // through g_application_quit gives 0 there, so the status left by requestExit or a failed
    // build is used.
    return status != 0 ? status : exitStatus_;
}

int GtkShell::registerOrForward() {
    GError* rawError = nullptr;
    if (!g_application_register(G_APPLICATION(application_.get()), nullptr, &rawError)) {
        GErrorPtr error(rawError);
        diagnostic(fmt::format("cannot register the application: {}", error->message));
        return 1;
    }
    if (!g_application_get_is_remote(G_APPLICATION(application_.get()))) {
        return -1; // this is the instance: go on starting
    }
    // Another instance runs: it takes the document, or just comes forward.
    if (forward_) {
        // The path is made absolute against this process's working directory, which may differ
        // from that of the instance receiving the document.
        auto file = adoptRef(g_file_new_for_path(forward_->c_str()));
        GFile* files[] = {file.get()};
        g_application_open(G_APPLICATION(application_.get()), files, 1, "");
    } else {
        g_application_activate(G_APPLICATION(application_.get()));
    }
    return 0;
}

// Reached on the first start and again when a later launch brings no document; the later calls
// only raise the main window, if there still is one.
void GtkShell::onActivate() {
    if (built_) {
        if (const Window* record = mainRecord()) {
            gtk_window_present(GTK_WINDOW(record->window));
        }
        return;
    }
    // Set before building, so an activation that arrives meanwhile does not build twice, and a
    // failed build is not tried again.
    built_ = true;
    // Read before the build function runs, because setAppearance writes the same GTK property and
    // would hide what the desktop had asked for.
    gboolean prefersDark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefersDark,
                 nullptr);
    desktopPrefersDark_ = prefersDark != FALSE;
    auto built = build_ ? build_() : Status<std::monostate>(std::monostate{});
    if (!built) {
        diagnostic(fmt::format("start-up failed: {}", built.error().text));
        exitStatus_ = 1;
        // This only asks the loop to end; the failure status reaches the caller when run() returns
        // exitStatus_.
        g_application_quit(G_APPLICATION(application_.get()));
    }
}

// Created on first use and then shared by the windows, so their views have the same storage and
// one registration of the page scheme.
WebKitWebContext* GtkShell::webContext() {
    if (context_ != nullptr) {
        return context_.get();
    }
    GObjectPtr<WebKitWebsiteDataManager> manager;
    // Without a data directory nothing is kept on disk, and a configured cache directory is
    // ignored. With /srv/x as data directory and no cache directory, WebKit gets /srv/x/webkit and
    // /srv/x/webkit-cache.
    if (options_.dataDirectory.empty()) {
        manager = adoptRef(webkit_website_data_manager_new_ephemeral());
    } else {
        std::string data = (options_.dataDirectory / "webkit").string();
        std::string cache = options_.cacheDirectory.empty()
                                ? (options_.dataDirectory / "webkit-cache").string()
                                : options_.cacheDirectory.string();
        manager = adoptRef(webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    }
    context_ = adoptRef(webkit_web_context_new_with_website_data_manager(manager.get()));
    registerPageScheme(context_.get(), options_.contentSecurityPolicy);
    if (options_.automation) {
        webkit_web_context_set_automation_allowed(context_.get(), TRUE);
        g_signal_connect(context_.get(), "automation-started",
                         G_CALLBACK(GtkShellSignals::automationStarted), this);
    }
    return context_.get();
}

Status<std::monostate> GtkShell::createWindow(const WindowConfig& config) {
    if (windows_.contains(config.label)) {
        return Failure{fmt::format("a window labelled {} already exists", config.label)};
    }
    using Signals = GtkShellSignals;
    // Connects a handler that learns which window it serves.
    auto connect = [this, &config](gpointer instance, const char* signal, GCallback handler) {
        g_signal_connect_data(instance, signal, handler, new Signals::WindowRef{this, config.label},
                              Signals::freeWindowRef, GConnectFlags{});
    };
    GtkWidget* window = gtk_application_window_new(application_.get());
    gtk_window_set_title(GTK_WINDOW(window), config.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.minWidth;
    hints.min_height = config.minHeight;
    gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);

    auto content = adoptRef(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(content.get(), "veradin",
                                                                           nullptr);
    connect(content.get(), "script-message-with-reply-received::veradin",
            G_CALLBACK(Signals::scriptMessage));
    bool automated = options_.automation && config.isMain;
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webContext(),
                                              "user-content-manager", content.get(),
                                              "is-controlled-by-automation", automated, nullptr));
    g_signal_connect(view, "decide-policy", G_CALLBACK(Signals::decidePolicy), nullptr);
    // The view stays hidden until its page first calls the host or has finished loading.
    // Frames of a page still loading would cost the main thread the time its requests and
    // first commands wait for (about 100 ms before the page is ready, on a machine without
    // a GPU), and until then the window shows its own background, not a blank white page.
    gtk_widget_set_no_show_all(GTK_WIDGET(view), TRUE);
    connect(view, "load-changed", G_CALLBACK(Signals::loadChanged));
    connect(view, "web-process-terminated", G_CALLBACK(Signals::webProcessTerminated));
    if (config.isMain) {
        mainLabel_ = config.label;
        attachMenuBar(window, GTK_WIDGET(view));
    } else {
        gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    }

    connect(window, "delete-event", G_CALLBACK(Signals::deleteEvent));
    connect(window, "destroy", G_CALLBACK(Signals::destroy));
    windows_.emplace(config.label, Window{window, view, config.page});

    webkit_web_view_load_uri(view, pageUrl(config.page).c_str());
    gtk_widget_show_all(window);
    return std::monostate{};
}

// Several triggers call this and the first one shows the view; later calls, or calls for a window
// already gone, return at the test.
void GtkShell::revealView(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end() || gtk_widget_get_visible(GTK_WIDGET(it->second.view))) {
        return;
    }
    GtkWidget* view = GTK_WIDGET(it->second.view);
    // Once the flag is cleared, a later gtk_widget_show_all on the window treats the view like any
    // other child.
    gtk_widget_set_no_show_all(view, FALSE);
    gtk_widget_show(view);
    // The window had nothing to focus while the view was hidden; keys belong to the page.
    if (gtk_window_get_focus(GTK_WINDOW(it->second.window)) == nullptr) {
        gtk_widget_grab_focus(view);
    }
}

Status<std::monostate> GtkShell::reloadPage(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) {
        return Failure{fmt::format("there is no window labelled {}", label)};
    }
    // Loading the page's address again starts a new web process when the old one has ended.
    webkit_web_view_load_uri(it->second.view, pageUrl(it->second.page).c_str());
    return std::monostate{};
}

bool GtkShell::hasWindow(std::string_view label) const {
    return windows_.contains(label);
}

// The pointer leads into the map: it survives changes to other entries but not the main window's
// own removal, so use it at once and do not store it.
const GtkShell::Window* GtkShell::mainRecord() const {
    auto it = windows_.find(mainLabel_);
    return it == windows_.end() ? nullptr : &it->second;
}

GtkWindow* GtkShell::mainWindow() const {
    const Window* record = mainRecord();
    return record == nullptr ? nullptr : GTK_WINDOW(record->window);
}

// Success means that GTK was asked; the window manager still decides whether the window really
// comes to the front.
Status<std::monostate> GtkShell::bringForward(std::string_view label) {
    auto it = windows_.find(label);
    if (it == windows_.end()) {
        return Failure{fmt::format("there is no window labelled {}", label)};
    }
    GtkWindow* window = GTK_WINDOW(it->second.window);
    gtk_window_deiconify(window);
    gtk_widget_show(GTK_WIDGET(window));
    gtk_window_present(window);
    return std::monostate{};
}

void GtkShell::setAppearance(Theme theme) {
    GtkSettings* settings = gtk_settings_get_default();
    if (settings == nullptr) {
        return; // no display: there is no window to colour
    }
    gboolean prefersDark = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &prefersDark, nullptr);
    // Tests whether a value was recorded at all, not whether it is false. If none was, the current
    // setting is kept before the code below can overwrite it, so that Theme::none has something to
    // return to.
    if (!desktopPrefersDark_) {
        desktopPrefersDark_ = prefersDark != FALSE;
    }
    // GTK keeps one appearance for all of the application's windows, the help window too.
    gboolean dark = theme == Theme::dark || (theme == Theme::none && *desktopPrefersDark_);
    // Setting it reloads the whole GTK theme and redraws every window (about 20 ms), even
    // to the same value; the page reports its menu state after most edits.
    if ((prefersDark != FALSE) != (dark != FALSE)) {
        g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
    }
}

// Drops the record only; the widgets are already being destroyed by GTK when the destroy handler
// calls this.
void GtkShell::forget(const std::string& label) {
    windows_.erase(label);
}

// The event name is written as a JSON string, so quotes in it cannot end the literal, but the
// payload is inserted as it stands and must already be valid JSON. Event saved with payload 3 runs
// window.__veradinEvent("saved", 3). A page that has not defined the function yet misses the
// event, as nothing is queued.
void GtkShell::emitEvent(std::string_view event, std::string_view payloadJson) {
    JsonWriter name;
    name.string(event);
    std::string script = fmt::format("window.__veradinEvent && window.__veradinEvent({}, {});",
                                     name.text(), payloadJson);
    for (const auto& [label, window] : windows_) {
        webkit_web_view_evaluate_javascript(window.view, script.c_str(),
                                            static_cast<gssize>(script.size()), nullptr, nullptr,
                                            nullptr, nullptr, nullptr);
    }
}

// True means the request was put to the host, even if the host prevented it. An absent code
// reaches the host as absent and becomes status 0, while a code of 3 makes run() return 3.
bool GtkShell::requestExit(std::optional<int> code) {
    if (!running_) {
        return false;
    }
    if (dispatchRunEvent(ExitRequested{code}) == EventOutcome::proceed) {
        exitStatus_ = code.value_or(0);
        g_application_quit(G_APPLICATION(application_.get()));
    }
    return true;
}

// Sends no ExitRequested, so the host cannot prevent it. std::exit runs static destructors but
// does not unwind the stack, so local objects of the callers are not destroyed.
void GtkShell::exitProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(status);
}

bool GtkShell::isMainThread() const {
    return std::this_thread::get_id() == mainThread_;
}

// May be called from any thread, since GLib locks the main context while adding the source; the
// task then runs once, in the loop.
void GtkShell::postToMain(std::function<void()> task) {
    auto* heap = new std::function<void()>(std::move(task));
    // Default priority puts the task level with ordinary events; the usual idle priority would
    // make it wait behind redraws. The last argument deletes the task even if the source is
    // removed before it has run.
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

// The line is put together first and written in one call, so output from several threads does not
// mix within a line.
void GtkShell::diagnostic(std::string_view text) {
    std::string line = fmt::format("ACH: {}\n", text);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace veradin
