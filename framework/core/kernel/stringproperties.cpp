/*
 * Keeps settings as Key=Value text lines and maps the seven connection settings onto them.
 * TStringProperties holds the raw lines in file order and finds them through indexOf, so lines it
 * cannot match survive its Load and Save. TNRemoteConfig works on plain text fields and walks
 * kRemoteKeys to move them from and to such lines. Edits to the fields reach the disk when its
 * Save is called, not before.
 */
#include "core/kernel/stringproperties.h"

#include "core/common/nfiles.h"
#include "core/common/nsys.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const char *const kRemoteId = "remote";

// Ties a setting's name in the file to its default and its member. The constructor, Load and Save
// all loop over the table, so a new setting needs a member and a row there.
struct RemoteKey
{
    const char *name;
    const char *defaultValue;
    QString TNRemoteConfig::*field;
};

// Saved in this order.
const RemoteKey kRemoteKeys[] = {
    {"ResetPending", "FALSE", &TNRemoteConfig::ResetPending},
    {"ServicesHost", "LOCALHOST", &TNRemoteConfig::ServicesHost},
    {"DatabaseHost", "LOCALHOST", &TNRemoteConfig::DatabaseHost},
    {"DatabaseName", "DBTESTE", &TNRemoteConfig::DatabaseName},
    {"DatabaseUser", "APPUSER", &TNRemoteConfig::DatabaseUser},
    {"DatabasePort", "5432", &TNRemoteConfig::DatabasePort},
    {"PasswordHint", "0", &TNRemoteConfig::PasswordHint},
};

int toIntOrZero(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

} // namespace

TStringProperties::TStringProperties(const QString &folder) : m_folder(folder) {}

// The default folder is resolved on first use and cached, hence the mutable members.
// m_defaultFolder is set on that path alone, which is what lets Load fall back to the executable's
// folder.
QString TStringProperties::Folder() const
{
    if (m_folder.isEmpty()) {
        // The executable's folder, or the user's data folder when that one cannot be written.
        m_folder = ProgramDataPath();
        m_defaultFolder = true;
    }
    // The size test keeps a root "/" whole; "/srv/x//" becomes "/srv/x".
    while (m_folder.size() > 1 && m_folder.endsWith(QLatin1Char('/')))
        m_folder.chop(1);
    return m_folder;
}

QString TStringProperties::FileName(const QString &id) const
{
    QString alnum;
    for (const QChar c : id)
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
            alnum += c;
    if (alnum != id)
        throw EInvalidIdException(
            QStringLiteral("File Id %1 is not valid. Only alphanumeric is allowed")
                .arg(id)
                .toStdString());
    return Folder() + QStringLiteral("/com.zemora.") + id.toLower() + QStringLiteral(".properties");
}

// The key is trimmed but the line's name is not, so a line "Port =1" does not answer to "Port".
// Lines without "=" never match, and of duplicate names the first wins.
int TStringProperties::indexOf(const QString &key) const
{
    const QString name = key.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        const QString &line = m_lines[i];
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(line).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool TStringProperties::HasKey(const QString &key) const
{
    return indexOf(key) >= 0;
}

QString TStringProperties::GetValue(const QString &key) const
{
    const int i = indexOf(key);
    // Cut at the first "=", so "a=b=c" gives "b=c".
    return i < 0 ? QString() : m_lines[i].mid(m_lines[i].indexOf(QLatin1Char('=')) + 1);
}

void TStringProperties::SetValue(const QString &key, const QString &value)
{
    const QString name = key.trimmed();
    if (name.contains(QLatin1Char(' ')) || name.contains(QLatin1Char('\t')) ||
        name.contains(QLatin1Char('=')))
        throw EInvalidKeyException(
            QStringLiteral("Invalid string property key: %1").arg(key).toStdString());
    const QString line = name + QLatin1Char('=') + value.trimmed();
    // A known key is replaced in place: it keeps its position but takes the caller's spelling.
    const int i = indexOf(name);
    if (i >= 0)
        m_lines[i] = line;
    else
        m_lines.append(line);
}

bool TStringProperties::Load(const QString &id)
{
    m_lines.clear();
    // FileName resolves the folder and so sets m_defaultFolder; it has to run before the test
    // below.
    QFile file(FileName(id));
    // In the user's data folder, a file not written there yet is read from the executable's.
    if (m_defaultFolder && !file.exists())
        file.setFileName(QCoreApplication::applicationDirPath() + QLatin1Char('/') +
                         QFileInfo(file.fileName()).fileName());
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    if (text.isEmpty())
        return true;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Without this, split would add an empty last entry: two lines, each with its line end, would
    // give three.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    m_lines = text.split(QLatin1Char('\n'));
    return true;
}

void TStringProperties::Save(const QString &id) const
{
    QByteArray data;
    for (const QString &line : m_lines)
        data += line.toUtf8() + "\r\n";
    QString error;
    if (!WriteWholeFile(FileName(id), data, &error))
        throw std::runtime_error(error.toStdString());
}

TNRemoteConfig::TNRemoteConfig(const QString &folder) : m_properties(folder)
{
    for (const RemoteKey &k : kRemoteKeys)
        this->*k.field = QString::fromLatin1(k.defaultValue);
}

QString TNRemoteConfig::FileName() const
{
    return m_properties.FileName(QLatin1String(kRemoteId));
}

bool TNRemoteConfig::Load()
{
    const bool read = m_properties.Load(QLatin1String(kRemoteId));
    m_empty = !read || m_properties.Count() == 0;
    // In a file that has lines, a missing key gives an empty field, not its default.
    for (const RemoteKey &k : kRemoteKeys)
        this->*k.field = m_empty ? QString::fromLatin1(k.defaultValue)
                                 : m_properties.GetValue(QLatin1String(k.name));
    return !m_empty;
}

void TNRemoteConfig::Save() const
{
    // Starts from no lines, so the file is rewritten with the table's keys in table order and
    // other lines it held are dropped.
    TStringProperties out(m_properties.Folder());
    for (const RemoteKey &k : kRemoteKeys)
        out.SetValue(QLatin1String(k.name), this->*k.field);
    out.Save(QLatin1String(kRemoteId));
}

int TNRemoteConfig::GetDatabasePort() const
{
    return toIntOrZero(DatabasePort);
}

void TNRemoteConfig::SetDatabasePort(int port)
{
    DatabasePort = QString::number(port);
}

int TNRemoteConfig::GetPasswordHint() const
{
    return toIntOrZero(PasswordHint);
}

void TNRemoteConfig::SetPasswordHint(int hint)
{
    PasswordHint = QString::number(hint);
}

bool TNRemoteConfig::IsResetPending() const
{
    return ResetPending.trimmed().toUpper() == QLatin1String("TRUE");
}

void TNRemoteConfig::SetResetPending(bool pending)
{
    ResetPending = QLatin1String(pending ? "TRUE" : "FALSE");
}
