#pragma once

namespace veradin {

// The window appearance; none follows the desktop.
enum class Theme { none, light, dark };

} // namespace veradin
