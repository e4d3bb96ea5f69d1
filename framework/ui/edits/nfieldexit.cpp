#include "ui/edits/nfieldexit.h"

#include "ui/forms/exceptionboundary.h"
#include "ui/forms/nforms.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTransform>

#include <utility>

namespace {

// Swallows the rest of a mouse press whose focus change a failed validation refused, so the
// widget pressed never sees a click: the press itself and, while the button is still held, the
// moves up to its release (a release that came during a modal alert was delivered already).
class PointerSwallower : public QObject
{
public:
    static PointerSwallower &instance()
    {
        static auto *swallower = [] {
            auto *s = new PointerSwallower;
            s->setParent(qApp);
            qApp->installEventFilter(s);
            return s;
        }();
        return *swallower;
    }

    void arm()
    {
        m_press = true;
        m_untilRelease = QGuiApplication::mouseButtons() != Qt::NoButton;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!(m_press || m_untilRelease) || !watched->isWidgetType())
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (!m_press)
                return false;
            m_press = false;
            return true;
        case QEvent::MouseMove:
            return m_untilRelease;
        case QEvent::MouseButtonRelease:
            if (!m_untilRelease)
                return false;
            m_untilRelease = false;
            return true;
        default:
            return false;
        }
    }

private:
    bool m_press = false;
    bool m_untilRelease = false;
};

// A button's mnemonic (Alt+letter) clicks it without taking the focus. While a field is entered
// the button takes the focus first, so the field is left through its protocol (its value
// validated, a data-aware field written) before the click, and a refused exit drops the click.
class ShortcutFocus : public QObject
{
public:
    static void install()
    {
        static auto *filter = [] {
            auto *f = new ShortcutFocus;
            f->setParent(qApp);
            qApp->installEventFilter(f);
            return f;
        }();
        Q_UNUSED(filter);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut || !watched->isWidgetType())
            return false;
        auto *target = static_cast<QWidget *>(watched);
        QWidget *focused = QApplication::focusWidget();
        TNFieldControl *field = focused ? FieldControlOf(focused) : nullptr;
        if (!field || !field->IsFieldFocused() || focused == target || FieldControlOf(target) ||
            !(target->focusPolicy() & Qt::TabFocus) || !target->isEnabled() ||
            !target->isVisible() || target->window() != focused->window())
            return false;
        target->setFocus(Qt::ShortcutFocusReason);
        return !target->hasFocus();
    }
};

// True while a control puts the focus back during its exit protocol.
bool puttingBack = false;

// The form holding `w`: its nearest ancestor form.
const QWidget *formOf(const QWidget *w)
{
    for (const QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (dynamic_cast<const TNForm *>(p))
            return p;
    return nullptr;
}

// Tasks keep their focused control entered, as forms that are no longer the active one do: a
// control runs no exit while its form is put behind another task, nor for a move into another
// task (two forms, neither inside the other).
bool inHiddenForm(const QWidget *w)
{
    const QWidget *form = formOf(w);
    return form && !form->isVisible();
}

bool inOtherTask(const QWidget *a, const QWidget *b)
{
    const QWidget *formA = formOf(a);
    const QWidget *formB = formOf(b);
    return formA && formB && formA != formB && !formA->isAncestorOf(formB) &&
           !formB->isAncestorOf(formA);
}

} // namespace

TNFieldControl::TNFieldControl(QWidget *self, bool hasValidateStep)
    : m_self(self), m_hasValidateStep(hasValidateStep)
{
    if (qApp) {
        PointerSwallower::instance();
        ShortcutFocus::install();
    }
}

namespace {
// Controls entered and not yet left, in every window: a focus-in looks for one left unseen only
// while there is any.
int enteredControls = 0;

void setEntered(bool &entered, bool value)
{
    if (entered != value)
        enteredControls += value ? 1 : -1;
    entered = value;
}

// Whether the user can still get to `widget`: enabled, and neither it nor a panel above it hidden
// (a page of a page control not shown is still reachable through its tab).
bool reachable(const QWidget *widget)
{
    if (!widget->isEnabled())
        return false;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    return true;
}

// The open TNFormActionScope objects, innermost last.
QList<TNFormActionScope *> actionScopes;
} // namespace

TNFieldControl::~TNFieldControl()
{
    setEntered(m_entered, false);
}

TNFieldControl *FieldControlOf(QWidget *widget)
{
    // Every field control stands on one of these Qt classes (a new kind on another class is
    // added here and to its test); their casts spare the dynamic one for the labels, panels and
    // buttons around them.
    if (!qobject_cast<QLineEdit *>(widget) && !qobject_cast<QComboBox *>(widget) &&
        !qobject_cast<QPlainTextEdit *>(widget) && !qobject_cast<QAbstractItemView *>(widget))
        return nullptr;
    return dynamic_cast<TNFieldControl *>(widget);
}

