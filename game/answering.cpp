/*
 * Passes the engine's pending question to the matching Answers call and hands the result back,
 * round by round.
 */
#include "game/answering.h"

namespace quellon {

void answerAll(Engine& engine, Answers& answers) {
    // An answer can raise another question, so it is fetched afresh; a false result ends the loop.
    for (bool taken = true; taken;) {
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

}  // namespace quellon
