#pragma once

#include <QAbstractItemModel>
#include <QByteArray>
#include <QStringList>

// One role of every row of a list model, in order, the role named as a delegate names it.
QStringList modelColumn(const QAbstractItemModel& model, const QByteArray& role);
