#pragma once

#include <QString>

// Message boxes of text reports and their windows (the framework's ShowDialog).
namespace ReportMessages {
enum class Icon { Information, Warning };
// OK box.
void inform(const QString &header, const QString &text, Icon icon = Icon::Information);
// Yes/No box, No by default; true for Yes.
bool ask(const QString &header, const QString &text, Icon icon = Icon::Warning);
} // namespace ReportMessages
