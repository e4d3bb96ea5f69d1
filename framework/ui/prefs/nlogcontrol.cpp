/*
 * Keeps the texts of a registered set of widgets as preference rows in TSYS_USUARIO_PREFS, keyed
 * by user, application, instance and control name. FControls and FValues are parallel lists: index
 * i in one belongs to index i in the other. Database work needs Initialize for the session and
 * key, and RegisterControls for the widgets. Callbacks do the widget access: OnSetValues supplies
 * a widget's text for saving and comparing, OnGetValues receives a loaded one. ImportIniValues can
 * instead fill the values from an INI section and write them through the same path as a save.
 */
#include "ui/prefs/nlogcontrol.h"

#include "core/common/nencoding.h"
#include "core/common/ninifile.h"
#include "core/common/nprocs.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsqltext.h"

#include <QStringDecoder>
#include <QWidget>

#include <stdexcept>

namespace {

// The column side is upper-cased here, so the bound application, instance and control name must
// already be upper case or no row matches.
const QString SelectValue =
    QStringLiteral("SELECT TSYS_VALOR FROM TSYS_USUARIO_PREFS WHERE TSYS_USUARIO_FK_PK = :USUARIO "
                   "AND UPPER(TSYS_APP_PK) = :APP AND UPPER(TSYS_INSTANCIA_PK) = :INST "
                   "AND UPPER(TSYS_CONTROLE_PK) = :CTL");
// %1 takes the list of control placeholders, one for each registered control.
const QString CountValues =
    QStringLiteral("SELECT COUNT(*) FROM TSYS_USUARIO_PREFS WHERE TSYS_USUARIO_FK_PK = :USUARIO "
                   "AND UPPER(TSYS_APP_PK) = :APP AND UPPER(TSYS_INSTANCIA_PK) = :INST "
                   "AND UPPER(TSYS_CONTROLE_PK) IN (%1)");
// There is no filter on the control name, so this also removes rows of controls that are no longer
// registered.
const QString DeleteValues =
    QStringLiteral("DELETE FROM TSYS_USUARIO_PREFS WHERE TSYS_USUARIO_FK_PK = :USUARIO "
                   "AND UPPER(TSYS_APP_PK) = :APP AND UPPER(TSYS_INSTANCIA_PK) = :INST");
const QString InsertValue = QStringLiteral(
    "INSERT INTO TSYS_USUARIO_PREFS( TSYS_USUARIO_FK_PK, TSYS_APP_PK, TSYS_INSTANCIA_PK, "
    "TSYS_CONTROLE_PK, TSYS_VALOR) VALUES(:USUARIO, :APP, :INST, :CTL, :VALOR)");

// An old INI file may be in the Windows code page; UTF-8 when it decodes cleanly.
QString decodeIniText(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works lazily: the conversion to QString does the decoding, so it has to come
    // before hasError() is asked.
    const QString text = utf8(bytes);
    return utf8.hasError() ? FromWindows1252(bytes) : text;
}

// The keys of one section of a profile file, in file order: section and key names compare
// ignoring case, ";" starts a comment line only, values are trimmed and lose one pair of
// enclosing quotes, and lines have no length limit.
QList<QPair<QString, QString>> sectionKeys(const QString &text, const QString &section)
{
    QList<QPair<QString, QString>> keys;
    bool inSection = false;
    bool seen = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            const qsizetype close = line.indexOf(QLatin1Char(']'));
            // For "[MAIN]" close is 5, so mid(1, 4) gives MAIN. Without a closing bracket the
            // length is -1 and the rest of the line is the name.
            const QString name = line.mid(1, close < 0 ? -1 : close - 1).trimmed();
            // The first section of that name counts.
            inSection = !seen && name.compare(section, Qt::CaseInsensitive) == 0;
            seen = seen || inSection;
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips lines outside the wanted section, lines without "=" and lines with nothing before
        // it.
        if (!inSection || equals <= 0)
            continue;
        // Only the first "=" separates, so "A=B=C" gives key A and value "B=C".
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2 &&
            (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
            value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        keys.append({line.left(equals).trimmed(), value});
    }
    return keys;
}

} // namespace

TNCustomLogControl::TNCustomLogControl(QObject *owner)
    : QObject(owner), DefaultPath(GetTempFolder())
{
}

TNCustomLogControl::~TNCustomLogControl() = default;

void TNCustomLogControl::RegisterControls(const QList<QWidget *> &controls)
{
    FControls.clear();
    for (QWidget *control : controls)
        FControls.append(control);
    // Drops earlier values, so the list matches the new controls in length and every entry starts
    // empty.
    FValues = QStringList(controls.size(), QString());
}

void TNCustomLogControl::Initialize(TNSession *session, const QString &appName,
                                    const QString &instance, int userID)
{
    FSession = session;
    FUserID = userID;
    // Trimmed and upper-cased to match the UPPER() comparisons in the queries.
    FAppName = AsciiUpper(Trim(appName));
    FInstance = AsciiUpper(Trim(instance));
    Section = QStringLiteral("OWNER_") + ZeroPadLeft(QString::number(userID), 5);
}

void TNCustomLogControl::CheckControls() const
{
    if (FControls.isEmpty())
        throw std::runtime_error("Controls are not registred.");
}