bool IsWindowFocusChange(Qt::FocusReason reason)
{
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason ||
           reason == Qt::ActiveWindowFocusReason;
}

void TNFieldControl::SetColor(TColor color)
{
    if (color != m_focusColor && color != m_disabledColor)
        m_normalColor = color;
    PaintBackground(color);
}

void TNFieldControl::SetFocusColor(TColor color)
{
    m_focusColor = color;
    ApplyColor();
}

void TNFieldControl::SetDisabledColor(TColor color)
{
    m_disabledColor = color;
    ApplyColor();
}

void TNFieldControl::ApplyColor()
{
    if (!m_self->isEnabled())
        PaintBackground(m_disabledColor);
    else
        PaintBackground(m_entered ? m_focusColor : m_normalColor);
}

void TNFieldControl::PaintBackground(TColor color)
{
    const QColor base = TColorToQColor(color);
    QPalette palette = m_self->palette();
    // Already the edit's own colour in every group (the polish and most focus changes): setting
    // the same palette again would only resolve it and send a palette change.
    const auto isSet = [&palette, &base](QPalette::ColorGroup group) {
        return palette.isBrushSet(group, QPalette::Base) &&
               palette.brush(group, QPalette::Base) == QBrush(base);
    };
    if (m_self->testAttribute(Qt::WA_SetPalette) && isSet(QPalette::Active) &&
        isSet(QPalette::Inactive) && isSet(QPalette::Disabled))
        return;
    palette.setColor(QPalette::Base, base);
    m_self->setPalette(palette);
}

void TNFieldControl::DoBeforeExit(bool &validate)
{
    if (OnBeforeExit)
        OnBeforeExit(m_self, validate);
}

void TNFieldControl::DoValidate()
{
    if (OnValidate)
        OnValidate(m_self);
}

void TNFieldControl::DoExit()
{
    if (OnExit)
        OnExit(m_self);
}

void TNFieldControl::FieldEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Polish:
        m_focusColor = DefaultFocusColor;
        ApplyColor();
        break;
    case QEvent::EnabledChange:
        ApplyColor();
        break;
    default:
        break;
    }
}

void TNFieldControl::FieldFocusIn(QFocusEvent *event)
{
    // Put back by the protocol, back from another window, or focused again while leaving (the
    // alert's round trip): no enter. Nor while a failed check of an action left it: the focus
    // it gets back with its window is on its way to the control the check names.
    if (m_restoring || m_entered || m_inExit || TNFormActionScope::Left(m_self))
        return;
    // Another control of this window still entered lost the focus unseen: Qt sends no focus
    // events while the window is inactive (a control focused then, e.g. by a validation failure
    // behind its alert) or while the menu bar holds the focus. Its exit runs now; the move cannot
    // be undone. A failure that takes the focus back leaves this control unentered.
    QList<QPointer<QWidget>> unseen;
    const QList<QWidget *> candidates =
        enteredControls > 0 ? m_self->window()->findChildren<QWidget *>() : QList<QWidget *>();
    for (QWidget *widget : candidates) {
        const TNFieldControl *other = FieldControlOf(widget);
        if (other && other != this && other->m_entered && !other->m_inExit && !widget->hasFocus() &&
            widget->window() == m_self->window() && !inHiddenForm(widget) &&
            !inOtherTask(widget, m_self))
            unseen.append(widget);
    }
    const QPointer<QWidget> self = m_self;
    // One hidden or disabled since (its panel collapsed, its record gone) exits unchecked: the
    // user can no longer reach it to mend what its check would name.
    for (const QPointer<QWidget> &widget : unseen) {
        if (TNFieldControl *other = widget ? FieldControlOf(widget) : nullptr;
            other && other->m_entered)
            other->runExit(reachable(widget));
    }
    if (!self || !m_self->hasFocus())
        return;
    setEntered(m_entered, true);
    ApplyColor();
    if (OnEnter)
        OnEnter(m_self);
    if (event->reason() != Qt::MouseFocusReason)
        SelectOnEnter();
}

