#pragma once

#include <QSize>

// Gives the offscreen platform one screen of `size` in place of its default one, through the
// platform's configuration file. A platform chosen with options of its own (a configuration
// file of a test's own, say) or another platform is left alone. Runs before the application
// object is made.
void UseOffscreenScreen(const QSize &size);
