// Display orders of the matrix: which row and which hypothesis column comes first.
// Every index in and out is an entry index (a position in the document's own lists);
// the document itself is never reordered.

/** The evidence sort keys, in the order the sort control lists them, with their labels. */
export const SORT_KEYS = Object.freeze([
  Object.freeze({ key: 'order', label: 'Entry order' }),
  Object.freeze({ key: 'diagnosticity', label: 'Diagnosticity' }),
  Object.freeze({ key: 'weight', label: 'Weight' }),
  Object.freeze({ key: 'type', label: 'Type' }),
  Object.freeze({ key: 'date', label: 'Date' }),
  Object.freeze({ key: 'flag', label: 'Flag' }),
  Object.freeze({ key: 'code', label: 'Code' }),
]);

const GRADE_RANK = Object.freeze({ low: 0, medium: 1, high: 2 });
const FLAG_RANK = Object.freeze({ red: 0, blue: 1, none: 2 });

// Created on first use: the user's locale with default strength compares letters
// first and looks at accents and case only between otherwise equal texts.
let localeCollator = null;
function collator() {
  localeCollator ??= new Intl.Collator();
  return localeCollator;
}

/** 0, 1, …, n-1. */
export function entryOrder(n) {
  return Array.from({ length: n }, (_, i) => i);
}

/**
 * Sorts `indices` by `compare`; where it answers 0 the index that came first in the
 * input stays first. Returns a new list.
 */
export function stableSort(indices, compare) {
  return indices
    .map((index, position) => ({ index, position }))
    .sort((a, b) => compare(a.index, b.index) || a.position - b.position)
    .map((entry) => entry.index);
}

/** The sort key in force: entry order while Enter Evidence mode is on. */
export function effectiveSort(state) {
  return state.enterEvidence ? 'order' : state.sort;
}

// Own keys only, so that a text such as "toString" finds no Object.prototype member.
function rank(table, key, otherwise) {
  return Object.hasOwn(table, key) ? table[key] : otherwise;
}

function gradeRank(grade) {
  // Only the three grades reach the page; anything else sorts as the lowest.
  return rank(GRADE_RANK, grade, 0);
}

function flagRank(flag) {
  return rank(FLAG_RANK, flag, FLAG_RANK.none);
}

function text(value) {
  return typeof value === 'string' ? value : '';
}

function diagnosticityOf(scores, row) {
  const value = scores.diagnosticity?.[row];
  return typeof value === 'number' && Number.isFinite(value) ? value : 0;
}

// Character by character by code point. The < operator compares UTF-16 code units, which
// would put a character beyond U+FFFF (a surrogate pair) before U+E000…U+FFFF.
function codePointCompare(a, b) {
  const left = a[Symbol.iterator]();
  const right = b[Symbol.iterator]();
  for (;;) {
    const x = left.next();
    const y = right.next();
    if (x.done || y.done) return x.done === y.done ? 0 : x.done ? -1 : 1;
    if (x.value !== y.value) return x.value.codePointAt(0) - y.value.codePointAt(0);
  }
}

/**
 * The display order of the matrix's rows under `key`, given the held score result
 * (stale or not) or null, the indicators after the evidence. Unknown keys keep entry order.
 */
export function evidenceOrder(matrix, scores, key) {
  const order = sortedRows(matrix, scores, key);
  // Indicators, counted in no score, come after the evidence in the same order.
  const rows = matrix?.evidence ?? [];
  if (!rows.some(isIndicator)) return order;
  return [
    ...order.filter((e) => !isIndicator(rows[e])),
    ...order.filter((e) => isIndicator(rows[e])),
  ];
}

/** Whether an evidence row is an indicator: an item not seen yet, counted in no score. */
export function isIndicator(row) {
  return row?.indicator === true;
}

/** How many rows of the matrix are evidence rather than indicators. */
export function evidenceRowCount(matrix) {
  let count = 0;
  for (const row of matrix?.evidence ?? []) if (!isIndicator(row)) count += 1;
  return count;
}

function sortedRows(matrix, scores, key) {
  const rows = matrix?.evidence ?? [];
  const order = entryOrder(rows.length);
  switch (key) {
    case 'diagnosticity': {
      if (!scores) return order;
      return stableSort(order, (a, b) => diagnosticityOf(scores, b) - diagnosticityOf(scores, a));
    }
    case 'weight': {
      const weight = (i) => gradeRank(rows[i].credibility) + gradeRank(rows[i].relevance);
      return stableSort(order, (a, b) => weight(b) - weight(a));
    }
    case 'flag':
      return stableSort(order, (a, b) => flagRank(rows[a].flag) - flagRank(rows[b].flag));
    case 'date':
      return stableSort(order, (a, b) => codePointCompare(text(rows[a].date), text(rows[b].date)));
    case 'type':
    case 'code': {
      const { compare } = collator();
      return stableSort(order, (a, b) => compare(text(rows[a][key]), text(rows[b][key])));
    }
    default:
      return order;
  }
}

/**
 * The display order of the matrix's hypothesis columns: the ranking of the last
 * accepted score result while ranking is on and the mode allows it, else entry order.
 */
export function hypothesisOrder(state, matrix) {
  const m = matrix?.hypotheses?.length ?? 0;
  if (state.enterEvidence || !state.rankHypotheses) return entryOrder(m);
  if (Array.isArray(state.viewCols) && state.viewCols.length === m) return [...state.viewCols];
  return entryOrder(m);
}
