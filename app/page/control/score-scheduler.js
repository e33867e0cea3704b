// The score scheduler: scores the current matrix once edits pause, and puts a result
// into the state only when nothing that feeds the scores changed since its request was
// sent (the state's score tickets): a late answer is dropped, and the request sent for the
// newer matrix brings the scores. Requests are not held back behind an older one, so the
// newest matrix is always on its way as soon as the edits pause.
//
//   const scores = new ScoreScheduler({
//     state,                 // the PageState
//     score(matrix),         // asks the native side; resolves to the score result
//     scored(),              // a result was applied: redraw
//     failed(failure),       // a request failed: show it
//     delayMs,               // the pause after the last edit
//   });
//   scores.request()         schedules scoring after the pause (a new edit restarts it)
//   scores.settle()          sends a pending request at once and waits for every request
//   scores.dispose()         cancels a pending request; later ones are not sent

import { applyScores, currentMatrix, normaliseSelection, scoreTicket } from '../model/state.js';

export class ScoreScheduler {
  constructor({ state, score, scored, failed, delayMs = 50 }) {
    this.state = state;
    this.score = score;
    this.scored = scored;
    this.failed = failed;
    this.delayMs = delayMs;
    this.timer = null;
    // The requests under way.
    this.inflight = new Set();
    this.disposed = false;
  }

  /** Scores the matrix once edits pause for `delayMs`. */
  request() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => {
      this.timer = null;
      this.start();
    }, this.delayMs);
  }

  start() {
    const { state } = this;
    const matrix = currentMatrix(state);
    if (!matrix || this.disposed) return;
    const ticket = scoreTicket(state);
    const request = (async () => {
      try {
        const result = await this.score(matrix);
        if (applyScores(state, ticket, result)) {
          normaliseSelection(state);
          this.scored();
        }
      } catch (failure) {
        this.failed(failure);
      }
    })();
    this.inflight.add(request);
    request.finally(() => this.inflight.delete(request));
  }

  /** Sends a pending request at once and waits until no request is left under way. */
  async settle() {
    while (this.timer !== null || this.inflight.size > 0) {
      if (this.timer !== null) {
        clearTimeout(this.timer);
        this.timer = null;
        this.start();
      }
      await Promise.all([...this.inflight]);
    }
  }

  dispose() {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.disposed = true;
  }
}
