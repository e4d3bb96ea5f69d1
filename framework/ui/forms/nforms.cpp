#include "ui/forms/nforms.h"

#include "core/silentabort.h"
#include "ui/forms/modalpresenter.h"
#include "ui/helpers/nprocsui.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include <algorithm>
#include <array>
#include <utility>

namespace {
QString pendingFormID;

// Runs `fn` when leaving the scope, also when an exception passes.
template <class F> struct Finally
{
    F fn;
    ~Finally() { fn(); }
};
template <class F> Finally(F) -> Finally<F>;
} // namespace

// ---- TFormHistory

void TFormHistory::Add(TNForm *form)
{
    if (!form || FList.contains(form))
        return;
    FList.append(form);
    FCursor = int(FList.size()) - 1;
}

void TFormHistory::Remove(TNForm *form)
{
    if (FList.removeOne(form))
        FCursor = int(FList.size()) - 1;
}

TNForm *TFormHistory::GetNext()
{
    if (FList.isEmpty() || FCursor >= FList.size() - 1)
        return nullptr;
    return FList.at(++FCursor);
}

TNForm *TFormHistory::GetPrevious()
{
    if (FList.isEmpty() || FCursor <= 0)
        return nullptr;
    return FList.at(--FCursor);
}

// ---- TNForm

TNForm::TNForm(QWidget *owner) : QWidget(owner, Qt::Window)
{
    if (!pendingFormID.isEmpty())
        FFormID = pendingFormID;
}

namespace {
// Every key-preview form behind one application event filter; each form gets the events of its
// own widgets (and of objects that are no widgets). Qt's own filter list puts a newly
// installed filter first while it is being walked, so a form opened from another form's key
// handler would make the same event reach the opener twice. Newest forms come first, as in
// Qt's list; a form added or removed during a dispatch is left out of the rest of it.
class TKeyPreviewFilter : public QObject
{
public:
    static TKeyPreviewFilter &instance()
    {
        static QPointer<TKeyPreviewFilter> filter;
        if (!filter) {
            filter = new TKeyPreviewFilter(qApp);
            qApp->installEventFilter(filter);
        }
        return *filter;
    }
    void add(TNForm *form)
    {
        m_forms.removeAll(nullptr);
        m_forms.prepend(form);
        ++m_changes;
    }
    void remove(TNForm *form)
    {
        m_forms.removeAll(form);
        ++m_changes;
    }

    // The event this filter is handing to its forms now (nullptr outside a dispatch).
    static const QEvent *dispatched() { return s_dispatched; }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent *outer = std::exchange(s_dispatched, event);
        Finally restore{[outer] { s_dispatched = outer; }};
        const QList<QPointer<TNForm>> forms = m_forms;
        const quint64 changes = m_changes;
        // The widget and its parents up to its window: a form previews what happens in its own
        // controls only, never another window's.
        std::array<const QWidget *, 32> chain;
        std::size_t depth = 0;
        bool deep = false;
        if (watched->isWidgetType()) {
            for (auto *w = static_cast<const QWidget *>(watched); w; w = w->parentWidget()) {
                if (depth == chain.size()) {
                    deep = true;
                    break;
                }
                chain[depth++] = w;
                if (w->isWindow())
                    break;
            }
        }
        const auto begin = chain.cbegin();
        const auto end = begin + depth;
        for (const QPointer<TNForm> &form : forms) {
            // A form removed during this dispatch is left out of the rest of it.
            if (!form || (m_changes != changes && !m_forms.contains(form)))
                continue;
            if (depth > 0 &&
                std::find(begin, end, static_cast<const QWidget *>(form.data())) == end &&
                (!deep || !form->isAncestorOf(chain.front())))
                continue;
            if (static_cast<QObject *>(form.data())->eventFilter(watched, event))
                return true;
        }
        return false;
    }

private:
    using QObject::QObject;
    QList<QPointer<TNForm>> m_forms;
    quint64 m_changes = 0;
    static inline const QEvent *s_dispatched = nullptr;
};
} // namespace

