#include "HelpModel.h"

#include "AppModel.h"
#include "EngineSingleton.h"
#include "OpenSourceNotice.h"

HelpModel::HelpModel(QString noticeFolder, QObject* parent)
    : QObject(parent), m_noticeFolder(std::move(noticeFolder)) {}

HelpModel* HelpModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    return new HelpModel(engineSingleton<AppModel>(engine)->noticeFolder());
}

QVariantList HelpModel::notices() const {
    QVariantList items;
    for (const OpenSourceNotice& notice : OpenSourceNotice::all())
        items.append(QVariantMap{{QStringLiteral("id"), notice.id},
                                 {QStringLiteral("title"), notice.title}});
    return items;
}
