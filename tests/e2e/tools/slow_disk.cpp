// The application on a disk that answers slowly: each document read and write, and each read
// and write of the settings file (the recent list), waits 2 s before it starts, on the thread
// its command runs on. Built for the end-to-end tests only and never installed; the
// application itself has no such delay.
//
//     e2e_slow_disk [the application's arguments]

#include "startup/application.hpp"

#include <chrono>
#include <thread>

namespace {

using namespace veradin;

constexpr auto kDelay = std::chrono::seconds(2);

void slowDown(CommandTable& table, const char* name) {
    Command row = *table.find(name);
    row.bind = [inner = row.bind](const JsonObject& args) -> Result<BoundCommand, Failure> {
        auto bound = inner(args);
        if (!bound) {
            return bound;
        }
        return BoundCommand([body = std::move(bound).value()](CommandContext& context) {
            std::this_thread::sleep_for(kDelay);
            return body(context);
        });
    };
    table.replace(std::move(row));
}

} // namespace

int main(int argc, char** argv) {
    return runApplication(argc, argv, [](CommandTable& table) {
        for (const char* name :
             {"load_project", "save_project", "recent_files", "remember_recent", "forget_recent"}) {
            slowDown(table, name);
        }
    });
}
