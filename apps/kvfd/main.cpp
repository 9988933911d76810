// kvfd: front ends of the KvFileDisplay control.
#include <cstring>
#include <string>
#include <vector>

#include "classinfo/classinfo.h"
#include "common/options.h"
#include "run/script_runner.h"
#include "view/view.h"
#if __has_include("gallery/gallery.h")
#include "gallery/gallery.h"
#define KVFD_HAVE_GALLERY 1
#endif
#if __has_include("render/render.h")
#include "render/render.h"
#define KVFD_HAVE_RENDER 1
#endif

int main(int argc, char** argv) {
    if (argc < 2) return UsageError("missing subcommand");
    const std::string command = argv[1];
    if (command == "classinfo") return RunClassInfo(argc - 2, argv + 2);
    if (command == "run") return RunScriptCommand(argc - 2, argv + 2);
#ifdef KVFD_HAVE_RENDER
    if (command == "render") return RunRender(std::vector<std::string>(argv + 2, argv + argc));
#endif
    if (command == "view") return RunView(std::vector<std::string>(argv + 2, argv + argc));
#ifdef KVFD_HAVE_GALLERY
    if (command == "gallery") return RunGallery(argc - 2, argv + 2);
#endif
    return UsageError("unknown subcommand '" + command + "'");
}
