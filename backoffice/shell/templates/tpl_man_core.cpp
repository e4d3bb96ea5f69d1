/*
 * Drives the life of one edited record: Bind hooks the query's events, ExecuteAction turns an
 * action code into an insert, edit, delete, cancel, post or close, and the hooks then write the
 * cached changes of ApplyList in one transaction. Many steps go through m_host instead of straight
 * to the core's own method, so the host decides what they do. ApplyError, HasRecord and
 * m_postingInsert carry state from one event to the next, so Bind has to run before any action.
 * The free functions after the class build the unit, header, search and status rows and handle
 * scroll keys and tab pages.
 */
#include "shell/templates/tpl_man_core.h"

#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/nkeysql.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_save_refusal.h"
#include "ui/edits/cnpjmask.h"
#include "ui/edits/ndbctrls.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nfieldexit.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

TTPLManCore::TTPLManCore(TTPLDataForm &form, TTPLManHost &host) : m_form(form), m_host(host) {}

// Deleting and the default audit text dereference m_keys, so a query that uses them has to be
// bound through this overload.
void TTPLManCore::Bind(TNQuery &query, TNKeyProvider &keys, std::function<void()> stateChange)
{
    m_keys = &keys;
    Bind(query, std::move(stateChange));
}

void TTPLManCore::Bind(TNQuery &query, std::function<void()> stateChange)
{
    m_query = &query;
    const TTPLHandlerScope &scope = m_handlers;
    // These assignments replace handlers already on the query. A form adds its own with After or
    // Before once Bind has run; added earlier they would be lost, and m_query would still be null.
    query.BeforePost = scope.Guard([this](TNQuery &) { beforePost(); });
    query.AfterPost = scope.Guard([this](TNQuery &) { afterPost(); });
    query.AfterDelete = scope.Guard([this](TNQuery &) { afterDelete(); });
    query.AfterCancel = scope.Guard([this](TNQuery &) { afterCancel(); });
    query.AfterInsert = scope.Guard([this](TNQuery &) { afterInsert(); });
    // Action 5 reads this flag to choose between going back to the record and closing the query.
    query.AfterOpen = scope.Guard([this](TNQuery &q) { HasRecord = !q.IsEmpty(); });
    query.AfterClose = scope.Guard([this](TNQuery &) {
        m_host.CloseDetails();
        HasRecord = false;
    });
    // Remembered until the next post or delete reaches its After event; meanwhile action 6 skips
    // the check that the row exists.
    query.OnUpdateError =
        scope.Guard([this](TNQuery &, const std::exception &, TNUpdateKind) { ApplyError = true; });
    if (!stateChange)
        stateChange = [this] { DataSourceStateChange(); };
    // The context object ends the connection when it is destroyed, so the handler cannot run on a
    // core that is gone.
    QObject::connect(&query, &TNQuery::stateChanged, m_handlers.Context(), std::move(stateChange));
}

void TTPLManCore::After(TNQuery::Event TNQuery::*event, TNQuery::Event handler)
{
    m_handlers.Chain(m_query->*event, TTPLHandlerScope::TRun::After, std::move(handler));
}

void TTPLManCore::Before(TNQuery::Event TNQuery::*event, TNQuery::Event handler)
{
    m_handlers.Chain(m_query->*event, TTPLHandlerScope::TRun::Before, std::move(handler));
}

// Gives 0 without a query. A row whose insert was refused reads as Insert even while the dataset
// is in Edit, so the buttons and QueryClose treat it as being edited.
int TTPLManCore::GetState() const
{
    if (!m_query)
        return 0;
    return IsPendingInsert(*m_query) ? int(TNDataSetState::Insert) : int(m_query->State());
}

// A refused insert can be back in Edit while its cached update is still Inserted. Correcting and
// posting such a row must again count as an insert, for the key drawn and for the audit kind.
bool IsPendingInsert(const TNQuery &query)
{
    return query.State() == TNDataSetState::Insert ||
           (query.State() == TNDataSetState::Edit &&
            query.UpdateStatus() == TNUpdateStatus::Inserted);
}

bool TTPLManCore::IsEditing() const
{
    return m_query && m_query->IsEditing();
}

