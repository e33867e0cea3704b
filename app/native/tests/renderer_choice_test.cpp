#include "startup/renderer_choice.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace veradin {
namespace {

using Env = std::map<std::string, std::string>;
using Nodes = std::vector<RenderNode>;

// The table fixes an order of precedence: a WEBKIT_ setting of the user beats Mesa's variables, a
// software choice in Mesa's variables beats the nodes, and the nodes decide the rest. Naming a
// hardware driver does not stand in for a node: GALLIUM_DRIVER=radeonsi without nodes still gives
// shared memory.
TEST(RendererChoice, SoftwareOnlyGlTakesSharedMemoryAndAGpuOrTheUsersOwnSettingWins) {
    // Both nodes carry the same name, so only the driver can tell the GPU from the virtual one.
    const RenderNode intel{"renderD128", "i915"};
    const RenderNode vgem{"renderD128", "vgem"};
    const struct {
        const char* what;
        Nodes nodes;
        Env env;
        RendererPath path;
        const char* line;
    } cases[] = {
        {"no render node",
         {},
         {},
         RendererPath::sharedMemory,
         "renderer: shared memory, as there is no GPU render node in /dev/dri"},
        {"a GPU",
         {intel},
         {},
         RendererPath::webkitDefault,
         "renderer: WebKit's default (DMA-BUF), as /dev/dri/renderD128 is a GPU (i915)"},
        {"a node whose driver cannot be read counts as a GPU",
         {{"renderD129", ""}},
         {},
         RendererPath::webkitDefault,
         "renderer: WebKit's default (DMA-BUF), as /dev/dri/renderD129 is a GPU (driver unknown)"},
        {"only a virtual node without GL",
         {vgem},
         {},
         RendererPath::sharedMemory,
         "renderer: shared memory, as there is no GPU render node in /dev/dri (renderD128: vgem)"},
        {"a GPU after a virtual node",
         {vgem, {"renderD129", "amdgpu"}},
         {},
         RendererPath::webkitDefault,
         "renderer: WebKit's default (DMA-BUF), as /dev/dri/renderD129 is a GPU (amdgpu)"},
        {"Mesa told to draw in software",
         {intel},
         {{"LIBGL_ALWAYS_SOFTWARE", "true"}},
         RendererPath::sharedMemory,
         "renderer: shared memory, as GL is software (LIBGL_ALWAYS_SOFTWARE=true)"},
        {"Mesa's switch off",
         {intel},
         {{"LIBGL_ALWAYS_SOFTWARE", "0"}},
         RendererPath::webkitDefault,
         "renderer: WebKit's default (DMA-BUF), as /dev/dri/renderD128 is a GPU (i915)"},
        {"llvmpipe chosen",
         {intel},
         {{"GALLIUM_DRIVER", "llvmpipe"}},
         RendererPath::sharedMemory,
         "renderer: shared memory, as the GL driver is software (GALLIUM_DRIVER=llvmpipe)"},
        {"softpipe through the loader",
         {intel},
         {{"MESA_LOADER_DRIVER_OVERRIDE", "Softpipe"}},
         RendererPath::sharedMemory,
         "renderer: shared memory, as the GL driver is software "
         "(MESA_LOADER_DRIVER_OVERRIDE=Softpipe)"},
        {"a hardware driver chosen",
         {},
         {{"GALLIUM_DRIVER", "radeonsi"}},
         RendererPath::sharedMemory,
         "renderer: shared memory, as there is no GPU render node in /dev/dri"},
        {"the user's own setting, even 0, on a machine without GPU",
         {},
         {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}},
         RendererPath::userSetting,
         "renderer: as the user set it (WEBKIT_DISABLE_DMABUF_RENDERER=0)"},
        {"the user's settings win over Mesa's switch",
         {intel},
         {{"WEBKIT_DISABLE_COMPOSITING_MODE", "1"},
          {"WEBKIT_FORCE_DMABUF_RENDERER", ""},
          {"LIBGL_ALWAYS_SOFTWARE", "1"}},
         RendererPath::userSetting,
         "renderer: as the user set it (WEBKIT_FORCE_DMABUF_RENDERER=, "
         "WEBKIT_DISABLE_COMPOSITING_MODE=1)"},
    };
    // One failed case does not stop the loop, so each check prints c.what to tell which case it
    // was.
    for (const auto& c : cases) {
        const RendererChoice choice = chooseRenderer(RendererInputs{c.nodes, c.env});
        EXPECT_EQ(choice.path, c.path) << c.what;
        EXPECT_EQ(choice.describe(), c.line) << c.what;
        using Variable = std::optional<std::pair<std::string, std::string>>;
        // The variable is set for shared memory alone; on the other two paths it must stay empty,
        // so that a user's own value is not overwritten.
        EXPECT_EQ(choice.variable, c.path == RendererPath::sharedMemory
                                       ? Variable(std::pair{"WEBKIT_DISABLE_DMABUF_RENDERER", "1"})
                                       : std::nullopt)
            << c.what;
    }
}

TEST(RendererChoice, ReadsRenderNodesAndTheirDriversInNameOrder) {
    const auto root = std::filesystem::path(testing::TempDir()) / "renderer-choice";
    // An earlier run that stopped at the ASSERT below leaves its tree behind, and create_symlink
    // would throw on the link that is already there.
    std::filesystem::remove_all(root);
    const auto dri = root / "dri";
    const auto drm = root / "drm";
    std::filesystem::create_directories(dri);
    // The files are made out of name order and include card0, so the result shows both the sorting
    // and the skipping of names that are not render nodes.
    for (const char* file : {"card0", "renderD129", "renderD128"}) {
        std::ofstream(dri / file).put('\n');
    }
    std::filesystem::create_directories(drm / "renderD128" / "device");
    std::filesystem::create_directories(root / "drivers" / "i915");
    // The driver's name is the last part of the link's target, here i915. renderD129 gets no entry
    // under drm, which makes its driver unreadable.
    std::filesystem::create_symlink(root / "drivers" / "i915",
                                    drm / "renderD128" / "device" / "driver");

    const RendererInputs inputs = readRendererInputs(dri, drm);
    // This has to be an ASSERT, as the lines below index two elements.
    ASSERT_EQ(inputs.renderNodes.size(), 2u);
    EXPECT_EQ(inputs.renderNodes[0].name, "renderD128");
    EXPECT_EQ(inputs.renderNodes[0].kernelDriver, "i915");
    EXPECT_EQ(inputs.renderNodes[1].name, "renderD129");
    EXPECT_EQ(inputs.renderNodes[1].kernelDriver, "");

    // A missing folder gives an empty list instead of an error, which the decision then treats as
    // a machine without a GPU.
    EXPECT_TRUE(readRendererInputs(root / "missing", drm).renderNodes.empty());
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace veradin
