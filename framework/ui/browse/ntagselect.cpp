/*
 * Runs the list chooser over a tag provider's lines; `text` is written only on a confirmed choice,
 * so callers keep their old value on cancel or an empty list.
 */
#include "ui/browse/ntagselect.h"

#include "core/validation/ntagprovider.h"
#include "ui/browse/nselect.h"
#include "ui/forms/ndialog.h"

#include <QCoreApplication>
#include <QListWidget>

namespace {
constexpr int MaxHeaderLength = 90;
}

QString SelectTagHeader(const QString &caption)
{
    const QString header = caption.trimmed();
    // The limit leaves out the dots: 91 characters become 93.
    if (header.size() <= MaxHeaderLength)
        return header;
    return header.left(MaxHeaderLength) + QStringLiteral("...");
}

int SelectTag(TNTagProvider *tagProvider, QString &text)
{
    const QStringList &lines = tagProvider->TagList().Strings();
    if (lines.isEmpty()) {
        ShowDialog(QStringLiteral("Nenhuma definição de tag foi encontrada"),
                   tagProvider->Caption(), doOk, diStop, dbDefault);
        return -1;
    }
    int index = -1;
    {
        // The inner scope destroys the chooser before processEvents, so pending events are handled
        // with the dialog gone.
        TNFSelect chooser;
        chooser.lstItems->addItems(lines);
        chooser.SetHeader(SelectTagHeader(tagProvider->Caption()));
        if (chooser.Execute() && chooser.ItemIndex() >= 0) {
            text = chooser.SelectedText();
            index = chooser.ItemIndex();
        }
    }
    QCoreApplication::processEvents();
    return index;
}