TTPLManButtons TTPLManCore::Buttons() const
{
    TTPLManButtons b;
    // Bit 1 allows New, 2 Edit and 4 Delete. A mask of 5 on a shown record gives Search, New and
    // Delete but no Edit; with the query closed it gives New alone.
    const quint8 mask = Settings.PermissionMask;
    switch (GetState()) {
    case 0:
        b.New = mask & 1;
        break;
    case 1:
        b.Search = true;
        b.New = mask & 1;
        b.Edit = mask & 2;
        b.Delete = mask & 4;
        break;
    default:
        // The mask is not asked here: whoever got into an edit can always leave it by Cancel or
        // Apply.
        b.Cancel = b.Apply = true;
    }
    return b;
}

QString TTPLManCore::KeyTable() const
{
    return m_keys ? GetKeyTableName(*m_keys) : QString();
}

QString TTPLManCore::KeyField() const
{
    return m_keys ? GetKeyFieldName(*m_keys, 0, 0, true) : QString();
}

// Any answer but drYes counts as a no, and the focus then returns to the control the user was in.
bool TTPLManCore::Confirm(const QString &text, const QString &header)
{
    if (ShowDialog(text, header, doYesNo, diDefault, dbNo) == drYes)
        return true;
    RefocusForm();
    return false;
}

void TTPLManCore::RefocusForm()
{
    m_form.FocusActiveControl(&m_form);
}

// The code is stored first, so ActionCode names the last action asked for, even one the user then
// declined. Code 2 does nothing here. DetailBarActions numbers its buttons differently (3 is
// Delete there, Edit here), so that row does not fit this method.
void TTPLManCore::ExecuteAction(quint8 action)
{
    ActionCode = action;
    switch (action) {
    case 0:
        // Insert needs an open query; passing false asks to keep one that is open already.
        m_host.OpenEmpty(false);
        m_query->Insert();
        break;
    case 1:
        m_host.CloseRecord();
        break;
    case 3:
        // A row deleted by someone else in the meantime is reported before the user starts typing.
        m_host.CheckRecordExists();
        m_query->Edit();
        break;
    case 4:
        if (!Confirm(Texts.SConfirmDelete, Texts.SConfirmHeader))
            return;
        m_host.CheckRecordExists();
        // Read before Delete, because afterDelete runs inside that call, when the row is no longer
        // current, and still needs the key for the audit.
        RememberedKey = GetKeyFieldValue(*m_query, *m_keys, 0, 0);
        m_query->Delete();
        break;
    case 5: {
        if (!Confirm(Texts.SConfirmCancel, Texts.CancelHeader))
            return;
        // The earlier value is saved and put back on both ways out, so a transition already under
        // way is not ended by this cancel.
        const bool transition = m_form.InTransition();
        m_form.SetInTransition(true);
        try {
            m_query->Cancel();
        } catch (...) {
            m_form.SetInTransition(transition);
            // A cancelled insert that started without a record leaves nothing to show, so the
            // query is closed as well, also when the cancel failed.
            if (!HasRecord)
                m_host.ExecuteAction(1);
            throw;
        }
        m_form.SetInTransition(transition);
        if (!HasRecord)
            m_host.ExecuteAction(1);
        break;
    }
    case 6:
        // Checked before the question, so the user is not asked to confirm a record that is then
        // rejected.
        m_host.ManApplyChecks();
        if (Settings.ConfirmApply && !Confirm(Texts.SConfirmCommit, Texts.SConfirmHeader))
            return;
        // A new row is not in the table yet, and after a failed apply the row in Edit may still be
        // a pending insert; looking for either would wrongly report it as deleted.
        if (m_query->State() == TNDataSetState::Edit && !ApplyError)
            m_host.CheckRecordExists();
        m_query->Post();
        break;
    default:
        break;
    }
}

