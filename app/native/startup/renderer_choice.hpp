#pragma once

// How WebKit gets its frames to the window, chosen once at start-up before WebKit starts.
//
// WebKit's default (the DMA-BUF renderer) composites through GL. Where GL is software only
// (no GPU render node, or Mesa told to use llvmpipe/softpipe) every frame of a large table
// then costs some 180 ms and captures of the display show an empty window, while the
// shared-memory path paints the same frame in a fraction of that. A GPU keeps the default,
// and a renderer setting of the user's own is left alone.
//
// The decision is a pure function of what was found (render nodes, environment); reading
// those and applying the choice are separate, so the table of cases is testable.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace veradin {

// A render node in /dev/dri and the kernel driver behind it (empty when it cannot be read).
struct RenderNode {
    std::string name; // e.g. "renderD128"
    std::string kernelDriver;
};

struct RendererInputs {
    std::vector<RenderNode> renderNodes;
    // The environment variables that bear on the choice, those that are set, by name.
    std::map<std::string, std::string> environment;
};

enum class RendererPath { webkitDefault, sharedMemory, userSetting };

struct RendererChoice {
    RendererPath path = RendererPath::webkitDefault;
    // Why, as the diagnostic line says it.
    std::string reason;
    // The variable to set for this process before WebKit starts, if any.
    std::optional<std::pair<std::string, std::string>> variable;

    // The diagnostic line, without its "ACH: " prefix.
    std::string describe() const;
};

// The variables read by readRendererInputs: the user's own renderer settings and Mesa's
// software switches.
const std::vector<std::string>& rendererVariableNames();

RendererChoice chooseRenderer(const RendererInputs& inputs);

// Lists the render nodes in `devDri` and their drivers from `sysDrm`, and reads the
// variables of rendererVariableNames() from the environment.
RendererInputs readRendererInputs(const std::filesystem::path& devDri = "/dev/dri",
                                  const std::filesystem::path& sysDrm = "/sys/class/drm");

// Sets the choice's variable in this process's environment. Call while the process has a
// single thread, before anything starts WebKit.
void applyRendererChoice(const RendererChoice& choice);

} // namespace veradin
