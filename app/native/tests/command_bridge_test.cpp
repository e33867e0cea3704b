#include "host_fixture.hpp"
#include "state/shared_state.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace veradin {
namespace {

using testing::HostFixture;

// One call that must be refused, with the whole error text it must give. The texts are compared in
// full, so a change of wording in the decoder shows up here.
struct ArgCase {
    const char* command;
    const char* args;
    const char* message;
};

TEST(CommandBridge, RefusesArgumentsThatDoNotDecodeWithTheExactMessages) {
    const ArgCase cases[] = {
        {"set_unsaved", "{}", "command set_unsaved missing required key unsaved"},
        {"set_unsaved", R"({"saved":true})", "command set_unsaved missing required key unsaved"},
        {"set_unsaved", R"({"unsaved":"yes"})",
         "invalid args `unsaved` for command `set_unsaved`: invalid type: string \"yes\", "
         "expected a boolean"},
        {"set_unsaved", R"({"unsaved":1})",
         "invalid args `unsaved` for command `set_unsaved`: invalid type: integer `1`, expected "
         "a boolean"},
        {"set_unsaved", R"({"unsaved":null})",
         "invalid args `unsaved` for command `set_unsaved`: invalid type: null, expected a "
         "boolean"},
        {"set_unsaved", R"({"unsaved":[true]})",
         "invalid args `unsaved` for command `set_unsaved`: invalid type: sequence, expected a "
         "boolean"},
        {"set_unsaved", R"({"unsaved":{"a":1}})",
         "invalid args `unsaved` for command `set_unsaved`: invalid type: map, expected a "
         "boolean"},
    };
    for (const auto& c : cases) {
        // A new host for each case, so the flag starts at its initial true again and a case that
        // wrongly ran the body could not affect the next one.
        HostFixture fixture;
        EXPECT_EQ(fixture.failure(c.command, c.args), c.message) << c.args;
        // The body never ran: the flag keeps its initial value.
        EXPECT_TRUE(fixture.host->state().find<Unsaved>()->load()) << c.args;
    }
}

TEST(CommandBridge, RefusesUnknownCommandsAndMalformedCalls) {
    HostFixture fixture;
    EXPECT_EQ(fixture.failure("load_everything"), "unknown command `load_everything`");
    // The name is looked up before the arguments are parsed, so even text that is not JSON gives
    // the unknown-command message.
    EXPECT_EQ(fixture.failure("load_everything", "{not json"), "unknown command `load_everything`");
    EXPECT_EQ(fixture.failure("set_unsaved", "[true]"),
              "invalid args for command `set_unsaved`: expected a JSON object, found sequence");
    EXPECT_EQ(fixture.failure("set_unsaved", "\"unsaved\""),
              "invalid args for command `set_unsaved`: expected a JSON object, found string "
              "\"unsaved\"");
    // Only the start is compared, because the rest of the message is the JSON parser's own
    // description of the cut-off text.
    EXPECT_TRUE(fixture.failure("set_unsaved", "{\"unsaved\":")
                    .starts_with("invalid args for command `set_unsaved`: "));
    // 5000 nested arrays that are never closed: the parser has to come back with an ordinary
    // argument error instead of using up the stack.
    EXPECT_TRUE(fixture.failure("set_unsaved", std::string(5000, '[')).starts_with("invalid args"));
}

TEST(CommandBridge, RefusesMalformedPageMessages) {
    HostFixture fixture;
    // Sends one raw page message and runs the shell until its answer arrives, for at most five
    // seconds. A missing answer fails the expectation and yields the failure "no answer", so the
    // checks that follow still have an outcome to read.
    auto send = [&](std::string_view message) {
        std::optional<CommandOutcome> answer;
        fixture.host->bridge().invokeMessage(message,
                                             [&](CommandOutcome outcome) { answer = outcome; });
        fixture.shell.runUntil([&] { return answer.has_value(); }, std::chrono::seconds(5));
        EXPECT_TRUE(answer.has_value());
        return answer ? *answer : CommandOutcome(Failure{"no answer"});
    };
    EXPECT_TRUE(send("{").error().text.starts_with("malformed command message: "));
    EXPECT_EQ(send("[]").error().text, "malformed command message: no command name");
    // A command name of the wrong type is reported just like an absent one.
    EXPECT_EQ(send(R"({"command":7})").error().text, "malformed command message: no command name");
    EXPECT_EQ(send(R"({"command":"nope","args":{}})").error().text, "unknown command `nope`");
    // Without `args` a command gets no arguments.
    EXPECT_EQ(send(R"({"command":"take_pending_open"})").value().text, "null");
    EXPECT_EQ(send(R"({"command":"set_unsaved","args":{"unsaved":false}})").value().text, "null");
    // The answer "null" alone would not show that the argument arrived; the flag going from its
    // initial true to false does.
    EXPECT_FALSE(fixture.host->state().find<Unsaved>()->load());
    // A worker command's message, read on the worker, fails with the same texts.
    EXPECT_TRUE(send(R"({"command":"read_draft",)")
                    .error()
                    .text.starts_with("malformed command message: "));
    EXPECT_EQ(send(R"({"command":"save_draft","args":[]})").error().text,
              "invalid args for command `save_draft`: expected a JSON object, found sequence");
    // The project is of the wrong type here too, yet the missing matrix is what gets reported:
    // decoding stops at the first argument that fails.
    EXPECT_EQ(send(R"({"command":"save_draft","args":{"project":5}})").error().text,
              "command save_draft missing required key matrix");
}

TEST(CommandBridge, ReadsAWorkerCommandsMessageOffTheMainThread) {
    HeadlessShell shell({});
    StateRegistry state;
    // Starts as true, so the check at the end passes only if the decoder really ran and found
    // itself on another thread. It is atomic because a worker writes it and the main thread reads
    // it.
    std::atomic<bool> decodedOnMain{true};
    CommandTable table;
    // The command is built directly instead of through defineCommand, because the test needs its
    // own code in the decoding step. That step returns the body as a BoundCommand, which is run
    // afterwards to produce the answer "1".
    table.add(Command{
        "big", CommandThread::worker, [&](const JsonObject&) -> Result<BoundCommand, Failure> {
            decodedOnMain = shell.isMainThread();
            return BoundCommand([](CommandContext&) -> CommandOutcome { return JsonText{"1"}; });
        }});
    // Declared after the shell and the flag that the decoder captures by reference, so the pool is
    // destroyed before them.
    WorkerPool workers;
    Bridge bridge(table, CommandContext{shell, state}, workers);
    std::optional<CommandOutcome> answer;
    bridge.invokeMessage(R"({"command":"big","args":{"project":[1,2,3]}})",
                         [&](CommandOutcome outcome) {
                             // Decoding leaves the main thread but the reply returns to it, which
                             // is why the plain optional `answer` needs no lock.
                             EXPECT_TRUE(shell.isMainThread());
                             answer = outcome;
                         });
    // This thread is the main thread, so the reply is delivered only while the shell is being run
    // here.
    shell.runUntil([&] { return answer.has_value(); }, std::chrono::seconds(5));
    ASSERT_TRUE(answer.has_value() && answer->ok());
    EXPECT_FALSE(decodedOnMain);
}

TEST(CommandBridge, TakesTheLastValueOfARepeatedKeyAndIgnoresUnknownKeys) {
    HostFixture fixture;
    // If the first value won, the flag would stay true; it ends as false, so the second one was
    // taken. The key "other" holds an array, which no argument asks for and which causes no error.
    EXPECT_EQ(fixture.result("set_unsaved", R"({"unsaved":true,"unsaved":false,"other":[1]})"),
              "null");
    EXPECT_FALSE(fixture.host->state().find<Unsaved>()->load());
}

TEST(CommandBridge, SurvivesHugeArguments) {
    HostFixture fixture;
    // 8 << 20 is 8388608 characters in a string where a boolean is expected. The call must fail
    // with the usual message for a wrong type, and only its start is compared.
    std::string huge = R"({"unsaved":")" + std::string(8 << 20, 'x') + R"("})";
    std::string message = fixture.failure("set_unsaved", huge);
    EXPECT_TRUE(message.starts_with("invalid args `unsaved` for command `set_unsaved`: "));
    // The same amount of text under an unknown key has to be parsed and dropped, and the command
    // then succeeds.
    EXPECT_EQ(fixture.result("set_unsaved",
                             R"({"unsaved":false,"padding":")" + std::string(8 << 20, 'y') + "\"}"),
              "null");
}

