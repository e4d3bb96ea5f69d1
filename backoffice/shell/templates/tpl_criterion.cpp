/*
 * Builds the filter criteria of a form: a choice edit, and a panel with a code edit and a
 * selection list that share one lookup. A typed code is checked when the edit validates and is
 * then added to the list, which later supplies an IN clause as text or with bound parameters. The
 * choice's letter decides whether the panel can be used. Signal handlers hold the criterion
 * objects by address, so these must stay in place as long as the widgets do, and the widgets must
 * be built before a starting letter is set.
 */
#include "shell/templates/tpl_criterion.h"

#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/ntagctrls.h"
#include "ui/graphics/nextctrls.h"
#include "ui/grids/ndbgrids.h"
#include "ui/grids/ndbselection.h"
#include "ui/helpers/nprocsui.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QVBoxLayout>

namespace {

// The code edit's length and key filter.
void codeRule(TTPLDataForm *form, TNCustomEditBtn *edit, int maxLength, TTPLCriterionKeys keys)
{
    // Zero or less keeps the edit's own limit. The key filters change the character in place, so
    // with Upper a typed a arrives as A; a Keys value other than these two sets no filter.
    if (maxLength > 0)
        edit->SetMaxLength(maxLength);
    if (keys == TTPLCriterionKeys::Digits)
        edit->OnKeyPress = [form](QWidget *s, QChar &k) { form->TPLKeyFilterNumber(s, k); };
    else if (keys == TTPLCriterionKeys::Upper)
        edit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
}

// The code edit and the selection list on `setup.Lookup` in their criterion panel.
TTPLKeyListPanel keyList(TTPLDataForm *form, QWidget *parent, const TTPLCriterionSetup &setup)
{
    TTPLKeyListPanel p;
    p.Edit = new TNKeyEdit(parent);
    p.Edit->SetKeyProvider(setup.Lookup);
    p.List = new TNDBSelection(parent);
    p.List->SetKeyProvider(setup.Lookup);
    p.List->SetQuoteValue(setup.Quote);
    p.Panel = ManCriterionPanel(form, parent, setup, p.Edit, p.List);
    return p;
}

// Checks the code typed in `edit` (the lookup's own check, or `notFound` when given), then adds
// it to `list`; nothing for an empty edit.
void addTyped(TTPLDataForm *form, TNKeyEdit *edit, TNDBSelection *list, const QString &notFound)
{
    const QString code = edit->Text().trimmed();
    if (code.isEmpty())
        return;
    // Either check has to raise to stop a wrong code, since AddKey below runs without looking at a
    // result. The check also comes before the field test, which needs the lookup opened.
    if (notFound.isEmpty())
        form->TPLValidateKeyExist(edit);
    else
        RaiseValidationIf(notFound, !edit->KeyProvider()->Locate(code), edit);
    if (!list->Selection() || list->Selection()->FieldCount() == 0)
        list->Initialize(); // the lookup's fields are known once it was opened
    list->AddKey(edit);
}

// The grid of a criterion's stored rows: Delete goes to the form's removal.
class TTPLCriterionRowsGrid final : public TNDBGrid
{
public:
    TTPLCriterionRowsGrid(QWidget *parent, std::function<void()> remove)
        : TNDBGrid(parent), m_remove(std::move(remove))
    {
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Delete is consumed here when a removal handler was given and does not reach the base
        // grid. Without a handler it is treated like other keys.
        if (event->key() == Qt::Key_Delete && m_remove)
            m_remove();
        else
            TNDBGrid::keyPressEvent(event);
    }

private:
    std::function<void()> m_remove;
};

} // namespace

QString TTPLCriterion::Value() const
{
    return Choice->Text().trimmed();
}

bool TTPLCriterion::Is(const char *letter) const
{
    return Value() == QLatin1String(letter);
}

// Hiding also empties the code edit, so no half-typed code stays behind in it. The list is kept
// and has to be cleared separately, as Reset does.
void TTPLCriterion::SetShown(bool shown)
{
    Panel->setVisible(shown);
    if (!shown)
        Edit->SetText(QString());
}

// The list is emptied before the choice changes, so handlers of that change already find it empty.
// SetShown is called as well because textChanged stays silent when the choice was T before.
void TTPLCriterion::Reset()
{
    List->Clear();
    Choice->SetText(QStringLiteral("T"));
    SetShown(false);
}

void TTPLCriterion::AddTyped(TTPLDataForm *form, const QString &notFound)
{
    addTyped(form, Edit, List, notFound);
}

