#pragma once

class QLabel;
class QString;
class QWidget;
class TNBitmapPanel;
class TNCustomPanel;
class TNImage;
class TNPanel;
class TNTileImageButton;

// Dressing of the main window's header, the templates' top bar and the home navigator's toolbar
// with the framework's pictures and scheme colours. Each routine receives the controls it
// arranges; a missing (null) control is skipped.
namespace NLayout {

struct MainFormHeader
{
    QWidget *pnlHeader = nullptr;     // whole header, 80 px high
    TNBitmapPanel *pnlLeft = nullptr; // left part, 200 px, with the logo
    TNImage *imgLogo = nullptr;
    QWidget *pnlCenter = nullptr;     // centre part
    TNBitmapPanel *pnlTop = nullptr;  // 30-px strip at the top of the centre
    TNBitmapPanel *pnlInfo = nullptr; // right of the strip
    TNImage *imgUser = nullptr;
    TNImage *imgDate = nullptr;
    TNImage *imgSpace = nullptr;         // separator
    TNBitmapPanel *pnlButtons = nullptr; // 231-px button part
    TNTileImageButton *btnStop = nullptr;
    TNTileImageButton *btnHome = nullptr;
    TNTileImageButton *btnPrev = nullptr;
    TNTileImageButton *btnNext = nullptr;
    TNBitmapPanel *pnlCaption = nullptr; // caption part
    QLabel *lblCaption = nullptr;
    QWidget *pnlLeftEdge = nullptr; // edge panels of the window
    QWidget *pnlRightEdge = nullptr;
    QWidget *pnlBottomEdge = nullptr;
    QLabel *lblWarning = nullptr; // design-time note
};
// systemName: the kernel's product system name, whose second logo the header shows.
void LayoutMainFormHeader(const QString &systemName, const MainFormHeader &header);

// Hides the two top images and the panel and colours the top bar with ColorUp of the current
// default scheme.
void ApplyMainFormHeaderColor(QWidget *imgTopL, QWidget *imgTopR, QWidget *pnlTop, QWidget *topBar);

struct MainFormToolbar
{
    QWidget *pnlToolbar = nullptr;
    TNTileImageButton *btnDivider = nullptr;
    TNTileImageButton *btnRefresh = nullptr;
    TNTileImageButton *btnF2 = nullptr;
    TNTileImageButton *btnF5 = nullptr;
    TNTileImageButton *btnF6 = nullptr;
    TNTileImageButton *btnF7 = nullptr;
    TNTileImageButton *btnF9 = nullptr;
    TNTileImageButton *btnF10 = nullptr;
    TNTileImageButton *btnF11 = nullptr;
    TNTileImageButton *btnF12 = nullptr;
    TNImage *imgUnit = nullptr;
    TNImage *imgVersion = nullptr;
    TNImage *imgDatabase = nullptr;
    TNImage *imgDivider1 = nullptr;
    TNImage *imgDivider2 = nullptr;
    TNImage *imgDivider3 = nullptr;
};
void LayoutMainFormToolbar(const MainFormToolbar &toolbar);

} // namespace NLayout
