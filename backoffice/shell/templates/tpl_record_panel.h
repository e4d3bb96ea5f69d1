#pragma once

class QLabel;
class QScrollArea;
class TNKeyDBEdit;
class TNPanel;
class TTPLFocusStrip;

// The status strip and the record's scroll box with its unit row, as the single-record and the
// detail templates hold them (ManAddRecordPanels fills them).
struct TTPLRecordPanel
{
    TTPLFocusStrip *FStatusPanel;
    QLabel *FStatusLabel;
    QLabel *FStatusValueLabel;
    QScrollArea *FManScrollBox;
    TNPanel *FManUnitPanel;
    QLabel *FManUnitLabel;
    TNKeyDBEdit *FManEditUnit;
};