// Decoders of the other argument types, as later rows will use them.
struct Probe {
    std::string text;
    // Empty both when the key is absent and when its value is null; the body cannot tell the two
    // apart.
    std::optional<std::string> maybe;
    double number = 0;
};

// Builds a table whose bodies return different kinds of result: nothing, a string, a Result that
// fails, and an exception. The "probe" body stores what it received in `seen`, which is captured
// by reference and must therefore outlive the table.
CommandTable probeTable(Probe& seen) {
    CommandTable table;
    table.add(defineCommand("probe", CommandThread::main,
                            args(arg<std::string>("text"), arg<std::optional<std::string>>("maybe"),
                                 arg<double>("number")),
                            [&seen](CommandContext&, const std::string& text,
                                    const std::optional<std::string>& maybe, double number) {
                                seen = Probe{text, maybe, number};
                                return JsonNull{};
                            }));
    table.add(defineCommand("matrix", CommandThread::main, args(arg<Matrix>("matrix")),
                            [](CommandContext&, const Matrix& m) { return m.name; }));
    // This body reports its error as a value and the next one throws. Both must reach the caller
    // as a failed outcome.
    table.add(defineCommand(
        "fails", CommandThread::main, args(),
        [](CommandContext&) -> Result<bool, Failure> { return Failure{"it went wrong"}; }));
    table.add(defineCommand("throws", CommandThread::main, args(),
                            [](CommandContext&) -> bool { throw std::runtime_error("boom"); }));
    return table;
}

