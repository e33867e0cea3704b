#include "bridge/bridge.hpp"

#include "shell/shell.hpp"

#include <fmt/format.h>

#include <exception>
#include <memory>

namespace veradin {

namespace {

// A body that throws (out of memory on a huge argument, say) fails its call, not the host.
CommandOutcome runGuarded(const BoundCommand& body, CommandContext& context,
                          std::string_view name) {
    try {
        return body(context);
    } catch (const std::exception& e) {
        return Failure{fmt::format("command {} failed: {}", name, e.what())};
    } catch (...) {
        return Failure{fmt::format("command {} failed", name)};
    }
}

// From a worker: the reply goes out on the main thread.
void replyOnMain(CommandContext& context, CommandReply reply, CommandOutcome outcome) {
    auto shared = std::make_shared<CommandOutcome>(std::move(outcome));
    context.shell.postToMain(
        [reply = std::move(reply), shared]() mutable { reply(std::move(*shared)); });
}

// The command name of a message in the form the page writes it, {"command":"NAME",...},
// read without parsing the rest; empty for any other form, which then takes the full path.
std::string_view leadingCommandName(std::string_view message) {
    constexpr std::string_view head = R"({"command":")";
    if (!message.starts_with(head)) {
        return {};
    }
    message.remove_prefix(head.size());
    const std::size_t end = message.find_first_of("\"\\");
    if (end == std::string_view::npos || message[end] != '"') {
        return {};
    }
    return message.substr(0, end);
}

Result<PreparedCall, Failure> prepare(const CommandTable& table, std::string_view command,
                                      const JsonValue& args) {
    const Command* row = table.find(command);
    if (row == nullptr) {
        return Failure{fmt::format("unknown command `{}`", command)};
    }
    if (!args.isObject()) {
        return Failure{fmt::format("invalid args for command `{}`: expected a JSON object, "
                                   "found {}",
                                   command, args.describe())};
    }
    try {
        auto bound = row->bind(args.asObject());
        if (!bound) {
            return std::move(bound).takeError();
        }
        return PreparedCall{row, std::move(bound).value()};
    } catch (const std::exception& e) {
        return Failure{fmt::format("command {} failed: {}", command, e.what())};
    }
}

Result<PreparedCall, Failure> prepareMessage(const CommandTable& table, std::string_view message) {
    auto parsed = parseJson(message);
    if (!parsed) {
        return Failure{fmt::format("malformed command message: {}", parsed.error())};
    }
    const JsonValue& envelope = parsed.value();
    const JsonValue* command = envelope.find("command");
    if (command == nullptr || !command->isString()) {
        return Failure{"malformed command message: no command name"};
    }
    static const JsonValue noArgs(JsonObject{});
    const JsonValue* args = envelope.find("args");
    return prepare(table, command->asString(), args == nullptr ? noArgs : *args);
}

} // namespace

void Bridge::dispatch(Result<PreparedCall, Failure> prepared, CommandReply reply) {
    if (!prepared) {
        reply(std::move(prepared).takeError());
        return;
    }
    PreparedCall call = std::move(prepared).value();
    if (call.row->thread == CommandThread::main) {
        reply(runGuarded(call.body, context_, call.row->name));
        return;
    }
    workers_.submit(
        [context = context_, call = std::move(call), reply = std::move(reply)]() mutable {
            replyOnMain(context, std::move(reply), runGuarded(call.body, context, call.row->name));
        });
}

void Bridge::invoke(std::string_view command, const JsonValue& args, CommandReply reply) {
    dispatch(prepare(table_, command, args), std::move(reply));
}

void Bridge::invokeText(std::string_view command, std::string_view args, CommandReply reply) {
    if (table_.find(command) == nullptr) {
        invoke(command, JsonValue(JsonObject{}), std::move(reply));
        return;
    }
    auto parsed = parseJson(args);
    if (!parsed) {
        reply(Failure{fmt::format("invalid args for command `{}`: {}", command, parsed.error())});
        return;
    }
    invoke(command, parsed.value(), std::move(reply));
}

void Bridge::invokeMessage(std::string_view message, CommandReply reply) {
    // A worker command's message is also read and decoded on the worker, so that a large
    // argument (a whole project's draft) holds up neither the window nor other commands.
    const Command* row = table_.find(leadingCommandName(message));
    if (row != nullptr && row->thread == CommandThread::worker) {
        // The table outlives the workers; the bridge need not.
        workers_.submit([&table = table_, context = context_, text = std::string(message),
                         reply = std::move(reply)]() mutable {
            CommandOutcome outcome = Failure{};
            try {
                auto prepared = prepareMessage(table, text);
                outcome = prepared ? runGuarded(prepared.value().body, context,
                                                prepared.value().row->name)
                                   : CommandOutcome(std::move(prepared).takeError());
            } catch (const std::exception& e) {
                outcome = Failure{fmt::format("malformed command message: {}", e.what())};
            }
            replyOnMain(context, std::move(reply), std::move(outcome));
        });
        return;
    }
    dispatch(prepareMessage(table_, message), std::move(reply));
}

} // namespace veradin
