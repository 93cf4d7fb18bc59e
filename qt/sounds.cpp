#include "qt/sounds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QtEndian>

#include <cstring>

#include "game/game.h"
#include "qt/qt_text.h"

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

// Larger than any sound of the game by far; a file above it is not read.
constexpr qint64 kMaxSoundBytes = 8 << 20;

// Qt's loader waits for as many bytes as the header promises: on a file that
// ends early the sound stays "loading" for good, and then releasing any sound
// waits on the loader for good, which hangs the program at exit. So a file is
// handed over only if its format chunk and all of its data are there.
bool wholeWav(const QString& path) {
    QFile file(path);
    const qint64 size = file.size();
    if (size > kMaxSoundBytes || !file.open(QIODevice::ReadOnly)) return false;
    char riff[12];
    if (file.read(riff, 12) != 12 || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return false;
    bool format = false;
    for (qint64 at = 12; at + 8 <= size;) {
        char chunk[8];
        if (!file.seek(at) || file.read(chunk, 8) != 8) return false;
        const qint64 length = qFromLittleEndian<quint32>(chunk + 4);
        if (at + 8 + length > size) return false;
        if (std::memcmp(chunk, "fmt ", 4) == 0) format = true;
        if (std::memcmp(chunk, "data", 4) == 0) return format;
        at += 8 + length + (length & 1);  // chunks are padded to even lengths
    }
    return false;
}

}  // namespace

void setVoiceModuleFolder(const QString& folder) { moduleFolder() = folder; }

std::unique_ptr<Voice> effectVoice(const QString& path) {
    if (!wholeWav(path)) return nullptr;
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
    std::unique_ptr<Voice> made = makeVoice_(path);
    if (made == nullptr) return nullptr;  // unplayable as it stands; it may be mended
    return voices_.emplace(std::string(fileName), std::move(made)).first->second.get();
}

}  // namespace quellon
