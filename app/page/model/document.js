// The document operations: each changes the records of the project on screen, and nothing
// else. They keep no books: the edit path (edits.js) runs them, sees what they changed, and
// from that alone moves the unsaved flag, the counters, the scores and the panels, so an
// operation that changed nothing (the rating a cell already has, a name typed back to its
// old text) leaves the page as it was. Arguments the document cannot hold change nothing.

import { decimalText, readDecimal } from './decimal.js';
import { fillMatrixIdentities, newIdentity } from './identity.js';
import { STORED_COLUMN_WIDTH } from './column-widths.js';
import { columnIndex, currentMatrix, isIndex } from './state.js';
import { RATING_LEVELS } from './texts.js';

/** The five ratings in scale order; a cell holds one of them or null (not applicable). */
export const RATINGS = Object.freeze(
  RATING_LEVELS.filter((level) => level.value !== null).map((level) => level.value),
);
export const GRADES = Object.freeze(['low', 'medium', 'high']);
export const GRADE_FIELDS = Object.freeze(['credibility', 'relevance']);
/** A row's details: free text, kept exactly as typed. */
export const DETAIL_FIELDS = Object.freeze(['code', 'date', 'time', 'type', 'link']);

/** Width given to every hypothesis column when a matrix first gets column records. */
export const DEFAULT_COLUMN_WIDTH = decimalText(STORED_COLUMN_WIDTH);

// The row at `e` of the current matrix, or null.
function rowAt(state, e) {
  const matrix = currentMatrix(state);
  return matrix && isIndex(e, matrix.evidence.length) ? matrix.evidence[e] : null;
}

/** Rates one cell; `rating` is one of RATINGS, or null for not applicable. */
export function setCell(state, e, h, rating) {
  const matrix = currentMatrix(state);
  const row = rowAt(state, e);
  if (!row || !isIndex(h, matrix.hypotheses.length)) return;
  const value = rating ?? null;
  if (value !== null && !RATINGS.includes(value)) return;
  row.values[h] = value;
}

export function setGrade(state, e, field, grade) {
  const row = rowAt(state, e);
  if (!row || !GRADE_FIELDS.includes(field) || !GRADES.includes(grade)) return;
  row[field] = grade;
}

export function setEvidenceName(state, e, text) {
  const row = rowAt(state, e);
  if (row) row.name = text;
}

export function setEvidenceNotes(state, e, text) {
  const row = rowAt(state, e);
  if (row) row.notes = text;
}

/** Sets one of the row's DETAIL_FIELDS. */
export function setEvidenceDetail(state, e, field, text) {
  const row = rowAt(state, e);
  if (row && DETAIL_FIELDS.includes(field) && typeof text === 'string') row[field] = text;
}

/**
 * Makes row `e` an indicator (an item not seen yet, which the engine leaves out of every
 * analysis) or evidence again.
 */
export function setIndicator(state, e, on) {
  const row = rowAt(state, e);
  if (row && Boolean(row.indicator) !== Boolean(on)) row.indicator = Boolean(on);
}

/** An indicator seen: row `e` becomes evidence, dated `today` when it has no date. */
export function markSeen(state, e, today) {
  const row = rowAt(state, e);
  if (!row || row.indicator !== true) return;
  row.indicator = false;
  if (typeof row.date !== 'string' || row.date === '') row.date = today;
}

const NEXT_FLAG = Object.freeze({ none: 'red', red: 'blue', blue: 'none' });

export function cycleFlag(state, e) {
  const row = rowAt(state, e);
  if (!row) return;
  // Own keys only: a flag such as "toString" must not find an Object.prototype member.
  row.flag = Object.hasOwn(NEXT_FLAG, row.flag) ? NEXT_FLAG[row.flag] : 'red';
}

export function setHypothesisName(state, h, text) {
  const matrix = currentMatrix(state);
  if (matrix && isIndex(h, matrix.hypotheses.length)) matrix.hypotheses[h].name = text;
}

export function setMatrixName(state, text) {
  const matrix = currentMatrix(state);
  if (matrix) matrix.name = text;
}

/** The ratings now answer the expectedness question. */
export function markReviewed(state) {
  const matrix = currentMatrix(state);
  if (matrix) matrix.ratingsQuestion = 'expectedness';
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
  if (c !== null) matrix.columns[c].width = width;
}

export function addHypothesis(state) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  const n = matrix.hypotheses.length;
  // Named after the new column count, not a running counter.
  matrix.hypotheses.push({
    attributes: [],
    name: `Hypothesis ${n + 1}`,
    extra: [],
    id: newIdentity(),
  });
  for (const row of matrix.evidence) row.values.push(null);
  const columns = matrix.columns;
  if (columns.length >= 1 && (columns.length === n || columns.length === n + 1)) {
    columns.push(newColumn(columns[columns.length - 1].width));
  }
}

export function removeHypothesis(state, h) {
  const matrix = currentMatrix(state);
  if (!matrix || !isIndex(h, matrix.hypotheses.length)) return;
  const c = columnIndex(matrix, h);
  matrix.hypotheses.splice(h, 1);
  for (const row of matrix.evidence) row.values.splice(h, 1);
  if (c !== null) matrix.columns.splice(c, 1);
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
    id: newIdentity(),
  });
  // lastIndex never falls and is written back as plain decimal text; a whole number too
  // large for a double to hold exactly keeps its own digits rather than be rounded.
  const lastIndex = readDecimal(state.project.lastIndex) ?? 0;
  if (lastIndex < highest + 1) state.project.lastIndex = k;
  else if (!Number.isInteger(lastIndex) || Number.isSafeInteger(lastIndex)) {
    state.project.lastIndex = decimalText(lastIndex);
  }
}

/** Removes row `e`; `lastIndex` stays as it is. */
export function removeEvidence(state, e) {
  if (rowAt(state, e)) currentMatrix(state).evidence.splice(e, 1);
}

/**
 * Inserts a full copy of the current matrix right after it. The copy's rows and hypotheses
 * keep their identities; those that had none get theirs first, so that the two matrices
 * still share them once saved.
 */
export function duplicateMatrix(state) {
  const matrix = currentMatrix(state);
  if (!matrix) return;
  fillMatrixIdentities(matrix);
  const copy = structuredClone(matrix);
  copy.name = `${matrix.name} (copy)`;
  state.project.matrices.splice(state.activeMatrix + 1, 0, copy);
}
