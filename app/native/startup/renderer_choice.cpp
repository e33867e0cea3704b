#include "startup/renderer_choice.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace veradin {

namespace {

// Settings of WebKit's renderer a user may give; any of them, whatever its value, is theirs
// to decide (WebKit reads even an empty value as a choice).
constexpr std::array<std::string_view, 5> kUserVariables = {
    "WEBKIT_DISABLE_DMABUF_RENDERER",   "WEBKIT_FORCE_DMABUF_RENDERER",
    "WEBKIT_DMABUF_RENDERER_FORCE_SHM", "WEBKIT_DISABLE_COMPOSITING_MODE",
    "WEBKIT_FORCE_COMPOSITING_MODE",
};

// Mesa's own switches to a software driver.
constexpr std::string_view kAlwaysSoftware = "LIBGL_ALWAYS_SOFTWARE";
constexpr std::array<std::string_view, 2> kDriverVariables = {"GALLIUM_DRIVER",
                                                              "MESA_LOADER_DRIVER_OVERRIDE"};
constexpr std::array<std::string_view, 4> kSoftwareGlDrivers = {"llvmpipe", "softpipe", "swrast",
                                                                "kms_swrast"};

// Kernel drivers that give a render node but no GL acceleration behind it.
constexpr std::array<std::string_view, 2> kSoftwareKernelDrivers = {"vgem", "vkms"};

constexpr std::string_view kSharedMemoryVariable = "WEBKIT_DISABLE_DMABUF_RENDERER";

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Mesa reads a boolean variable as true for these values only.
bool mesaTrue(std::string_view value) {
    const std::string v = lowered(value);
    return v == "1" || v == "true" || v == "y" || v == "yes";
}

RendererChoice sharedMemory(std::string reason) {
    return RendererChoice{RendererPath::sharedMemory, std::move(reason),
                          std::pair{std::string(kSharedMemoryVariable), std::string("1")}};
}

} // namespace

const std::vector<std::string>& rendererVariableNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list(kUserVariables.begin(), kUserVariables.end());
        list.emplace_back(kAlwaysSoftware);
        list.insert(list.end(), kDriverVariables.begin(), kDriverVariables.end());
        return list;
    }();
    return names;
}

std::string RendererChoice::describe() const {
    switch (path) {
    case RendererPath::sharedMemory:
        return fmt::format("renderer: shared memory, as {}", reason);
    case RendererPath::userSetting:
        return fmt::format("renderer: as the user set it ({})", reason);
    case RendererPath::webkitDefault:
        break;
    }
    return fmt::format("renderer: WebKit's default (DMA-BUF), as {}", reason);
}

RendererChoice chooseRenderer(const RendererInputs& inputs) {
    const auto& env = inputs.environment;
    std::vector<std::string> own;
    for (std::string_view name : kUserVariables) {
        if (auto it = env.find(std::string(name)); it != env.end()) {
            own.push_back(fmt::format("{}={}", name, it->second));
        }
    }
    if (!own.empty()) {
        return RendererChoice{RendererPath::userSetting, fmt::format("{}", fmt::join(own, ", ")),
                              std::nullopt};
    }

    if (auto it = env.find(std::string(kAlwaysSoftware)); it != env.end() && mesaTrue(it->second)) {
        return sharedMemory(fmt::format("GL is software ({}={})", kAlwaysSoftware, it->second));
    }
    for (std::string_view name : kDriverVariables) {
        auto it = env.find(std::string(name));
        if (it != env.end() && contains(kSoftwareGlDrivers, lowered(it->second))) {
            return sharedMemory(fmt::format("the GL driver is software ({}={})", name, it->second));
        }
    }

    std::vector<std::string> softwareNodes;
    for (const auto& node : inputs.renderNodes) {
        if (!contains(kSoftwareKernelDrivers, node.kernelDriver)) {
            const std::string driver =
                node.kernelDriver.empty() ? "driver unknown" : node.kernelDriver;
            return RendererChoice{RendererPath::webkitDefault,
                                  fmt::format("/dev/dri/{} is a GPU ({})", node.name, driver),
                                  std::nullopt};
        }
        softwareNodes.push_back(fmt::format("{}: {}", node.name, node.kernelDriver));
    }
    if (softwareNodes.empty()) {
        return sharedMemory("there is no GPU render node in /dev/dri");
    }
    return sharedMemory(fmt::format("there is no GPU render node in /dev/dri ({})",
                                    fmt::join(softwareNodes, ", ")));
}

RendererInputs readRendererInputs(const std::filesystem::path& devDri,
                                  const std::filesystem::path& sysDrm) {
    RendererInputs inputs;
    std::error_code error;
    for (std::filesystem::directory_iterator it(devDri, error), end; !error && it != end;
         it.increment(error)) {
        std::string name = it->path().filename().string();
        if (!name.starts_with("renderD")) {
            continue;
        }
        std::error_code linkError;
        auto driver = std::filesystem::read_symlink(sysDrm / name / "device" / "driver", linkError);
        inputs.renderNodes.push_back(
            RenderNode{std::move(name), linkError ? std::string() : driver.filename().string()});
    }
    // Directory order is arbitrary; the first GPU named should not change between starts.
    std::sort(inputs.renderNodes.begin(), inputs.renderNodes.end(),
              [](const RenderNode& a, const RenderNode& b) { return a.name < b.name; });
    for (const auto& name : rendererVariableNames()) {
        if (const char* value = std::getenv(name.c_str())) {
            inputs.environment.emplace(name, value);
        }
    }
    return inputs;
}

void applyRendererChoice(const RendererChoice& choice) {
    if (choice.variable) {
        ::setenv(choice.variable->first.c_str(), choice.variable->second.c_str(), 1);
    }
}

} // namespace veradin
