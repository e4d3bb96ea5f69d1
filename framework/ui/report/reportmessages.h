#pragma once

#include <QString>

class QWidget;

// Message boxes of the report windows, run through the modal presenter.
namespace ReportMessages {
enum class Icon { Information, Warning };
// OK box.
void inform(QWidget *parent, const QString &header, const QString &text,
            Icon icon = Icon::Information);
// Yes/No box; true for Yes.
bool ask(QWidget *parent, const QString &header, const QString &text, Icon icon = Icon::Warning);
} // namespace ReportMessages
