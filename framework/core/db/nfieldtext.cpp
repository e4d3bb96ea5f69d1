/*
 * Gathers a field's text, width and alignment for AlignInWidth, and reports whether its dataset is
 * editing, false when it has none.
 */
#include "core/db/nfieldtext.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"

QString FieldText(const TNField &field, bool useDisplayText)
{
    const QString text = useDisplayText ? field.DisplayText() : field.AsString();
    return AlignInWidth(text, field.DisplayWidth(), int(field.Alignment()));
}

bool IsFieldEditing(const TNField &field)
{
    return field.DataSet() && field.DataSet()->IsEditing();
}