TNForm::~TNForm()
{
    if (qApp)
        SetKeyPreview(false);
    // Children go first, while the history that tracks them still exists.
    // TNForm has no meta-object of its own, so findChildren<TNForm *> would match every widget.
    QList<TNForm *> forms;
    for (QObject *o : children())
        if (auto *f = dynamic_cast<TNForm *>(o))
            forms.append(f);
    for (TNForm *f : std::as_const(forms))
        delete f;
}

void TNForm::InitializeInternalFormID(const QString &internalFormID)
{
    pendingFormID = internalFormID;
}

bool TNForm::IsChildInstance(const TNForm *instance) const
{
    return instance && instance->parentWidget() == this && !instance->isWindow();
}

QList<TNForm *> TNForm::Children() const
{
    QList<TNForm *> list;
    for (QObject *o : children()) {
        auto *f = dynamic_cast<TNForm *>(o);
        if (f && !f->isWindow() && !f->FReleased)
            list.append(f);
    }
    return list;
}

int TNForm::ChildCount() const
{
    return int(Children().size());
}

TNForm *TNForm::ActiveChild() const
{
    const QList<TNForm *> list = Children();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if (!(*it)->isHidden())
            return *it;
    }
    return nullptr;
}

QWidget *TNForm::FocusedControl() const
{
    return FFocusedControl ? FFocusedControl.data() : focusWidget();
}

void TNForm::SetLockHistory(bool value)
{
    if (value == FLockHistory)
        return;
    FLockHistory = value;
    DoLockHistory();
}

void TNForm::SetKeyPreview(bool value)
{
    if (value == FKeyPreview)
        return;
    FKeyPreview = value;
    if (value)
        TKeyPreviewFilter::instance().add(this);
    else
        TKeyPreviewFilter::instance().remove(this);
}

void TNForm::DoChildCreate()
{
    if (OnChildCreate)
        OnChildCreate(this);
}

void TNForm::DoChildShow()
{
    if (OnChildShow)
        OnChildShow(this);
}

void TNForm::DoChildClose()
{
    if (OnChildClose)
        OnChildClose(this);
}

void TNForm::DoLockHistory()
{
    if (OnLockHistory)
        OnLockHistory(this);
}

void TNForm::DoChildKeyPressed(int key, Qt::KeyboardModifiers shift)
{
    if (OnChildKeyPressed)
        OnChildKeyPressed(key, shift);
}

void TNForm::DoBeforeCreate(bool &accept)
{
    if (OnBeforeCreate)
        OnBeforeCreate(this, accept);
}

void TNForm::DoHaltCreate()
{
    if (OnHaltCreate)
        OnHaltCreate(this);
}

void TNForm::CheckCreate()
{
    bool accept = true;
    DoBeforeCreate(accept);
    if (!accept) {
        DoHaltCreate();
        Abort();
    }
}

TNForm *TNForm::CreateChild(const std::function<TNForm *(TNForm *host)> &factory)
{
    CheckCreate();
    TNForm *child = factory(this);
    EmbedChild(child);
    try {
        child->AfterConstruction();
    } catch (...) {
        delete child;
        throw;
    }
    return child;
}

void TNForm::EmbedChild(TNForm *child)
{
    child->setParent(this, Qt::Widget | Qt::FramelessWindowHint);
    child->hide();
    child->FAsChild = true;
    child->setGeometry(ChildArea());
    connect(child, &QObject::destroyed, this, [this, child] { FHistory.Remove(child); });
    DoChildCreate();
}

void TNForm::HideActiveChild()
{
    TNForm *active = ActiveChild();
    if (!active)
        return;
    active->FInstanceState |= TInstanceStateFlag::isHiding;
    Finally clear{
        [active] { active->FInstanceState &= ~TInstanceState(TInstanceStateFlag::isHiding); }};
    active->hide();
}

