#include "reportmessages.h"

#include "modalpresenter.h"

#include <QMessageBox>
#include <QPushButton>

namespace {
class MessageBox : public QMessageBox, public Zemora::DescribedDialog
{
public:
    MessageBox(QWidget *parent, const QString &header, const QString &text,
               ReportMessages::Icon icon)
        : QMessageBox(parent)
        , m_header(header)
    {
        setObjectName(QStringLiteral("ReportMessage"));
        setWindowTitle(header);
        setText(text);
        setIcon(icon == ReportMessages::Icon::Warning ? QMessageBox::Warning
                                                      : QMessageBox::Information);
    }
    QString describedHeader() const override { return m_header; }
    QString describedText() const override { return text(); }

private:
    QString m_header;
};
} // namespace

namespace ReportMessages {
void inform(QWidget *parent, const QString &header, const QString &text, Icon icon)
{
    MessageBox box(parent, header, text, icon);
    box.addButton(QStringLiteral("&OK"), QMessageBox::AcceptRole);
    Zemora::execModal(box);
}

bool ask(QWidget *parent, const QString &header, const QString &text, Icon icon)
{
    MessageBox box(parent, header, text, icon);
    QPushButton *yes = box.addButton(QStringLiteral("&Sim"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&Não"), QMessageBox::NoRole);
    box.setDefaultButton(no);
    Zemora::execModal(box);
    return box.clickedButton() == yes;
}
} // namespace ReportMessages
