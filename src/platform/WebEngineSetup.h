// What the web engine needs of the program, none of it from the engine's own libraries.
#pragma once

namespace platform {

// Call once, before the QApplication is made. Turns the engine's sandbox off only when the
// process runs as root, where the engine refuses to start with it; on the offscreen platform
// renders without a GPU.
void PrepareWebEngine();

// Call on the window thread before the engine's libraries are loaded: the OpenGL context that
// the engine's views share with it, and the attribute that makes them share. Qt would make the
// context at the QApplication's start when the attribute is set then, which loads and starts
// the OpenGL driver for every start-up; made here, only a program that shows a page pays for it.
void PrepareWebEngineLoad();

}  // namespace platform
