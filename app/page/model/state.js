// The page's one state record: the project on screen, what is shown of it and how, the
// results that describe it, and the guards against results that arrive late. The
// document's own operations are in document.js; the edit path (edits.js) runs them and
// alone moves the unsaved flag and the counters below. The view settings here are
// synchronous operations on the record; the controller draws afterwards.
//
// Four counters stand in for locks against results that arrive late:
//   generation  what is on screen (a project put in, another matrix switched to)
//   revision    the inputs of scoring (ratings, grades, rows and columns)
//   docVersion  every change to the document
//   projectOp   every load the controller begins
// They only ever grow. An asynchronous request takes a ticket of the counters it
// depends on when it starts and hands it back to its guard with the result.

import { effectiveSort, entryOrder, evidenceOrder, hypothesisOrder } from './order.js';

/** The sort keys that order rows by a detail; choosing one shows the detail columns. */
export const DETAIL_SORT_KEYS = Object.freeze(['type', 'date', 'code']);

export class PageState {
  constructor() {
    this.project = null;
    this.path = null;
    this.activeMatrix = 0;
    this.generation = 0;
    this.renderedGeneration = -1;
    this.revision = 0;
    this.docVersion = 0;
    this.projectOp = 0;
    this.dirty = false;
    this.scores = null;
    this.scoresStale = false;
    this.viewCols = [];
    this.decisive = null;
    this.decisiveFlips = new Set();
    this.robustness = null;
    // The cells the robustness panel outlines, as "e:h".
    this.leadRestsOn = new Set();
    // The `watch_indicators` result with the lead it was computed against (`leadDb`).
    this.watch = null;
    this.sources = null;
    // The rows of the source line last clicked in the sources panel.
    this.sourceRows = new Set();
    this.scheme = 'safe';
    this.theme = 'system';
    this.showLegacyWeighted = false;
    this.showDetails = false;
    this.enterEvidence = false;
    this.rankHypotheses = false;
    this.sort = 'order';
    this.selection = null;
    this.error = null;
    // What the shown error reported ("save", "draft", "score", ...); null when not known.
    // The error goes once that action succeeds.
    this.errorOrigin = null;
    this.errorFile = null; // a file the error is about, which the error bar can show
    this.recent = [];
    // The team view (model/team.js), or null outside it.
    this.team = null;
  }
}

// ---- Bookkeeping shared by the edits -------------------------------------------

/** The matrix on screen, or null. */
export function currentMatrix(state) {
  const matrices = state.project?.matrices;
  if (!Array.isArray(matrices)) return null;
  return isIndex(state.activeMatrix, matrices.length) ? matrices[state.activeMatrix] : null;
}

/** The held scores stay (shown muted) until a fresh result replaces them. */
export function markStale(state) {
  state.scoresStale = true;
}

export function resetScores(state) {
  state.scores = null;
  state.scoresStale = false;
  state.viewCols = entryOrder(currentMatrix(state)?.hypotheses.length ?? 0);
}

export function clearDecisive(state) {
  state.decisive = null;
  state.decisiveFlips = new Set();
}

export function clearRobustness(state) {
  state.robustness = null;
  state.leadRestsOn = new Set();
}

export function clearWatch(state) {
  state.watch = null;
}

export function clearSources(state) {
  state.sources = null;
  state.sourceRows = new Set();
}

/** The analyses describe the matrix as it was; any change to it, or another matrix, ends them. */
export function clearAnalyses(state) {
  clearDecisive(state);
  clearRobustness(state);
  clearWatch(state);
  clearSources(state);
}

/**
 * The `columns` entry that holds the width of hypothesis `h`, or null. With one
 * record per hypothesis it is `h`; with one more, entry 0 belongs to the label
 * column before the hypotheses; any other count has no meaning for the page.
 */
export function columnIndex(matrix, h) {
  const n = matrix.hypotheses.length;
  if (!isIndex(h, n)) return null;
  if (matrix.columns.length === n) return h;
  if (matrix.columns.length === n + 1) return h + 1;
  return null;
}

/** Whether `i` is a position in a list of `length` entries. */
export function isIndex(i, length) {
  return Number.isInteger(i) && i >= 0 && i < length;
}

// ---- View settings (no document change, arguments not checked) -----------------

