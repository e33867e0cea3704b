#include "bridge/command_table.hpp"

#include <cstdio>
#include <cstdlib>

namespace veradin {

const JsonValue* findArgument(const JsonObject& args, std::string_view key) {
    const JsonValue* found = nullptr;
    for (const auto& [name, value] : args) {
        if (name == key) {
            found = &value;
        }
    }
    return found;
}

void CommandTable::add(Command command) {
    std::string name = command.name;
    if (!commands_.emplace(name, std::move(command)).second) {
        std::fprintf(stderr, "ACH: the command %s is defined twice\n", name.c_str());
        std::abort();
    }
}

void CommandTable::replace(Command command) {
    auto it = commands_.find(command.name);
    if (it == commands_.end()) {
        std::fprintf(stderr, "ACH: the command %s to replace is not defined\n",
                     command.name.c_str());
        std::abort();
    }
    it->second = std::move(command);
}

const Command* CommandTable::find(std::string_view name) const {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

std::vector<std::string> CommandTable::names() const {
    std::vector<std::string> list;
    for (const auto& [name, command] : commands_) {
        list.push_back(name);
    }
    return list;
}

} // namespace veradin
