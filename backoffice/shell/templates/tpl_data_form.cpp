/*
 * Gives a form's edits their default behaviour: looking up and browsing keys and tags, validating
 * on exit, and turning typed values into SQL filter conditions. BindControls attaches the default
 * handlers, once at the end of NFormCreate and again on show, and fills only slots that are still
 * empty. The TPL-prefixed methods take the sending control and pass it to the plainly named
 * methods, which do the work or hand it to the shared Check functions. Failed validations and a
 * cancelled KeyBrowseIfNotFound leave by raising, so statements after them rely on the check
 * having passed. FInTransition and FLastKey decide, together with the dataset state, whether
 * leaving a control validates it.
 */
#include "shell/templates/tpl_data_form.h"

#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/session/nsysconnection.h"
#include "core/silentabort.h"
#include "core/validation/ndbvalidtext.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/ntagprovider.h"
#include "ui/browse/nbrowse.h"
#include "ui/browse/ntagselect.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nfloatedit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/edits/nmercedit.h"
#include "ui/edits/ntagctrls.h"
#include "ui/grids/ndbselection.h"
#include "ui/grids/ntagselection.h"
#include "ui/helpers/nprocsui.h"

#include <QLabel>
#include <QLayout>

namespace {
const QString SAttention = QStringLiteral("Atenção");

// The form a control belongs to: its nearest ancestor form (a detail form inside another keeps
// its own controls).
const QWidget *owningForm(const QWidget *control)
{
    // The walk starts at the parent, so a form nested in another form counts as owned by the outer
    // one, while the controls inside it belong to the nested form.
    for (const QWidget *w = control->parentWidget(); w; w = w->parentWidget())
        if (dynamic_cast<const TTPLCustomForm *>(w))
            return w;
    return nullptr;
}

QString editText(QWidget *edit)
{
    // A control that is not a TNLineEdit yields an empty text, so isBlank reports it as blank.
    if (auto *e = dynamic_cast<TNLineEdit *>(edit))
        return e->Text();
    return {};
}

bool isBlank(QWidget *edit)
{
    return Trim(editText(edit)).isEmpty();
}

// Plain and data-aware tag edits are tried in turn; null means the control has no tag provider,
// which BindControls also uses to tell tag edits from key edits.
TNTagProvider *tagProviderOf(QWidget *edit)
{
    if (auto *e = dynamic_cast<TNTagEdit *>(edit))
        return e->TagProvider();
    if (auto *e = dynamic_cast<TNTagDBEdit *>(edit))
        return e->TagProvider();
    return nullptr;
}

// The caption of `edit`: the text of the label laid out right before it in its parent.
QString captionOf(QWidget *edit)
{
    QLayout *layout = edit->parentWidget() ? edit->parentWidget()->layout() : nullptr;
    // indexOf gives -1 for an edit outside the layout and 0 for one with nothing before it; both
    // leave no caption. With the label at 0 and the edit at 1, item 0 is read.
    const int index = layout ? layout->indexOf(edit) : -1;
    QLayoutItem *before = index > 0 ? layout->itemAt(index - 1) : nullptr;
    auto *label = before ? qobject_cast<QLabel *>(before->widget()) : nullptr;
    // The ampersand marks the shortcut letter in a label, so "&Grupo" gives "Grupo".
    return label ? label->text().remove(QLatin1Char('&')).trimmed() : QString();
}

// A data-aware edit's dataset is editing or inserting; any failure asking counts as not.
bool datasetEditing(TNQuery *dataSet)
{
    try {
        // A null dataset counts as not editing.
        return dataSet && dataSet->IsEditing();
    } catch (...) {
        return false;
    }
}

// Sets `editing` only when it returns true. For a plain control the caller's value stays, which is
// why callers start with true.
bool isDataAware(QWidget *control, bool &editing)
{
    if (auto *e = dynamic_cast<TNCustomDBEdit *>(control)) {
        editing = datasetEditing(e->DataSet());
        return true;
    }
    if (auto *e = dynamic_cast<TNFloatDBEdit *>(control)) {
        editing = datasetEditing(e->DataSet());
        return true;
    }
    return false;
}

// Writes a chosen value into a plain edit's text or a data-aware edit's field.
void putValue(QWidget *edit, const QString &value, bool fieldWritable)
{
    // The data-aware case is tested first and ends here even when nothing may be written, so a
    // read-only field is never bypassed by setting the edit's text directly.
    if (auto *db = dynamic_cast<TNCustomDBEdit *>(edit)) {
        if (fieldWritable && db->Field())
            db->Field()->SetAsString(value);
    } else if (auto *e = dynamic_cast<TNLineEdit *>(edit)) {
        e->SetText(value);
    }
}

// SQLEquals with a typed value: a value the core refuses fails validation on the edit.
QString equalsForEdit(const QString &field, const QString &value, bool quote, QWidget *edit)
{
    // Only EDatabaseError becomes a validation failure on the edit; other exceptions pass through
    // unchanged.
    try {
        return SQLEquals(field, value, quote);
    } catch (const EDatabaseError &) {
        RaiseValidationIf(DBValidTexts().SNotValidInteger, true, edit);
        throw; // not reached: the validation raises
    }
}
} // namespace

