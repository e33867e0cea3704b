#include "menu/menu_event.hpp"

#include "document/json_writer.hpp"

namespace veradin {

void emitMenuEvent(Shell& shell, std::string_view id) {
    JsonWriter payload;
    payload.beginObject();
    payload.key("id");
    payload.string(id);
    payload.endObject();
    shell.emitEvent("menu", payload.text());
}

} // namespace veradin
