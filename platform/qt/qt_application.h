// The Qt application object that drawing needs (fonts, images, files).
#pragma once

// Creates a QGuiApplication when the process has no Qt application yet; when no display
// is configured (no QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY) it runs on the
// offscreen platform. Safe to call repeatedly; the object lives until the process ends.
void EnsureQtApplication();