// The text begins with AND, so it has to follow an existing condition. Whether the values are
// quoted was settled through SetQuoteValue when the list was built.
QString TTPLCriterion::InClause(const QString &column, bool exclude) const
{
    return QStringLiteral(" AND ") + column +
           (exclude ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
           List->GetValueList() + QLatin1Char(')');
}

// Returns the condition with placeholders and puts their values into params. With an empty map,
// prefix P and column X, two single-key rows give " AND X IN (:P0,:P1)"; two rows of two keys give
// "(:P0,:P1),(:P2,:P3)" inside the parentheses, so column must then name a matching pair. An empty
// list gives an empty text and therefore no restriction, with exclude too.
QString TTPLCriterion::BoundInClause(const QString &column, const QString &prefix,
                                     QVariantMap &params, bool exclude) const
{
    const QList<QVariantList> rows = List->GetValueRows();
    if (rows.isEmpty())
        return {};
    QStringList items;
    for (const QVariantList &row : rows) {
        QStringList names;
        for (const QVariant &value : row) {
            // The number is the map's current size, which grows with the insert below. Several
            // criteria can therefore fill one map with the same prefix and continue counting, as
            // long as nothing is removed in between.
            const QString name = prefix + QString::number(params.size());
            params.insert(name, value);
            names << QLatin1Char(':') + name;
        }
        const QString item = names.join(QLatin1Char(','));
        items << (names.size() > 1 ? QLatin1Char('(') + item + QLatin1Char(')') : item);
    }
    return QStringLiteral(" AND ") + column +
           (exclude ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) +
           items.join(QLatin1Char(',')) + QLatin1Char(')');
}

TNKeyProvider *ManLookup(QObject *owner, const char *name, TNQuery *query, const QStringList &keys,
                         const QString &search, const QString &info, const QString &caption)
{
    auto *provider = new TNKeyProvider(owner);
    provider->setObjectName(QLatin1String(name));
    provider->SetQuery(query);
    provider->KeyList().Strings() = keys;
    provider->SearchField = search;
    provider->InfoField = info;
    provider->Caption = caption;
    return provider;
}

TNPanel *ManCriterionPanel(TTPLDataForm *form, QWidget *parent, const TTPLCriterionSetup &setup,
                           TNCustomEditBtn *edit, QWidget *list)
{
    TNPanel *panel =
        setup.Flat ? ManPanel(parent, setup.Panel) : ManNamed(new TNPanel(parent), setup.Panel);
    auto *box = new QVBoxLayout(panel);
    // A negative left margin means the layout keeps its default margins; zero is a real value and
    // removes them.
    if (setup.Margins.left() >= 0)
        box->setContentsMargins(setup.Margins);
    if (!setup.ListCaption.isEmpty())
        box->addWidget(ManLabel(panel, setup.ListLabel, setup.ListCaption));
    edit->setParent(panel);
    if (setup.Edit)
        edit->setObjectName(QLatin1String(setup.Edit));
    codeRule(form, edit, setup.MaxLength, setup.Keys);
    edit->OnButtonClick = [form](QWidget *s) { form->TPLDataBrowse(s); };
    edit->OnRequestInfo = [form](QWidget *s) { form->TPLKeyRequestInfo(s); };
    edit->OnBeforeExit = [form](QWidget *s, bool &v) { form->TPLBeforeExit(s, v); };
    edit->setFocusPolicy(Qt::StrongFocus);
    box->addWidget(edit);
    list->setParent(panel);
    if (setup.List)
        list->setObjectName(QLatin1String(setup.List));
    if (setup.ListHeight > 0)
        list->setMinimumHeight(setup.ListHeight);
    list->setFocusPolicy(Qt::StrongFocus);
    box->addWidget(list);
    parent->layout()->addWidget(panel);
    return panel;
}

void ManCriterion(TTPLDataForm *form, QWidget *parent, TTPLCriterion &criterion,
                  const TTPLCriterionSetup &setup)
{
    if (!setup.Caption.isEmpty())
        parent->layout()->addWidget(ManLabel(parent, "", setup.Caption));
    criterion.Choice = ManNamed(new TNTagEdit(parent), setup.Choice);
    criterion.Choice->SetTagProvider(setup.Tags);
    form->SetupLetterTagEdit(criterion.Choice);
    // The form is the context object, so Qt drops the connection when the form goes. Panel, Edit
    // and List are filled in further down, so a letter should be set after this function has
    // returned.
    QObject::connect(criterion.Choice, &QLineEdit::textChanged, form,
                     [form, choice = criterion.Choice] { form->TPLControlChange(choice); });
    parent->layout()->addWidget(criterion.Choice);

    const TTPLKeyListPanel p = keyList(form, parent, setup);
    criterion.Panel = p.Panel;
    criterion.Edit = p.Edit;
    criterion.List = p.List;
    // Holds the address of criterion, which must not move or be destroyed while the edit can still
    // validate. The not-found text is copied, so setup may be a temporary.
    criterion.Edit->OnValidate = [form, c = &criterion, notFound = setup.NotFound](QWidget *) {
        c->AddTyped(form, notFound);
    };
    criterion.List->SetConfirmDelete(true);
}

TTPLKeyListPanel ManKeyListPanel(TTPLDataForm *form, QWidget *parent, const char *name,
                                 const char *labelName, const QString &caption,
                                 const char *editName, const char *listName, TNKeyProvider *lookup)
{
    // There is no choice edit here, hence the null name, which keyList does not read. No
    // OnValidate is set either: the caller decides what happens to a typed code.
    TTPLCriterionSetup setup{nullptr, name, editName, listName};
    setup.ListCaption = caption;
    setup.ListLabel = labelName;
    setup.Lookup = lookup;
    setup.ListHeight = 0;
    setup.Margins = QMargins(0, 0, 0, 0);
    setup.Flat = true;
    return keyList(form, parent, setup);
}

TNTagEdit *ManChoiceEdit(TTPLDataForm *form, QWidget *parent, const char *labelName,
                         const QString &caption, const char *name, TNTagProvider *tags,
                         TTPLChoiceCheck check)
{
    parent->layout()->addWidget(ManLabel(parent, labelName, caption));
    auto *edit = ManNamed(new TNTagEdit(parent), name);
    if (tags)
        edit->SetTagProvider(tags);
    // The two letter kinds wire a one-character edit here and differ in which tag validation runs.
    // The other kinds leave the wiring to SetupLetterTagEdit and pass on whether the check is
    // forced.
    if (check == TTPLChoiceCheck::Letters || check == TTPLChoiceCheck::ForceLetters) {
        edit->SetMaxLength(1);
        edit->OnKeyPress = [form](QWidget *s, QChar &k) { form->TPLKeyFilterLetter(s, k); };
        if (check == TTPLChoiceCheck::ForceLetters)
            edit->OnValidate = [form](QWidget *s) { form->TPLForceValidateTag(s); };
        else
            edit->OnValidate = [form](QWidget *s) { form->TPLValidateTag(s); };
        edit->OnButtonClick = [form](QWidget *s) { form->TPLTagSelect(s); };
        edit->OnRequestInfo = [form](QWidget *s) { form->TPLTagRequestInfo(s); };
    } else {
        form->SetupLetterTagEdit(edit, check == TTPLChoiceCheck::Force);
    }
    parent->layout()->addWidget(edit);
    return edit;
}

TNTagEdit *ManNotifyingChoiceEdit(TTPLDataForm *form, QWidget *parent, const char *labelName,
                                  const QString &caption, const char *name, TNTagProvider *tags,
                                  TTPLChoiceCheck check)
{
    TNTagEdit *edit = ManChoiceEdit(form, parent, labelName, caption, name, tags, check);
    QObject::connect(edit, &QLineEdit::textChanged, form,
                     [form, edit] { form->TPLControlChange(edit); });
    return edit;
}

TTPLKeyListChoiceNames KeyListChoiceNames(const char *stem, const QString &caption,
                                          const QString &listCaption, TTPLChoiceLabels labels)
{
    // For a stem X the widgets become EDT_TIPO_SELECAO_X, PNL_X, EDT_X and DBS_X. None leaves both
    // label names empty, Both fills both, and another value names just the choice's label.
    const QByteArray s(stem);
    return {labels == TTPLChoiceLabels::None ? QByteArray() : "LBL_TIPO_SELECAO_" + s,
            caption,
            "EDT_TIPO_SELECAO_" + s,
            "PNL_" + s,
            labels == TTPLChoiceLabels::Both ? "LBL_" + s : QByteArray(),
            listCaption,
            "EDT_" + s,
            "DBS_" + s};
}

bool TTPLKeyListChoice::Chosen() const
{
    return Is("S");
}

// Show is called explicitly because SetText causes no textChanged when the edit already holds the
// initial letter. When the signal does come, Show runs twice.
void TTPLKeyListChoice::Init(TNTagProvider *tags)
{
    if (tags)
        Choice->SetTagProvider(tags);
    List->Initialize();
    Choice->SetText(Setup.Initial);
    Show();
}

void TTPLKeyListChoice::Show()
{
    const bool chosen = Chosen();
    if (Setup.Shows == TTPLChoicePanel::Hide) {
        Panel->setVisible(chosen);
        if (!chosen && Setup.Clears == TTPLChoiceClears::Edit)
            Edit->SetText(QString());
    } else {
        // Avoids clearing and expanding again when the panel already matches the choice. A chosen,
        // enabled panel 120 high returns here and keeps its list; one of height 1 or less counts
        // as collapsed and goes on. The return also skips the clearing at the end.
        if (Setup.SkipUnchanged && chosen == Panel->isEnabled() && Panel->height() > 1)
            return;
        if (chosen && Setup.ClearOnSelect)
            List->Clear();
        ExpandPanels({Panel}, chosen, Setup.Clears == TTPLChoiceClears::Edit);
    }
    if (!chosen && Setup.Clears == TTPLChoiceClears::List)
        List->Clear();
}

void TTPLKeyListChoice::CheckChoice(TTPLDataForm *form) const
{
    form->TPLForceValidateTag(Choice);
}

void TTPLKeyListChoice::CheckList() const
{
    if (!Setup.None.isEmpty())
        RaiseValidationIf(Setup.None, Chosen() && List->IsEmpty(), Edit);
}

// The letter is checked first, because CheckList relies on it to know whether a list is needed.
void TTPLKeyListChoice::Validate(TTPLDataForm *form) const
{
    CheckChoice(form);
    CheckList();
}

void ManKeyListChoice(TTPLDataForm *form, QWidget *parent, TTPLKeyListChoice &choice,
                      const TTPLKeyListChoiceSetup &setup)
{
    choice.Setup = setup;
    QWidget *holder = setup.ChoiceParent ? setup.ChoiceParent : parent;
    const TTPLKeyListChoiceNames &names = setup.Names;
    choice.Choice = ManChoiceEdit(form, holder, names.Label.constData(), names.Caption,
                                  names.Choice.constData(), setup.Tags, setup.Check);
    // Show runs before the notification, so OnChange or the form finds the panel already adjusted.
    // The captured address requires choice to stay in place, and no text may be set before Panel,
    // Edit and List are assigned below.
    QObject::connect(choice.Choice, &QLineEdit::textChanged, form, [form, c = &choice] {
        c->Show();
        if (c->Setup.OnChange)
            c->Setup.OnChange();
        else
            form->TPLControlChange(c->Choice);
    });

    const TTPLKeyListPanel p = ManKeyListPanel(form, parent, setup);
    choice.Panel = p.Panel;
    choice.Edit = p.Edit;
    choice.List = p.List;
}

TTPLKeyListPanel ManKeyListPanel(TTPLDataForm *form, QWidget *parent,
                                 const TTPLKeyListChoiceSetup &setup)
{
    const TTPLKeyListChoiceNames &names = setup.Names;
    const TTPLKeyListPanel p = ManKeyListPanel(
        form, parent, names.Panel.constData(), names.ListLabel.constData(), names.ListCaption,
        names.Edit.constData(), names.List.constData(), setup.Lookup);
    codeRule(form, p.Edit, setup.MaxLength, setup.Keys);
    if (setup.Refresh)
        p.Edit->OnButtonClick = [form](QWidget *s) { form->TPLDataBrowseRefresh(s); };
    // p is copied, so the handler depends on the widgets and not on the caller's struct. The empty
    // text selects the lookup's own check.
    p.Edit->OnValidate = [form, p](QWidget *) { addTyped(form, p.Edit, p.List, QString()); };
    p.List->SetQuoteValue(setup.Quote);
    p.List->SetConfirmDelete(setup.ConfirmDelete);
    if (setup.ListHeight > 0)
        p.List->setMinimumHeight(setup.ListHeight);
    return p;
}

// The grid is not added to a layout here; the caller places it. An empty remove leaves Delete to
// the base grid.
TNDBGrid *ManCriterionRows(QWidget *parent, TNQuery *rows, std::function<void()> remove)
{
    auto *grid = new TTPLCriterionRowsGrid(parent, std::move(remove));
    grid->SetDataSet(rows);
    return grid;
}