/** Shows another matrix of the project; the document does not change. */
export function switchMatrix(state, index) {
  const matrices = state.project?.matrices;
  if (!Array.isArray(matrices) || !isIndex(index, matrices.length)) return;
  state.activeMatrix = index;
  state.generation += 1;
  resetScores(state);
  clearAnalyses(state);
  state.selection = null;
  normaliseSelection(state);
}

export function setSort(state, key) {
  state.sort = key;
  // Rows are never ordered by something the table does not show.
  if (DETAIL_SORT_KEYS.includes(key)) state.showDetails = true;
}

export function setScheme(state, scheme) {
  state.scheme = scheme;
}

export function toggleLegacyWeighted(state) {
  state.showLegacyWeighted = !state.showLegacyWeighted;
}

export function toggleShowDetails(state) {
  state.showDetails = !state.showDetails;
}

export function toggleRankHypotheses(state) {
  state.rankHypotheses = !state.rankHypotheses;
}

export function toggleEnterEvidence(state) {
  state.enterEvidence = !state.enterEvidence;
}

// ---- Selection -----------------------------------------------------------------

function clamp(i, length) {
  if (!Number.isFinite(i)) return 0;
  return Math.min(Math.max(Math.trunc(i), 0), length - 1);
}

/**
 * Keeps the selection on a cell that exists. The entry indices stay where they can:
 * after a row is removed the selection keeps its index, or moves to the last row if
 * it pointed past the end. With nothing selected, the first displayed cell is taken.
 */
export function normaliseSelection(state) {
  const matrix = currentMatrix(state);
  const rows = matrix?.evidence.length ?? 0;
  const n = matrix?.hypotheses.length ?? 0;
  if (rows === 0 || n === 0) {
    state.selection = null;
    return;
  }
  if (!Array.isArray(state.viewCols) || state.viewCols.length !== n) {
    state.viewCols = entryOrder(n);
  }
  if (state.selection === null) {
    state.selection = {
      evidence: evidenceOrder(matrix, state.scores, effectiveSort(state))[0],
      hypothesis: hypothesisOrder(state, matrix)[0],
    };
    return;
  }
  state.selection = {
    evidence: clamp(state.selection.evidence, rows),
    hypothesis: clamp(state.selection.hypothesis, n),
  };
}

// ---- The error bar -------------------------------------------------------------

/**
 * Shows `text` in the error bar, replacing what it showed; `origin` names its action, `file`
 * a file the message is about, which the bar offers to show.
 */
export function showError(state, text, origin = null, file = null) {
  state.error = text;
  state.errorOrigin = origin;
  state.errorFile = file;
}

export function clearError(state) {
  state.error = null;
  state.errorOrigin = null;
  state.errorFile = null;
}

/**
 * The action `origin` succeeded: the error it reported goes. Answers whether it went; an
 * error of another action stays.
 */
export function clearErrorOf(state, origin) {
  if (state.error === null || state.errorOrigin !== origin) return false;
  clearError(state);
  return true;
}

// ---- Putting a project in ------------------------------------------------------

/**
 * Puts a project into the state, with the file it came from (null when untitled).
 * Every project starts in Enter Evidence mode; counters and view preferences carry over.
 * Whether it is unsaved is the edit path's (edits.js `putProject`).
 */
export function applyProject(state, path, project) {
  state.project = project;
  state.path = path ?? null;
  state.activeMatrix = 0;
  state.generation += 1;
  state.enterEvidence = true;
  resetScores(state);
  clearAnalyses(state);
  state.selection = null;
  clearError(state);
  normaliseSelection(state);
}

// ---- Guards against late results -----------------------------------------------

// The matrix on screen and the inputs of scoring, for a result computed from them.
function inputsTicket(state) {
  return Object.freeze({ generation: state.generation, revision: state.revision });
}

/** Taken when a score request starts. */
export const scoreTicket = inputsTicket;

/** Taken when a decisive-evidence request starts. */
export const decisiveTicket = inputsTicket;

/** Taken when a robustness request starts. */
export const robustnessTicket = inputsTicket;

/** Taken when a request for the indicators to watch starts. */
export const watchTicket = inputsTicket;

/**
 * Taken when a sources request starts. The answer depends on the links as well as the
 * ratings, so any change to the document drops it.
 */
export function sourcesTicket(state) {
  return Object.freeze({
    generation: state.generation,
    revision: state.revision,
    docVersion: state.docVersion,
  });
}

/** Taken when a save starts. */
export function saveTicket(state) {
  return Object.freeze({ generation: state.generation, docVersion: state.docVersion });
}

