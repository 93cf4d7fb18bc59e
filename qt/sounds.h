// The game's two sounds on one voice: a new sound cuts off the one still
// playing. A file that is missing or cannot be played stays silent.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace quellon {

// One loaded sound.
class Voice {
public:
    virtual ~Voice() = default;
    virtual void start() = 0;  // from the beginning, returns at once
    virtual void stop() = 0;
    // Loaded and fit to play; a file that cannot be decoded never is.
    virtual bool ready() const = 0;
    virtual bool playing() const = 0;
};

// A voice of Qt Multimedia: the file is decoded on a thread of Qt's own.
// Null when the module that holds the Qt Multimedia side cannot be loaded,
// and for a file that is not a whole WAV file of a sane size.
std::unique_ptr<Voice> effectVoice(const QString& path);
// Where that module is looked for, before the first voice; by default the
// program's folder, where the sounds are too.
void setVoiceModuleFolder(const QString& folder);

class Sounds {
public:
    using VoiceFactory = std::function<std::unique_ptr<Voice>(const QString& path)>;

    // Sounds are the WAV files of `folder`; `makeVoice` loads one (by
    // default with Qt Multimedia), or gives null for a file it cannot play,
    // which is then tried again at the next play.
    explicit Sounds(QString folder, VoiceFactory makeVoice = {});
    ~Sounds();

    // Loads the game's two sounds ahead of their first use, so that the first
    // row cleared sounds at once. Safe to call more than once.
    void preload();
    void play(std::string_view fileName);

private:
    Voice* voice(std::string_view fileName);

    QString folder_;
    VoiceFactory makeVoice_;
    std::map<std::string, std::unique_ptr<Voice>, std::less<>> voices_;
    Voice* playing_ = nullptr;
};

}  // namespace quellon
