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
import { PausedRequests } from './paused-requests.js';

export class ScoreScheduler {
  constructor({ state, score, scored, failed, delayMs = 50 }) {
    this.state = state;
    this.score = score;
    this.scored = scored;
    this.failed = failed;
    this.requests = new PausedRequests({ delayMs, send: () => this.start() });
    this.disposed = false;
  }

  /** Scores the matrix once edits pause for `delayMs`. */
  request() {
    this.requests.schedule();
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
    this.requests.track(request);
  }

  /** Sends a pending request at once and waits until no request is left under way. */
  settle() {
    return this.requests.settle();
  }

  dispose() {
    this.requests.cancel();
    this.disposed = true;
  }
}
