#pragma once

#include <QString>

// The analysis's report pages: one layout a page group, the rows it reads and its texts.
namespace AnaliseCancelamentos {

struct Layout
{
    const char *code;
    const char *flags; // the rows' RREL_FLAG values, comma-separated
    const char *title;
    const char *notice;
    const char *quantity; // total layouts: the quantity column's caption
};
constexpr int LayoutCount = 12;
extern const Layout Layouts[LayoutCount];

// The layout of a code; null for an unknown code.
const Layout *layoutOf(const QString &code);

} // namespace AnaliseCancelamentos
