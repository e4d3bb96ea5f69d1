/*
 * A framed panel around one check list, whose ticked lines become an SQL filter or value list. The
 * list takes the focus for the panel and runs the field-exit protocol, handing the exit calls back
 * to the panel, which passes them to its handlers. Ticks made by the user reach OnClickCheck
 * through itemChanged, while those set through SetChecked are kept silent by m_updating. LoadTags
 * fills the list, and the SQL methods take each id back out of the line's text.
 */
#include "ui/grids/ntagselection.h"

#include "core/db/nsql.h"
#include "core/validation/ntagprovider.h"
#include "ui/edits/nfieldexit.h"

#include <QFocusEvent>
#include <QListWidget>
#include <QVBoxLayout>

#include <stdexcept>

// The list inside the panel: runs the field-exit protocol for the panel.
class TNCustomTagSelection::CheckListBox : public QListWidget, public TNFieldControl
{
public:
    explicit CheckListBox(TNCustomTagSelection *owner)
        : QListWidget(owner), TNFieldControl(this), m_owner(owner)
    {
    }

    // The panel going away: a focus loss while its children are freed checks nothing.
    void Detach() { m_owner = nullptr; }

protected:
    void DoBeforeExit(bool &validate) override
    {
        // Without an owner, validate is turned off so that the exit goes on without a validation
        // step.
        if (m_owner)
            m_owner->DoBeforeExit(validate);
        else
            validate = false;
    }
    void DoValidate() override
    {
        if (m_owner)
            m_owner->DoValidate();
    }
    void PaintBackground(TColor) override {} // the colour is the panel's, focused or not

    void focusInEvent(QFocusEvent *event) override
    {
        // Skipped whole while suppressed, so that neither the list nor the protocol takes it for a
        // new entry into the field.
        if (FocusInSuppressed())
            return;
        QListWidget::focusInEvent(event);
        FieldFocusIn(event);
    }
    void focusOutEvent(QFocusEvent *event) override
    {
        // True means the protocol has dealt with the event, and the list's standard handling is
        // left out.
        if (!FieldFocusOut(event))
            QListWidget::focusOutEvent(event);
    }

private:
    TNCustomTagSelection *m_owner;
};

TNCustomTagSelection::TNCustomTagSelection(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(1);
    m_list = new CheckListBox(this);
    m_list->setObjectName(QStringLiteral("CheckListBox"));
    m_list->setFrameShape(QFrame::NoFrame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(frameWidth(), frameWidth(), frameWidth(), frameWidth());
    layout->addWidget(m_list);
    // Focusing the panel lands on the list, which is where the exit protocol runs.
    setFocusProxy(m_list);
    setFocusPolicy(Qt::StrongFocus);
    // Works on the list's palette, so it has to come after the list is created.
    SetColor(m_color);
    // The signal also fires when code changes an item, hence the m_updating test.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        if (!m_updating)
            DoClickCheck(m_list->row(item), item->checkState() == Qt::Checked);
    });
}

TNCustomTagSelection::~TNCustomTagSelection()
{
    // The list is a child widget, freed by the QWidget destructor after this class's part is gone,
    // so it must not call back into the panel from then on.
    m_list->Detach();
}

QListWidget *TNCustomTagSelection::CheckList() const
{
    return m_list;
}

TNTagProvider *TNCustomTagSelection::TagProvider() const
{
    return m_tagProvider;
}

void TNCustomTagSelection::SetTagProvider(TNTagProvider *provider)
{
    m_tagProvider = provider;
}

void TNCustomTagSelection::SetColor(TColor color)
{
    m_color = color;
    QPalette palette = m_list->palette();
    // Base is the palette role an item view fills its background with; the panel's own palette
    // stays as it was.
    palette.setColor(QPalette::Base, TColorToQColor(color));
    m_list->setPalette(palette);
}

void TNCustomTagSelection::DoBeforeExit(bool &validate)
{
    if (OnBeforeExit)
        OnBeforeExit(this, validate);
}

void TNCustomTagSelection::DoClickCheck(int index, bool checked)
{
    if (OnClickCheck)
        OnClickCheck(this, index, checked);
}