// Looks the record up by its key with a separate query. For key fields A and B of table T it runs
// SELECT A FROM T WHERE A = :V0 AND B = :V1. A closed query has no record to check and returns
// quietly.
void TTPLManCore::CheckRecordExists()
{
    if (!m_query || !m_query->Active())
        return;
    const QString table = KeyTable();
    QStringList fields;
    if (m_keys)
        GetKeyFieldsText(*m_keys, 0, QLatin1Char(','), true, &fields);
    // Only "no row" is a deleted record: a failed query (the connection lost, say) is an error
    // of its own and goes to the application's handler.
    // Every field of the key as the record was read (a form may edit its key), each value
    // bound with its field's own type.
    QStringList conditions;
    for (qsizetype i = 0; i < fields.size(); ++i)
        conditions << QStringLiteral("%1 = :V%2").arg(fields.at(i)).arg(i);
    TNQuery check(m_form.GetDatabase(),
                  QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                      .arg(fields.value(0), table, conditions.join(QStringLiteral(" AND "))));
    for (qsizetype i = 0; i < fields.size(); ++i)
        check.SetParam(QStringLiteral("V%1").arg(i),
                       m_query->FieldByName(fields.at(i))->OldValue());
    check.Open();
    const bool found = !check.IsEmpty();
    // Callers go straight on to Edit, Delete or Post, so a missing row has to stop them by an
    // exception.
    if (!found)
        FailValidation(nullptr, Texts.SEmpty, Texts.EmptyHeader);
}

// Without force an open query is left alone, so New pressed on a shown record inserts into the
// same dataset.
void TTPLManCore::OpenEmpty(bool force)
{
    if (force || !m_query->Active())
        OpenQuery(*m_query, {}, RaiseOpenError);
}

void TTPLManCore::CloseRecord()
{
    m_query->Close();
}

// Counting starts at 1, so the first entry stays open: of a list holding a record, its items and
// its notes, the last two close. A detail placed first would not be closed.
void TTPLManCore::CloseDetails()
{
    for (int i = 1; i < ApplyList.size(); ++i)
        ApplyList.at(i)->Close();
}

// False also when the system module is absent; beforePost then refuses the post.
bool TTPLManCore::GenerateKey(QString &key, QString &checkDigit)
{
    return DM_SYSTEM && DM_SYSTEM->NextKey(KeyTable(), KeyField(), Settings.KeyFilter,
                                           Settings.CheckDigit, key, checkDigit);
}

// Kinds are 0 for an insert, 1 for an edit and 2 for a delete. The host can drop the entry by
// returning false. Callers run this after the transaction and ignore the result, so a false here
// does not undo the saved record.
bool TTPLManCore::WriteAudit(quint8 kind, const QString &keyText)
{
    TArchLogInfo info;
    info.Kind = kind;
    info.Code = keyText;
    info.Instance = m_form.windowTitle();
    if (!m_host.FillAuditInfo(info))
        return false;
    return DM_USRLOG && DM_USRLOG->WriteAudit(info);
}

// Closing goes back one stage per request. While an existing record is edited, the first request
// asks to cancel, the second closes the record and the third lets the form close.
bool TTPLManCore::QueryClose()
{
    switch (GetState()) {
    case 0:
        return true;
    case 1:
        m_host.ExecuteAction(1);
        return false;
    default:
        m_host.ExecuteAction(5);
        return false;
    }
}

// Uses the dataset's real state, not GetState. Editing and Inserting change only on entering Edit
// or Insert, so back in Browse they still tell which came last.
void TTPLManCore::DataSourceStateChange()
{
    switch (m_query->State()) {
    case TNDataSetState::Inactive:
        m_host.SetMode(1);
        break;
    case TNDataSetState::Browse:
        m_host.SetMode(2);
        break;
    case TNDataSetState::Edit:
        Editing = true;
        Inserting = false;
        m_host.SetMode(3);
        break;
    case TNDataSetState::Insert:
        Inserting = true;
        Editing = false;
        m_host.SetMode(0);
        break;
    }
}

