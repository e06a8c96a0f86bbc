#pragma once

#include <QStringView>

// Whether the whole of `name` matches a wildcard pattern (`*` any run of
// characters, `?` any one), without regard to letter case.
bool WildcardMatch(QStringView name, QStringView pattern);