void TNCustomTagSelection::DoValidate()
{
    if (OnValidate)
        OnValidate(this);
}

void TNCustomTagSelection::CheckProvider() const
{
    if (!m_tagProvider)
        throw std::runtime_error("TagProvider missing.");
}

int TNCustomTagSelection::Count() const
{
    return m_list->count();
}

bool TNCustomTagSelection::Checked(int index) const
{
    // An index out of range gives null here and counts as unchecked.
    const QListWidgetItem *item = m_list->item(index);
    return item && item->checkState() == Qt::Checked;
}

void TNCustomTagSelection::SetChecked(int index, bool checked)
{
    if (QListWidgetItem *item = m_list->item(index)) {
        // setCheckState emits itemChanged before it returns, so the flag need cover that one call
        // only.
        m_updating = true;
        item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
        m_updating = false;
    }
}

void TNCustomTagSelection::SetAllChecked(bool checked)
{
    for (int i = 0; i < Count(); ++i)
        SetChecked(i, checked);
}

int TNCustomTagSelection::GetCheckedCount() const
{
    int count = 0;
    for (int i = 0; i < Count(); ++i)
        count += Checked(i) ? 1 : 0;
    return count;
}

QString TNCustomTagSelection::GetCheckedIndexes() const
{
    CheckProvider();
    // Positions from 0, not tag ids: ticks on the first and third lines give "0, 2", a text
    // SetCheckedIndexes reads back.
    QStringList indexes;
    for (int i = 0; i < Count(); ++i)
        if (Checked(i))
            indexes << QString::number(i);
    return indexes.join(QStringLiteral(", "));
}

void TNCustomTagSelection::SetCheckedIndexes(const QString &indexes)
{
    if (Count() == 0)
        return;
    SetAllChecked(false);
    for (const QString &entry : indexes.split(QLatin1Char(','))) {
        bool ok = false;
        const int index = entry.trimmed().toInt(&ok);
        if (ok && index >= 0 && index < Count())
            SetChecked(index, true);
    }
}

QString TNCustomTagSelection::SqlId(int index) const
{
    // The index must be in range, as the item is used without a null test; GetValueList passes
    // ticked lines only.
    return SQLValue(TNTag::ExtractId(m_list->item(index)->text()), m_quoteValue);
}

QString TNCustomTagSelection::GetFilter() const
{
    CheckProvider();
    // A blank column name is refused even when no line is ticked.
    const QString column = m_tagProvider->TextField();
    if (column.trimmed().isEmpty())
        throw std::runtime_error("TextField value missing in linked TagProvider.");
    QStringList parts;
    for (int i = 0; i < Count(); ++i)
        if (Checked(i))
            parts << SQLEquals(column, TNTag::ExtractId(m_list->item(i)->text()), m_quoteValue);
    const QString filter = parts.join(QStringLiteral(" OR "));
    // Unquoted ids 3 and 7 on column T.C give "((T.C = 3) OR (T.C = 7))"; a single id keeps just
    // its own parentheses, and no tick gives an empty text.
    return parts.size() > 1 ? QLatin1Char('(') + filter + QLatin1Char(')') : filter;
}

// --- TNTagSelection --------------------------------------------------------------------------

void TNTagSelection::LoadTags()
{
    CheckProvider();
    QListWidget *list = CheckList();
    // Ticks are not carried over a reload: each line comes back unchecked.
    list->clear();
    for (const QString &line : TagProvider()->TagList().Strings()) {
        auto *item = new QListWidgetItem(line);
        // ItemIsUserCheckable lets a click toggle the box; leaving out ItemIsEditable keeps the
        // text, which holds the id, from being edited in place.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        list->addItem(item); // added checked state and all: no click event
    }
    // Gives the keyboard a row to start from without ticking it.
    if (list->count() > 0)
        list->setCurrentRow(0);
}

QString TNTagSelection::GetValueList() const
{
    CheckProvider();
    // Joined without outer parentheses, as in "3, 7", so the caller writes those of the IN list
    // and has to allow for an empty text when nothing is ticked.
    QStringList ids;
    for (int i = 0; i < Count(); ++i)
        if (Checked(i))
            ids << SqlId(i);
    return ids.join(QStringLiteral(", "));
}