TTPLDataForm::TTPLDataForm(QWidget *owner) : TTPLCustomForm(owner)
{
    setObjectName(QStringLiteral("TPLDataForm"));
}

// The inherited creation runs first and BindControls last, so handlers already assigned by then
// are kept. Without a session the queries stay unbound and the form is still created.
void TTPLDataForm::NFormCreate()
{
    TTPLCustomForm::NFormCreate();
    FInTransition = false;
    if (TNSession *session = GetDatabase())
        BindSessionQueries(this, *session);
    BindControls();
}

// Safe to repeat: a slot filled on an earlier pass is skipped on the next one, so showing the form
// again does not replace handlers.
void TTPLDataForm::BindControls()
{
    for (QWidget *widget : findChildren<QWidget *>()) {
        TNFieldControl *control = FieldControlOf(widget);
        if (!control)
            continue;
        // Points at the button slot still to be filled; null means the control has no such button
        // or its handler is already set.
        TNFieldControl::NotifyEvent *click = nullptr;
        if (auto *e = qobject_cast<TNCustomEditBtn *>(widget))
            click = &e->OnButtonClick;
        else if (auto *e = qobject_cast<TNCustomDBEditBtn *>(widget))
            click = &e->OnButtonClick;
        if (click && *click)
            click = nullptr;
        // The first test skips a control with nothing left to attach. The other two keep this form
        // from capturing events of a nested form or of a dialog in another window, although
        // findChildren returns their controls too.
        if ((!click && control->OnBeforeExit) || owningForm(widget) != this ||
            widget->window() != window()) // not the controls of a dialog over the form
            continue;
        if (click) {
            // The tag test goes before the key test. If neither matches, the slot stays empty and
            // the next pass tries again.
            if (tagProviderOf(widget))
                *click = [this](QWidget *sender) { TPLTagSelect(sender); };
            else if (dynamic_cast<TNKeyProviderOwner *>(widget))
                *click = [this](QWidget *sender) { TPLDataBrowseRefresh(sender); };
        }
        if (!control->OnBeforeExit)
            control->OnBeforeExit = [this](QWidget *sender, bool &validate) {
                TPLBeforeExit(sender, validate);
            };
    }
}

void TTPLDataForm::showEvent(QShowEvent *event)
{
    BindControls(); // also the controls built after the create handler
    TTPLCustomForm::showEvent(event);
}

void TTPLDataForm::LoadResources()
{
    TTPLCustomForm::LoadResources();
    const Ti18n texts(QStringLiteral("TPL_DATA_FORM"));
    SAlertHeader = texts.Get(QStringLiteral("SAlertHeader"));
    SAccess = texts.Get(QStringLiteral("SAccess"));
}

