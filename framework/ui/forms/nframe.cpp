#include "nframe.h"

TNFrame::TNFrame(QWidget *parent) : QFrame(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void TNFrame::DoChildCreate()
{
    if (OnChildCreate)
        OnChildCreate(this);
}

void TNFrame::DoChildShow()
{
    if (OnChildShow)
        OnChildShow(this);
}

void TNFrame::DoChildClose()
{
    if (OnChildClose)
        OnChildClose(this);
}