namespace {

// The keyboard follows the child form shown: to the control it had focused, else (a form built
// hidden could focus nothing) to its first edit. It stays in the hidden form otherwise.
void FocusShownChild(TNForm *child)
{
    QWidget *control = child->FocusedControl();
    if (control && child->isAncestorOf(control) && control->isVisible() && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    else
        FocusFirstEdit(child);
}

} // namespace

void TNForm::ShowLastChild()
{
    const QList<TNForm *> list = Children();
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        if ((*it)->isHidden()) {
            (*it)->show();
            (*it)->raise();
            FocusShownChild(*it);
            DoChildShow();
            return;
        }
    }
}

void TNForm::Show(TNForm *instance)
{
    if (!IsChildInstance(instance) || instance == ActiveChild())
        return;
    HideActiveChild();
    instance->show();
    instance->raise();
    FocusShownChild(instance);
    FHistory.Add(instance);
    DoChildShow();
}

void TNForm::Close(TNForm *instance)
{
    if (!IsChildInstance(instance))
        return;
    instance->FInstanceState |= TInstanceStateFlag::isClosing;
    bool canClose = true;
    if (instance->OnChildCloseQuery) {
        instance->OnChildCloseQuery(this, canClose);
        if (!canClose) {
            instance->FInstanceState &= ~TInstanceState(TInstanceStateFlag::isClosing);
            return;
        }
    }
    Finally showLast{[this] { ShowLastChild(); }};
    FHistory.Remove(instance);
    QPointer<TNForm> guard(instance);
    const bool freesItself = instance->testAttribute(Qt::WA_DeleteOnClose);
    if (instance->close() && freesItself && guard)
        guard->FReleased = true; // deleted later: no longer a child of this host
    DoChildClose();
}

void TNForm::CloseImmediate()
{
    FInstanceState |= TInstanceStateFlag::isClosing;
    close();
}

bool TNForm::TerminateForm(TNForm *instance)
{
    if (!instance || !FHistory.Exists(instance))
        return false;
    instance->FInstanceState |= TInstanceStateFlag::isClosing;
    FHistory.Remove(instance);
    delete instance;
    return true;
}

void TNForm::Terminate(const QStringList &excludeList)
{
    for (int i = FHistory.Count() - 1; i >= 0; --i) {
        TNForm *f = FHistory.InstanceOf(i);
        if (!f || excludeList.contains(f->objectName(), Qt::CaseInsensitive))
            continue;
        TerminateForm(f);
    }
}

void TNForm::CloseActiveChild()
{
    if (TNForm *active = ActiveChild()) {
        if (TNForm *grandchild = active->ActiveChild())
            active->Close(grandchild);
        else
            Close(active);
        return;
    }
    if (!FAsChild) {
        close();
    } else if (auto *host = dynamic_cast<TNForm *>(parentWidget())) {
        host->Close(this);
    }
}

void TNForm::Next()
{
    if (FLockHistory)
        return;
    TNForm *f = FHistory.GetNext();
    if (!f)
        return;
    HideActiveChild();
    f->show();
    f->raise();
    DoChildShow();
}

void TNForm::Previous()
{
    if (FLockHistory)
        return;
    TNForm *f = FHistory.GetPrevious();
    if (!f)
        return;
    HideActiveChild();
    f->show();
    f->raise();
    DoChildShow();
}

void TNForm::ShowImmediate()
{
    show();
    repaint();
}

namespace {
// Centres a modal form that nothing placed yet on the window it belongs to (its owner's, else
// the active one) or, without one, on the screen's work area; kept inside that work area.
void centreOnOwner(QWidget &form)
{
    if (form.testAttribute(Qt::WA_Moved))
        return;
    if (!form.testAttribute(Qt::WA_Resized))
        form.adjustSize();
    QWidget *owner =
        form.parentWidget() ? form.parentWidget()->window() : QApplication::activeWindow();
    if (owner == &form || (owner && !owner->isVisible()))
        owner = nullptr;
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect around = owner ? owner->frameGeometry() : area;
    QRect placed(QPoint(), form.frameGeometry().size());
    placed.moveCenter(around.center());
    placed.moveRight(std::min(placed.right(), area.right()));
    placed.moveBottom(std::min(placed.bottom(), area.bottom()));
    placed.moveLeft(std::max(placed.left(), area.left()));
    placed.moveTop(std::max(placed.top(), area.top()));
    form.move(placed.topLeft());
}
} // namespace