bool TNFieldControl::FieldFocusOut(QFocusEvent *event)
{
    // A loss caused by another control putting the focus back is no exit.
    if (!m_entered || m_inExit || puttingBack || IsWindowFocusChange(event->reason()))
        return false;
    const Qt::FocusReason reason = event->reason();
    QPointer<QWidget> target = QApplication::focusWidget();
    if (target && target->window() != m_self->window())
        return false; // into a popup or another window: not an exit
    if (inHiddenForm(m_self) || (target && inOtherTask(target, m_self)))
        return false; // its task put behind or left for another: still entered there
    if (!target || target == m_self || !m_self->isVisible() || !m_self->isEnabled()) {
        // Focus cleared, or this control hidden or disabled: the loss cannot be undone. Taken
        // out of the user's reach, it exits without its check.
        runExit(reachable(m_self));
        return false;
    }
    // Put the focus back while the protocol runs; the target got no focus-in.
    m_restoring = true;
    puttingBack = true;
    m_self->setFocus(reason);
    puttingBack = false;
    m_restoring = false;
    m_keepFocus = false;
    const bool passed = runExit();
    const bool keep = std::exchange(m_keepFocus, false);
    if (passed) {
        if (!keep && target && target->isVisible() && target->isEnabled())
            target->setFocus(reason);
        if (m_self->hasFocus()) { // the move went nowhere: still entered
            setEntered(m_entered, true);
            ApplyColor();
        }
    } else if (reason == Qt::MouseFocusReason) {
        PointerSwallower::instance().arm();
    }
    return true;
}

bool TNFieldControl::runExit(bool check)
{
    m_inExit = true;
    setEntered(m_entered, false);
    ApplyColor();
    const bool passed = Zemora::guarded([this, check] {
        bool validate = true;
        DoBeforeExit(validate);
        if (validate && check && m_hasValidateStep)
            DoValidate();
        DoExit();
        DoAfterExit();
        return true;
    });
    m_inExit = false;
    if (!passed && m_self->hasFocus()) {
        setEntered(m_entered, true);
        ApplyColor();
    }
    return passed;
}

void TNFieldControl::LeaveForFailedCheck(QWidget *target)
{
    TNFormActionScope *scope = target ? TNFormActionScope::Innermost(target->window()) : nullptr;
    if (!scope)
        return;
    QWidget *focused = target->window()->focusWidget();
    TNFieldControl *field = focused ? FieldControlOf(focused) : nullptr;
    if (!field || focused == target || !field->m_entered || field->m_inExit ||
        inHiddenForm(focused) || inOtherTask(focused, target))
        return;
    scope->m_left.append(focused);
    field->runExit(false);
}

TNFormActionScope::TNFormActionScope(QWidget *origin)
    : m_window(origin ? origin->window() : nullptr)
{
    actionScopes.append(this);
}

TNFormActionScope::~TNFormActionScope()
{
    actionScopes.removeOne(this);
    if (TNFormActionScope *outer = Innermost(m_window)) {
        outer->m_left.append(m_left);
        return;
    }
    // Where the failure's focus move did not happen (a control that cannot take the focus), the
    // field keeps the keyboard: it is entered again, as after a move that went nowhere.
    for (const QPointer<QWidget> &widget : m_left) {
        TNFieldControl *field = widget ? FieldControlOf(widget) : nullptr;
        if (field && !field->m_entered && widget->window()->focusWidget() == widget &&
            widget->isVisible() && widget->isEnabled()) {
            setEntered(field->m_entered, true);
            field->ApplyColor();
        }
    }
}

TNFormActionScope *TNFormActionScope::Innermost(const QWidget *window)
{
    for (auto it = actionScopes.crbegin(); it != actionScopes.crend(); ++it)
        if (window && (*it)->m_window.data() == window)
            return *it;
    return nullptr;
}

bool TNFormActionScope::Left(const QWidget *field)
{
    for (const TNFormActionScope *scope : std::as_const(actionScopes))
        if (scope->m_left.contains(field))
            return true;
    return false;
}

