/*
 * Reads on a pool thread with copies of folder and id, then stores the text when the watcher
 * reports the end.
 */
#include "NoticeReader.h"

#include "OpenSourceNotice.h"
#include "StoreChanged.h"

#include <QtConcurrent>

NoticeReader::NoticeReader(QObject* parent) : QObject(parent) {
    connect(&m_reading, &QFutureWatcher<QString>::finished, this,
            [this] { storeChanged(m_text, m_reading.result(), this, &NoticeReader::textChanged); });
}

void NoticeReader::read() {
    m_reading.setFuture(QtConcurrent::run(&OpenSourceNotice::text, m_folder, m_noticeId));
}
