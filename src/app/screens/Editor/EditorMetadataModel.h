#pragma once

#include "EditorSectionModel.h"
#include "EditorTagList.h"

#include <QQmlEngine>
#include <QUrl>

// The metadata section: the output name, the name template with the name it gives the first
// output, the tag rows over the recipe's tag edits, and the cover. A picked cover is imported off
// the main thread and written into the recipe when the import ends, also after the editor closed.
class EditorMetadataModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString nameTemplate READ nameTemplate WRITE setNameTemplate NOTIFY changed)
    Q_PROPERTY(bool previewVisible READ previewVisible NOTIFY changed)
    Q_PROPERTY(QString preview READ preview NOTIFY changed)
    Q_PROPERTY(bool lossy READ lossy NOTIFY changed)
    Q_PROPERTY(bool preserveTags READ preserveTags WRITE setPreserveTags NOTIFY changed)
    Q_PROPERTY(QStringList modeTexts READ modeTexts NOTIFY changed)
    Q_PROPERTY(EditorTagList* tags READ tags CONSTANT)
    Q_PROPERTY(bool removeCover READ removeCover WRITE setRemoveCover NOTIFY changed)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY changed)

public:
    explicit EditorMetadataModel(QObject* parent = nullptr);

    QString name() const { return recipe().name; }
    void setName(const QString& name);
    QString nameTemplate() const { return recipe().nameTemplate.value_or(QString()); }
    // An emptied field stores empty text, never none.
    void setNameTemplate(const QString& nameTemplate);
    bool previewVisible() const { return !selected().isEmpty(); }
    QString preview() const;
    bool lossy() const;
    bool preserveTags() const { return recipe().preserveTags; }
    void setPreserveTags(bool preserve);
    QStringList modeTexts() const;
    EditorTagList* tags() { return &m_tags; }
    // A mode chosen keeps the typed text; a typed text sets the mode to apply.
    Q_INVOKABLE void setTagMode(const QString& key, int mode);
    Q_INVOKABLE void setTagValue(const QString& key, const QString& value);
    bool removeCover() const { return recipe().removeCover.value_or(false); }
    void setRemoveCover(bool remove);
    bool hasCover() const { return recipe().coverFile.has_value(); }
    // The cover picker's one filter: the pictures this Qt reads. Takes the text revision, so a
    // binding is evaluated again when the language changes.
    Q_INVOKABLE QStringList coverFilters(int revision) const;
    // Imports the picture; a failure becomes the alert's text and changes nothing.
    Q_INVOKABLE void importCover(const QUrl& url);

private:
    void updateTags();

    EditorTagList m_tags;
};
