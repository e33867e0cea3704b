// The polite live region that tells a reader when the ratings give the lead to another
// hypothesis: "H2 Bluff now leads." Sighted users see the score row change; a reader
// would otherwise hear nothing. It speaks only on a change of leader within the matrix
// on screen (not when a document opens or another matrix is shown), and never in Enter
// Evidence mode, where the scores are hidden.
//
//   const notice = new LeaderNotice(root);   // appends the region to the root
//   notice.scored(state);                    // after each score result applied

import { currentMatrix, isIndex } from '../model/state.js';
import { el } from './dom.js';
import { leaderNotice } from '../model/texts.js';

export class LeaderNotice {
  constructor(root) {
    // The region exists before anything is said in it: readers announce changes of a
    // live region, not a region that arrives with its text.
    this.region = el(root.ownerDocument, 'div', 'live-region', undefined, {
      role: 'status',
      'aria-live': 'polite',
      'aria-atomic': 'true',
    });
    root.append(this.region);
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
      this.region.textContent = '';
      return;
    }
    if (leader === null || last.leader === null || leader === last.leader) return;
    this.region.textContent = leaderNotice(leader.name);
  }
}
