#include "shell/sounds.h"

#include <QDir>
#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

#include "game/game.h"
#include "shell/qt_text.h"

namespace quellon {
namespace {

// QSoundEffect decodes the file on a thread of its own and plays it
// asynchronously; a bad file or a machine without audio leaves it silent.
class EffectVoice final : public Voice {
public:
    explicit EffectVoice(const QString& path) { effect_.setSource(QUrl::fromLocalFile(path)); }
    void start() override {
        effect_.stop();
        // Not before it is decoded: an empty file stays "loading" for ever,
        // and a play queued on it would wait just as long.
        if (ready()) effect_.play();
    }
    void stop() override { effect_.stop(); }
    bool ready() const override { return effect_.status() == QSoundEffect::Ready; }
    bool playing() const override { return effect_.isPlaying(); }

private:
    QSoundEffect effect_;
};

}  // namespace

std::unique_ptr<Voice> effectVoice(const QString& path) { return std::make_unique<EffectVoice>(path); }

Sounds::Sounds(QString folder, VoiceFactory makeVoice) : folder_(std::move(folder)), makeVoice_(std::move(makeVoice)) {
    if (!makeVoice_) makeVoice_ = effectVoice;
}

Sounds::~Sounds() = default;

void Sounds::preload() {
    voice(kClearSound);
    voice(kRecordSound);
}

void Sounds::play(std::string_view fileName) {
    Voice* next = voice(fileName);
    if (playing_ != nullptr && playing_ != next) playing_->stop();
    playing_ = next;
    if (next != nullptr) next->start();
}

Voice* Sounds::voice(std::string_view fileName) {
    const auto found = voices_.find(fileName);
    if (found != voices_.end()) return found->second.get();
    // A file that is not there yet stays silent and is looked for again at
    // the next play, so the program may be started before its sounds exist.
    const QString path = QDir(folder_).filePath(fromUtf8(fileName));
    if (fileName.empty() || !QFileInfo(path).isFile()) return nullptr;
    return voices_.emplace(std::string(fileName), makeVoice_(path)).first->second.get();
}

}  // namespace quellon
