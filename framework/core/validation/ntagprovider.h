#pragma once

#include <QObject>
#include <QStringList>

#include <stdexcept>

// Errors of a tag list (an id in use or not valid, an empty name).
class ETagException : public std::runtime_error
{
public:
    explicit ETagException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A closed list of codes: lines "ID - Name". An entry's id is the trimmed text before its first
// "-", its name the trimmed text after it. A valid id has one or two characters of 0-9 and A-Z.
// Ids compare exactly (case-sensitive) after trimming.
class TNTag
{
public:
    QStringList &Strings() { return m_lines; }
    const QStringList &Strings() const { return m_lines; }
    void SetText(const QString &text); // one entry per line
    int Count() const { return int(m_lines.size()); }

    int IndexOfId(const QString &id) const; // -1 when absent
    bool IdExists(const QString &id) const { return IndexOfId(id) >= 0; }
    // The whole line of that id in `entry` (empty when absent).
    bool FindEntry(const QString &id, QString &entry) const;
    // Appends "Id - Name"; raises ETagException when the id is in use or not valid, or the name
    // is blank.
    void AddTag(const QString &id, const QString &name);

    static QString ExtractId(const QString &entry);
    static QString ExtractName(const QString &entry);
    static bool IsValidId(const QString &id);

private:
    QStringList m_lines;
};

// The component that holds a tag list for tag edits, the tag chooser and the tag check list.
class TNTagProvider : public QObject
{
public:
    explicit TNTagProvider(QObject *parent = nullptr) : QObject(parent) {}

    TNTag &TagList() { return m_tagList; }
    const TNTag &TagList() const { return m_tagList; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }
    // Column compared when a selection of tags becomes an SQL condition.
    QString TextField() const { return m_textField; }
    void SetTextField(const QString &field) { m_textField = field; }

private:
    TNTag m_tagList;
    QString m_caption;
    QString m_textField;
};
