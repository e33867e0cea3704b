#pragma once

#include "shell/headless/call_command.hpp"
#include "shell/headless/headless_shell.hpp"
#include "startup/host.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

namespace veradin::testing {

// A host on the headless shell, wired as the application wires it.
struct HostFixture {
    explicit HostFixture(std::optional<std::string> pendingPath = std::nullopt)
        : HostFixture(HeadlessShell::Options{}, std::move(pendingPath)) {}

    explicit HostFixture(HeadlessShell::Options options,
                         std::optional<std::string> pendingPath = std::nullopt)
        : shell(std::move(options)) {
        auto created = Host::create(shell, std::move(pendingPath));
        EXPECT_TRUE(created.ok());
        host = std::move(created).value();
    }

    CommandOutcome call(std::string_view command, std::string_view args = "{}") {
        return callCommand(shell, command, [&](CommandReply reply) {
            host->bridge().invokeText(command, args, std::move(reply));
        });
    }

    // The failure text of a call that must fail.
    std::string failure(std::string_view command, std::string_view args = "{}") {
        auto outcome = call(command, args);
        EXPECT_FALSE(outcome.ok())
            << command << " " << args << " answered " << (outcome.ok() ? outcome.value().text : "");
        // Fatal gtest assertions need a function returning void, so a wrong outcome is recorded
        // and an empty string stands in for the text.
        return outcome.ok() ? std::string() : outcome.error().text;
    }

    // The JSON text of a call that must succeed.
    std::string result(std::string_view command, std::string_view args = "{}") {
        auto outcome = call(command, args);
        EXPECT_TRUE(outcome.ok()) << command << " " << args
                                  << " failed: " << (outcome.ok() ? "" : outcome.error().text);
        return outcome.ok() ? outcome.value().text : std::string();
    }

    // Declared before the host, which is created on it: members are destroyed in reverse order, so
    // the host goes first.
    HeadlessShell shell;
    std::unique_ptr<Host> host;
};

} // namespace veradin::testing
