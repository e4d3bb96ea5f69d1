/*
 * Plays a short picture sequence beside the wizard's wait message while the page is visible.
 * Showing the page draws one frame at once and starts the timer; each tick calls Animate, and
 * hiding stops it. The message is polled there and not pushed, and LayoutPanel runs again only
 * when the text or the page size changes.
 */
#include "ui/wizard/nwizardwaitpage.h"

#include "ui/graphics/nimagemanager.h"

#include <QFrame>
#include <QLabel>
#include <QPixmap>

TWizardWaitPage::TWizardWaitPage(QWidget *owner)
    : TWizardPage(owner), pnlInfo(new QFrame(this)), imgInfo(new QLabel(pnlInfo)),
      bvlInfo(new QWidget(pnlInfo)), lblInfo(new QLabel(pnlInfo)), img(new TNImageManager(this))
{
    setObjectName(QStringLiteral("TWizardWaitPage"));
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    imgInfo->setObjectName(QStringLiteral("imgInfo"));
    bvlInfo->setObjectName(QStringLiteral("bvlInfo"));
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    imgInfo->setFixedSize(48, 48);
    bvlInfo->setFixedWidth(17);
    img->SetInterval(250);
    for (const char *frame : {"FX_ANIM_0200", "FX_ANIM_0201", "FX_ANIM_0202", "FX_ANIM_0203"})
        img->AddPNGFromResourceName(QLatin1String(frame));
    if (QPixmap *first = img->Get(0))
        imgInfo->setPixmap(*first);
    img->OnAnimate = [this](TNImageManager *, int frame) { Animate(frame); };
}

void TWizardWaitPage::Animate(int frame)
{
    if (QPixmap *picture = img->Get(frame))
        imgInfo->setPixmap(*picture);
    const QString message = WaitMessage();
    if (message != lblInfo->text()) {
        lblInfo->setText(message);
        LayoutPanel();
    }
}

void TWizardWaitPage::LayoutPanel()
{
    // The panel is centred by hand. With text 200 wide and 16 high it measures 200 + 48 + 17 + 10
    // = 275 by 48; on an 800x500 page it sits at 263, 226, with the label at x 65 and y 16 inside
    // it.
    const int textWidth = lblInfo->fontMetrics().horizontalAdvance(lblInfo->text());
    const int textHeight = lblInfo->fontMetrics().height();
    const int panelWidth = textWidth + imgInfo->width() + bvlInfo->width() + 10;
    const int panelHeight = qMax(imgInfo->height(), textHeight);
    pnlInfo->setGeometry(width() / 2 - panelWidth / 2, height() / 2 - panelHeight / 2, panelWidth,
                         panelHeight);
    imgInfo->move(0, 0);
    bvlInfo->setGeometry(imgInfo->width(), 0, bvlInfo->width(), panelHeight);
    lblInfo->setGeometry(imgInfo->width() + bvlInfo->width(), (panelHeight - textHeight) / 2,
                         textWidth + 10, textHeight);
}

void TWizardWaitPage::showEvent(QShowEvent *event)
{
    TWizardPage::showEvent(event);
    // Drawn before the timer starts, so picture and message are current from the first moment. A
    // negative index means no frame yet and becomes 0.
    Animate(img->Index() < 0 ? 0 : img->Index());
    img->Start();
}

void TWizardWaitPage::hideEvent(QHideEvent *event)
{
    img->Stop();
    TWizardPage::hideEvent(event);
}

void TWizardWaitPage::resizeEvent(QResizeEvent *event)
{
    TWizardPage::resizeEvent(event);
    LayoutPanel();
}
