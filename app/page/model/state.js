// The page's one state record and the small synchronous operations that edit it.
// Every operation mutates the record in place; the controller re-renders afterwards.
//
// Four counters stand in for locks against results that arrive late:
//   generation  what is on screen (a project put in, another matrix switched to)
//   revision    the inputs of scoring (ratings, grades, rows and columns)
//   docVersion  every change to the document
//   projectOp   every load the controller begins
// They only ever grow. An asynchronous request takes a ticket of the counters it
// depends on when it starts and hands it back to its guard with the result.

import { decimalText, readDecimal } from './decimal.js';
import { effectiveSort, entryOrder, evidenceOrder, hypothesisOrder } from './order.js';

export const RATINGS = Object.freeze([
  'veryUnexpected',
  'unexpected',
  'noBearing',
  'expected',
  'veryExpected',
]);
export const GRADES = Object.freeze(['low', 'medium', 'high']);
export const GRADE_FIELDS = Object.freeze(['credibility', 'relevance']);
/** A row's details: free text, kept exactly as typed. */
export const DETAIL_FIELDS = Object.freeze(['code', 'date', 'time', 'type', 'link']);
/** The sort keys that order rows by a detail; choosing one shows the detail columns. */
export const DETAIL_SORT_KEYS = Object.freeze(['type', 'date', 'code']);

/** Width given to every hypothesis column when a matrix first gets column records. */
export const DEFAULT_COLUMN_WIDTH = '80';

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
    this.scheme = 'safe';
    this.theme = 'system';
    this.showLegacyWeighted = false;
    this.showDetails = false;
    this.enterEvidence = false;
    this.rankHypotheses = false;
    this.sort = 'order';
    this.selection = null;
    this.error = null;
    this.recent = [];
  }
}

// ---- Bookkeeping shared by the edits -------------------------------------------

/** The matrix on screen, or null. */
export function currentMatrix(state) {
  const matrices = state.project?.matrices;
  if (!Array.isArray(matrices)) return null;
  return isIndex(state.activeMatrix, matrices.length) ? matrices[state.activeMatrix] : null;
}