TNSession &TNCustomLogControl::Session() const
{
    if (!FSession)
        throw std::runtime_error("Session is not assigned.");
    return *FSession;
}

// Gives the upper-case name used as the row key, or an empty string when the list entry is null.
QString TNCustomLogControl::ControlName(int index) const
{
    const QWidget *control = FControls.at(index);
    return control ? AsciiUpper(control->objectName()) : QString();
}

void TNCustomLogControl::SaveValues()
{
    CheckControls();
    if (!OnSetValues)
        return;
    for (int i = 0; i < FControls.size(); ++i) {
        QString text;
        OnSetValues(text, FControls.at(i));
        FValues[i] = text;
    }
    WriteValues();
}

// Returns true only if every control had a row, or if no OnGetValues handler is set, in which case
// nothing is read. A control without a row keeps its value and its handler call is skipped.
bool TNCustomLogControl::LoadValues()
{
    CheckControls();
    if (!OnGetValues)
        return true;
    bool all = true;
    TNQuery query(&Session(), SelectValue);
    for (int i = 0; i < FControls.size(); ++i) {
        // The one query object is reused, so the previous result is closed before new parameters
        // are bound.
        query.Close();
        query.SetParam(QStringLiteral("USUARIO"), FUserID);
        query.SetParam(QStringLiteral("APP"), FAppName);
        query.SetParam(QStringLiteral("INST"), FInstance);
        query.SetParam(QStringLiteral("CTL"), ControlName(i));
        query.Open();
        if (query.IsEmpty()) {
            all = false;
            continue;
        }
        query.First();
        FValues[i] = query.Fields(0)->AsString();
        OnGetValues(FValues.at(i), FControls.at(i));
    }
    query.Close();
    return all;
}

bool TNCustomLogControl::HasStoredValues()
{
    CheckControls();
    QStringList placeholders;
    QVariantMap params{{QStringLiteral("USUARIO"), FUserID},
                       {QStringLiteral("APP"), FAppName},
                       {QStringLiteral("INST"), FInstance}};
    for (int i = 0; i < FControls.size(); ++i) {
        // Three controls give ":C0,:C1,:C2", with each name bound separately instead of being put
        // into the SQL text.
        const QString name = QStringLiteral("C%1").arg(i);
        placeholders.append(QLatin1Char(':') + name);
        params.insert(name, ControlName(i));
    }
    TNQuery query(&Session(), CountValues.arg(placeholders.join(QLatin1Char(','))));
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query.SetParam(it.key(), it.value());
    query.Open();
    // With three controls, two stored rows give false: a partial set does not count as stored.
    return query.Fields(0)->AsInteger() == FControls.size();
}

// Compares the current texts with those last loaded, saved or imported, and stops at the first
// difference. Null and empty strings compare equal, so an empty text matches a freshly registered
// entry.
bool TNCustomLogControl::IsModified()
{
    CheckControls();
    if (!OnSetValues)
        return false;
    for (int i = 0; i < FControls.size(); ++i) {
        QString text;
        OnSetValues(text, FControls.at(i));
        if (text != FValues.at(i))
            return true;
    }
    return false;
}

void TNCustomLogControl::WriteValues()
{
    TNSession &session = Session();
    TNTransaction transaction(session);
    const QVariantMap key{{QStringLiteral("USUARIO"), FUserID},
                          {QStringLiteral("APP"), FAppName},
                          {QStringLiteral("INST"), FInstance}};
    // Old rows go first and the full set is inserted after, all before the one commit; an
    // exception on the way skips that commit.
    session.ExecSQL(DeleteValues, key);
    for (int i = 0; i < FControls.size(); ++i) {
        QVariantMap row = key;
        row.insert(QStringLiteral("CTL"), ControlName(i));
        // Stored trimmed; a blank text binds as NULL.
        row.insert(QStringLiteral("VALOR"), Trim(FValues.at(i)));
        session.ExecSQL(InsertValue, row);
    }
    transaction.commit();
}

void TNCustomLogControl::ImportIniValues()
{
    // In the shared temporary folder: read as every INI file is (a FIFO or a huge file under the
    // name is passed over).
    QByteArray text;
    // Path and name are joined as they stand, so DefaultPath must end with its separator.
    if (!TNIniFile::ReadFile(DefaultPath + FileName, &text))
        return;
    const QList<QPair<QString, QString>> keys = sectionKeys(decodeIniText(text), Section);

    QList<bool> found(FControls.size(), false);
    int count = 0;
    for (const auto &[name, value] : keys) {
        for (int i = 0; i < FControls.size(); ++i) {
            // The first key with a control's name wins, and later duplicates are ignored. A null
            // control never matches, which keeps count below the total and prevents the write.
            if (found.at(i) || !FControls.at(i) ||
                name.compare(FControls.at(i)->objectName(), Qt::CaseInsensitive) != 0)
                continue;
            FValues[i] = value;
            found[i] = true;
            ++count;
        }
    }
    // Writes only when every control got a value. The count > 0 test matters with no controls
    // registered: 0 == 0 would otherwise let WriteValues delete the stored rows and insert none.
    if (count > 0 && count == FControls.size())
        WriteValues();
}
