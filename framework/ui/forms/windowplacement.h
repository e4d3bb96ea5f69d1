#pragma once

class QWidget;

namespace Zemora {

// Keeps a top-level window inside the available area of its screen: a window larger than the
// area is made to fit it (its minimum size lowered when that is larger), then the window is
// moved in. Popups, tool tips, maximised and full-screen windows and child widgets are left
// alone. The program's application runs it for every window it shows or resizes.
void KeepWindowOnScreen(QWidget &window);

} // namespace Zemora