export function markDirty(state) {
  state.dirty = true;
  state.docVersion += 1;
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

// Both analyses describe the matrix as it was; any change to it, or another matrix, ends them.
function clearAnalyses(state) {
  clearDecisive(state);
  clearRobustness(state);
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

// A score input changed: the held scores no longer describe the matrix.
function scoreInputChanged(state) {
  markDirty(state);
  state.revision += 1;
  markStale(state);
  clearAnalyses(state);
}

// The rows or columns changed in number.
function shapeChanged(state, { columns }) {
  markDirty(state);
  state.revision += 1;
  if (columns) resetScores(state);
  else markStale(state);
  clearAnalyses(state);
  normaliseSelection(state);
}

// The row at `e` of the current matrix, or null.
function rowAt(state, e) {
  const matrix = currentMatrix(state);
  return matrix && isIndex(e, matrix.evidence.length) ? matrix.evidence[e] : null;
}

function setText(state, record, field, text) {
  if (record[field] === text) return;
  record[field] = text;
  markDirty(state);
}

// ---- Document edits ------------------------------------------------------------

/** Rates one cell; `rating` is one of RATINGS, or null for not applicable. */
export function setCell(state, e, h, rating) {
  const matrix = currentMatrix(state);
  const row = rowAt(state, e);
  if (!row || !isIndex(h, matrix.hypotheses.length)) return;
  const value = rating ?? null;
  if (value !== null && !RATINGS.includes(value)) return;
  // Counted as an edit even when the value is unchanged: the user acted on it.
  row.values[h] = value;
  scoreInputChanged(state);
}

export function setGrade(state, e, field, grade) {
  const row = rowAt(state, e);
  if (!row || !GRADE_FIELDS.includes(field) || !GRADES.includes(grade)) return;
  row[field] = grade;
  scoreInputChanged(state);
}

export function setEvidenceName(state, e, text) {
  const row = rowAt(state, e);
  if (row) setText(state, row, 'name', text);
}

export function setEvidenceNotes(state, e, text) {
  const row = rowAt(state, e);
  if (row) setText(state, row, 'notes', text);
}

/** Sets one of the row's DETAIL_FIELDS; marks the document changed only if the text differs. */
export function setEvidenceDetail(state, e, field, text) {
  const row = rowAt(state, e);
  if (row && DETAIL_FIELDS.includes(field) && typeof text === 'string')
    setText(state, row, field, text);
}

const NEXT_FLAG = Object.freeze({ none: 'red', red: 'blue', blue: 'none' });

export function cycleFlag(state, e) {
  const row = rowAt(state, e);
  if (!row) return;
  // Own keys only: a flag such as "toString" must not find an Object.prototype member.
  row.flag = Object.hasOwn(NEXT_FLAG, row.flag) ? NEXT_FLAG[row.flag] : 'red';
  markDirty(state);
}

export function setHypothesisName(state, h, text) {
  const matrix = currentMatrix(state);
  if (!matrix || !isIndex(h, matrix.hypotheses.length)) return;
  setText(state, matrix.hypotheses[h], 'name', text);
}

export function setMatrixName(state, text) {
  const matrix = currentMatrix(state);
  if (matrix) setText(state, matrix, 'name', text);
}

/** The ratings now answer the expectedness question. */
export function markReviewed(state) {
  const matrix = currentMatrix(state);
  if (matrix) setText(state, matrix, 'ratingsQuestion', 'expectedness');
}

function newColumn(width) {
  return { attributes: [], width, extra: [] };
}

/** Stores the width of hypothesis `h`'s column, rounded to whole pixels. */
export function setColumnWidth(state, h, pixels) {
  const matrix = currentMatrix(state);
  if (!matrix || !isIndex(h, matrix.hypotheses.length)) return;
  if (typeof pixels !== 'number' || !Number.isFinite(pixels)) return;
  // Math.round takes halves upward: 111.5 → 112.
  const width = decimalText(Math.round(pixels));
  if (matrix.columns.length === 0) {
    // A matrix without layout gets one record per hypothesis, but only when the
    // new width differs from the default; otherwise the document would change
    // without the user seeing any difference.
    if (width === DEFAULT_COLUMN_WIDTH) return;
    matrix.columns = matrix.hypotheses.map(() => newColumn(DEFAULT_COLUMN_WIDTH));
  }
  const c = columnIndex(matrix, h);
  if (c === null) return;
  setText(state, matrix.columns[c], 'width', width);
}

export function addHypothesis(state) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  const n = matrix.hypotheses.length;
  // Named after the new column count, not a running counter.
  matrix.hypotheses.push({ attributes: [], name: `Hypothesis ${n + 1}`, extra: [] });
  for (const row of matrix.evidence) row.values.push(null);
  const columns = matrix.columns;
  if (columns.length >= 1 && (columns.length === n || columns.length === n + 1)) {
    columns.push(newColumn(columns[columns.length - 1].width));
  }
  shapeChanged(state, { columns: true });
}

export function removeHypothesis(state, h) {
  const matrix = currentMatrix(state);
  if (!matrix || !isIndex(h, matrix.hypotheses.length)) return;
  const c = columnIndex(matrix, h);
  matrix.hypotheses.splice(h, 1);
  for (const row of matrix.evidence) row.values.splice(h, 1);
  if (c !== null) matrix.columns.splice(c, 1);
  shapeChanged(state, { columns: true });
}

/**
 * Appends a row numbered one above the highest number present (texts that are not
 * numbers are skipped), so the number of a removed highest row is given out again.
 */
export function addEvidence(state) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  let highest = 0;
  for (const row of matrix.evidence) {
    const number = readDecimal(row.number);
    if (number !== null && number > highest) highest = number;
  }
  const k = decimalText(highest + 1);
  matrix.evidence.push({
    attributes: [],
    number: k,
    code: '',
    name: `Evidence ${k}`,
    date: '',
    time: '',
    link: '',
    notes: '',
    type: '',
    credibility: 'medium',
    relevance: 'medium',
    flag: 'none',
    values: matrix.hypotheses.map(() => null),
    extra: [],
  });
  // lastIndex never falls and is written back as plain decimal text; a whole number too
  // large for a double to hold exactly keeps its own digits rather than be rounded.
  const lastIndex = readDecimal(state.project.lastIndex) ?? 0;
  if (lastIndex < highest + 1) state.project.lastIndex = k;
  else if (!Number.isInteger(lastIndex) || Number.isSafeInteger(lastIndex)) {
    state.project.lastIndex = decimalText(lastIndex);
  }
  shapeChanged(state, { columns: false });
}

/** Removes row `e`; `lastIndex` stays as it is. */
export function removeEvidence(state, e) {
  const matrix = currentMatrix(state);
  if (!rowAt(state, e)) return;
  matrix.evidence.splice(e, 1);
  shapeChanged(state, { columns: false });
}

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

/** Inserts a full copy of the current matrix right after it and shows the copy. */
export function duplicateMatrix(state) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  const copy = structuredClone(matrix);
  copy.name = `${matrix.name} (copy)`;
  const index = state.activeMatrix + 1;
  state.project.matrices.splice(index, 0, copy);
  markDirty(state);
  switchMatrix(state, index);
}

// ---- View settings (no document change, arguments not checked) -----------------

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

// ---- Putting a project in ------------------------------------------------------

/**
 * Puts a project into the state, with the file it came from (null when untitled).
 * Every project starts in Enter Evidence mode; counters and view preferences carry over.
 */
export function applyProject(state, path, project) {
  state.project = project;
  state.path = path ?? null;
  state.activeMatrix = 0;
  state.generation += 1;
  state.dirty = false;
  state.enterEvidence = true;
  resetScores(state);
  clearAnalyses(state);
  state.selection = null;
  state.error = null;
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

/**
 * Records a finished save unless the document changed (or another matrix was shown)
 * while it was written: then it stays marked changed, although the file was written.
 */
export function applySaved(state, ticket, path) {
  if (ticket.generation !== state.generation || ticket.docVersion !== state.docVersion)
    return false;
  state.dirty = false;
  state.path = path;
  return true;
}

/** Whether a load begun with `ticket` may still replace the project. */
export function loadAccepted(state, ticket) {
  return ticket.projectOp === state.projectOp && ticket.docVersion === state.docVersion;
}

/**
 * Puts a loaded project into the state unless another load began or the document was
 * edited since `ticket` was taken. Returns whether it was applied.
 */
export function applyLoaded(state, ticket, path, project) {
  if (!loadAccepted(state, ticket)) return false;
  applyProject(state, path, project);
  return true;
}
