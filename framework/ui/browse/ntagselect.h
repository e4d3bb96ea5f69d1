#pragma once

#include <QString>

class TNTagProvider;

// The tag chooser of a tag edit: the provider's lines in the list chooser under the provider's
// caption (cut to 90 characters and "..."). Returns the chosen line's index with `text` the line
// ("ID - Name"), or -1 when cancelled; an empty list shows "Nenhuma definição de tag foi
// encontrada" and returns -1.
int SelectTag(TNTagProvider *tagProvider, QString &text);

// The chooser's header for a caption: trimmed, past 90 characters cut to 90 and "...".
QString SelectTagHeader(const QString &caption);
