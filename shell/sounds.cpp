#include "shell/sounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

#include "game/game.h"
#include "shell/qt_text.h"

namespace quellon {
namespace {

QString& moduleFolder() {
    static QString folder;
    return folder;
}

using MakeVoice = Voice* (*)(const QString& path);

// Loaded once, at the first voice; null when the module cannot be loaded,
// and then every sound stays silent, as on a machine without audio.
MakeVoice voiceMaker() {
    static const MakeVoice make = [] {
        const QString folder = moduleFolder().isEmpty() ? QCoreApplication::applicationDirPath() : moduleFolder();
        QLibrary module(QDir(folder).filePath(QStringLiteral(QUELLON_VOICE_MODULE)));
        const auto found = reinterpret_cast<MakeVoice>(module.resolve("quellon_effect_voice"));
        if (found == nullptr) qWarning("quellon: no sounds: %s", qPrintable(module.errorString()));
        return found;
    }();
    return make;
}

}  // namespace

void setVoiceModuleFolder(const QString& folder) { moduleFolder() = folder; }

std::unique_ptr<Voice> effectVoice(const QString& path) {
    const MakeVoice make = voiceMaker();
    return std::unique_ptr<Voice>(make != nullptr ? make(path) : nullptr);
}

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
