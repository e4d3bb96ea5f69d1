#pragma once

class QApplication;

namespace ZemoraUi {
// Application-wide settings of every program on the framework: Brazilian locale, UI font.
void applyApplicationDefaults(QApplication &app);
} // namespace ZemoraUi
