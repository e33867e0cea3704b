#include "command_session.hpp"

#include "shell/headless/call_command.hpp"
#include "startup/app_config.hpp"

namespace veradin::cli {

CommandSession::CommandSession()
    : shell_(HeadlessShell::Options{
          .dataDirectory = applicationDataDirectory(),
          .echoDiagnostics = true,
          .noWindows = "veradin-cli has no windows; this command needs the application"}) {}

Status<std::unique_ptr<CommandSession>> CommandSession::open() {
    std::unique_ptr<CommandSession> session(new CommandSession());
    auto host = Host::create(session->shell_, std::nullopt);
    if (!host) {
        return std::move(host).takeError();
    }
    session->host_ = std::move(host).value();
    return session;
}

CommandOutcome CommandSession::call(std::string_view command, std::string_view argsJson) {
    return callCommand(shell_, command, [&](CommandReply reply) {
        host_->bridge().invokeText(command, argsJson, std::move(reply));
    });
}

// The arguments already parsed, so a large matrix is not written out as text only to be
// read back.
CommandOutcome CommandSession::call(std::string_view command, const JsonValue& args) {
    return callCommand(shell_, command, [&](CommandReply reply) {
        host_->bridge().invoke(command, args, std::move(reply));
    });
}

} // namespace veradin::cli
