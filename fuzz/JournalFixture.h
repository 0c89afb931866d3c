#pragma once

#include <QByteArray>
#include <QString>

// The finished work file the journal program lays beside each record, and the record's own name;
// the seeds hold records that vouch for exactly this file.
namespace JournalFixture {

inline const QByteArray workContent = "Brevanta journal fuzzing: the finished work file";
inline const QString workName = QStringLiteral("work.mp3");
inline const QString recordName = QStringLiteral("0B7A5D2C-3F41-4E8B-9C6D-1A2B3C4D5E6F.json");

} // namespace JournalFixture
