// The Qt Multimedia side of the sounds, a module of its own: the program
// loads it, and with it the audio libraries, at the first sound it makes
// ready, so that a window that plays nothing maps none of them.
#include <QSoundEffect>
#include <QUrl>

#include "qt/sounds.h"

namespace {

// QSoundEffect decodes the file on a thread of its own and plays it
// asynchronously; a bad file or a machine without audio leaves it silent.
class EffectVoice final : public quellon::Voice {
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

// The caller owns the voice; the module is never unloaded, so its code
// outlives every voice.
extern "C" Q_DECL_EXPORT quellon::Voice* quellon_effect_voice(const QString& path) { return new EffectVoice(path); }
