#pragma once

#include "ConversionRecipe.h"
#include "MediaSource.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

class AppModel;
class EditorModel;

// What the editor's section controllers share: the editor they belong to, one `changed` signal
// whenever the recipe, the sources, the selection or the merge flag changes, and writes of the
// recipe through the app model's draft field, each a draft save of its own.
class EditorSectionModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(EditorModel* editor READ editor WRITE setEditor NOTIFY editorChanged)
    // The option texts of the format pickers, in the interface language.
    Q_PROPERTY(QStringList formatTexts READ formatTexts NOTIFY changed)
    Q_PROPERTY(QStringList bitrateTexts READ bitrateTexts NOTIFY changed)
    Q_PROPERTY(QStringList bitDepthTexts READ bitDepthTexts NOTIFY changed)
    Q_PROPERTY(QStringList sampleRateTexts READ sampleRateTexts NOTIFY changed)
    Q_PROPERTY(QStringList channelTexts READ channelTexts NOTIFY changed)
    // The gain slider's span and step.
    Q_PROPERTY(double gainFrom READ gainFrom CONSTANT)
    Q_PROPERTY(double gainTo READ gainTo CONSTANT)
    Q_PROPERTY(double gainStep READ gainStep CONSTANT)

public:
    explicit EditorSectionModel(QObject* parent = nullptr) : QObject(parent) {}

    EditorModel* editor() const;
    void setEditor(EditorModel* editor);

    QStringList formatTexts() const;
    QStringList bitrateTexts() const;
    QStringList bitDepthTexts() const;
    QStringList sampleRateTexts() const;
    QStringList channelTexts() const;
    double gainFrom() const;
    double gainTo() const;
    double gainStep() const;

signals:
    void editorChanged();
    void changed();

protected:
    AppModel* app() const;
    ConversionRecipe recipe() const;
    QList<MediaSource> selected() const;
    bool merging() const;
    // Assigns each recipe in turn.
    void write(const QList<ConversionRecipe>& recipes);
    void write(const ConversionRecipe& recipe) { write(QList<ConversionRecipe>{recipe}); }

    // A number typed in the device's own number format; nothing for text that is no finite
    // number. The field's text is announced again either way, so it shows what is stored.
    std::optional<double> typed(const QString& text);
    static QString deviceNumber(double value);

    // Called after the editor or its app model changed; sections that follow more override it.
    virtual void follow(AppModel*) {}

private:
    void appChanged();

    QPointer<EditorModel> m_editor;
    QPointer<AppModel> m_app;
};
