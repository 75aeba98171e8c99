// What the web engine needs before the QApplication exists.
#pragma once

namespace platform {

// Call once, before the QApplication is made. Shares OpenGL contexts (the engine needs it);
// turns the engine's sandbox off only when the process runs as root, where the engine refuses
// to start with it; on the offscreen platform renders without a GPU.
void PrepareWebEngine();

}  // namespace platform
