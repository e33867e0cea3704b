/*
 * Opens the application's host on a shell without a display and hands commands to its bridge. A
 * session comes only from open(), because the constructor leaves host_ empty and both call()
 * overloads use it unchecked.
 */
#include "command_session.hpp"

#include "app_config.hpp"
#include "shell/headless/call_command.hpp"

namespace veradin::cli {

CommandSession::CommandSession()
    : shell_(HeadlessShell::Options{
          .dataDirectory = applicationDataDirectory(),
          .echoDiagnostics = true,
          .noWindows = "veradin-cli has no windows; this command needs the application"}) {}

Result<std::unique_ptr<CommandSession>, std::string> CommandSession::open() {
    // The session is on the heap before the host is made, so the shell_ given to Host::create
    // keeps its address when the pointer is returned.
    std::unique_ptr<CommandSession> session(new CommandSession());
    auto host = Host::create(session->shell_, std::nullopt);
    if (!host) {
        return std::move(host).takeError();
    }
    session->host_ = std::move(host).value();
    return session;
}

CommandOutcome CommandSession::call(std::string_view command, std::string_view argsJson) {
    return callCommand(shell_, host_->bridge(), command, argsJson);
}

CommandOutcome CommandSession::call(std::string_view command, const JsonValue& args) {
    return callCommand(shell_, host_->bridge(), command, args);
}

} // namespace veradin::cli
