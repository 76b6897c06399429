#pragma once

// The compiled-in images (":/images/...") and the shader (":/shaders/...")
// live in a static library, so nothing registers them by itself: the program
// calls this before it builds any window, and tests that load images do the
// same. Calling it more than once is harmless.
void initLumoraResources();

// Unregisters the bundle; the program calls it once after its event loop.
void cleanupLumoraResources();
