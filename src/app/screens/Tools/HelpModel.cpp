#include "HelpModel.h"

#include "AppModel.h"
#include "EngineSingleton.h"
#include "OpenSourceNotice.h"

namespace {

QList<Choice> noticeChoices() {
    QList<Choice> choices;
    for (const OpenSourceNotice& notice : OpenSourceNotice::all())
        choices.append({notice.id, notice.title, {}});
    return choices;
}

} // namespace

HelpModel::HelpModel(QString noticeFolder, QObject* parent)
    : QObject(parent), m_noticeFolder(std::move(noticeFolder)),
      m_notices(new ChoiceListModel(noticeChoices, this)) {}

HelpModel* HelpModel::create(QQmlEngine* engine, QJSEngine*) {
    // The engine owns what it is handed here and drops it with the window.
    return new HelpModel(engineSingleton<AppModel>(engine)->noticeFolder());
}