/** Counts a new load and takes its ticket. */
export function beginLoad(state) {
  state.projectOp += 1;
  return Object.freeze({ projectOp: state.projectOp, docVersion: state.docVersion });
}

function sameMatrixAndInputs(state, ticket) {
  return ticket.generation === state.generation && ticket.revision === state.revision;
}

/** Accepts a `ScoreResult` only for the matrix and inputs it was computed from. */
export function applyScores(state, ticket, result) {
  if (!sameMatrixAndInputs(state, ticket)) return false;
  state.scores = result;
  state.scoresStale = false;
  state.viewCols = Array.isArray(result?.order) ? [...result.order] : [];
  return true;
}

/** Accepts a `carrying_rows` result only for the matrix and inputs it was computed from. */
export function applyDecisive(state, ticket, result) {
  if (!sameMatrixAndInputs(state, ticket)) return false;
  state.decisive = result;
  const all = Array.isArray(result?.all) ? result.all : [];
  state.decisiveFlips = new Set(
    all.filter((entry) => entry?.flips === true).map((entry) => entry.row),
  );
  return true;
}

/**
 * Accepts a `lead_robustness` result only for the matrix and inputs it was computed from.
 * The cells of the first challenger's changes are the ones the panel outlines.
 */
export function applyRobustness(state, ticket, result) {
  if (!sameMatrixAndInputs(state, ticket)) return false;
  state.robustness = result;
  const first = Array.isArray(result?.challengers) ? result.challengers[0] : undefined;
  const changes = Array.isArray(first?.changes) ? first.changes : [];
  state.leadRestsOn = new Set(changes.map((change) => `${change?.evidence}:${change?.hypothesis}`));
  return true;
}

/** Accepts the indicators to watch only for the matrix and inputs they were computed from. */
export function applyWatch(state, ticket, result) {
  if (!sameMatrixAndInputs(state, ticket)) return false;
  state.watch = result;
  return true;
}

/** Accepts a `decisive_sources` result only for the document it was computed from. */
export function applySources(state, ticket, result) {
  if (!sameMatrixAndInputs(state, ticket) || ticket.docVersion !== state.docVersion) return false;
  state.sources = result;
  state.sourceRows = new Set();
  return true;
}

/**
 * Selects the rows of the sources panel's line `i`: they are marked in the matrix and the
 * selection moves to the first of them. Returns whether the line named any row.
 */
export function selectSourceRows(state, i) {
  const matrix = currentMatrix(state);
  const entry = Array.isArray(state.sources?.sources) ? state.sources.sources[i] : undefined;
  if (!matrix || !Array.isArray(entry?.evidence)) return false;
  const rows = entry.evidence.filter((e) => isIndex(e, matrix.evidence.length));
  if (rows.length === 0) return false;
  state.sourceRows = new Set(rows);
  const h = state.selection?.hypothesis;
  state.selection = {
    evidence: rows[0],
    hypothesis: isIndex(h, matrix.hypotheses.length) ? h : (state.viewCols[0] ?? 0),
  };
  normaliseSelection(state);
  return true;
}

/**
 * Selects the cell of row `e` under hypothesis `h`, as a line of an analysis names it; a
 * null one stays the selected cell's (the first shown row or column without a selection).
 * Answers false, selecting nothing, when a given row or hypothesis no longer exists.
 */
export function selectCellNear(state, e, h) {
  const matrix = currentMatrix(state);
  if (!matrix) return false;
  if (e !== null && !isIndex(e, matrix.evidence.length)) return false;
  if (h !== null && !isIndex(h, matrix.hypotheses.length)) return false;
  normaliseSelection(state);
  if (state.selection === null) return false;
  state.selection = {
    evidence: e ?? state.selection.evidence,
    hypothesis: h ?? state.selection.hypothesis,
  };
  return true;
}

/**
 * Takes the path of a finished save unless the document changed (or another matrix was
 * shown) while it was written: then it stays marked changed, although the file was
 * written. The unsaved flag follows in the edit path (edits.js `recordSave`).
 */
export function applySaved(state, ticket, path) {
  if (ticket.generation !== state.generation || ticket.docVersion !== state.docVersion)
    return false;
  state.path = path;
  return true;
}

/** Whether a load begun with `ticket` may still replace the project. */
export function loadAccepted(state, ticket) {
  return ticket.projectOp === state.projectOp && ticket.docVersion === state.docVersion;
}