// Can only switch validation off, never on: the inherited decision stands unless one of these
// conditions vetoes it. Validation is skipped while the form closes or is in transition, after the
// Up key, so the user can go back from an unfinished entry, and for a data-aware control whose
// dataset is not editing.
void TTPLDataForm::BeforeControlExit(QWidget *sender, bool &validate)
{
    TTPLCustomForm::BeforeControlExit(sender, validate);
    bool editing = true;
    if (!IsNotClosing() || FInTransition || FLastKey == Qt::Key_Up ||
        (isDataAware(sender, editing) && !editing))
        validate = false;
}

// Without a connection the list is empty.
void TTPLDataForm::GetUserUnitList(QString &text)
{
    TNSysConnection *c = GetConnection();
    text = c ? c->GetUserUnitList(c->UserID, FormID(), false, true) : QString();
}

void TTPLDataForm::TagRequestInfo(QWidget *edit)
{
    TNTagProvider *provider = tagProviderOf(edit);
    auto *e = dynamic_cast<TNLineEdit *>(edit);
    QString entry;
    // Unknown text leaves the info text as it was.
    if (provider && e && provider->TagList().FindEntry(e->Text(), entry))
        e->SetInfoText(TNTag::ExtractName(entry));
}

void TTPLDataForm::KeyRequestInfo(QWidget *edit)
{
    TKeyCommonProp prop;
    if (!GetKeyCommonProp(edit, prop) || !prop.KeyProvider)
        return;
    // The cheap tests come first, so no lookup runs for an unusable or blank edit. GetInfoText is
    // asked only after Locate has found the key.
    if (IsControlUsable(edit) && !Trim(prop.Text).isEmpty() && prop.KeyProvider->Locate(prop.Text))
        SetKeyEditInfoText(edit, prop.KeyProvider->GetInfoText());
}

void TTPLDataForm::MercRequestInfo(QWidget *edit)
{
    auto *e = dynamic_cast<TNCustomMercEdit *>(edit);
    if (e && !e->IsEmpty() && e->KeyProvider() && e->KeyProvider()->Locate(e->Text()))
        e->SetInfoText(e->KeyProvider()->GetInfoText());
}

// Browses only from a blank edit, so a key already typed is not overwritten: with "12" in the edit
// the method returns at once, while choosing 15 from a blank edit writes "15". A browse that
// returns false changes nothing.
void TTPLDataForm::KeyDataBrowse(QWidget *edit, bool refresh)
{
    TKeyCommonProp prop;
    if (!GetKeyCommonProp(edit, prop) || !Trim(prop.Text).isEmpty())
        return;
    QVariant value;
    if (BrowseKeyProvider(prop.KeyProvider, value, refresh))
        putValue(edit, value.toString(), prop.Editable);
}

void TTPLDataForm::MercDataBrowse(QWidget *edit, bool refresh)
{
    auto *e = dynamic_cast<TNCustomMercEdit *>(edit);
    if (!e || !e->IsEmpty())
        return;
    QVariant value;
    if (BrowseKeyProvider(e->KeyProvider(), value, refresh))
        e->SetText(value.toString());
}

// The opposite case of KeyDataBrowse: the edit holds a text that Locate does not find. The browse
// receives that text, and the method either returns with a chosen key in the edit or does not
// return normally, so a caller may go on as if the key had been settled.
void TTPLDataForm::KeyBrowseIfNotFound(QWidget *edit)
{
    TKeyCommonProp prop;
    if (!GetKeyCommonProp(edit, prop) || !prop.Editable || !prop.KeyProvider ||
        prop.KeyProvider->Locate(prop.Text))
        return;
    QVariant value;
    if (BrowseKeyProvider(prop.KeyProvider, value, true, prop.Text)) {
        putValue(edit, value.toString(), true);
        return;
    }
    // Focus goes back to the edit before Abort, because nothing after Abort would run.
    TrySetFocus(edit);
    Abort();
}

