#pragma once

#include "LibraryItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

// The library screen's lists as plain functions of the library, newest first as the coordinator
// keeps it.
namespace LibraryOrder {

// Whether the title contains the query, ignoring case but not accents; every title contains the
// empty query. Neither is trimmed.
bool matches(const QString& title, const QString& query);

// The items shown: those whose title matches the query, stably sorted by "name" (the interface
// language's collation, numbers by value: "Take 2" before "Take 10"), "duration" or "size"
// (largest first), or for "date" and any other key newest first. Ties keep the library's order.
QList<LibraryItem> shown(const QList<LibraryItem>& library, const QString& query,
                         const QString& sort);

// The library's items whose ids are in the selection, in library order: ids of items that left
// the library name nothing.
QList<LibraryItem> chosen(const QList<LibraryItem>& library, const QSet<QUuid>& selection);

} // namespace LibraryOrder
