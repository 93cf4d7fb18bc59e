/*
 * Runs the engine's question loop and decides which high score counts while a save of game.dat has
 * failed. A failed save leaves its record and reason in KeptRecord, where later saves and reads
 * compare against it until a save succeeds. The closing notice is built from that same state.
 */
#include "game/answering.h"

namespace quellon {

void answerAll(Engine& engine, Answers& answers) {
    for (bool taken = true; taken;) {
        // Fetched afresh each round, since an accepted answer can raise another question; a
        // refused one ends the loop.
        const Question& q = engine.question();
        switch (q.kind) {
            case Asked::Nothing: return;
            case Asked::MessageBox: taken = engine.answer(answers.messageBox(q.box)); break;
            case Asked::InputBox: taken = engine.answerText(answers.inputBox(q.prompt)); break;
            case Asked::Load: taken = engine.loaded(answers.loadHighScore()); break;
            case Asked::Save: taken = engine.saved(answers.saveHighScore(q.record)); break;
        }
    }
}

HighScore KeptRecord::toSave(const HighScore& record) const {
    // With 500 kept, a record of 500 gives the kept one and 501 passes through.
    return unwritten_ && unwritten_->score >= record.score ? *unwritten_ : record;
}

HighScore KeptRecord::toShow(HighScore read) const {
    if (unwritten_ && unwritten_->score >= read.score) return *unwritten_;
    return read;
}

void KeptRecord::saved(const HighScore& written, SaveOutcome outcome, std::string why) {
    if (outcome == SaveOutcome::Failed) {
        // Replacing the kept record loses nothing higher, provided `written` came from toSave.
        unwritten_ = written;
        saveProblem_ = std::move(why);
        return;
    }
    // Written, or left for another copy's record at least as high.
    unwritten_.reset();
    saveProblem_.clear();
}

// An empty `why` clears an earlier failure.
void KeptRecord::read(std::string why) { readProblem_ = std::move(why); }

namespace {

// A name as long as a box can hold: a name may be 1 MiB.
std::string boxed(std::string_view name) {
    constexpr std::size_t kMost = 200;
    if (name.size() <= kMost) return std::string(name);
    // Byte 200 exists here; if it continues a UTF-8 character begun at 199, the cut moves back to
    // 199.
    std::size_t end = kMost;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    return std::string(name.substr(0, end)) + "\u2026";
}

}  // namespace

std::string KeptRecord::notice() const {
    std::string text;
    if (unwritten_) {
        text = "The record " + std::to_string(unwritten_->score) + " of \"" + boxed(unwritten_->name) +
               "\" could not be written to game.dat and is lost when the game ends:\r\n" + saveProblem_;
    }
    if (!readProblem_.empty()) {
        if (!text.empty()) text += "\r\n\r\n";
        text += "game.dat could not be read, so the best score shown is not the one it holds:\r\n" + readProblem_;
    }
    return text;
}

}  // namespace quellon