void DrawFlatBevel(QPainter &painter, const QRect &rect)
{
    if (painter.deviceTransform().type() <= QTransform::TxTranslate && rect.width() >= 4 &&
        rect.height() >= 4) {
        // Unscaled, the one-pixel outlines are these strips, pixel for pixel, at a fraction of
        // the stroke's cost.
        const auto outline = [&painter](const QRect &r, const QColor &color) {
            painter.fillRect(r.left(), r.top(), r.width(), 1, color);
            painter.fillRect(r.left(), r.bottom(), r.width(), 1, color);
            painter.fillRect(r.left(), r.top() + 1, 1, r.height() - 2, color);
            painter.fillRect(r.right(), r.top() + 1, 1, r.height() - 2, color);
        };
        outline(rect, TColorToQColor(clBtnShadow));
        outline(rect.adjusted(1, 1, -1, -1), TColorToQColor(clBtnFace));
        return;
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(TColorToQColor(clBtnShadow));
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.setPen(TColorToQColor(clBtnFace));
    painter.drawRect(rect.adjusted(1, 1, -2, -2));
}

// --- TNInfoLabel ----------------------------------------------------------------------------

namespace {
// The label 10 pixels right of the edit, centred on it, shown where the edit has a parent. A
// text wider than the room its parent leaves there wraps in that room, from the edit's top, and
// the parent grows to its last line: a name is shown whole, never cut at the parent's edge.
void placeBeside(QLabel *label, const QWidget *edit)
{
    const QRect r = edit->geometry();
    const int left = r.right() + 1 + 10;
    QWidget *parent = label->parentWidget();
    // Setting the wrap, even to what it is, makes the label measure its text again.
    if (label->wordWrap())
        label->setWordWrap(false);
    label->adjustSize();
    const int room = parent ? parent->contentsRect().right() + 1 - left : 0;
    const bool wrap = parent && room > 0 && label->width() > room;
    if (wrap) {
        label->setWordWrap(true);
        label->resize(room, label->heightForWidth(room));
        label->move(left, r.top());
    } else {
        label->move(left, r.top() + r.height() / 2 - label->height() / 2);
    }
    if (parent) {
        // The height the parent had before any wrapped text made it taller.
        const QVariant base = parent->property("zemoraInfoBaseHeight");
        const int own = base.isValid() ? base.toInt() : parent->minimumHeight();
        const int needed = wrap ? label->geometry().bottom() + 1 : 0;
        if (needed > own) {
            parent->setProperty("zemoraInfoBaseHeight", own);
            if (parent->minimumHeight() != needed)
                parent->setMinimumHeight(needed);
        } else if (base.isValid()) {
            parent->setProperty("zemoraInfoBaseHeight", QVariant());
            parent->setMinimumHeight(own);
        }
        label->show();
    }
}

// Places the label again when its parent changes size: the room beside the edit changes with
// it while the edit itself stays where it is.
class ParentSizeWatch : public QObject
{
public:
    ParentSizeWatch(QLabel *label, const QWidget *edit)
        : QObject(label), m_label(label), m_edit(edit)
    {
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize && watched == m_label->parentWidget() &&
            m_edit->parentWidget() == watched)
            placeBeside(m_label, m_edit);
        return false;
    }

private:
    QLabel *m_label;
    const QWidget *m_edit;
};
} // namespace

TNInfoLabel::TNInfoLabel(QWidget *edit) : m_edit(edit) {}

TNInfoLabel::~TNInfoLabel()
{
    delete m_label.data();
}

QLabel *TNInfoLabel::ensureLabel() const
{
    if (m_made)
        return m_label;
    m_made = true;
    QWidget *parent = m_edit->parentWidget();
    m_label = new QLabel(parent);
    m_label->setObjectName(m_edit->objectName() + QStringLiteral("_Info"));
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_label->setFocusPolicy(Qt::NoFocus);
    auto *self = const_cast<TNInfoLabel *>(this);
    self->SetCaptionColor(m_captionColor);
    m_watch = new ParentSizeWatch(m_label, m_edit);
    if (parent) {
        parent->installEventFilter(m_watch);
        // Stacked right above its edit, as if made with it.
        const QObjectList &siblings = parent->children();
        for (qsizetype i = siblings.indexOf(m_edit) + 1; i < siblings.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(siblings.at(i));
            if (above && above != m_label && !above->isWindow()) {
                m_label->stackUnder(above);
                break;
            }
        }
    }
    self->Place();
    return m_label;
}

QLabel *TNInfoLabel::Label() const
{
    return ensureLabel();
}

QString TNInfoLabel::Text() const
{
    return m_label ? m_label->text() : QString();
}

void TNInfoLabel::SetText(const QString &text)
{
    if (!m_made && text.isEmpty())
        return;
    if (!ensureLabel())
        return;
    m_label->setText(text);
    Place();
}

void TNInfoLabel::SetCaptionColor(TColor color)
{
    m_captionColor = color;
    if (!m_label)
        return;
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, TColorToQColor(color));
    m_label->setPalette(palette);
}

void TNInfoLabel::EditEvent(QEvent *event)
{
    if (!m_label)
        return;
    switch (event->type()) {
    case QEvent::ParentChange:
        if (QWidget *old = m_label->parentWidget())
            old->removeEventFilter(m_watch);
        m_label->setParent(m_edit->parentWidget());
        if (m_edit->parentWidget())
            m_edit->parentWidget()->installEventFilter(m_watch);
        m_label->setVisible(m_edit->parentWidget() != nullptr);
        Place();
        break;
    case QEvent::FontChange:
        Place();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
        // Its text and font stay: only the place (and the wrap) follows the edit.
        placeBeside(m_label, m_edit);
        break;
    default:
        break;
    }
}

void TNInfoLabel::Place()
{
    if (!m_label)
        return;
    QFont font = m_edit->font();
    font.setBold(true);
    m_label->setFont(font);
    m_label->adjustSize();
    placeBeside(m_label, m_edit);
}