void TTPLManCore::beforePost()
{
    // A row still pending as an insert (its earlier apply failed) is posted as an insert again.
    const bool inserting = m_query->State() == TNDataSetState::Insert;
    // Kept for afterPost, where the dataset has already left the state this is read from.
    m_postingInsert = IsPendingInsert(*m_query);
    if (!m_postingInsert)
        return;
    // A number is drawn at each post of a pending insert, a repeated one included. With CheckDigit
    // on, key 120 and digit 7 are stored as 1207.
    if (Settings.AutoKeyMode == 1) {
        QString key, digit;
        if (!m_host.GenerateKey(key, digit))
            FailValidation(m_form.FocusedControl(), Texts.SSeqError, m_form.SAlertHeader);
        const QString text = Settings.CheckDigit ? key + digit : key;
        m_query->FieldByName(KeyField())->SetValue(text.toLongLong());
    } else if (Settings.AutoKeyMode == 2 && inserting) {
        // Asked only in a true Insert state, so a refused row corrected in Edit is not asked
        // again. The throw is what stops the Post.
        if (!m_host.ManValidateCustomKey()) {
            RefocusForm();
            throw SilentAbort();
        }
    }
}

// Post has only put the row in the cache; the database is written here, together with the other
// queries of ApplyList.
void TTPLManCore::afterPost()
{
    ApplyError = false;
    try {
        // Inside the try, so a failure here is undone the same way as a failed apply.
        if (m_postingInsert)
            m_host.ManInsertApplying();
        ApplyUpdatesInTransaction(*m_form.GetDatabase(), ApplyList, &PreSQL, &PostSQL);
    } catch (...) {
        // Also when the details could not take the key: the row is not stored, so the form
        // goes back to what it was doing, an insert still inserting (without the key drawn
        // for it) and an edit still editing.
        ApplyError = true;
        if (m_postingInsert) {
            m_query->ResumeInsert();
            // Only when ResumeInsert really got back to Insert; the next post draws another
            // number.
            if (Settings.AutoKeyMode == 1 && m_query->State() == TNDataSetState::Insert)
                m_query->FieldByName(KeyField())->Clear();
        } else {
            m_query->Edit();
        }
        // If this call returns, the original exception goes on. Either way the lines below are
        // skipped, so a refused save closes no details and writes no audit entry.
        FailOnSaveRefusal(&m_form, m_query, m_form.GetDatabase(), std::current_exception(),
                          m_form.SAlertHeader);
        throw;
    }
    m_host.CloseDetails();
    WriteAudit(m_postingInsert ? 0 : 1,
               AuditKeyText ? AuditKeyText() : GetKeyFieldValue(*m_query, *m_keys, 0, 0));
}

void RestoreRefusedDelete(TNQuery &record, const QList<TNQuery *> &applyList)
{
    // Taken first, because the cancelling below discards the delete it belongs to.
    const TNBookmark deleted = record.DeletedBookmark();
    CancelCachedUpdates(applyList);
    // A record outside the list is not covered by the call above; without its own cancel the row
    // would stay missing from the dataset.
    if (!applyList.contains(&record) && record.UpdatesPending()) {
        record.CancelUpdates();
        record.CommitUpdates();
    }
    // Puts the user back on the row whose delete was refused instead of wherever the cancel left
    // the cursor.
    if (record.Active() && record.BookmarkValid(deleted))
        record.GotoBookmark(deleted);
}

// The row is put back before the message is raised. Only a stored delete reaches the closing and
// the audit, which uses the key saved by action 4.
void TTPLManCore::afterDelete()
{
    ApplyError = false;
    try {
        ApplyUpdatesInTransaction(*m_form.GetDatabase(), ApplyList, &PreSQL, &PostSQL);
    } catch (const std::exception &) {
        ApplyError = true;
        RestoreRefusedDelete(*m_query, ApplyList);
        FailValidation(nullptr, Texts.SCannotDelete, m_form.SAlertHeader);
    }
    m_host.CloseRecord();
    WriteAudit(2, RememberedKey);
}

void TTPLManCore::afterCancel()
{
    // The query's own Cancel does not reach the detail queries, so their cached changes are
    // dropped here before they close.
    CancelCachedUpdates(ApplyList);
    m_host.CloseDetails();
}

void TTPLManCore::afterInsert()
{
    // Details still open belong to the record shown before, so they close whether or not filling
    // the unit succeeds.
    try {
        m_host.ManFillUnit();
    } catch (...) {
        m_host.CloseDetails();
        throw;
    }
    m_host.CloseDetails();
}

