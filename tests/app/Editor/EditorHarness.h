#pragma once

#include "AppModel.h"
#include "AwaitTask.h"
#include "EditorModel.h"
#include "FaultyFileSystem.h"
#include "IsolatedHome.h"
#include "MediaFixtures.h"
#include "QueueDocuments.h"
#include "TestFiles.h"
#include "Tone.h"
#include "UserDefaults.h"
#include "WaveformService.h"
#include "WorkerGate.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <cerrno>
#include <map>
#include <memory>
#include <tuple>

// What the editor's tests share: an app model with the real import on a fresh home folder, whose
// disk counts the writes of "draft.json" and can hold the first free-space check that follows
// `holdNextSpaceCheck()` (an Opus preview makes one before it renders) until the gate opens.
class EditorDisk : public FaultyFileSystem {
public:
    EditorDisk()
        : FaultyFileSystem([this](int, Operation operation, const QString& path) {
              if (operation == Operation::rename && path.endsWith(u"/draft.json"))
                  ++draftWrites;
              return 0;
          }) {}

    void holdNextSpaceCheck() { m_holdNext = true; }
    QList<qint64> capacityFigures(const QString& path) const override {
        if (m_holdNext.exchange(false))
            gate.hold();
        return FaultyFileSystem::capacityFigures(path);
    }

    mutable std::atomic<int> draftWrites = 0;
    mutable WorkerGate gate;

private:
    mutable std::atomic<bool> m_holdNext = false;
};

struct EditorHarness {
    IsolatedHome home;
    std::shared_ptr<EditorDisk> disk = std::make_shared<EditorDisk>();
    MediaFixtures media{home.path()};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<EditorModel> editor;

    EditorHarness() {
        UserDefaults().clear();
        UserDefaults().setValue(QStringLiteral("language"), QStringLiteral("en"));
        model = std::make_unique<AppModel>(Workspace(Workspace::live().root(), std::nullopt, disk));
    }

    // A mono tone (or silence at amplitude 0) imported and selected.
    MediaSource import(const QString& name, double seconds, float amplitude = 0.5f,
                       MediaFixtures::Format format = MediaFixtures::Format::wav) {
        const QString path = media.path(name);
        // ffmpeg makes each kind of tone once in a test program; later ones are copies.
        using Kind = std::tuple<QString, double, float, MediaFixtures::Format>;
        static std::map<Kind, QByteArray> made;
        const Kind kind{QFileInfo(name).suffix(), seconds, amplitude, format};
        if (const auto file = made.find(kind); file != made.end()) {
            TestFiles::write(path, file->second);
        } else {
            const int rate = format == MediaFixtures::Format::opus ? 48000 : 8000;
            media.write(name, format, makeTone(qint64(seconds * rate), 1, rate, 440, amplitude),
                        rate, 1);
            made.emplace(kind, TestFiles::read(path));
        }
        awaitTask(model->importURLs({QUrl::fromLocalFile(path)}));
        if (model->sources().isEmpty() || model->sources().last().originalName != name)
            throw std::runtime_error("the import failed: " + name.toStdString());
        return model->sources().last();
    }

    EditorModel& open() {
        editor = std::make_unique<EditorModel>();
        editor->setApp(model.get());
        return *editor;
    }

    void select(const QList<MediaSource>& sources) {
        QSet<QUuid> ids;
        for (const MediaSource& source : sources)
            ids.insert(source.id);
        model->setSelectedIDs(ids);
    }

    void setRange(double start, double end) {
        ConversionRecipe recipe = model->recipe();
        recipe.range = AudioRange::fromSeconds(start, end);
        model->setRecipe(recipe);
    }

    EditorDraft stored() const {
        model->finishDraftSaves();
        return QueueDocuments::readDraft(model->workspace());
    }
    // The writes of "draft.json" so far, once the model's saves have landed.
    int draftWrites() const {
        model->finishDraftSaves();
        return disk->draftWrites;
    }

    QString waveCache(const MediaSource& source) const {
        return model->workspace().cache() + QLatin1Char('/') +
               WaveformService::cacheName(source.id, 0);
    }
};
