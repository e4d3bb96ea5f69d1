/*
 * Shared building blocks for the form templates: loading texts, hiding and restoring bar buttons,
 * creating key edits wired to a TTPLDataForm's handlers, and cleaning up after a search without a
 * result. The functions keep no state of their own; what has to last is stored in the widgets,
 * such as the mark that ShowBarButtons sets on hiding and reads on showing.
 */
#include "shell/templates/tpl_record_parts.h"

#include "core/common/ni18n.h"
#include "core/db/ndataset.h"
#include "shell/templates/tpl_custom_select_form.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/prefs/nlogcontrol.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

void ManLoadTexts(const QString &section,
                  std::initializer_list<std::pair<QString *, const char *>> texts)
{
    const Ti18n table(section);
    for (const auto &[member, key] : texts)
        *member = table.Get(QLatin1String(key));
}

void ShowBarButtons(QWidget *bar, bool visible)
{
    // Marks the buttons hidden with the form, so that a button the form hid itself (a mask, a
    // button it does not offer) stays hidden when the form is shown.
    static const char *const hiddenWithForm = "zemoraHiddenWithForm";
    for (QWidget *child : bar->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // isHidden is tested rather than isVisible, because a child of a hidden parent is never
        // visible even if nobody hid it.
        if (!visible && !child->isHidden()) {
            child->setProperty(hiddenWithForm, true);
            child->setVisible(false);
        } else if (visible && child->property(hiddenWithForm).toBool()) {
            // Setting an invalid QVariant removes the mark, so a button the form hides later is
            // not brought back by the next show.
            child->setProperty(hiddenWithForm, QVariant());
            child->setVisible(true);
        }
    }
}

void ManShowBars(const QEvent *event, std::initializer_list<QWidget *> bars, bool visible)
{
    // Spontaneous events come from the window system, for example on minimising, and leave the
    // buttons as they are.
    if (event->spontaneous())
        return;
    for (QWidget *bar : bars)
        ShowBarButtons(bar, visible);
}

// The parent needs a layout already, since the finished row is added to it.
TNKeyEdit *AddUnitRow(QWidget *parent, const QString &caption, TNPanel *&panel, QLabel *&label)
{
    panel = new TNPanel(parent);
    panel->setObjectName(QStringLiteral("FUnitPanel"));
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    panel->setLayout(row);
    label = new QLabel(caption, panel);
    label->setObjectName(QStringLiteral("FUnitLabel"));
    auto *edit = new TNKeyEdit(panel);
    edit->setObjectName(QStringLiteral("FEditUnit"));
    edit->setMaxLength(2);
    row->addWidget(label);
    row->addWidget(edit);
    parent->layout()->addWidget(panel);
    return edit;
}

void BindUnitEdit(TTPLDataForm *form, TNKeyEdit *edit, TNKeyProvider *keyUnit, TNQuery *unitQuery)
{
    SetupUnitLookup(form, keyUnit, unitQuery);
    edit->SetKeyProvider(keyUnit);
    // The handlers hold a plain pointer to the form, so the form has to outlive the edit.
    edit->OnBeforeExit = [form](QWidget *s, bool &v) { form->TPLBeforeExit(s, v); };
    edit->OnButtonClick = [form](QWidget *s) { form->TPLDataBrowseRefresh(s); };
    edit->OnValidate = [form](QWidget *s) { form->TPLForceValidateKeyExist(s); };
}

TNKeyEdit *ManCodeKeyEdit(TTPLDataForm *form, QWidget *parent, const char *labelName,
                          const QString &caption, const char *editName, int maxLength,
                          TNKeyProvider *lookup)
{
    // The label goes into the layout before the edit so that it comes first in the row.
    parent->layout()->addWidget(ManLabel(parent, labelName, caption));
    auto *edit = ManNamed(new TNKeyEdit(parent), editName);
    edit->SetMaxLength(maxLength);
    edit->SetKeyProvider(lookup);
    edit->OnKeyPress = [form](QWidget *s, QChar &k) { form->TPLKeyFilterNumber(s, k); };
    edit->OnButtonClick = [form](QWidget *s) { form->TPLDataBrowseRefresh(s); };
    edit->OnRequestInfo = [form](QWidget *s) { form->TPLKeyRequestInfo(s); };
    edit->OnBeforeExit = [form](QWidget *s, bool &v) { form->TPLBeforeExit(s, v); };
    edit->OnValidate = [form](QWidget *s) { form->TPLForceValidateKeyExist(s); };
    parent->layout()->addWidget(edit);
    return edit;
}

void ManSaveLocalParams(TTPLCustomForm &form, TNLogControl &log, const QString &question)
{
    if (!log.IsModified())
        return;
    TInstanceUserInfo info;
    form.GetInstanceUserInfo(info);
    // Any answer but yes skips the save and leaves the values in the control modified.
    if (ShowDialog(question, info.UserName, doYesNo, diQuestion, dbDefault) == drYes)
        log.SaveValues();
}

void ManScrollToTop(QScrollArea *box)
{
    if (!box)
        return;
    box->verticalScrollBar()->setValue(0);
    box->horizontalScrollBar()->setValue(0);
}

void ManSearchFailed(TNQuery *query, QWidget *searchPanel, const std::function<void()> &closeRecord)
{
    // Only an open query without rows counts as a failed search; a closed one has not searched.
    if (!query || !query->Active() || !query->IsEmpty())
        return;
    // The texts are kept because closeRecord may clear the edits, and QPointer because it may
    // destroy them.
    QList<std::pair<QPointer<QLineEdit>, QString>> typed;
    for (QLineEdit *edit : searchPanel->findChildren<QLineEdit *>())
        typed.append({edit, edit->text()});
    closeRecord();
    for (const auto &[edit, text] : typed)
        if (edit && edit->text() != text)
            edit->setText(text);
}
