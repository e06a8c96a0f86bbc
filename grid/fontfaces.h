#pragma once

#include <QStringList>

// Those of `wanted` that the system's font database has, in their order.
// One look at the list of families: QFontDatabase::hasFamily asks the
// platform to resolve each name as an alias first, which fontconfig does
// with a costly substitution, 5 M instructions for five names at a start.
QStringList FacesPresent(const QStringList& wanted);
