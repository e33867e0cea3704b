#pragma once

// The application's host on the display-free shell: the command table the window uses,
// called from the command line.

#include "shell/headless/headless_shell.hpp"
#include "startup/host.hpp"

#include <memory>
#include <string>
#include <string_view>

namespace veradin::cli {

class CommandSession {
  public:
    // Fails with the host's own text (a programming error).
    static Status<std::unique_ptr<CommandSession>> open();

    CommandOutcome call(std::string_view command, std::string_view argsJson);
    CommandOutcome call(std::string_view command, const JsonValue& args);
    std::vector<std::string> commandNames() const { return host_->table().names(); }

  private:
    CommandSession();

    HeadlessShell shell_;
    std::unique_ptr<Host> host_;
};

} // namespace veradin::cli