int TNForm::ShowModal()
{
    FModalResult = 0;
    FInModal = true;
    Finally leave{[this] { FInModal = false; }};
    centreOnOwner(*this);
    return Zemora::presenter().run({*this,
                                    [this] {
                                        setWindowModality(Qt::ApplicationModal);
                                        show();
                                        QEventLoop loop;
                                        FModalLoop = &loop;
                                        if (isVisible())
                                            loop.exec(QEventLoop::DialogExec);
                                        FModalLoop = nullptr;
                                        return FModalResult;
                                    },
                                    [this] { return FModalResult; }});
}

void TNForm::SetModalResult(int value)
{
    FModalResult = value;
    if (value != 0 && FInModal && isVisible() && !close())
        FModalResult = 0;
}

void TNForm::closeEvent(QCloseEvent *event)
{
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(canClose);
    if (!canClose) {
        event->ignore();
        return;
    }
    if (OnClose)
        OnClose();
    event->accept();
}

void TNForm::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (FModalLoop)
        FModalLoop->quit();
}

void TNForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QRect area = ChildArea();
    for (TNForm *f : Children())
        f->setGeometry(area);
}

bool TNForm::FocusMayMove(QWidget *c, Qt::KeyboardModifiers shift) const
{
    const bool ctrlOnly = (shift & ~Qt::KeypadModifier) == Qt::ControlModifier;
    if (qobject_cast<QPlainTextEdit *>(c) || qobject_cast<QTextEdit *>(c))
        return ctrlOnly;
    if (qobject_cast<QLineEdit *>(c) || qobject_cast<QAbstractSpinBox *>(c))
        return true;
    if (qobject_cast<QListView *>(c) || qobject_cast<QAbstractItemView *>(c))
        return ctrlOnly;
    if (auto *combo = qobject_cast<QComboBox *>(c))
        return !combo->view()->isVisible();
    return qobject_cast<QTabWidget *>(c) || qobject_cast<QTabBar *>(c) ||
           qobject_cast<QPushButton *>(c);
}

void TNForm::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    if (OnKeyDown)
        OnKeyDown(key, shift);
    if (FKeyConsumed)
        return;
    if (TNForm *active = ActiveChild()) {
        // A key the task takes goes no further than the host's own preview.
        active->FKeyConsumed = false;
        active->DoChildKeyPressed(key, shift);
        FKeyConsumed = FKeyConsumed || std::exchange(active->FKeyConsumed, false);
    }
    if (FKeyConsumed)
        return;

    QWidget *c = focusWidget();
    if (!c)
        return;
    // Inner widgets of compound controls stand for their control.
    if (QWidget *p = c->parentWidget()) {
        if (qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p))
            c = p;
        else if (auto *area = qobject_cast<QAbstractScrollArea *>(p); area && area->viewport() == c)
            c = p;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (auto *consumer = dynamic_cast<TNEnterConsumer *>(c)) {
            if (!consumer->EnterPressed())
                focusNextPrevChild(true);
        } else if (FocusMayMove(c, shift)) {
            focusNextPrevChild(true);
        }
    } else if (key == Qt::Key_Up) {
        if (FocusMayMove(c, shift))
            focusNextPrevChild(false);
    } else if (key == Qt::Key_Down) {
        if (FocusMayMove(c, shift))
            focusNextPrevChild(true);
    }
}

bool TNForm::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview: only the window's form, and only once per key (for the control that has the
    // focus, not again while the key propagates to its parents, nor when the form also filters
    // that control's events itself).
    if (event->type() == QEvent::KeyPress && isWindow() && watched->isWidgetType() &&
        (!FKeyPreview || event == TKeyPreviewFilter::dispatched())) {
        auto *w = static_cast<QWidget *>(watched);
        if (w->window() == this && (w == focusWidget() || (w == this && !focusWidget()))) {
            auto *ke = static_cast<QKeyEvent *>(event);
            FKeyConsumed = false;
            KeyDown(ke->key(), ke->modifiers());
            if (FKeyConsumed) {
                FKeyConsumed = false;
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