// --- helpers ----------------------------------------------------------------------------------

TTPLFocusStrip::TTPLFocusStrip(QWidget *parent) : TNPanel(parent)
{
    // Reached by Tab but not by a mouse click, so clicking the strip does not run OnEnter.
    setFocusPolicy(Qt::TabFocus);
}

void TTPLFocusStrip::focusInEvent(QFocusEvent *event)
{
    TNPanel::focusInEvent(event);
    // The focus back with its window (a message just closed over the action this strip ran) is
    // no entry: the action would run, and show its message, again.
    if (OnEnter && !IsWindowFocusChange(event->reason()))
        OnEnter();
}

TTPLScrollBox::TTPLScrollBox(QWidget *parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    auto *client = new QWidget;
    auto *layout = new QVBoxLayout(client);
    layout->setAlignment(Qt::AlignTop);
    setWidget(client);
}

void TTPLScrollBox::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // Ignored events pass to the parent widget, which leaves these keys to the form instead of
        // the box's own scrolling.
        event->ignore();
        break;
    default:
        QScrollArea::keyPressEvent(event);
    }
}

// The scroll bar limits the value to its range: from 30, PageUp with a step of 50 stops at 0.
// After scrolling it still returns false, so the caller goes on handling the key.
bool ManScrollKey(QScrollArea *box, int key, Qt::KeyboardModifiers shift, int step)
{
    if (!box)
        return false;
    QScrollBar *bar = box->verticalScrollBar();
    if (key == Qt::Key_PageUp)
        bar->setValue(bar->value() - step);
    else if (key == Qt::Key_PageDown)
        bar->setValue(bar->value() + step);
    else if (key == Qt::Key_Home && (shift & Qt::ControlModifier))
        return true;
    return false;
}

// Works on the common base class; the casts reach what only the search edit or the database edit
// has, and a cast that does not match is skipped. The handlers hold the form by reference, so the
// form must outlive the edit.
void SetupManUnitEdit(TTPLDataForm &form, TNLineEdit &edit, TNKeyProvider *provider)
{
    if (auto *e = dynamic_cast<TNKeyEdit *>(&edit))
        e->SetKeyProvider(provider);
    if (auto *e = dynamic_cast<TNKeyDBEdit *>(&edit))
        e->SetKeyProvider(provider);
    edit.setMaxLength(2);
    edit.setToolTip(QStringLiteral("Digite o código da unidade de negócios que deseja acessar ou "
                                   "Enter para pesquisar"));
    edit.OnBeforeExit = [&form](QWidget *s, bool &v) { form.TPLBeforeExit(s, v); };
    edit.OnValidate = [&form](QWidget *s) { form.TPLForceValidateKeyExist(s); };
    edit.OnRequestInfo = [&form](QWidget *s) { form.TPLKeyRequestInfo(s); };
    if (auto *e = dynamic_cast<TNCustomEditBtn *>(&edit))
        e->OnButtonClick = [&form](QWidget *s) { form.TPLDataBrowseRefresh(s); };
    if (auto *e = dynamic_cast<TNCustomDBEditBtn *>(&edit))
        e->OnButtonClick = [&form](QWidget *s) { form.TPLDataBrowseRefresh(s); };
}

// The field names must match the columns selected in SetupManKeyUnit; change both together.
void AddUnitLookupFields(TNQuery &qa)
{
    TNField *code = qa.AddField(QStringLiteral("TLNK_UNIDADE_FK"), TNFieldType::Float);
    code->SetDisplayLabel(QStringLiteral("Código"));
    code->SetOrigin(QStringLiteral("TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK"));
    TNField *name = qa.AddField(QStringLiteral("TUND_RAZAO_SOCIAL"), TNFieldType::String, 60);
    name->SetDisplayLabel(QStringLiteral("Razão Social"));
    name->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_RAZAO_SOCIAL"));
    TNField *cnpj = qa.AddField(QStringLiteral("TUND_CNPJ"), TNFieldType::String, 14);
    cnpj->SetDisplayLabel(QStringLiteral("CNPJ"));
    cnpj->SetEditMask(CnpjEditMask());
    cnpj->SetOrigin(QStringLiteral("TUND_UNIDADE.TUND_CNPJ"));
}

