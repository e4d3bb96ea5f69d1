/*
 * Shows the enabled entries of a menu in a modal list and triggers the chosen one. ShowViewsDialog
 * first asks EnabledViews whether there is anything to offer, and only then creates the form,
 * hands it the menu and runs it. Each show event rebuilds the list from the menu, storing in every
 * row a pointer to its action, which RunSelected later fetches through ActionAt. Keys typed in the
 * list pass through eventFilter, and TViewDelegate paints the rows according to the current index.
 * The menu and its actions must stay alive while the form is open, because the rows hold plain
 * pointers.
 */
#include "ui/apps/app_eviw.h"

#include "core/common/ni18n.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int ActionRole = Qt::UserRole;
constexpr int GlyphSize = 16;
const QColor Silver(0xC0, 0xC0, 0xC0);

// Turns a menu caption into plain text: single ampersands mark shortcuts and go, doubled ones
// stand for a real ampersand. "&Save && Exit" becomes "Save & Exit".
QString withoutAccelerators(QString caption)
{
    // Doubled ampersands are parked as U+FFFF, a noncharacter not expected in captions; otherwise
    // the next step would strip them along with the single ones.
    caption.replace(QLatin1String("&&"), QChar(0xFFFF));
    caption.remove(QLatin1Char('&'));
    caption.replace(QChar(0xFFFF), QLatin1Char('&'));
    return caption;
}

