/*
 * Ties a QComboBox to the field protocol of TNFieldControl: focus, polish and change events are
 * handed on to it, and the overrides supply the background colour and the before-exit event. Key
 * handling and painting add small changes to the standard behaviour.
 */
#include "ui/edits/ncombobox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

TNComboBox::TNComboBox(QWidget *parent) : QComboBox(parent), TNFieldControl(this, false)
{
    ApplyColor();
}

void TNComboBox::DoBeforeExit(bool &)
{
    if (OnBeforeExit)
        OnBeforeExit(this);
}

void TNComboBox::PaintBackground(TColor color)
{
    QPalette palette = this->palette();
    // Depending on the style and on whether it is editable, a combo box paints its field from Base
    // or Button, so both are set.
    palette.setColor(QPalette::Base, TColorToQColor(color));
    palette.setColor(QPalette::Button, TColorToQColor(color));
    setPalette(palette);
}

bool TNComboBox::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        FieldEvent(event);
    return QComboBox::event(event);
}

void TNComboBox::focusInEvent(QFocusEvent *event)
{
    // A suppressed focus-in reaches neither the combo box nor the protocol.
    if (FocusInSuppressed())
        return;
    QComboBox::focusInEvent(event);
    FieldFocusIn(event);
}

void TNComboBox::focusOutEvent(QFocusEvent *event)
{
    if (!FieldFocusOut(event))
        QComboBox::focusOutEvent(event);
}

void TNComboBox::changeEvent(QEvent *event)
{
    QComboBox::changeEvent(event);
    FieldEvent(event);
}

void TNComboBox::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Left || key == Qt::Key_Right) &&
        event->modifiers().testFlag(Qt::ControlModifier)) {
        showPopup();
        event->accept();
        return;
    }
    // A closed QComboBox would step to another item on these keys and so change the value.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && !view()->isVisible()) {
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void TNComboBox::SetCtl3D(bool ctl3D)
{
    m_ctl3D = ctl3D;
    update();
}

void TNComboBox::paintEvent(QPaintEvent *event)
{
    QComboBox::paintEvent(event);
    if (m_ctl3D)
        return;
    QPainter painter(this);
    // drawRect() with a one-pixel pen covers one pixel more than the given size, so a 100 x 22 box
    // is drawn as 99 x 21.
    const QRect outer = rect().adjusted(0, 0, -1, -1);
    painter.setPen(TColorToQColor(clBtnFace));
    painter.drawRect(outer);
    painter.drawRect(outer.adjusted(1, 1, -1, -1));
    painter.setPen(TColorToQColor(0xA0A0A0));
    painter.drawRect(outer.adjusted(1, 1, -1, -1));
}
