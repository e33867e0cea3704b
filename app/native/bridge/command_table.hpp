#pragma once

// The command table: every command the page (and veradin-cli) can call, one row each, with
// its name, the thread it runs on, its arguments (key and type) and its body. Rows are
// declared with `defineCommand`, e.g.
//
//     table.add(defineCommand("set_unsaved", CommandThread::main,
//                             args(arg<bool>("unsaved")), setUnsaved));
//
// where `setUnsaved(CommandContext&, bool)` is an ordinary function. The row decodes every
// argument before the body runs and turns the body's value into JSON.

#include "bridge/command_args.hpp"
#include "bridge/command_result.hpp"
#include "document/json_value.hpp"
#include "state/state_registry.hpp"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace veradin {

class Shell;

// Main-thread commands run inside the bridge call, one at a time, in arrival order. Worker
// commands run on the worker pool so that a panel waiting for the user blocks nothing.
enum class CommandThread { main, worker };

// What a body may use: the shared state and the platform.
struct CommandContext {
    Shell& shell;
    StateRegistry& state;
};

// A body bound to its decoded arguments, ready to run on its thread.
using BoundCommand = std::function<CommandOutcome(CommandContext&)>;

struct Command {
    std::string name;
    CommandThread thread = CommandThread::main;
    // Decodes the arguments (a JSON object's members) into a ready body, or fails with the
    // argument message.
    std::function<Result<BoundCommand, Failure>(const JsonObject& args)> bind;
};

// An argument: its key and, through the template parameter, its type.
template <typename T> struct Arg { std::string_view key; };
template <typename T> constexpr Arg<T> arg(std::string_view key) {
    return Arg<T>{key};
}
template <typename... Ts> constexpr std::tuple<Arg<Ts>...> args(Arg<Ts>... list) {
    return std::tuple<Arg<Ts>...>{list...};
}

// The value given for `key`; the last one wins when a key repeats, as in JavaScript.
const JsonValue* findArgument(const JsonObject& args, std::string_view key);

namespace detail {

template <typename T> struct IsResult : std::false_type {};
template <typename T> struct IsResult<Result<T, Failure>> : std::true_type {};

template <typename T>
Result<T, Failure> decodeArgument(const JsonObject& object, std::string_view command,
                                  std::string_view key) {
    const JsonValue* value = findArgument(object, key);
    if (value == nullptr) {
        if constexpr (ArgDecoder<T>::required) {
            return Failure{fmt::format("command {} missing required key {}", command, key)};
        } else {
            return T{};
        }
    }
    auto decoded = ArgDecoder<T>::decode(*value);
    if (!decoded) {
        return Failure{fmt::format("invalid args `{}` for command `{}`: {}", key, command,
                                   decoded.error().text)};
    }
    return std::move(decoded).value();
}

template <typename R> CommandOutcome toOutcome(R&& returned) {
    using Value = std::decay_t<R>;
    if constexpr (IsResult<Value>::value) {
        if (!returned) {
            return std::forward<R>(returned).takeError();
        }
        return toResultJson(returned.value());
    } else {
        return toResultJson(returned);
    }
}

} // namespace detail

template <typename... Ts, typename Body>
Command defineCommand(std::string name, CommandThread thread, std::tuple<Arg<Ts>...> keys,
                      Body body) {
    static_assert(std::is_invocable_v<Body, CommandContext&, Ts...>,
                  "a command body takes the context and then its arguments in order");
    auto bind = [name, keys, body](const JsonObject& object) -> Result<BoundCommand, Failure> {
        // Decode in declaration order; the first argument that fails is the one reported.
        std::tuple<std::optional<Ts>...> decoded;
        std::optional<Failure> failure;
        auto decodeOne = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
            if (failure) {
                return;
            }
            using T = std::tuple_element_t<I, std::tuple<Ts...>>;
            auto value = detail::decodeArgument<T>(object, name, std::get<I>(keys).key);
            if (!value) {
                failure = std::move(value).takeError();
            } else {
                std::get<I>(decoded) = std::move(value).value();
            }
        };
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            (decodeOne(std::integral_constant<std::size_t, I>{}), ...);
        }
        (std::index_sequence_for<Ts...>{});
        if (failure) {
            return std::move(*failure);
        }
        return BoundCommand([body, values = std::move(decoded)](CommandContext& context) {
            return std::apply(
                [&](const auto&... value) { return detail::toOutcome(body(context, *value...)); },
                values);
        });
    };
    return Command{std::move(name), thread, std::move(bind)};
}

class CommandTable {
  public:
    // Adds a row. A name defined twice is a programming error and stops the process.
    void add(Command command);
    // Puts `command` in place of the row of the same name. A name not defined is a
    // programming error and stops the process. For builds that change a command's conduct
    // for a test, such as a disk that answers slowly.
    void replace(Command command);
    const Command* find(std::string_view name) const;
    std::vector<std::string> names() const;

  private:
    std::map<std::string, Command, std::less<>> commands_;
};

} // namespace veradin
