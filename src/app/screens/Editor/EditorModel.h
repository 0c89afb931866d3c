#pragma once

#include "AudioRange.h"
#include "EditorListeningModel.h"
#include "EditorRules.h"
#include "EditorSourceList.h"
#include "MediaSource.h"
#include "RecipeHistory.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <optional>

class AppModel;

// The editor sheet's controller: made with the sheet and dropped with it, so its history and its
// listen section (zoom and waveform) belong to one opening. Every edit goes through the app model's
// draft fields, each of which saves the draft. Times are seconds. It keeps the player's selection
// equal to the recipe's trim range after every change of it, and the recipe's track one that the
// first selected source has.
//
// Frame: `wide` (set by the view: the window's width class) and `largeText` (an accessibility
// text size) in; `title`, `convertTitle`, `convertLabel`, `convertEnabled`, the visibility of the
// sidebar, of each section and of the empty state out. They follow the merge flag only while it
// acts: with two sources or more selected.
//
// Listen: `listening`, the section's controller, which the editor keeps for its opening.
//
// Sources: `sources`, the list model, and `mergeToggleVisible` (two sources or more).
//
// Sheets: `adjustingSourceId` (the source whose adjustment sheet is open, empty for none),
// `selectingCover`, `savingPreset`, `presetName`.
class EditorModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY appChanged)

    Q_PROPERTY(bool wide READ wide WRITE setWide NOTIFY frameChanged)
    Q_PROPERTY(bool largeText READ largeText WRITE setLargeText NOTIFY frameChanged)
    Q_PROPERTY(QString title READ title NOTIFY frameChanged)
    Q_PROPERTY(QString convertTitle READ convertTitle NOTIFY frameChanged)
    Q_PROPERTY(QString convertLabel READ convertLabel NOTIFY frameChanged)
    Q_PROPERTY(bool convertEnabled READ convertEnabled NOTIFY frameChanged)
    Q_PROPERTY(bool sidebarVisible READ sidebarVisible NOTIFY frameChanged)
    Q_PROPERTY(bool emptyStateVisible READ emptyStateVisible NOTIFY frameChanged)
    Q_PROPERTY(bool sourcesSectionVisible READ sourcesSectionVisible NOTIFY frameChanged)
    Q_PROPERTY(bool listenVisible READ listenVisible NOTIFY frameChanged)
    Q_PROPERTY(bool trimVisible READ trimVisible NOTIFY frameChanged)
    Q_PROPERTY(bool formatVisible READ formatVisible NOTIFY frameChanged)
    Q_PROPERTY(bool advancedVisible READ advancedVisible NOTIFY frameChanged)
    Q_PROPERTY(bool metadataVisible READ metadataVisible NOTIFY frameChanged)
    Q_PROPERTY(bool mergeVisible READ mergeVisible NOTIFY frameChanged)
    Q_PROPERTY(bool presetsVisible READ presetsVisible NOTIFY frameChanged)
    Q_PROPERTY(bool summaryVisible READ summaryVisible NOTIFY frameChanged)
    Q_PROPERTY(bool mergeToggleVisible READ mergeToggleVisible NOTIFY frameChanged)

    Q_PROPERTY(bool canUndo READ canUndo NOTIFY historyChanged)
    Q_PROPERTY(bool canRedo READ canRedo NOTIFY historyChanged)

    Q_PROPERTY(EditorListeningModel* listening READ listening CONSTANT)
    Q_PROPERTY(EditorSourceList* sources READ sources CONSTANT)

    Q_PROPERTY(QString adjustingSourceId READ adjustingSourceId WRITE setAdjustingSourceId NOTIFY
                   sheetsChanged)
    Q_PROPERTY(bool selectingCover READ selectingCover WRITE setSelectingCover NOTIFY sheetsChanged)
    Q_PROPERTY(bool savingPreset READ savingPreset WRITE setSavingPreset NOTIFY sheetsChanged)
    Q_PROPERTY(QString presetName READ presetName WRITE setPresetName NOTIFY sheetsChanged)

public:
    explicit EditorModel(QObject* parent = nullptr);
    ~EditorModel() override;

    AppModel* app() const { return m_app; }
    // Binds the editor to the model: the waveform of its selection starts (stopping the player).
    void setApp(AppModel* app);

    // Frame.
    bool wide() const { return m_wide; }
    void setWide(bool wide);
    bool largeText() const { return m_largeText; }
    void setLargeText(bool largeText);
    QString title() const;
    QString convertTitle() const;
    QString convertLabel() const;
    bool convertEnabled() const;
    bool sidebarVisible() const { return m_wide; }
    bool emptyStateVisible() const { return selected().isEmpty(); }
    bool sourcesSectionVisible() const { return shows(EditorRules::Section::sources); }
    bool listenVisible() const { return shows(EditorRules::Section::listen); }
    bool trimVisible() const { return shows(EditorRules::Section::trim); }
    bool formatVisible() const { return shows(EditorRules::Section::format); }
    bool advancedVisible() const { return shows(EditorRules::Section::advanced); }
    bool metadataVisible() const { return shows(EditorRules::Section::metadata); }
    bool mergeVisible() const { return shows(EditorRules::Section::merge); }
    bool presetsVisible() const { return shows(EditorRules::Section::presets); }
    bool summaryVisible() const { return shows(EditorRules::Section::summary); }
    bool mergeToggleVisible() const;

    // History.
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    const RecipeHistory& history() const { return m_history; }
    // Records the recipe as it is now as an undo point, before an edit.
    Q_INVOKABLE void checkpoint();
    Q_INVOKABLE void undo();
    Q_INVOKABLE void redo();
    // Stops the player and any pending play press, then closes the sheet.
    Q_INVOKABLE void close();

    EditorListeningModel* listening() { return &m_listening; }

    // Sources; ids are upper-case id texts, rows those of `sources`.
    EditorSourceList* sources() { return &m_sources; }
    Q_INVOKABLE void setSelected(const QString& id, bool selected);
    Q_INVOKABLE void moveUp(const QString& id);
    Q_INVOKABLE void moveDown(const QString& id);
    // A drag: the row at `from` ends up at `to`.
    Q_INVOKABLE void moveRow(int from, int to);
    Q_INVOKABLE void removeSource(const QString& id);

    // Sheets.
    QString adjustingSourceId() const;
    // An id that names no source closes the sheet.
    void setAdjustingSourceId(const QString& id);
    bool selectingCover() const { return m_selectingCover; }
    void setSelectingCover(bool selecting);
    bool savingPreset() const { return m_savingPreset; }
    void setSavingPreset(bool saving);
    QString presetName() const { return m_presetName; }
    void setPresetName(const QString& name);

signals:
    void appChanged();
    void frameChanged();
    void historyChanged();
    void sheetsChanged();

private:
    QList<MediaSource> selected() const;
    bool shows(EditorRules::Section section) const;
    std::optional<MediaSource> sourceWithId(const QString& id) const;

    // Puts the recipe's track back to 0 when it names no track of the first selected source, so
    // that a source never stays on a track it lacks; true when it wrote the recipe.
    bool seedTrack();
    void sourcesOrSelectionChanged();
    void recipeChanged();

    QPointer<AppModel> m_app;
    bool m_wide = false;
    bool m_largeText = false;
    RecipeHistory m_history;
    EditorListeningModel m_listening;
    EditorSourceList m_sources;
    std::optional<MediaSource> m_adjustingSource;
    bool m_selectingCover = false;
    bool m_savingPreset = false;
    QString m_presetName;
    std::optional<AudioRange> m_mirroredRange;
};
