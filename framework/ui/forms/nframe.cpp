/*
 * Builds a white, captionless panel and passes three child notifications to their handlers, each
 * skipped when none is assigned.
 */
#include "ui/forms/nframe.h"

TNFrame::TNFrame(QWidget *parent) : TNPanel(parent)
{
    SetColor(clWhite);
    SetCaption(QString());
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