void SetupManKeyUnit(TTPLDataForm &form, TNKeyProvider &keyUnit, TNQuery &qa)
{
    // The text has to end inside the WHERE clause, because ManKeyUnitSQL appends a condition
    // starting with AND.
    qa.SetSQL(QStringLiteral(
        "SELECT TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK, TUND_UNIDADE.TUND_RAZAO_SOCIAL, "
        "TUND_UNIDADE.TUND_CNPJ\n"
        "FROM TLNK_USUARIO_UNIDADE TLNK_USUARIO_UNIDADE, TUND_UNIDADE TUND_UNIDADE\n"
        "WHERE TUND_UNIDADE.TUND_UNIDADE_PK = TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK\n"
        "AND TLNK_USUARIO_UNIDADE.TLNK_USUARIO_FK = :TLNK_USUARIO_FK"));
    AddUnitLookupFields(qa);
    keyUnit.SetQuery(&qa);
    keyUnit.KeyList().Strings() = {QStringLiteral("0=TLNK_USUARIO_UNIDADE.TLNK_UNIDADE_FK"),
                                   QStringLiteral("2=TUND_UNIDADE.TUND_RAZAO_SOCIAL"),
                                   QStringLiteral("3=TUND_UNIDADE.TUND_CNPJ")};
    keyUnit.SearchField = QStringLiteral("TLNK_UNIDADE_FK");
    keyUnit.InfoField = QStringLiteral("TUND_RAZAO_SOCIAL");
    keyUnit.Caption = QStringLiteral("Consulta de Unidades de Acesso do Usuário");
    keyUnit.OnSetParams = [&form](TNKeyProvider &, TNQuery &params) {
        // The logged user's id as the connection holds it: no need to read the user again.
        const TNSysConnection *connection = form.GetConnection();
        params.SetParam(QStringLiteral("TLNK_USUARIO_FK"), connection ? connection->UserID : 0);
    };
    keyUnit.OnRequestSQL = [&form](TNKeyProvider &, QString &sql) { ManKeyUnitSQL(form, sql); };
}

// The unit list must bring its own parentheses: (1,3) gives IN (1,3).
void ManKeyUnitSQL(TTPLDataForm &form, QString &sql)
{
    QString units;
    form.GetUserUnitList(units);
    // No unit reachable through the form: a list that matches nothing, not invalid SQL.
    sql += QStringLiteral(" AND TUND_UNIDADE.TUND_UNIDADE_PK IN ") +
           (units.isEmpty() ? QStringLiteral("(NULL)") : units);
}

void MoveToEnd(QWidget *child)
{
    QWidget *parent = child->parentWidget();
    QLayout *layout = parent ? parent->layout() : nullptr;
    if (!layout)
        return;
    // Changing the parent hides a widget in Qt, so the earlier visibility is noted here and
    // restored at the end.
    const bool hidden = child->isHidden();
    layout->removeWidget(child);
    child->setParent(nullptr);
    child->setParent(parent); // appended to the parent's focus chain
    layout->addWidget(child);
    child->setHidden(hidden);
}

bool IsEnterKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Gives -1 when no page is visible, which SelectVisiblePage and PageExitStep compare with the
// current index.
int LastVisiblePage(const QTabWidget *pages)
{
    for (int i = pages->count() - 1; i >= 0; --i)
        if (pages->isTabVisible(i))
            return i;
    return -1;
}

// Hidden pages are stepped over: with page 1 of 0 to 2 hidden, going forward from 0 selects 2. The
// test on top makes sure a visible page lies ahead before the loop runs forward.
void SelectVisiblePage(QTabWidget *pages, bool forward)
{
    const int current = pages->currentIndex();
    if ((forward && current >= LastVisiblePage(pages)) || (!forward && current <= 0))
        return;
    int next = current;
    do
        next += forward ? 1 : -1;
    while (next > 0 && next < pages->count() && !pages->isTabVisible(next));
    pages->setCurrentIndex(next);
}

