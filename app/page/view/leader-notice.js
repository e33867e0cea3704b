// Tells a reader when the ratings give the lead to another hypothesis: "H2 Bluff now
// leads." Sighted users see the score row change; a reader would otherwise hear nothing.
// It speaks only on a change of leader within the matrix on screen (not when a document
// opens or another matrix is shown), and never in Enter Evidence mode, where the scores
// are hidden.
//
//   const notice = new LeaderNotice(announcer);   // says it through the announcer
//   notice.scored(state);                         // after each score result is drawn

import { currentMatrix, isIndex } from '../model/state.js';
import { leaderNotice } from '../model/texts.js';

export class LeaderNotice {
  constructor(announcer) {
    this.announcer = announcer;
    // The leader after the last result: the matrix's generation and the hypothesis
    // record itself, which keeps its identity through renames and removals of others.
    this.last = null;
  }

  /** Compares the leader of the state's scores with the last one, and says a change. */
  scored(state) {
    const matrix = currentMatrix(state);
    const first = state.scores?.order?.[0];
    const leader =
      matrix && isIndex(first, matrix.hypotheses.length) ? matrix.hypotheses[first] : null;
    const last = this.last;
    this.last = { generation: state.generation, leader };
    if (state.enterEvidence || !last || last.generation !== state.generation) {
      // A later change to the same text must still be heard.
      this.announcer.clear();
      return;
    }
    if (leader === null || last.leader === null || leader === last.leader) return;
    this.announcer.say(leaderNotice(leader.name));
  }
}