TEST(CommandBridge, DecodesEveryArgumentTypeInDeclarationOrder) {
    HeadlessShell shell({});
    StateRegistry state;
    Probe seen;
    CommandTable table = probeTable(seen);
    WorkerPool workers;
    Bridge bridge(table, CommandContext{shell, state}, workers);
    // Passes the reply made by callCommand on to the bridge and returns the finished outcome, so
    // each check below reads like a plain function call.
    auto call = [&](std::string_view command, std::string_view args) {
        return callCommand(shell, command, [&](CommandReply reply) {
            bridge.invokeText(command, args, std::move(reply));
        });
    };

    // `maybe` is left out here and null in the next call, and both give nullopt. The whole number
    // 3 is accepted for a double.
    ASSERT_TRUE(call("probe", R"({"text":"a","number":3})").ok());
    EXPECT_EQ(seen.text, "a");
    EXPECT_EQ(seen.maybe, std::nullopt);
    EXPECT_EQ(seen.number, 3.0);
    ASSERT_TRUE(call("probe", R"({"text":"b","maybe":null,"number":-0.5})").ok());
    EXPECT_EQ(seen.maybe, std::nullopt);
    EXPECT_EQ(seen.number, -0.5);
    ASSERT_TRUE(call("probe", R"({"text":"c","maybe":"m","number":1e3})").ok());
    EXPECT_EQ(seen.maybe, "m");

    // The first failing argument in declaration order is reported.
    EXPECT_EQ(call("probe", R"({"number":"x"})").error().text,
              "command probe missing required key text");
    // Both values have the wrong type, but only `text`, declared first, is named.
    EXPECT_EQ(call("probe", R"({"text":1,"maybe":2})").error().text,
              "invalid args `text` for command `probe`: invalid type: integer `1`, expected a "
              "string");
    // An optional argument forgives absence and null but not another type, and the message names
    // the type inside the optional.
    EXPECT_EQ(call("probe", R"({"text":"t","maybe":false,"number":1})").error().text,
              "invalid args `maybe` for command `probe`: invalid type: boolean `false`, expected a "
              "string");
    EXPECT_EQ(call("probe", R"({"text":"t","number":"1"})").error().text,
              "invalid args `number` for command `probe`: invalid type: string \"1\", expected "
              "f64");

    // A record's reason is the record reader's own message.
    std::string reason = call("matrix", R"({"matrix":{}})").error().text;
    EXPECT_TRUE(reason.starts_with("invalid args `matrix` for command `matrix`: missing field `"))
        << reason;

    EXPECT_EQ(call("fails", "{}").error().text, "it went wrong");
    // An exception's text gets the command's name in front, while the text of a returned Failure
    // passes through unchanged.
    EXPECT_EQ(call("throws", "{}").error().text, "command throws failed: boom");
}

TEST(CommandBridge, NamesTheAllowedVariants) {
    const std::string_view two[] = {"csv", "html"};
    const std::string_view three[] = {"safe", "blue-yellow", "red-green"};
    // The decoded value is the position in the list of names: "html" is the second of two, so 1.
    EXPECT_EQ(decodeVariant(JsonValue(std::string("html")), two).value(), 1U);
    // Two names are joined with "or"; from the three-name list the message becomes "expected one
    // of" with commas.
    EXPECT_EQ(decodeVariant(JsonValue(std::string("pdf")), two).error(),
              "unknown variant `pdf`, expected `csv` or `html`");
    EXPECT_EQ(decodeVariant(JsonValue(std::string("x")), three).error(),
              "unknown variant `x`, expected one of `safe`, `blue-yellow`, `red-green`");
    EXPECT_EQ(decodeVariant(JsonValue(true), two).error(),
              "invalid type: boolean `true`, expected a string");
}

