#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One row of the kernel's password list.
struct TPasswordRow
{
    int Id = 0;       // TSYS_SENHA_PK
    QString User;     // TSYS_NOME
    QString Password; // TSYS_SENHA, encrypted with NSecurity
};

// The password list: an XML data packet (DATAPACKET / METADATA / ROWDATA with one ROW per row
// and one attribute per field, in any order).
class TPasswordList
{
public:
    // Raises std::runtime_error when the text is not such a packet.
    static TPasswordList Parse(const QStringList &lines);
    // The packet for `rows`, as the client ships it.
    static QStringList Build(const QList<TPasswordRow> &rows);
    // The list the back-office client ships: one row for PDVUSER.
    static QStringList Shipped();

    const QList<TPasswordRow> &Rows() const { return m_rows; }
    std::optional<TPasswordRow> ById(int id) const;
    // The rows whose user equals `user` in any case, in order.
    QList<TPasswordRow> ForUser(const QString &user) const;

private:
    QList<TPasswordRow> m_rows;
};
