/*
 * Shows the recipe's naming, tags and cover, and writes edits back: an edit changes one entry in a
 * copy of the recipe and passes the copy to write(). The tag rows are rebuilt from the recipe on
 * each changed signal, so they hold no state of their own. The cover import is a free coroutine
 * that needs the app model but not this object.
 */
#include "EditorMetadataModel.h"

#include "AppModel.h"
#include "ErrorText.h"
#include "Localization.h"
#include "MediaFileTypes.h"
#include "MetadataRules.h"
#include "MetadataService.h"

namespace {

// Holds only the app model, which outlives the editor: the cover lands in the recipe whenever
// the import ends.
QCoro::Task<> importInto(QPointer<AppModel> app, Workspace workspace, QUrl url) {
    // The parameters are taken by value because the coroutine goes on after its caller has
    // returned; references could dangle by then.
    MetadataService service(std::move(workspace));
    try {
        QCoro::Task<QString> importing = service.importCover(url);
        const QString fileName = co_await importing;
        if (app) {
            // The recipe is read after the import, so edits made meanwhile are kept. withCover
            // runs once, before the first write, and its results are set in turn.
            for (const ConversionRecipe& recipe : MetadataRules::withCover(app->recipe(), fileName))
                app->setRecipe(recipe);
        }
    } catch (const std::exception& error) {
        if (app)
            app->setError(errorText(error));
    }
}

} // namespace

EditorMetadataModel::EditorMetadataModel(QObject* parent) : EditorSectionModel(parent) {
    connect(this, &EditorSectionModel::changed, this, &EditorMetadataModel::updateTags);
    // Fills the rows at once, without waiting for a first change.
    updateTags();
}

void EditorMetadataModel::setName(const QString& name) {
    ConversionRecipe changed = recipe();
    changed.name = name;
    write(changed);
}

void EditorMetadataModel::setNameTemplate(const QString& nameTemplate) {
    ConversionRecipe changed = recipe();
    changed.nameTemplate = nameTemplate;
    write(changed);
}

QString EditorMetadataModel::preview() const {
    return MetadataRules::namePreview(selected(), recipe(), merging());
}

bool EditorMetadataModel::lossy() const {
    return isLossy(recipe().format);
}

void EditorMetadataModel::setPreserveTags(bool preserve) {
    ConversionRecipe changed = recipe();
    changed.preserveTags = preserve;
    write(changed);
}

QStringList EditorMetadataModel::modeTexts() const {
    QStringList texts;
    // The texts follow the order of allCases, the same list setTagMode() indexes.
    for (const TagEdit::Mode mode : allCases<TagEdit::Mode>())
        texts.append(L(QStringLiteral("tag.") + rawValue(mode)));
    return texts;
}

void EditorMetadataModel::updateTags() {
    const ConversionRecipe current = recipe();
    QList<EditorTagRow> rows;
    for (const MetadataRules::TagRow& row : MetadataRules::tagRows()) {
        const TagEdit edit = MetadataRules::currentEdit(current, row.key);
        // The row carries the mode's enum value, while setTagMode() takes a position in allCases.
        // The two agree only while the values count up from 0 in that list's order.
        rows.append({row.key, L(row.labelKey), int(edit.mode), edit.value});
    }
    m_tags.update(rows);
}

void EditorMetadataModel::setTagMode(const QString& key, int mode) {
    const auto modes = allCases<TagEdit::Mode>();
    // An index outside the list, such as -1 for no choice, is ignored.
    if (mode < 0 || mode >= int(modes.size()))
        return;
    const ConversionRecipe current = recipe();
    const TagEdit edit{modes[mode], MetadataRules::currentEdit(current, key).value};
    write(MetadataRules::withTag(current, key, edit));
}

void EditorMetadataModel::setTagValue(const QString& key, const QString& value) {
    write(MetadataRules::withTag(recipe(), key, TagEdit{TagEdit::Mode::apply, value}));
}

void EditorMetadataModel::setRemoveCover(bool remove) {
    ConversionRecipe changed = recipe();
    changed.removeCover = remove;
    write(changed);
}

QStringList EditorMetadataModel::coverFilters(int) const {
    return {MediaFileTypes::nameFilter(L(QStringLiteral("files.images")),
                                       MediaFileTypes::imageExtensions())};
}

void EditorMetadataModel::importCover(const QUrl& url) {
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    if (app())
        importInto(app(), app()->workspace(), url);
}