// Draws a right-pointing triangle on a transparent square, so the row background shows around it.
QPixmap glyph(const QColor &color)
{
    QPixmap pm(GlyphSize, GlyphSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const QPointF arrow[3] = {{4, 3}, {12, 8}, {4, 13}};
    p.drawPolygon(arrow, 3);
    return pm;
}

// Focused entry: first picture, white text; the others: second picture, silver text.
class TViewDelegate : public QStyledItemDelegate
{
public:
    // The form is both the parent, which deletes the delegate, and the source of the pictures and
    // the current row.
    TViewDelegate(TViewFrm *form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        // The current row counts as focused even when the list lacks keyboard focus, so the entry
        // that Enter would run stays marked.
        const bool focused =
            option.state & QStyle::State_HasFocus || index == m_form->FListView->currentIndex();
        const QPixmap &pm = m_form->imgList[focused ? 0 : 1];
        const QRect r = option.rect;
        painter->save();
        // Centres the picture vertically: in a row 22 pixels high, the 16-pixel glyph starts 3
        // pixels down.
        painter->drawPixmap(r.left(), r.top() + (r.height() - pm.height()) / 2, pm);
        QFont f = option.font;
        f.setBold(false);
        f.setItalic(false);
        painter->setFont(f);
        painter->setPen(focused ? QColor(Qt::white) : Silver);
        painter->drawText(r.adjusted(pm.width() + 2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                          index.data(Qt::DisplayRole).toString());
        painter->restore();
    }

private:
    TViewFrm *m_form;
};
} // namespace

// Keeps menu order and does not descend into submenus; a submenu appears as its own single entry.
// A null menu gives an empty list.
QList<QAction *> EnabledViews(const QMenu *menu)
{
    QList<QAction *> views;
    if (!menu)
        return views;
    for (QAction *a : menu->actions())
        if (!a->isSeparator() && a->isEnabled())
            views.append(a);
    return views;
}

TViewFrm::TViewFrm(QWidget *owner) : TBaseDialogForm(owner)
{
    setObjectName(QStringLiteral("TViewFrm"));
    resize(420, 300);
    imgList[0] = glyph(Qt::white);
    imgList[1] = glyph(Silver);

    lblInfo = new QLabel(pnlBaseMiddle);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setFont(DialogFont(12));
    FListView = new QListWidget(pnlBaseMiddle);
    FListView->setObjectName(QStringLiteral("FListView"));
    FListView->setFrameShape(QFrame::NoFrame);
    FListView->setSelectionMode(QAbstractItemView::SingleSelection);
    FListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FListView->setItemDelegate(new TViewDelegate(this));
    auto *middle = new QVBoxLayout(pnlBaseMiddle);
    middle->setContentsMargins(8, 4, 8, 4);
    middle->addWidget(lblInfo);
    middle->addWidget(FListView, 1);

    btnClose = new TNTilePushButton(pnlBaseBottom);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setFixedSize(100, 30);
    SetTag(btnClose, SchemeTag);
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    strip->setContentsMargins(8, 6, 8, 6);
    strip->addStretch(1);
    strip->addWidget(btnClose);

    QObject::connect(btnClose, &QAbstractButton::clicked, this, [this] { close(); });
    QObject::connect(FListView, &QListWidget::itemDoubleClicked, this, [this] { RunSelected(); });
    // Row colours depend on the current index, so the whole viewport is repainted to update both
    // the row left and the row entered.
    QObject::connect(FListView, &QListWidget::currentRowChanged, this,
                     [this] { FListView->viewport()->update(); });

    SetKeyPreview(true);
    // LoadTexts and SetColorScheme dereference the label, list and button, so these must be
    // created before the form is set up.
    FormCreate();
}

void TViewFrm::LoadTexts()
{
    const Ti18n texts(QStringLiteral("APP_EVIW"));
    SetDialogHeader(texts.Get(QStringLiteral("SBaseCaption")));
    lblInfo->setText(texts.Get(QStringLiteral("SInfo")));
    btnClose->setText(texts.Get(QStringLiteral("SClose")));
    SetDialogIcon(QStringLiteral("DLG_VIEW"));
}

void TViewFrm::SetColorScheme(TTileColorScheme scheme)
{
    TBaseDialogForm::SetColorScheme(scheme);
    QPalette p = FListView->palette();
    p.setColor(QPalette::Base, TColorToQColor(TColorSchemeManager::ControlColor(pnlBaseTop)));
    FListView->setPalette(p);
}

// Creating an item with the list as parent also appends it. The action is stored as a QObject
// pointer, the type ActionAt reads back.
void TViewFrm::FillList()
{
    FListView->clear();
    for (QAction *a : EnabledViews(FMenu)) {
        auto *item = new QListWidgetItem(withoutAccelerators(a->text()), FListView);
        item->setData(ActionRole, QVariant::fromValue(static_cast<QObject *>(a)));
        item->setSizeHint(QSize(0, RowHeight()));
    }
    if (FListView->count() > 0)
        FListView->setCurrentRow(0);
}

// A row outside the list, such as the -1 of an empty one, has no item and gives null.
QAction *TViewFrm::ActionAt(int row) const
{
    const QListWidgetItem *item = FListView->item(row);
    return item ? qobject_cast<QAction *>(item->data(ActionRole).value<QObject *>()) : nullptr;
}

// The taller of glyph and text line: a 19-pixel font gives 19, a 12-pixel one gives 16.
int TViewFrm::RowHeight() const
{
    return std::max(imgList[0].height(), FListView->fontMetrics().height());
}

void TViewFrm::showEvent(QShowEvent *event)
{
    // The list must be filled before it is counted, since the form's height follows from the
    // number of rows. Two spare rows are added: 5 entries at 19 pixels take 7 * 19 = 133 for the
    // list part.
    FillList();
    const int count = FListView->count();
    const int top = pnlBaseTop->height() + lblInfo->sizeHint().height() + 8;
    resize(width(), top + pnlBaseBottom->height() + (count + 2) * RowHeight());
    TBaseDialogForm::showEvent(event);
    if (count > 0)
        FListView->setFocus();
}

void TViewFrm::RunSelected()
{
    if (QAction *a = ActionAt(FListView->currentRow()))
        a->trigger();
}

// The search starts at the top each time, so repeating a letter stays on the first match. Without
// a match the selection is left alone.
void TViewFrm::SelectByLetter(QChar letter)
{
    for (int row = 0; row < FListView->count(); ++row)
        if (FListView->item(row)->text().startsWith(letter, Qt::CaseInsensitive)) {
            FListView->setCurrentRow(row);
            return;
        }
}

bool TViewFrm::eventFilter(QObject *watched, QEvent *event)
{
    // The key preview sees every key of the window first.
    if (watched == FListView && event->type() == QEvent::KeyPress) {
        auto *ke = static_cast<QKeyEvent *>(event);
        const QString text = ke->text();
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // Run once the key has been handled (the entry may open a modal form).
            QTimer::singleShot(0, this, [this] { RunSelected(); });
            // Consumed here, so the list does not handle Enter as well.
            return true;
        }
        // Only plain ASCII letters select. Ctrl combinations yield control characters and fall
        // through, as do digits and accented letters.
        if (text.size() == 1 && text[0].unicode() < 128 && text[0].isLetter()) {
            SelectByLetter(text[0]);
            return true;
        }
    }
    return TBaseDialogForm::eventFilter(watched, event);
}

void TViewFrm::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_Escape) {
        close();
        return;
    }
    TBaseDialogForm::KeyDown(key, shift);
}

void ShowViewsDialog(QMenu *menu)
{
    if (EnabledViews(menu).isEmpty()) {
        const Ti18n texts(QStringLiteral("APP_EVIW"));
        ShowDialog(texts.Get(QStringLiteral("SMessage")), texts.Get(QStringLiteral("SHeader")),
                   doOk, diInformation, dbDefault, dsDefault);
        return;
    }
    TViewFrm form;
    form.SetMenu(menu);
    form.ShowModal();
}