void TTPLDataForm::TagSelect(QWidget *edit)
{
    TNTagProvider *provider = tagProviderOf(edit);
    if (!provider || !isBlank(edit))
        return;
    // A list of the form's own, untitled: its chooser is headed by the edit's caption.
    if (provider->Caption().trimmed().isEmpty())
        provider->SetCaption(captionOf(edit));
    QString line;
    // A negative result means nothing was chosen, and the edit keeps its blank value.
    if (SelectTag(provider, line) < 0)
        return;
    bool editing = true;
    const bool dataAware = isDataAware(edit, editing);
    // The chosen line holds more than the id, so only the extracted id is stored. A plain edit is
    // always writable here; a data-aware one only while its dataset is editing.
    putValue(edit, TNTag::ExtractId(line), !dataAware || editing);
}

void TTPLDataForm::ValidateTag(QWidget *edit)
{
    CheckTag(edit);
}

void TTPLDataForm::ValidateEmpty(QWidget *control)
{
    CheckEmpty(control);
}

void TTPLDataForm::ValidatePercent(QWidget *edit)
{
    CheckPercent(edit);
}

void TTPLDataForm::ValidatePercentZero(QWidget *edit)
{
    CheckPercentZero(edit);
}

void TTPLDataForm::ValidatePercentNegative(QWidget *edit)
{
    CheckPercentNegative(edit);
}

void TTPLDataForm::ValidateZero(QWidget *control)
{
    CheckZero(control);
}

void TTPLDataForm::ValidateNegative(QWidget *control)
{
    CheckNegative(control);
}

void TTPLDataForm::ValidateDate(QWidget *edit)
{
    CheckDate(edit);
}

void TTPLDataForm::ValidateDateRange(QWidget *first, QWidget *last)
{
    CheckDateRange(first, last);
}

void TTPLDataForm::KeyNotFound(QWidget *edit)
{
    TKeyCommonProp prop;
    if (!GetKeyCommonProp(edit, prop) || !prop.KeyProvider || Trim(prop.Text).isEmpty())
        return;
    if (!prop.KeyProvider->Locate(prop.Text) && prop.OnButtonClick)
        prop.OnButtonClick(edit);
}

// Merc edits have their own check; the type test here spares callers from knowing which kind of
// key edit they hold. ValidateKeyUnique splits the same way.
void TTPLDataForm::ValidateKeyExist(QWidget *edit)
{
    if (dynamic_cast<TNCustomMercEdit *>(edit))
        CheckMercKeyExist(edit);
    else
        CheckKeyExist(edit);
}

void TTPLDataForm::ValidateKeyUnique(QWidget *edit)
{
    if (dynamic_cast<TNCustomMercEdit *>(edit))
        CheckMercKeyUnique(edit);
    else
        CheckKeyUnique(edit);
}

// Denies by default: a blank edit fails first as empty, then a text that is not an integer, a
// missing connection or a refused unit all fail with the same access message. " 7 " is trimmed and
// checked as unit 7, while "7a" fails the conversion.
void TTPLDataForm::ValidateUnitAccess(QWidget *edit)
{
    TPLForceValidateEmpty(edit);
    TNSysConnection *c = GetConnection();
    bool ok = false;
    const int unit = Trim(editText(edit)).toInt(&ok);
    if (!ok || !c || !c->HasUnitAccess(c->UserID, unit, FormID()))
        FailValidation(edit, SAccess, SAlertHeader);
}

void TTPLDataForm::ValidateLength(QWidget *edit)
{
    CheckLength(edit);
}

void TTPLDataForm::DoControlChange(QObject *sender)
{
    ControlChanged(sender);
}

// Does nothing at this level.
void TTPLDataForm::ShowWait(bool show)
{
    Q_UNUSED(show);
}

// Receives what DoControlChange passes on; does nothing at this level.
void TTPLDataForm::ControlChanged(QObject *sender)
{
    Q_UNUSED(sender);
}

void TTPLDataForm::GetCustomText(QString &text)
{
    text.clear();
}

void TTPLDataForm::ExecSQL(const QString &sql, bool &result)
{
    // Cleared before the work, so the caller's flag is false if the session is missing or the
    // statement throws; it turns true only after the statement has completed.
    result = false;
    TNSession *session = GetDatabase();
    if (!session)
        throw EDatabaseError(QStringLiteral("Sessão não definida"));
    ExecSQLNoParams(*session, sql);
    result = true;
}

