#pragma once

// Registered by the menu builder once the menu bar exists; its presence says the menu can
// be updated.

namespace veradin {

struct MenuHandles {};

} // namespace veradin
