#pragma once

#include "ui/edits/nfieldexit.h"

#include <QComboBox>

// The framework's combo box with the reduced exit protocol: colours, OnBeforeExit (no validate
// flag) and the standard exit. Ctrl+Left/Right opens the list; Up and Down are swallowed while
// it is closed.
class TNComboBox : public QComboBox, public TNFieldControl
{
    Q_OBJECT

public:
    explicit TNComboBox(QWidget *parent = nullptr);

    // Hides the protocol's two-argument event: the combo box's before-exit has no flag.
    NotifyEvent OnBeforeExit;

    // Without the 3-D look the box is framed flat: two button-face frames inside its edge and a
    // $A0A0A0 line on the inner one.
    bool Ctl3D() const { return m_ctl3D; }
    void SetCtl3D(bool ctl3D);

protected:
    void DoBeforeExit(bool &validate) override;
    void PaintBackground(TColor color) override;
    bool event(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_ctl3D = true;
};
