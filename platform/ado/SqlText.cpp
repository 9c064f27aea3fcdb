/*
 * Calls the beforeChange_ hook ahead of each edit, so a hook that throws leaves the lines
 * untouched.
 */
#include "SqlText.h"

namespace ado {

void SqlText::Clear()
{
    beforeChange_();
    lines_.clear();
}

void SqlText::Add(const QString& line)
{
    beforeChange_();
    lines_.append(line);
}

void SqlText::setText(const QString& text)
{
    beforeChange_();
    lines_ = text.split(u'\n');
}

}  // namespace ado