// The page may be the scroll area itself or contain one; null without a page or an area, which
// ManScrollKey accepts.
QScrollArea *ActivePageScrollBox(const QTabWidget *pages)
{
    QWidget *page = pages->currentWidget();
    if (auto *box = qobject_cast<QScrollArea *>(page))
        return box;
    return page ? page->findChild<QScrollArea *>() : nullptr;
}

// On page 1 of three visible ones Enter gives NextPage and Tab gives None. On the last, Enter
// applies if allowed; otherwise a lone page takes the focus back, since there is no other page to
// go to.
TTPLPageExit PageExitStep(const QTabWidget *pages, bool enter, bool canApply)
{
    if (pages->currentIndex() == LastVisiblePage(pages)) {
        if (enter && canApply)
            return TTPLPageExit::Apply;
        if (VisiblePageCount(pages) < 2)
            return TTPLPageExit::Refocus;
        return TTPLPageExit::None;
    }
    return enter ? TTPLPageExit::NextPage : TTPLPageExit::None;
}

TNPanel *ManPanel(QWidget *parent, const char *name)
{
    auto *panel = ManNamed(new TNPanel(parent), name);
    panel->SetGradient(false);
    panel->SetBevelOuter(TBevelCut::bvNone);
    return panel;
}

TNPanel *ManSearchPanel(QWidget *parent, QVBoxLayout *&layout)
{
    TNPanel *panel = ManPanel(parent, "FSearchPanel");
    layout = new QVBoxLayout(panel);
    layout->setContentsMargins(4, 4, 4, 4);
    // The rows keep their heights at the top, each caption right above its edit; the height the
    // panel gets beyond them stays empty below.
    layout->setAlignment(Qt::AlignTop);
    return panel;
}

QLabel *ManLabel(QWidget *parent, const char *name, const QString &text)
{
    return ManNamed(new QLabel(text, parent), name);
}

// The bar must already have a layout, as ManButtonsPanel gives it. Without an onClick the button
// is left unconnected.
TNSpeedButton *ManButton(TNPanel *bar, const char *name, const QString &caption,
                         std::function<void()> onClick)
{
    auto *b = ManNamed(new TNSpeedButton(bar), name);
    b->setText(caption);
    // A click leaves the focus in the edit being typed in, so pressing the button does not by
    // itself count as leaving that edit.
    b->setFocusPolicy(Qt::NoFocus);
    bar->layout()->addWidget(b);
    if (onClick)
        QObject::connect(b, &QAbstractButton::clicked, bar, ManButtonAction(b, std::move(onClick)));
    return b;
}

std::function<void()> ManButtonAction(QWidget *button, std::function<void()> onClick)
{
    // The returned function can outlive the button, so it holds a QPointer, which turns null when
    // the button is deleted.
    return [button = QPointer<QWidget>(button), onClick = std::move(onClick)] {
        const TNFormActionScope action(button);
        onClick();
    };
}

TNPanel *ManButtonsPanel(QWidget *parent)
{
    auto *panel = ManNamed(new TNPanel(parent), "FButtonsPanel");
    panel->setFixedHeight(31);
    (new QHBoxLayout(panel))->setContentsMargins(2, 2, 2, 2);
    return panel;
}

namespace {
QHBoxLayout *ManRow(QWidget *panel, const QMargins &margins)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(margins);
    return layout;
}

// Builds label and edit side by side in a panel of their own and appends it to the parent, whose
// layout must exist. An empty mask leaves the edit without one.
template <class Edit>
Edit *ManUnitRow(TTPLDataForm &form, QWidget *parent, const TTPLUnitRow &names,
                 const QString &caption, const QString &editMask, TNKeyProvider *provider,
                 TNPanel *&panel, QLabel *&label)
{
    panel = ManPanel(parent, names.Panel);
    label = ManLabel(panel, names.Label, caption);
    auto *edit = ManNamed(new Edit(panel), names.Edit);
    if (!editMask.isEmpty())
        edit->SetEditMask(editMask);
    SetupManUnitEdit(form, *edit, provider);
    QHBoxLayout *row = ManRow(panel, QMargins());
    row->addWidget(label);
    row->addWidget(edit);
    row->addStretch();
    parent->layout()->addWidget(panel);
    return edit;
}
} // namespace