// Produces a condition on the provider's first search field, or an empty text when the edit is
// blank, meaning no restriction.
void TTPLDataForm::KeyFilterSQL(QWidget *edit, bool quote, QString &text)
{
    TKeyCommonProp prop;
    GetKeyCommonProp(edit, prop);
    // The order matters: the query and the field name are both read through the provider, so its
    // presence is checked first. These are set-up errors and are reported even when the edit is
    // blank.
    if (!prop.KeyProvider)
        FailValidation(edit, QStringLiteral("KeyProvider não definido"), SAttention);
    if (!prop.KeyProvider->Query())
        FailValidation(edit, QStringLiteral("Query não definida"), SAttention);
    const QString field = prop.KeyProvider->GetSearchFieldName(0);
    if (Trim(field).isEmpty())
        FailValidation(edit, QStringLiteral("Campo de pesquisa não definido no KeyProvider"),
                       SAttention);
    // Cleared only after the checks, so a failed one leaves the caller's text untouched.
    text.clear();
    if (!Trim(prop.Text).isEmpty())
        text = equalsForEdit(field, prop.Text, quote, edit);
}

// Works like KeyFilterSQL, with the field named by the tag provider's TextField.
void TTPLDataForm::TagFilterSQL(QWidget *edit, bool quote, QString &text)
{
    TNTagProvider *provider = tagProviderOf(edit);
    if (!provider)
        FailValidation(edit, QStringLiteral("TagProvider não definido"), SAttention);
    if (Trim(provider->TextField()).isEmpty())
        FailValidation(edit, QStringLiteral("TextField não definido"), SAttention);
    text.clear();
    if (!isBlank(edit))
        text = equalsForEdit(provider->TextField(), editText(edit), quote, edit);
}

void TTPLDataForm::SelectionFilterSQL(TNDBSelection *selection, QString &text)
{
    // A null selection adds no condition.
    text = selection ? selection->GetFilter() : QString();
}

void TTPLDataForm::TagSelectionFilterSQL(TNCustomTagSelection *selection, QString &text)
{
    text = selection ? selection->GetFilter() : QString();
}

// The field comes from the caller, so no provider is needed; a blank edit gives an empty text.
void TTPLDataForm::EditFilterSQL(QWidget *edit, const QString &field, QString &text, bool quote)
{
    text.clear();
    if (!isBlank(edit))
        text = equalsForEdit(field, editText(edit), quote, edit);
}

// Unlike EditFilterSQL, there is no edit to blame: a blank value still goes to SQLEquals, and a
// refused value reaches the caller as EDatabaseError.
void TTPLDataForm::ValueFilterSQL(const QString &field, const QString &value, QString &text,
                                  bool quote)
{
    text = SQLEquals(field, value, quote);
}

void TTPLDataForm::TPLTagRequestInfo(QWidget *sender)
{
    TagRequestInfo(sender);
}

void TTPLDataForm::TPLKeyRequestInfo(QWidget *sender)
{
    if (dynamic_cast<TNCustomMercEdit *>(sender))
        MercRequestInfo(sender);
    else
        KeyRequestInfo(sender);
}

void TTPLDataForm::TPLDataBrowse(QWidget *sender)
{
    if (dynamic_cast<TNCustomMercEdit *>(sender))
        MercDataBrowse(sender, false);
    else
        KeyDataBrowse(sender, false);
}

// Differs from TPLDataBrowse only in passing true for refresh; this is the handler BindControls
// gives to the buttons of key edits.
void TTPLDataForm::TPLDataBrowseRefresh(QWidget *sender)
{
    if (dynamic_cast<TNCustomMercEdit *>(sender))
        MercDataBrowse(sender, true);
    else
        KeyDataBrowse(sender, true);
}

void TTPLDataForm::TPLTagSelect(QWidget *sender)
{
    TagSelect(sender);
}

void TTPLDataForm::TPLValidateTag(QWidget *sender)
{
    ValidateTag(sender);
}

void TTPLDataForm::TPLValidateKeyUnique(QWidget *sender)
{
    ValidateKeyUnique(sender);
}

