// The analyses the Scores group asks for on request, "Which evidence is decisive?", "How
// solid is the lead?", "What would change the picture?" and "Which sources does the lead rest
// on?": each asked for at most once at a time, its result taken only for the matrix and
// inputs it was computed from, and its panel turned off when asked again while it shows.

import {
  applyDecisive,
  applyRobustness,
  applySources,
  applyWatch,
  clearDecisive,
  clearErrorOf,
  clearRobustness,
  clearSources,
  clearWatch,
  currentMatrix,
  decisiveTicket,
  robustnessTicket,
  sourcesTicket,
  watchTicket,
} from '../model/state.js';
import { analysisSummary } from '../model/analysis-texts.js';

/** The lead below which a row counts as decisive, in decibans. */
const DECISIVE_THRESHOLD_DB = 3;

// What the state holds of each analysis, how it is asked for, and how its result is taken,
// or dropped when the matrix changed meanwhile.
const ANALYSES = {
  decisive: {
    held: (state) => state.decisive,
    clear: clearDecisive,
    ticket: decisiveTicket,
    ask: (backend, matrix) => backend.decisiveRows(matrix, DECISIVE_THRESHOLD_DB),
    apply: applyDecisive,
  },
  robustness: {
    held: (state) => state.robustness,
    clear: clearRobustness,
    ticket: robustnessTicket,
    ask: (backend, matrix) => backend.leadRobustness(matrix),
    apply: applyRobustness,
  },
  watch: {
    held: (state) => state.watch,
    clear: clearWatch,
    ticket: watchTicket,
    // With the lead of the same matrix, which each line's change is measured from.
    ask: async (backend, matrix) => {
      const [watch, scores] = await Promise.all([
        backend.watchIndicators(matrix),
        backend.scoreMatrix(matrix),
      ]);
      return { ...watch, leadDb: leadOf(scores) };
    },
    apply: applyWatch,
  },
  sources: {
    held: (state) => state.sources,
    clear: clearSources,
    ticket: sourcesTicket,
    ask: (backend, matrix) => backend.decisiveSources(matrix),
    apply: applySources,
  },
};

// The leader's weight of evidence minus the runner-up's; 0 with fewer than two hypotheses.
function leadOf(scores) {
  const [leader, runnerUp] = Array.isArray(scores?.order) ? scores.order : [];
  if (runnerUp === undefined) return 0;
  return scores.absolute[leader] - scores.absolute[runnerUp];
}

export class Analyses {
  /** `controller`: the PageController whose state, backend and step these use. */
  constructor(controller) {
    this.c = controller;
    // The analyses with a request under way.
    this.inFlight = new Set();
  }

  /** Asks for the analysis `name` (a key of ANALYSES), or turns its panel off. */
  async request(name) {
    const { c } = this;
    const analysis = ANALYSES[name];
    const { state } = c;
    if (this.inFlight.has(name)) return;
    if (analysis.held(state)) {
      c.update(() => analysis.clear(state));
      return;
    }
    c.commitFocusedField();
    const matrix = currentMatrix(state);
    if (!matrix) return;
    const ticket = analysis.ticket(state);
    this.inFlight.add(name);
    try {
      const result = await analysis.ask(c.backend, matrix);
      let applied = false;
      c.update(
        () => {
          applied = analysis.apply(state, ticket, result);
          return clearErrorOf(state, name) || applied;
        },
        { keepTyping: true },
      );
      // What the panel shows, said where the focus is.
      if (applied) c.announcer.say(analysisSummary(name, currentMatrix(state), result));
    } catch (failure) {
      c.fail(failure, name);
    } finally {
      this.inFlight.delete(name);
    }
  }
}
