/*
 * Stands in for the player, the sound and the window when a script runs the game. Script lines
 * fill queues of answers, names and fractions; the calls for them take from the front, and boxes,
 * inputs, sounds and saves are written to the transcript. A yes/no box or an input that finds its
 * queue empty throws NoAnswer. The high score is read from and written to a real game.dat in the
 * given folder.
 */
#include "sim/scripted_platform.h"

#include "highscore/store.h"
#include "sim/transcript.h"

namespace quellon::sim {

ScriptedPlatform::ScriptedPlatform(const std::filesystem::path& dir, std::uint64_t seed, std::ostream& out,
                                   std::ostream& err)
    : file_(dir / "game.dat"), generator_(seed), out_(out), err_(err) {}

// An OK has no content to remember, so a count is enough; yes and no keep their order.
void ScriptedPlatform::queueAnswer(Answer answer) {
    if (answer == Answer::Ok) {
        ++oks_;
    } else {
        yesNo_.push_back(answer);
    }
}

Answer ScriptedPlatform::messageBox(const MessageBox& box) {
    Answer answer = Answer::Ok;
    if (box.buttons == Buttons::YesNo) {
        // Thrown before anything is printed, so an unanswered box leaves no line in the
        // transcript.
        if (yesNo_.empty()) throw NoAnswer{"box " + quote(box.title)};
        answer = yesNo_.front();
        yesNo_.pop_front();
    } else if (oks_ > 0) {
        // An OK box needs no queued answer but uses one up if there is any.
        --oks_;
    }
    out_ << "box " << quote(box.title) << ' ' << quote(box.text) << ' '
         << (box.buttons == Buttons::YesNo ? "yesno" : "ok") << ' ' << (box.icon == Icon::Information ? "info" : "none")
         << " -> "
         << (answer == Answer::Yes  ? "yes"
             : answer == Answer::No ? "no"
                                    : "ok")
         << '\n';
    return answer;
}

std::optional<std::string> ScriptedPlatform::inputBox(std::string_view prompt) {
    if (inputs_.empty()) throw NoAnswer{"input " + quote(prompt)};
    // Moved out before pop_front destroys the element; nullopt stands for a cancelled box.
    std::optional<std::string> typed = std::move(inputs_.front());
    inputs_.pop_front();
    out_ << "input " << quote(prompt) << " -> " << (typed ? quote(*typed) : "cancel") << '\n';
    return typed;
}

void ScriptedPlatform::playSound(std::string_view fileName) { out_ << "sound " << fileName << '\n'; }

double ScriptedPlatform::randomFraction() {
    // Queued fractions come first and do not advance the generator.
    if (!fractions_.empty()) {
        const double r = fractions_.front();
        fractions_.pop_front();
        return r;
    }
    return fractionFrom(generator_());
}

HighScore ScriptedPlatform::loadHighScore() { return highscore::read(file_); }

SaveOutcome ScriptedPlatform::saveHighScore(const HighScore& record) {
    const highscore::SaveResult saved = highscore::write(file_, record);
    // The transcript gets only a fixed line; the reason goes to err_.
    if (!saved.ok) {
        out_ << "save failed\n";
        err_ << "quellon-sim: " << saved.error << '\n';
        return SaveOutcome::Failed;
    }
    if (saved.kept) {
        out_ << "save kept\n";
        return SaveOutcome::Kept;
    }
    out_ << "save " << quote(saved.line) << '\n';
    return SaveOutcome::Written;
}

void ScriptedPlatform::windowRebuilt() { out_ << "restart\n"; }

void ScriptedPlatform::endProgram() { out_ << "end\n"; }

}  // namespace quellon::sim
