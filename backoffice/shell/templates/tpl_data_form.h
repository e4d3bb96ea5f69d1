#pragma once

#include "shell/templates/tpl_custom_form.h"

#include <QChar>
#include <QString>

class TNCustomTagSelection;
class TNDBSelection;
class TNTagEdit;

// The ancestor of every form that works on data: its queries on the kernel's session, the rule
// that decides when an edit is validated on leaving it, and the TPL handlers business forms
// assign to their edits' events.
class TTPLDataForm : public TTPLCustomForm
{
public:
    explicit TTPLDataForm(QWidget *owner = nullptr);

    void NFormCreate() override;
    void BeforeControlExit(QWidget *sender, bool &validate) override;
    void LoadResources() override;

    // The units the logged user reaches through this form, e.g. "(1,2,5)".
    void GetUserUnitList(QString &text);
    bool InTransition() const { return FInTransition; }
    void SetInTransition(bool value) { FInTransition = value; }

    // Hooks, in slot order.
    virtual void TagRequestInfo(QWidget *edit);
    virtual void KeyRequestInfo(QWidget *edit);
    virtual void MercRequestInfo(QWidget *edit);
    virtual void KeyDataBrowse(QWidget *edit, bool refresh);
    virtual void MercDataBrowse(QWidget *edit, bool refresh);
    virtual void KeyBrowseIfNotFound(QWidget *edit);
    virtual void TagSelect(QWidget *edit);
    virtual void ValidateTag(QWidget *edit);
    virtual void ValidateEmpty(QWidget *control);
    virtual void ValidatePercent(QWidget *edit);
    virtual void ValidatePercentZero(QWidget *edit);
    virtual void ValidatePercentNegative(QWidget *edit);
    virtual void ValidateZero(QWidget *control);
    virtual void ValidateNegative(QWidget *control);
    virtual void ValidateDate(QWidget *edit);
    virtual void ValidateDateRange(QWidget *first, QWidget *last);
    virtual void KeyNotFound(QWidget *edit);
    virtual void ValidateKeyExist(QWidget *edit);
    virtual void ValidateKeyUnique(QWidget *edit);
    virtual void ValidateUnitAccess(QWidget *edit);
    virtual void ValidateLength(QWidget *edit);
    virtual void DoControlChange(QObject *sender);
    virtual void ShowWait(bool show);
    virtual void ControlChanged(QObject *sender);
    virtual void GetCustomText(QString &text);
    virtual void ExecSQL(const QString &sql, bool &result);
    virtual void KeyFilterSQL(QWidget *edit, bool quote, QString &text);
    virtual void TagFilterSQL(QWidget *edit, bool quote, QString &text);
    virtual void SelectionFilterSQL(TNDBSelection *selection, QString &text);
    virtual void TagSelectionFilterSQL(TNCustomTagSelection *selection, QString &text);
    virtual void EditFilterSQL(QWidget *edit, const QString &field, QString &text, bool quote);
    virtual void ValueFilterSQL(const QString &field, const QString &value, QString &text,
                                bool quote);

    // Handlers business forms assign to their edits' events.
    void TPLTagRequestInfo(QWidget *sender);
    void TPLKeyRequestInfo(QWidget *sender);
    void TPLDataBrowse(QWidget *sender);
    void TPLDataBrowseRefresh(QWidget *sender);
    void TPLTagSelect(QWidget *sender);
    void TPLValidateTag(QWidget *sender);
    void TPLValidateKeyUnique(QWidget *sender);
    void TPLValidateKeyExist(QWidget *sender);
    void TPLValidateZero(QWidget *sender);
    void TPLValidateNegative(QWidget *sender);
    void TPLValidatePercent(QWidget *sender);
    void TPLValidatePercentZero(QWidget *sender);
    void TPLValidatePercentNegative(QWidget *sender);
    void TPLValidateDate(QWidget *sender);
    void TPLValidateEmpty(QWidget *sender);
    void TPLValidateLength(QWidget *sender);
    void TPLForceValidateEmpty(QWidget *sender);
    void TPLForceValidateTag(QWidget *sender);
    void TPLForceValidateKeyExist(QWidget *sender);
    void TPLForceValidateKeyUnique(QWidget *sender);
    void TPLForceValidateZero(QWidget *sender);
    void TPLForceValidateNegative(QWidget *sender);
    void TPLForceValidateDate(QWidget *sender);
    void TPLForceValidatePercent(QWidget *sender);
    void TPLForceValidatePercentZero(QWidget *sender);
    void TPLForceValidatePercentNegative(QWidget *sender);
    void TPLForceValidateLength(QWidget *sender);
    void TPLControlChange(QObject *sender);
    void TPLKeyFilterNumber(QWidget *sender, QChar &key);
    void TPLKeyFilterLetter(QWidget *sender, QChar &key);
    void TPLKeyFilterAlpha(QWidget *sender, QChar &key);

    // A one-letter tag edit on the TPL handlers: typed in upper case, validated on leaving by the
    // exit rule (TPLForceValidateTag when `force`, else TPLValidateTag), its tags on the button
    // and on the info key.
    void SetupLetterTagEdit(TNTagEdit *edit, bool force = true);

    // Unit texts.
    QString SAlertHeader;
    QString SAccess;

protected:
    // In one walk over the form's controls: every field control whose exit has no rule of its
    // own gets TPLBeforeExit, so that the template's exemptions (closing, in transition, Up, a
    // record not being edited) hold for all of them; every key or tag edit whose button has no
    // handler of its own opens its list with it (TPLDataBrowseRefresh, TPLTagSelect).
    void BindControls();
    void showEvent(QShowEvent *event) override;

    bool FInTransition = false;
};
