#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class TNSession;

// Remembers what a user last entered in a form's controls: one text per registered control in
// TSYS_USUARIO_PREFS, keyed by user, application, form instance and control name (the control's
// objectName). The form converts values through the two events, so any kind of control works.
// Older installations kept the values in an INI file per user; ImportIniValues reads it once.
class TNCustomLogControl : public QObject
{
public:
    using TSetValuesEvent = std::function<void(QString &value, QWidget *sourceControl)>;
    using TGetValuesEvent = std::function<void(const QString &value, QWidget *destControl)>;

    explicit TNCustomLogControl(QObject *owner = nullptr);
    ~TNCustomLogControl() override;

    // Replaces the registered controls (order kept) and empties every stored text.
    void RegisterControls(const QList<QWidget *> &controls);
    int ControlCount() const { return int(FControls.size()); }
    // Keeps the session (not owned) and the user; the names are trimmed and upper-cased;
    // Section becomes "OWNER_" + the user ID in 5 digits.
    void Initialize(TNSession *session, const QString &appName, const QString &instance,
                    int userID);

    // Asks OnSetValues for every control and writes all texts, replacing the user's rows of this
    // application and instance in one transaction.
    virtual void SaveValues();
    // OnGetValues for every control with a row; true when every control had one (and without
    // OnGetValues).
    virtual bool LoadValues();
    // Whether every registered control has a row.
    bool HasStoredValues();
    // Whether some control's current text differs from its stored text.
    bool IsModified();
    // Reads DefaultPath + FileName, section Section; writes only when every registered control
    // has a key there.
    void ImportIniValues();

    // The text kept for a registered control (last saved, loaded or imported).
    QString StoredText(int index) const { return FValues.value(index); }

    QString DefaultPath;
    QString FileName = QStringLiteral("default.ini");
    QString Section = QStringLiteral("Default");
    TSetValuesEvent OnSetValues;
    TGetValuesEvent OnGetValues;

private:
    void CheckControls() const;
    TNSession &Session() const;
    void WriteValues();
    QString ControlName(int index) const;

    TNSession *FSession = nullptr;
    QString FAppName;
    QString FInstance;
    int FUserID = 0;
    QList<QPointer<QWidget>> FControls;
    QStringList FValues;
};

class TNLogControl : public TNCustomLogControl
{
public:
    using TNCustomLogControl::TNCustomLogControl;
};
