// Window placeholder until the SDL view lands: no window can be opened.
#include "platform/window.h"

namespace treesheet {

std::unique_ptr<FrameView> OpenWindow(int, int, int, std::string& error) {
    error = "this build has no window support";
    return nullptr;
}

}  // namespace treesheet