TTPLManHeader ManHeaderPanel(QWidget *parent)
{
    TTPLManHeader h;
    h.Container = ManPanel(parent, "FHeaderConteinerPanel");
    QHBoxLayout *row = ManRow(h.Container, QMargins());
    h.Image = ManLabel(h.Container, "FImage", QString());
    h.Info = ManPanel(h.Container, "FHeaderInfoPanel");
    h.Value = ManPanel(h.Container, "FHeaderValuePanel");
    row->addWidget(h.Image);
    row->addWidget(h.Info);
    row->addWidget(h.Value, 1);
    // Disabling the container disables its children too; the header only displays.
    h.Container->setEnabled(false);
    return h;
}

QLabel *ManHeaderLine(TNPanel *info, TNPanel *value, const QString &caption, const char *name)
{
    // The first line creates the two layouts, later ones reuse them. Each call adds one label to
    // both sides, which keeps captions and values paired.
    for (QWidget *panel : {static_cast<QWidget *>(info), static_cast<QWidget *>(value)})
        if (!panel->layout())
            new QVBoxLayout(panel);
    info->layout()->addWidget(new QLabel(caption, info));
    QLabel *label = ManLabel(value, name, QString());
    value->layout()->addWidget(label);
    return label;
}

// The search panel needs its layout first; ManSearchPanel returns one that has it. Caption and
// edit are added in that order, so the caption stands above.
TNKeyEdit *ManSearchKeyEdit(TTPLDataForm &form, TNPanel *search, const char *labelName,
                            const QString &caption, const char *editName, TNKeyProvider *lookup)
{
    search->layout()->addWidget(ManLabel(search, labelName, caption));
    auto *edit = ManNamed(new TNKeyEdit(search), editName);
    edit->SetKeyProvider(lookup);
    edit->OnButtonClick = [f = &form](QWidget *s) { f->TPLDataBrowseRefresh(s); };
    edit->OnRequestInfo = [f = &form](QWidget *s) { f->TPLKeyRequestInfo(s); };
    search->layout()->addWidget(edit);
    return edit;
}

void ManStatusLabels(TNPanel *panel, const QMargins &margins, QLabel *&label, QLabel *&value)
{
    QHBoxLayout *row = ManRow(panel, margins);
    label = ManLabel(panel, "FStatusLabel", QStringLiteral("Status:"));
    value = ManLabel(panel, "FStatusValueLabel", QString());
    row->addWidget(label);
    row->addWidget(value);
    row->addStretch();
}

// The strip takes focus by Tab, so onEnter runs when the user tabs past the last field before it.
TTPLFocusStrip *ManStatusStrip(QWidget *parent, QLabel *&label, QLabel *&value,
                               std::function<void()> onEnter)
{
    auto *strip = ManNamed(new TTPLFocusStrip(parent), "FStatusPanel");
    ManStatusLabels(strip, QMargins(4, 2, 4, 2), label, value);
    strip->OnEnter = std::move(onEnter);
    return strip;
}

TTPLScrollBox *ManRecordScrollBox(QWidget *parent)
{
    auto *box = ManNamed(new TTPLScrollBox(parent), "FManScrollBox");
    box->widget()->setObjectName(QStringLiteral("FManScrollBoxClient"));
    return box;
}

TNKeyEdit *ManSearchUnitRow(TTPLDataForm &form, QWidget *parent, const TTPLUnitRow &names,
                            const QString &caption, const QString &editMask,
                            TNKeyProvider *provider, TNPanel *&panel, QLabel *&label)
{
    return ManUnitRow<TNKeyEdit>(form, parent, names, caption, editMask, provider, panel, label);
}

TNKeyDBEdit *ManRecordUnitRow(TTPLDataForm &form, QWidget *parent, const TTPLUnitRow &names,
                              const QString &caption, TNKeyProvider *provider, TNPanel *&panel,
                              QLabel *&label)
{
    // The empty mask means a record's unit edit gets no mask from here, unlike the search row,
    // whose caller passes one.
    return ManUnitRow<TNKeyDBEdit>(form, parent, names, caption, QString(), provider, panel, label);
}
