#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// What assistive tools are told of the window, its directory list and the
// hidden file list, by class name; none for every other object, which Qt's
// own interfaces then describe. For QAccessible::installFactory().
QAccessibleInterface* AccessibleOf(const QString& className, QObject* object);
