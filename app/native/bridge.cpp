#include "bridge.hpp"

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

} // namespace

void Bridge::invoke(std::string_view command, const JsonValue& args, CommandReply reply) {
    const Command* row = table_.find(command);
    if (row == nullptr) {
        reply(Failure{fmt::format("unknown command `{}`", command)});
        return;
    }
    if (!args.isObject()) {
        reply(Failure{fmt::format("invalid args for command `{}`: expected a JSON object, "
                                  "found {}",
                                  command, args.describe())});
        return;
    }
    Result<BoundCommand, Failure> bound = [&]() -> Result<BoundCommand, Failure> {
        try {
            return row->bind(args.asObject());
        } catch (const std::exception& e) {
            return Failure{fmt::format("command {} failed: {}", command, e.what())};
        }
    }();
    if (!bound) {
        reply(std::move(bound).takeError());
        return;
    }
    if (row->thread == CommandThread::main) {
        reply(runGuarded(bound.value(), context_, row->name));
        return;
    }
    auto task = [context = context_, body = std::move(bound).value(), name = row->name,
                 reply = std::move(reply)]() mutable {
        auto outcome = std::make_shared<CommandOutcome>(runGuarded(body, context, name));
        context.shell.postToMain(
            [reply = std::move(reply), outcome]() mutable { reply(std::move(*outcome)); });
    };
    workers_.submit(std::move(task));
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
    auto parsed = parseJson(message);
    if (!parsed) {
        reply(Failure{fmt::format("malformed command message: {}", parsed.error())});
        return;
    }
    const JsonValue& envelope = parsed.value();
    const JsonValue* command = envelope.find("command");
    if (command == nullptr || !command->isString()) {
        reply(Failure{"malformed command message: no command name"});
        return;
    }
    static const JsonValue noArgs(JsonObject{});
    const JsonValue* args = envelope.find("args");
    invoke(command->asString(), args == nullptr ? noArgs : *args, std::move(reply));
}

} // namespace veradin
