#pragma once

#include "EditorSectionModel.h"

#include <QCoroTask>
#include <QQmlEngine>
#include <QStringList>

#include <stop_token>

// The merge section: the gap and the crossfade as typed numbers, and the preview of one join,
// rendered beside the queue and played when the recipe and the selection are still those it was
// rendered for. A press while it runs cancels it, as do closing the editor and the section's end;
// a cancelled preview shows nothing and plays nothing.
class EditorMergeModel : public EditorSectionModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString gapText READ gapText NOTIFY changed)
    Q_PROPERTY(QString crossfadeText READ crossfadeText NOTIFY changed)
    Q_PROPERTY(QStringList joinTexts READ joinTexts NOTIFY changed)
    Q_PROPERTY(int boundary READ boundary WRITE setBoundary NOTIFY previewChanged)
    Q_PROPERTY(bool previewing READ previewing NOTIFY previewChanged)

public:
    explicit EditorMergeModel(QObject* parent = nullptr) : EditorSectionModel(parent) {}
    ~EditorMergeModel() override;

    QString gapText() const { return deviceNumber(recipe().gapSeconds); }
    QString crossfadeText() const { return deviceNumber(recipe().crossfadeSeconds); }
    Q_INVOKABLE void typeGap(const QString& text);
    Q_INVOKABLE void typeCrossfade(const QString& text);
    // "1 → 2" for each join of the selected sources; none with fewer than two.
    QStringList joinTexts() const;
    int boundary() const { return m_boundary; }
    // Kept as it is when the selection changes, also when it then names no join.
    void setBoundary(int boundary);
    bool previewing() const { return m_previewing; }
    // Starts a preview of the chosen join, or cancels the one under way.
    Q_INVOKABLE void preview();
    // Cancels the preview under way; it ends at its next check.
    Q_INVOKABLE void cancel();

signals:
    void previewChanged();

protected:
    void follow(AppModel* app) override;

private:
    QCoro::Task<> render(quint64 request, std::stop_token stop);
    void setPreviewing(bool previewing);

    int m_boundary = 0;
    bool m_previewing = false;
    std::stop_source m_stop;
    // Each request counts one up, so that only the latest one ends the previewing state.
    quint64 m_request = 0;
};