// Worker commands: run off the main thread, answer on it, and a worker that waits for the
// main thread (a panel open for the user) blocks no other command.
TEST(CommandBridge, WorkerCommandsWaitForTheMainThreadWithoutBlockingOtherCommands) {
    HeadlessShell shell({});
    StateRegistry state;
    // The set_unsaved body below uses the result of find without a check, so the flag has to be in
    // the registry before any call.
    ASSERT_TRUE(state.emplace<Unsaved>());
    // Holds the completion that callOnMain handed out. Calling it plays the user's answer and lets
    // the waiting worker continue.
    std::function<void(bool)> userAnswers; // the open "dialog"
    std::thread::id bodyThread;
    CommandTable table;
    table.add(defineCommand("ask_user", CommandThread::worker, args(),
                            [&](CommandContext& context) -> Result<bool, Failure> {
                                bodyThread = std::this_thread::get_id();
                                // Blocks the worker until `done` is called on the main thread. The
                                // result is empty when the shell stops taking such calls, and the
                                // body turns that into the failure "closing".
                                auto answer = context.shell.callOnMain<bool>(
                                    [&](std::function<void(bool)> done) { userAnswers = done; });
                                if (!answer) {
                                    return Failure{"closing"};
                                }
                                return *answer;
                            }));
    table.add(defineCommand("set_unsaved", CommandThread::main, args(arg<bool>("unsaved")),
                            [](CommandContext& c, bool v) {
                                c.state.find<Unsaved>()->exchange(v);
                                return JsonNull{};
                            }));
    WorkerPool workers;
    Bridge bridge(table, CommandContext{shell, state}, workers);

    std::optional<CommandOutcome> asked;
    std::thread::id replyThread;
    bridge.invokeText("ask_user", "{}", [&](CommandOutcome outcome) {
        replyThread = std::this_thread::get_id();
        asked = std::move(outcome);
    });
    // Without this wait the next command could run before the worker has opened its dialog, and
    // the test would show nothing about blocking.
    ASSERT_TRUE(shell.runUntil([&] { return bool(userAnswers); }, std::chrono::seconds(5)));
    // The dialog is open; main-thread commands still answer.
    EXPECT_EQ(callCommand(shell, "set_unsaved",
                          [&](CommandReply reply) {
                              bridge.invokeText("set_unsaved", R"({"unsaved":false})",
                                                std::move(reply));
                          })
                  .value()
                  .text,
              "null");
    EXPECT_FALSE(state.find<Unsaved>()->load());
    // The first command is still open, so set_unsaved was answered while the worker waited and not
    // after it.
    EXPECT_FALSE(asked.has_value());

    userAnswers(true);
    ASSERT_TRUE(shell.runUntil([&] { return asked.has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(asked->value().text, "true");
    // The body ran on a worker, yet its reply came back on the thread that runs the shell.
    EXPECT_NE(bodyThread, std::this_thread::get_id());
    EXPECT_EQ(replyThread, std::this_thread::get_id());

    // Closing the shell releases a worker that is still waiting.
    std::optional<CommandOutcome> second;
    // Cleared so that the wait below sees the second dialog's completion and not the one left from
    // the first.
    userAnswers = nullptr;
    bridge.invokeText("ask_user", "{}", [&](CommandOutcome o) { second = std::move(o); });
    ASSERT_TRUE(shell.runUntil([&] { return bool(userAnswers); }, std::chrono::seconds(5)));
    // Nobody answers this dialog. The worker is released by the closing alone, and its reply must
    // still be delivered to the main thread afterwards.
    shell.closeMainCalls();
    ASSERT_TRUE(shell.runUntil([&] { return second.has_value(); }, std::chrono::seconds(5)));
    EXPECT_EQ(second->error().text, "closing");
}

TEST(CommandBridge, TheTableHoldsEachCommandOnce) {
    CommandTable table;
    table.add(defineCommand("once", CommandThread::main, args(),
                            [](CommandContext&) { return JsonNull{}; }));
    // A second definition ends the process. EXPECT_DEATH runs the statement in a child process, so
    // the test program itself goes on.
    EXPECT_DEATH(table.add(defineCommand("once", CommandThread::main, args(),
                                         [](CommandContext&) { return JsonNull{}; })),
                 "ACH: the command once is defined twice");
}

} // namespace
} // namespace veradin
