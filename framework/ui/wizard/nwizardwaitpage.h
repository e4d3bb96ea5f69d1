#pragma once

#include "ui/wizard/nwizardpage.h"

class QFrame;
class QLabel;
class TNImageManager;

// The page shown while an asynchronous run goes on: an animated picture and the wizard's wait
// message, re-read at every frame (the work may change it from its thread).
class TWizardWaitPage : public TWizardPage
{
public:
    explicit TWizardWaitPage(QWidget *owner = nullptr);

    QFrame *pnlInfo;
    QLabel *imgInfo;
    QWidget *bvlInfo;
    QLabel *lblInfo;
    TNImageManager *img;

    // One frame: the picture, and the message when it changed.
    void Animate(int frame);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void LayoutPanel();
};