void TTPLDataForm::TPLValidateKeyExist(QWidget *sender)
{
    ValidateKeyExist(sender);
}

void TTPLDataForm::TPLValidateZero(QWidget *sender)
{
    ValidateZero(sender);
}

void TTPLDataForm::TPLValidateNegative(QWidget *sender)
{
    ValidateNegative(sender);
}

void TTPLDataForm::TPLValidatePercent(QWidget *sender)
{
    ValidatePercent(sender);
}

void TTPLDataForm::TPLValidatePercentZero(QWidget *sender)
{
    ValidatePercentZero(sender);
}

void TTPLDataForm::TPLValidatePercentNegative(QWidget *sender)
{
    ValidatePercentNegative(sender);
}

void TTPLDataForm::TPLValidateDate(QWidget *sender)
{
    ValidateDate(sender);
}

void TTPLDataForm::TPLValidateEmpty(QWidget *sender)
{
    ValidateEmpty(sender);
}

void TTPLDataForm::TPLValidateLength(QWidget *sender)
{
    ValidateLength(sender);
}

// Same check as TPLValidateEmpty, under a name that fits the Force family below.
void TTPLDataForm::TPLForceValidateEmpty(QWidget *sender)
{
    ValidateEmpty(sender);
}

// In the Force handlers the empty check runs first, so a blank control is reported as missing
// before the specific check sees it.
void TTPLDataForm::TPLForceValidateTag(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidateTag(sender);
}

void TTPLDataForm::TPLForceValidateKeyExist(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidateKeyExist(sender);
}

// A blank key fails here before uniqueness is looked up.
void TTPLDataForm::TPLForceValidateKeyUnique(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidateKeyUnique(sender);
}

void TTPLDataForm::TPLForceValidateZero(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidateZero(sender);
}

void TTPLDataForm::TPLForceValidateNegative(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidateNegative(sender);
}

void TTPLDataForm::TPLForceValidateDate(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidateDate(sender);
}

void TTPLDataForm::TPLForceValidatePercent(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidatePercent(sender);
}

void TTPLDataForm::TPLForceValidatePercentZero(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidatePercentZero(sender);
}

void TTPLDataForm::TPLForceValidatePercentNegative(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidatePercentNegative(sender);
}

void TTPLDataForm::TPLForceValidateLength(QWidget *sender)
{
    ValidateEmpty(sender);
    ValidateLength(sender);
}

// Entry point for change events; the sender travels through DoControlChange to ControlChanged.
void TTPLDataForm::TPLControlChange(QObject *sender)
{
    DoControlChange(sender);
}

void TTPLDataForm::TPLKeyFilterNumber(QWidget *, QChar &key)
{
    FilterKey(0, key);
}

void TTPLDataForm::TPLKeyFilterLetter(QWidget *, QChar &key)
{
    FilterKey(1, key);
}

void TTPLDataForm::TPLKeyFilterAlpha(QWidget *, QChar &key)
{
    FilterKey(2, key);
}

// Sets up an edit for a one-letter tag. Since the exit and button handlers are assigned here,
// BindControls later leaves both alone. The handlers capture this form, so the edit must not
// outlive it.
void TTPLDataForm::SetupLetterTagEdit(TNTagEdit *edit, bool force)
{
    edit->SetMaxLength(1);
    // Upper-cases the key as it is typed, so "a" enters the edit as "A" and is looked up in that
    // form.
    edit->OnKeyPress = [](QWidget *, QChar &k) { k = k.toUpper(); };
    edit->OnBeforeExit = [this](QWidget *s, bool &v) { TPLBeforeExit(s, v); };
    // With force a blank edit fails validation; without it only the tag check runs.
    if (force)
        edit->OnValidate = [this](QWidget *s) { TPLForceValidateTag(s); };
    else
        edit->OnValidate = [this](QWidget *s) { TPLValidateTag(s); };
    edit->OnButtonClick = [this](QWidget *s) { TPLTagSelect(s); };
    edit->OnRequestInfo = [this](QWidget *s) { TPLTagRequestInfo(s); };
}
